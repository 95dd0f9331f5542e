/*
 * Lays a tool's descriptive texts into one fixed flash block and collects them again from whatever
 * that block holds. Writing and reading share the same offsets, so a change of layout must suit
 * both.
 */
#include "ToolSimInfo.h"

#include <algorithm>

namespace downsight::sim {

namespace {

constexpr int kInfoSector = 0;
constexpr int kInfoBlock = 3;
constexpr int kFieldsOffset = 20;
constexpr int kCommentsOffset = 4 * kPageBytes;
// Comments start at byte 2048 and may take 6144, which ends exactly at the block's 8192 bytes.
constexpr int kCommentsMaxBytes = 12 * kPageBytes;

const char* FrequencyBandOf(uint8_t deviceType) {
  switch (deviceType) {
    case kDeviceLoRa900:
      return "900MHz LoRa";
    case kDeviceZigBee24:
      return "2.4GHz";
    default:
      return "915MHz";
  }
}

}  // namespace

ToolInformation SampleToolInformation(const VirtualTool& tool) {
  ToolInformation info;
  // The pressure rating as a gauge holds it: the number of psi alone.
  info.fields = {std::to_string(tool.Config().serialNumber),
                 "10000",
                 "150 C",
                 tool.Config().memoryId == 1 ? "1,000,000" : "500,000",
                 "Inconel 718",
                 "Hastalloy C",
                 "10000",
                 "150",
                 "03/14/2025",
                 FrequencyBandOf(tool.DeviceType())};
  info.comments = "Calibrated on bench 2.\r\nBattery pack replaced.";
  return info;
}

void LayToolInformation(VirtualTool& tool, const ToolInformation& info) {
  uint8_t* block = tool.Flash().Block(kInfoSector, kInfoBlock);
  // The 0xFF fill also ends the comments: without it, the tail of a longer old comment would be
  // read as part of a new one.
  std::fill(block, block + kBlockBytes, 0xFF);
  // Page 0 is programmed from a page of zeros.
  std::fill(block, block + kPageBytes, 0x00);
  for (int i = 0; i < kToolInfoFieldCount; ++i) {
    const std::string& text = info.fields[static_cast<size_t>(i)];
    // Field i starts at byte 20 + 20 × i, so the tenth ends before byte 220. A text of 20 bytes or
    // more fills its field and leaves no zero after it.
    const size_t n = std::min(text.size(), static_cast<size_t>(kToolInfoFieldBytes));
    std::copy(text.begin(), text.begin() + static_cast<long>(n),
              block + kFieldsOffset + kToolInfoFieldBytes * i);
  }
  const size_t n = std::min(info.comments.size(), static_cast<size_t>(kCommentsMaxBytes));
  std::copy(info.comments.begin(), info.comments.begin() + static_cast<long>(n),
            block + kCommentsOffset);
}

ToolInformation ReadToolInformationBlock(const VirtualTool& tool) {
  const uint8_t* block = tool.Flash().Block(kInfoSector, kInfoBlock);
  ToolInformation info;
  for (int i = 0; i < kToolInfoFieldCount; ++i) {
    const uint8_t* field = block + kFieldsOffset + kToolInfoFieldBytes * i;
    // A zero is skipped and does not end the field, so bytes behind it are still taken.
    for (int j = 0; j < kToolInfoFieldBytes; ++j)
      if (field[j] != 0) info.fields[static_cast<size_t>(i)].push_back(static_cast<char>(field[j]));
  }
  // Comments of full length have no 0xFF after them, so the length limit, tested first, keeps the
  // read inside the block.
  for (int j = 0; j < kCommentsMaxBytes && block[kCommentsOffset + j] != 0xFF; ++j)
    info.comments.push_back(static_cast<char>(block[kCommentsOffset + j]));
  return info;
}

}  // namespace downsight::sim
