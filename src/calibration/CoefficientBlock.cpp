/*
 * Converts polynomials and calibration text to and from the byte layout of the tool's coefficient
 * block. Text and packed polynomials are laid out as whole pages padded with 0xFF, the value
 * CoefficientBlockText takes as the end of the text when a block is read back.
 * SummarizeCalibrationText reads such text with the calibrator's own line and number parsers. The
 * functions keep no state between calls.
 */
#include "calibration/CoefficientBlock.h"

#include <cstring>

namespace downsight {

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
// Copies the bit pattern rather than the numeric value, so 1.0f is stored as the bytes 00 00 80 3F
// on a host of either byte order.
void PutFloat(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(p, bits);
}

}  // namespace

// The term count is checked first because the slots end where Gain begins, at byte 24 + 4 * 50 =
// 224. Degrees 6 and 6 give 49 terms and fit; 7 and 6 give 56 and return false with PackedCFF
// untouched. Slots past the last term stay 0.
bool PackCoefficientRecord(const TCFF& Set, std::array<uint8_t, kPackedCFFSize>& PackedCFF) {
  const long terms = static_cast<long>(Set.DegreeA + 1) * (Set.DegreeB + 1);
  if (Set.DegreeA < 0 || Set.DegreeB < 0 || terms > kPackedSlots) return false;
  PackedCFF.fill(0);
  uint8_t* p = PackedCFF.data();
  Put16(p + 0, static_cast<uint32_t>(Set.DegreeB));
  Put16(p + 2, static_cast<uint32_t>(Set.FlagB));
  PutFloat(p + 4, static_cast<float>(Set.ScaleB));
  Put32(p + 8, static_cast<uint32_t>(Set.OffsetB));
  Put16(p + 12, static_cast<uint32_t>(Set.DegreeA));
  Put16(p + 14, static_cast<uint32_t>(Set.FlagA));
  PutFloat(p + 16, static_cast<float>(Set.ScaleA));
  Put32(p + 20, static_cast<uint32_t>(Set.OffsetA));
  for (long k = 0; k < terms; ++k)
    PutFloat(p + 24 + 4 * k, static_cast<float>(Set.Coefficients[k] * kPackedCoefficientScale));
  PutFloat(p + 224, static_cast<float>(Set.Gain));
  PutFloat(p + 228, static_cast<float>(Set.OutputOffset));
  return true;
}

std::string CoefficientBlockText(const uint8_t* blockData) {
  std::string text;
  for (int k = 1; k < kBlockSize; ++k) {
    const uint8_t b = blockData[k];
    if (b == 0xFF) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

std::array<uint8_t, kPageSize> CoefficientTextPage(const std::string& fileBytes, int page) {
  std::array<uint8_t, kPageSize> out;
  out.fill(0xFF);
  const size_t stored = std::min(fileBytes.size(), static_cast<size_t>(kCoefficientTextCapacity));
  for (int j = 0; j < kPageSize; ++j) {
    // k counts bytes across the whole text area and k - 1 is the place in the file. With 512-byte
    // pages, byte 0 of page 1 is k = 512 and takes fileBytes[511]; places past the end of the file
    // keep 0xFF.
    const size_t k = static_cast<size_t>(page) * kPageSize + j;
    if (k >= 1 && k <= stored) out[j] = static_cast<uint8_t>(fileBytes[k - 1]);
  }
  return out;
}

std::array<uint8_t, kPageSize> PackedPage(const std::array<uint8_t, kPackedCFFSize>& packed) {
  std::array<uint8_t, kPageSize> out;
  out.fill(0xFF);
  std::copy(packed.begin(), packed.end(), out.begin());
  return out;
}

bool SummarizeCalibrationText(const std::string& text, char decimalSeparator,
                              CalibrationSummary& out, std::string& error) {
  size_t pos = 0;
  const std::string first = NextTextLine(text, pos);
  const size_t comma = first.find(',');
  out.CalDate = comma == std::string::npos ? first : first.substr(comma + 1);
  for (int k = 0; k < 3; ++k) NextTextLine(text, pos);
  out.badLine = 0;
  // Work goes on in a copy, so a failure leaves the maxima and the point count in out as they
  // were, while CalDate and badLine are already set.
  CalibrationSummary s = out;
  s.points = 0;
  // The loop step also runs for skipped blank lines, so the number in the message is the line's
  // real place in the text.
  for (int lineNumber = 5; pos < text.size(); ++lineNumber) {
    const std::string line = NextTextLine(text, pos);
    // White space in front of a line is skipped, and a blank line skipped whole, as the fit does.
    size_t start = 0;
    while (start < line.size() && static_cast<unsigned char>(line[start]) <= 32) ++start;
    if (start == line.size()) continue;
    const auto fields = TPolynomialCalibrator::SplitDatLine(line.substr(start), 4);
    double v[4];
    for (int f = 0; f < 4; ++f) {
      if (!ParseDecimal(fields[f], decimalSeparator, v[f])) {
        error = "'" + fields[f] + "' is not a valid floating point value (line " +
                std::to_string(lineNumber) + " of the calibration data)";
        out.badLine = lineNumber;
        return false;
      }
    }
    // The first point sets both maxima whatever its sign; comparing with a starting 0 would report
    // 0 for data that are all negative.
    if (s.points == 0 || v[0] > s.MaxCalPressure) s.MaxCalPressure = v[0];
    if (s.points == 0 || v[1] > s.MaxCalTemperature) s.MaxCalTemperature = v[1];
    ++s.points;
  }
  if (s.points == 0) {
    error = "The calibration data hold no calibration point";
    return false;
  }
  out = s;
  return true;
}

const TCFF& EepromPolynomial(const TCalInfo& info, uint8_t sensorType) {
  return sensorType == 2 ? info.CFT : info.CFF;
}

}  // namespace downsight
