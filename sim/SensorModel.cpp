/*
 * Converts a pressure and a temperature into the two raw counts of a sample record, and back. The
 * forward polynomials give real-valued conversion counts, which Sample divides, rounds and clamps,
 * and which CalibrationCounts scales up again from the stored integers. Invert solves both
 * polynomials together and repeats their formulas, so a change to one side has to be made on the
 * other. It expects conversion counts, not stored ones.
 */
#include "SensorModel.h"

#include <cmath>

namespace downsight::sim {

namespace {

constexpr double kReferenceDegC = 25.0;
constexpr double kTemperatureScale = 100.0;
constexpr double kMaxStoredCount = 0xFFFFFE;

// Clamps before the cast, because converting a double outside the range of uint32_t is undefined.
// A factor of 0 or less counts as 1. Halves round up: 8000002 with factor 4 is 2000000.5 and
// becomes 2000001.
uint32_t StoredCount(double conversionCount, int factor) {
  const double stored = std::round(conversionCount / (factor > 0 ? factor : 1));
  // The comparison is negated because comparing NaN gives false; a plain stored <= 0 would let NaN
  // through to the cast.
  if (!(stored > 0)) return 0;  // also NaN
  if (stored > kMaxStoredCount) return static_cast<uint32_t>(kMaxStoredCount);
  return static_cast<uint32_t>(stored);
}

}  // namespace

SensorModel SensorModel::QuartzPressure() {
  // A quartz resonator counts finer; its stored counts are a quarter of the conversion counts.
  SensorModel model;
  model.pressureZero = 8000000.0;
  model.pressureSpan = 40000000.0;
  model.pressureLinearity = -60000.0;
  model.pressureTempOffset = 12000.0;
  model.temperatureZero = 20000000.0;
  model.temperatureSpan = 6000000.0;
  model.temperatureLinearity = 24000.0;
  model.temperaturePressure = 3200.0;
  // At 10000 psi and 25 °C the pressure count is 8000000 + 40000000 - 60000 = 47940000, too large
  // for 24 bits; divided by 4 it is stored as 11985000.
  model.countFactor = 4;
  return model;
}

double SensorModel::PressureCount(double psi, double degC) const {
  const double p = psi / fullScalePsi;
  const double t = (degC - kReferenceDegC) / kTemperatureScale;
  return pressureZero + pressureSpan * p * (1.0 + pressureTempGain * t) +
         pressureLinearity * p * p + pressureTempOffset * t;
}

double SensorModel::TemperatureCount(double psi, double degC) const {
  const double p = psi / fullScalePsi;
  const double t = (degC - kReferenceDegC) / kTemperatureScale;
  return temperatureZero + temperatureSpan * t + temperatureLinearity * t * t +
         temperaturePressure * p;
}

SampleCounts SensorModel::Sample(double psi, double degC) const {
  SampleCounts counts;
  counts.pressure = StoredCount(PressureCount(psi, degC), countFactor);
  counts.temperature = StoredCount(TemperatureCount(psi, degC), countFactor);
  return counts;
}

SampleCounts SensorModel::CalibrationCounts(double psi, double degC) const {
  SampleCounts counts = Sample(psi, degC);
  // Scaling the rounded integers keeps the result a multiple of the factor: 47940002 is stored as
  // 11985001 and comes back as 47940004.
  const uint32_t factor = countFactor > 0 ? static_cast<uint32_t>(countFactor) : 1u;
  counts.pressure *= factor;
  counts.temperature *= factor;
  return counts;
}

bool SensorModel::Invert(double pressureCount, double temperatureCount, double* psi,
                         double* degC) const {
  if (pressureSpan == 0.0 || temperatureSpan == 0.0 || fullScalePsi == 0.0) return false;
  // Newton's method in the normalised variables, starting from the linear part of the model.
  double p = (pressureCount - pressureZero) / pressureSpan;
  double t = (temperatureCount - temperatureZero) / temperatureSpan;
  for (int iteration = 0; iteration < 50; ++iteration) {
    const double fa = pressureZero + pressureSpan * p * (1.0 + pressureTempGain * t) +
                      pressureLinearity * p * p + pressureTempOffset * t - pressureCount;
    const double fb = temperatureZero + temperatureSpan * t + temperatureLinearity * t * t +
                      temperaturePressure * p - temperatureCount;
    const double dadp = pressureSpan * (1.0 + pressureTempGain * t) + 2.0 * pressureLinearity * p;
    const double dadt = pressureSpan * p * pressureTempGain + pressureTempOffset;
    const double dbdp = temperaturePressure;
    const double dbdt = temperatureSpan + 2.0 * temperatureLinearity * t;
    const double det = dadp * dbdt - dadt * dbdp;
    if (det == 0.0 || !std::isfinite(det)) return false;
    // Solves the 2×2 linear system by Cramer's rule. Both steps belong to the same p and t, so
    // neither variable may change until both steps are known.
    const double dp = (fa * dbdt - fb * dadt) / det;
    const double dt = (dadp * fb - dbdp * fa) / det;
    p -= dp;
    t -= dt;
    if (!std::isfinite(p) || !std::isfinite(t)) return false;
    if (std::fabs(dp) < 1e-15 && std::fabs(dt) < 1e-15) break;
  }
  const double fa = pressureZero + pressureSpan * p * (1.0 + pressureTempGain * t) +
                    pressureLinearity * p * p + pressureTempOffset * t - pressureCount;
  const double fb = temperatureZero + temperatureSpan * t + temperatureLinearity * t * t +
                    temperaturePressure * p - temperatureCount;
  // The loop can also end by running out of iterations, so the result is judged by its residual at
  // the final p and t: within 0.001 count on both. The outputs are written only after this check.
  if (std::fabs(fa) > 1e-3 || std::fabs(fb) > 1e-3) return false;
  *psi = p * fullScalePsi;
  *degC = t * kTemperatureScale + kReferenceDegC;
  return true;
}

}  // namespace downsight::sim
