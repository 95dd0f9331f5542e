/*
 * Runs the calibrator's batch evaluation, EvaluateMany, over the same counts, once for pressure
 * and once for temperature.
 */
#include "download/PolynomialCalibratorAdapter.h"

namespace downsight {

void PolynomialCalibratorAdapter::Convert(const double* P, const double* T, size_t n,
                                          bool withPressure, bool withTemperature, double* pressure,
                                          double* temperature) const {
  if (withPressure) {
    TPolynomialCalibrator::EvaluateMany(c_.CalInfo.CFF, P, T, n, pressure);
  } else {
    // Zero-filled so that a caller reading all n results finds defined values.
    for (size_t i = 0; i < n; ++i) pressure[i] = 0.0;
  }
  if (withTemperature) {
    TPolynomialCalibrator::EvaluateMany(c_.CalInfo.CFT, P, T, n, temperature);
  } else {
    for (size_t i = 0; i < n; ++i) temperature[i] = 0.0;
  }
}

}  // namespace downsight
