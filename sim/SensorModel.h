#pragma once
// The virtual tool's sensor: how a pressure (psi) and a temperature (°C) become the two raw counts
// of a sample record, and back.
//
// With p = psi / fullScalePsi and t = (degC - 25) / 100, the conversion counts (the counts the
// calibrator is fed, so after the factor 4 of a quartz sensor) are
//
//   pressure count    A = pressureZero + pressureSpan × p × (1 + pressureTempGain × t)
//                         + pressureLinearity × p² + pressureTempOffset × t
//   temperature count B = temperatureZero + temperatureSpan × t + temperatureLinearity × t²
//                         + temperaturePressure × p
//
// Every coupling term is small beside the span, so the map is smooth and one-to-one over the
// calibration range, and a polynomial of degree 4 in both counts inverts it to well below a
// count's worth of pressure or temperature. A quartz sensor stores its counts divided by 4 (the
// application multiplies them by 4 before converting); its calibration data file holds the
// counts multiplied back, so they are multiples of 4.
#include <cstdint>

namespace downsight::sim {

struct SampleCounts {
  uint32_t pressure = 0;     // 24-bit, as stored in the sample record
  uint32_t temperature = 0;  // 24-bit
};

struct SensorModel {
  double fullScalePsi = 10000.0;
  double pressureZero = 2000000.0;
  double pressureSpan = 6000000.0;
  double pressureTempGain = 0.01;
  double pressureLinearity = -12000.0;
  double pressureTempOffset = 3000.0;
  double temperatureZero = 5000000.0;
  double temperatureSpan = 1500000.0;
  double temperatureLinearity = 6000.0;
  double temperaturePressure = 800.0;
  // Counts are stored divided by this factor (4 for a quartz pressure sensor, else 1).
  int countFactor = 1;

  // Calibration range covered by the calibration data file.
  double minPsi = 0.0;
  double maxPsi = 10000.0;
  double minDegC = 0.0;
  double maxDegC = 150.0;

  static SensorModel Standard() { return SensorModel(); }
  static SensorModel QuartzPressure();

  // Conversion counts as the calibrator sees them (real numbers, before rounding).
  double PressureCount(double psi, double degC) const;
  double TemperatureCount(double psi, double degC) const;

  // The counts a sample record carries: conversion counts divided by countFactor, rounded and
  // kept within 0 .. 0xFFFFFE (0xFFFFFF marks an empty record).
  SampleCounts Sample(double psi, double degC) const;

  // The counts a calibration point line carries: Sample(...) multiplied by countFactor.
  SampleCounts CalibrationCounts(double psi, double degC) const;

  // Inverts the conversion counts back to psi and °C by Newton's method; false when it does not
  // converge.
  bool Invert(double pressureCount, double temperatureCount, double* psi, double* degC) const;
};

}  // namespace downsight::sim
