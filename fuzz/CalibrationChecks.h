#pragma once
// Bit-for-bit comparison of two polynomials, for the calibration targets.
#include <cstring>

#include "calibration/PolynomialCalibrator_unit.h"

namespace downsight::fuzz {

inline bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every member; of each extended coefficient its ten bytes (the padding behind them carries
// nothing).
inline bool SameSet(const TCFF& a, const TCFF& b) {
  for (int k = 0; k < kMaxCoefficients; ++k)
    if (std::memcmp(&a.Coefficients[k], &b.Coefficients[k], 10) != 0) return false;
  return a.DegreeA == b.DegreeA && a.DegreeB == b.DegreeB && a.FlagA == b.FlagA &&
         a.FlagB == b.FlagB && SameBits(a.ScaleA, b.ScaleA) && SameBits(a.ScaleB, b.ScaleB) &&
         a.OffsetA == b.OffsetA && a.OffsetB == b.OffsetB && SameBits(a.Gain, b.Gain) &&
         SameBits(a.OutputOffset, b.OutputOffset);
}

}  // namespace downsight::fuzz
