#pragma once
// A fault of the virtual tool on the frames of one command: from the `nth` such frame on, for
// `times` frames (0: for good).
#include <cstdint>

#include "ToolFaults.h"

namespace downsight::test {

inline sim::FaultSpec ToolFault(sim::FaultKind kind, uint8_t code, int nth = 1, int times = 1) {
  sim::FaultSpec f;
  f.kind = kind;
  f.code = code;
  f.nth = nth;
  f.times = times;
  return f;
}

}  // namespace downsight::test
