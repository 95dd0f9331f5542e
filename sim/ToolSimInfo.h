#pragma once
// The tool information block (sector 0, block 3) laid straight into the virtual tool's flash as a
// calibrated tool carries it: page 0 holds ten texts of 20 bytes from byte 20 on, each followed by
// zero bytes; the user comments run from page 4 on up to a byte 0xFF; everything else is erased.
#include <array>
#include <string>

#include "VirtualTool.h"

namespace downsight::sim {

constexpr int kToolInfoFieldCount = 10;
constexpr int kToolInfoFieldBytes = 20;

struct ToolInformation {
  // Serial number, pressure rating, temperature rating, memory capacity, housing material,
  // transducer material, maximum calibration pressure and temperature, calibration date,
  // frequency band; longer texts are cut to their 20 bytes.
  std::array<std::string, kToolInfoFieldCount> fields;
  std::string comments;  // at most 6144 bytes are kept
};

// A plausible information block for the tool's radio module.
ToolInformation SampleToolInformation(const VirtualTool& tool);
void LayToolInformation(VirtualTool& tool, const ToolInformation& info);
// The texts as the block now holds them (zero bytes dropped, comments up to the first 0xFF).
ToolInformation ReadToolInformationBlock(const VirtualTool& tool);

}  // namespace downsight::sim
