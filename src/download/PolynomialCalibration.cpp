/*
 * Turns arrays of pressure and temperature counts into calibrated values. Convert runs each wanted
 * polynomial over all samples through EvaluateAll, which hands them to EvaluateLanes in pairs and
 * an odd last one singly.
 */
#include "download/JobDownload.h"

namespace downsight {

namespace {

constexpr size_t kLanes = 2;

// TPolynomialCalibrator::EvaluateCFF for `lanes` samples in lockstep: the same operations in the
// same order on each, so every result is the calibrator's to the last bit.
template <size_t Lanes>
void EvaluateLanes(const TCFF& set, const double* a, const double* b, double* out) {
  long double xA[Lanes], xB[Lanes], R[Lanes], T[Lanes];
  for (size_t n = 0; n < Lanes; ++n) {
    // Counts are narrowed to float first, so 16777217 enters as 16777216; dropping the cast would
    // change results.
    xA[n] = (static_cast<long double>(static_cast<float>(a[n])) - set.OffsetA) * set.ScaleA;
    xB[n] = (static_cast<long double>(static_cast<float>(b[n])) - set.OffsetB) * set.ScaleB;
    R[n] = 0.0L;
  }
  int k = 0;
  // Nested Horner scheme, highest powers first: with both degrees 1, coefficients c0 to c3 give
  // (c0 * xB + c1) * xA + c2 * xB + c3. The checks on k end the evaluation at kMaxCoefficients
  // whatever the degrees say.
  for (int i = 0; i <= set.DegreeA && k < kMaxCoefficients; ++i) {
    const long double first = set.Coefficients[k++];
    for (size_t n = 0; n < Lanes; ++n) T[n] = first;
    for (int j = 0; j < set.DegreeB && k < kMaxCoefficients; ++j) {
      const long double c = set.Coefficients[k++];
      for (size_t n = 0; n < Lanes; ++n) T[n] = xB[n] * T[n] + c;
    }
    for (size_t n = 0; n < Lanes; ++n) R[n] = xA[n] * R[n] + T[n];
  }
  for (size_t n = 0; n < Lanes; ++n)
    out[n] = static_cast<double>(R[n] * set.Gain + set.OutputOffset);
}

void EvaluateAll(const TCFF& set, const double* a, const double* b, size_t count, double* out) {
  size_t i = 0;
  // Five samples run as 0 and 1, 2 and 3, then 4 alone.
  for (; i + kLanes <= count; i += kLanes) EvaluateLanes<kLanes>(set, a + i, b + i, out + i);
  for (; i < count; ++i) EvaluateLanes<1>(set, a + i, b + i, out + i);
}

}  // namespace

void PolynomialCalibration::Convert(const double* P, const double* T, size_t n, bool withPressure,
                                    bool withTemperature, double* pressure,
                                    double* temperature) const {
  if (withPressure) {
    EvaluateAll(c_.CalInfo.CFF, P, T, n, pressure);
  } else {
    for (size_t i = 0; i < n; ++i) pressure[i] = 0.0;
  }
  if (withTemperature) {
    EvaluateAll(c_.CalInfo.CFT, P, T, n, temperature);
  } else {
    for (size_t i = 0; i < n; ++i) temperature[i] = 0.0;
  }
}

}  // namespace downsight
