#pragma once
// The calibration data file that matches the virtual tool's sensor model, and the tool's copy of
// it in the coefficient block (sector 0, block 1).
//
// File layout, lines ended by CR LF:
//   line 1  "Calibration Date," + the date
//   line 2  "Serial Number," + the serial number
//   line 3  "Sensor," + the sensor name
//   line 4  "Pressure (psi),Temperature (C),Pressure Counts,Temperature Counts"
//   line 5… one calibration point per line: reference pressure, reference temperature, pressure
//           count, temperature count, separated by commas, "." as decimal point; temperatures
//           outer, pressures inner, ascending.
//
// Coefficient block: byte 0 0xFF, bytes 1..6143 the file's bytes (0xFF behind them), bytes
// 6144..6375 the packed temperature polynomial, bytes 7168..7399 the packed pressure polynomial,
// the rest 0xFF. Packed polynomial (232 bytes, little-endian): degree b u16, flag b u16, scale b
// f32, offset b i32, degree a u16, flag a u16, scale a f32, offset a i32, 50 f32 coefficients
// × 10^15, gain f32, output offset f32.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FlashImage.h"
#include "SensorModel.h"

namespace downsight::sim {

constexpr int kCalibrationTextLimit = 6143;
constexpr int kCoefficientBlockSector = 0;
constexpr int kCoefficientBlockIndex = 1;
constexpr int kPackedTemperatureOffset = 6144;
constexpr int kPackedPressureOffset = 7168;
constexpr int kPackedCoefficientSize = 232;
constexpr int kMaxDatPoints = 310;

struct CalibrationFileOptions {
  std::string calibrationDate = "15/12/2026";
  std::string serialNumber = "1234";
  std::string sensorName = "P+T";
  std::string lineEnd = "\r\n";
  // Grid of reference values; empty means evenly over the model's calibration range
  // (11 pressures, 7 temperatures).
  std::vector<double> pressures;
  std::vector<double> temperatures;
};

// One calibration point as a line of the file carries it.
struct DatPoint {
  double psi = 0;
  double degC = 0;
  double pressureCount = 0;
  double temperatureCount = 0;
};

std::vector<DatPoint> CalibrationPoints(const SensorModel& model,
                                        const CalibrationFileOptions& options = {});

// The whole text of the calibration data file; empty with *error set when it would not leave an
// erased end mark in the tool's text area (6143 bytes) or holds more than 310 points.
std::string CalibrationDatText(const SensorModel& model, const CalibrationFileOptions& options,
                               std::string* error);

bool WriteCalibrationDatFile(const std::string& path, const SensorModel& model, std::string* error);
bool WriteCalibrationDatFile(const std::string& path, const SensorModel& model,
                             const CalibrationFileOptions& options, std::string* error);

// One fitted polynomial of degree n in both scaled counts a = (A − offsetA) × 0.01 and
// b = (B − offsetB) × 0.01; coefficients in the calibrator's order (the term a^n b^n first, the
// constant last).
struct PolynomialSet {
  int degree = 4;
  int32_t offsetA = 0;
  int32_t offsetB = 0;
  std::vector<long double> coefficients;

  long double Evaluate(double pressureCount, double temperatureCount) const;
};

struct CalibrationFit {
  PolynomialSet pressure;
  PolynomialSet temperature;
};

// Least-squares fit of degree 4 of both references over the points' counts, the same normal
// equations, factorisation and order of terms as the application's calibrator, so the packed sets
// laid into the tool match what the application would have written. False when the points do not
// determine every term.
bool FitCalibration(const std::vector<DatPoint>& points, CalibrationFit* fit, int degree = 4);

std::array<uint8_t, kPackedCoefficientSize> PackCoefficientSet(const PolynomialSet& set);

// Lays the coefficient block as the tool holds it after the application saved `datText` into it:
// the text area and, when the text's points can be fitted, both packed polynomials (left erased
// otherwise). Returns whether the packed polynomials were laid.
bool LayCoefficientBlock(FlashImage& flash, const std::string& datText);

}  // namespace downsight::sim
