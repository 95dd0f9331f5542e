/*
 * Keeps all sectors in one contiguous vector and turns a sector and block pair into a pointer into
 * it, so writes through that pointer change the image itself.
 */
#pragma once
// The virtual tool's flash memory: SectorCount sectors of 256 blocks of 8192 bytes, 0xFF when
// erased.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace downsight::sim {

struct FlashImage {
  static constexpr size_t kBlockSize = 8192;
  static constexpr size_t kBlocksPerSector = 256;

  explicit FlashImage(int sectors = 2)
      : sectorCount(sectors),
        bytes(static_cast<size_t>(sectors) * kBlocksPerSector * kBlockSize, 0xFF) {}

  // The pair must satisfy Contains; sector 1, block 2 starts at (256 + 2) × 8192 = byte 2113536.
  uint8_t* Block(int sector, int block) {
    return bytes.data() + (static_cast<size_t>(sector) * kBlocksPerSector + block) * kBlockSize;
  }
  const uint8_t* Block(int sector, int block) const {
    return bytes.data() + (static_cast<size_t>(sector) * kBlocksPerSector + block) * kBlockSize;
  }
  bool Contains(int sector, int block) const {
    return sector >= 0 && sector < sectorCount && block >= 0 &&
           block < static_cast<int>(kBlocksPerSector);
  }

  // Contains takes its limit from this, so it must match the length of bytes.
  int sectorCount;
  std::vector<uint8_t> bytes;
};

}  // namespace downsight::sim
