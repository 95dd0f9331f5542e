/*
 * Formats flash bytes as text and reads units so that late replies do not spoil them. ReadUnits
 * passes over the units once through ReadWhileAnswering, then again over those whose timed-out
 * frame the link has since seen answered. The link's byte and frame counters drive both decisions.
 */
#include "tool/MemoryViews.h"

#include <utility>

#include "link/DeviceLink.h"
#include "tool/ToolIdentification.h"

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
  // Added before printing: with 5 so far, a bitmap of 0xFE and 31 bytes of 0xFF ends the line in
  // 6.
  runningCount += ZeroBits(bitmap, kBadBlockBitmapBytes);
  return HexDump(bitmap, kBadBlockBitmapBytes) + kBadBlocksLabel + std::to_string(runningCount);
}

bool ReadWhileAnswering(DeviceLink& link, const std::function<bool()>& read) {
  bool answered = false;
  for (int tries = 1; tries <= kToolReadTries && link.PortOpen(); ++tries) {
    const uint64_t before = link.ReceivedBytes;
    answered = read();
    // An unchanged count means nothing arrived during this try, so the loop ends without risking
    // another time-out.
    if (answered || link.ReceivedBytes == before) break;
  }
  return answered;
}

std::vector<std::array<uint8_t, kLineSize>> ReadUnits(DeviceLink& link, int count,
                                                      const std::function<bool(int)>& read) {
  std::vector<std::array<uint8_t, kLineSize>> units(static_cast<size_t>(count));
  std::vector<std::pair<int, uint64_t>> unanswered;  // unit, its last frame
  const auto readUnit = [&link, &read, &units](int u) {
    const bool answered = ReadWhileAnswering(link, [&read, u] { return read(u); });
    // Copied even without an answer, before the next read can overwrite ReadData.
    link.CopyReadData(units[static_cast<size_t>(u)].data(), kLineSize);
    return answered;
  };
  for (int u = 0; u < count; ++u) {
    // Taken after the unit's last try, so the number belongs to that try's frame.
    if (!readUnit(u)) unanswered.emplace_back(u, link.SentFrames());
  }
  for (const auto& [u, frame] : unanswered) {
    if (link.AnsweredLate(frame)) readUnit(u);
  }
  return units;
}

}  // namespace downsight
