#include "tool/MemoryViews.h"

namespace downsight {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string HexDump(const uint8_t* data, int count) {
  std::string text;
  if (count <= 0) return text;
  text.resize(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    const uint8_t b = data[i];
    text[static_cast<size_t>(2 * i)] = kHexDigits[b >> 4];
    text[static_cast<size_t>(2 * i + 1)] = kHexDigits[b & 0x0F];
  }
  return text;
}

int ZeroBits(const uint8_t* data, int count) {
  int zeros = 0;
  for (int i = 0; i < count; ++i)
    for (int bit = 0; bit < 8; ++bit) zeros += ((data[i] >> bit) & 1) == 0;
  return zeros;
}

std::string BadBlockTableLine(const uint8_t* bitmap, int& runningCount) {
  runningCount += ZeroBits(bitmap, kBadBlockBitmapBytes);
  return HexDump(bitmap, kBadBlockBitmapBytes) + kBadBlocksLabel + std::to_string(runningCount);
}

}  // namespace downsight
