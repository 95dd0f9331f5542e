#pragma once
// The tool's memory map, shared by the tool's maintenance and the downloads: sector 0 keeps the
// reserved blocks 0..3 (bad-block table, coefficient block, sampling program, tool information);
// job data lie in blocks 0..254 of each sector outside them; block 255 is never used. Line S + 1
// of the bad-block table holds the usable-block bitmap of sector S.
#include <array>
#include <cstdint>

namespace downsight {

constexpr int kBadBlockBitmapBytes = 32;
constexpr int kReservedBlockCount = 4;  // blocks 0..3 of sector 0
constexpr int kLastDataBlock = 254;     // block 255 of a sector is never a data block
constexpr int kEndOfMemoryBlock = 255;  // the end row's block when the data reach the end
constexpr int kMaxSectorCount = 256;    // a sector number travels in one byte

// The usable-block bits of one sector: bit k of byte i stands for block i * 8 + k, 1 = usable.
struct BadBlockBitmap {
  std::array<uint8_t, kBadBlockBitmapBytes> bits{};
  // From the first 32 bytes of the sector's line in the bad-block table.
  static BadBlockBitmap FromLine(const uint8_t* line);
  bool Usable(int block) const;
};

// Block 0..254, marked usable, and not one of the reserved blocks 0..3 of sector 0.
bool IsUsableDataBlock(const BadBlockBitmap& bitmap, int sector, int block);

}  // namespace downsight
