#pragma once
// The adapter that lets the block decoding convert counts with the tool's polynomial calibrator:
// TPolynomialCalibrator behind the decoding's Calibration interface.
#include <cstddef>

#include "calibration/PolynomialCalibrator_unit.h"
#include "download/BlockDecoding.h"

namespace downsight {

class PolynomialCalibratorAdapter : public Calibration {
 public:
  explicit PolynomialCalibratorAdapter(const TPolynomialCalibrator& calibrator) : c_(calibrator) {}
  double GetPressure(double a, double b) const override { return c_.GetPressure(a, b); }
  double GetTemperature(double a, double b) const override { return c_.GetTemperature(a, b); }
  // The calibrator's own arithmetic, run on several samples side by side so that the
  // extended-precision chains overlap.
  void Convert(const double* pressureCounts, const double* temperatureCounts, size_t n,
               bool withPressure, bool withTemperature, double* pressure,
               double* temperature) const override;

 private:
  const TPolynomialCalibrator& c_;
};

}  // namespace downsight
