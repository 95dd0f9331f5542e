/*
 * Decides whether a block may hold job data, from fixed limits and a per-sector bitmap copied out
 * of a table line.
 */
#include "link/ToolMemoryMap.h"

#include <algorithm>

namespace downsight {

BadBlockBitmap BadBlockBitmap::FromLine(const uint8_t* line) {
  BadBlockBitmap b;
  std::copy(line, line + kBadBlockBitmapBytes, b.bits.begin());
  return b;
}

bool BadBlockBitmap::Usable(int block) const {
  if (block < 0 || block >= kBadBlockBitmapBytes * 8) return false;
  // Block 10 is bit 2 of byte 1.
  return (bits[static_cast<size_t>(block / 8)] >> (block % 8)) & 1;
}

bool IsUsableDataBlock(const BadBlockBitmap& bitmap, int sector, int block) {
  if (block < 0 || block > kLastDataBlock) return false;
  if (sector == 0 && block < kReservedBlockCount) return false;
  return bitmap.Usable(block);
}

}  // namespace downsight
