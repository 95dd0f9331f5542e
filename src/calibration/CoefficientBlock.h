#pragma once
// The tool's calibration in sector 0 block 1: the calibration data file's text from byte 1, the
// packed temperature polynomial on page 12 and the packed pressure polynomial on page 14.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/PolynomialCalibrator_unit.h"
#include "link/LinkConstants.h"

namespace downsight {

constexpr int kPackedCFFSize = 232;
constexpr int kPackedSlots = 50;
constexpr long double kPackedCoefficientScale = 1e15L;
constexpr int kCoefficientTextPages = 12;
constexpr int kCoefficientTextCapacity = kCoefficientTextPages * kPageSize - 1;  // 6143 bytes
constexpr int kPackedTemperaturePage = 12;
constexpr int kPackedPressurePage = 14;

// Packs one polynomial into the 232 bytes the tool keeps (little-endian, coefficients * 10^15 as
// single floats in 50 slots). False when it has more than 50 terms.
bool PackCoefficientRecord(const TCFF& Set, std::array<uint8_t, kPackedCFFSize>& PackedCFF);

// The stored text: block bytes from 1 up to the first 0xFF (or the end of the block).
std::string CoefficientBlockText(const uint8_t* blockData);

// Page p (0..11) of the text area for a file's bytes: byte 0 of page 0 carries no file byte.
std::array<uint8_t, kPageSize> CoefficientTextPage(const std::string& fileBytes, int page);
// A page holding a packed polynomial followed by 0xFF.
std::array<uint8_t, kPageSize> PackedPage(const std::array<uint8_t, kPackedCFFSize>& packed);

// What the load keeps from the tool's calibration data.
struct CalibrationSummary {
  std::string CalDate;
  double MaxCalPressure = 0;
  double MaxCalTemperature = 0;
  int points = 0;
  int badLine = 0;  // the line of a field that is not a number, 0 when none
};
// Reads the calibration date (line 1 after its first comma) and the largest reference pressure and
// temperature of the points from line 5 on; blank lines are skipped as the fit skips them. False
// with a message naming the line when a field is not a number or no point is found.
bool SummarizeCalibrationText(const std::string& text, char decimalSeparator,
                              CalibrationSummary& out, std::string& error);

// The polynomial sent to the tool's EEPROM: temperature for an RTD sensor, else pressure.
const TCFF& EepromPolynomial(const TCalInfo& info, uint8_t sensorType);

}  // namespace downsight
