// The calibration data text: the line split, the calibrator's point reader, the summary and check
// that the load and the save make of the same text, and the fit of what was read. Input: a byte
// choosing the decimal separator and the degree, then the text.
// Properties: a line of four or more fields splits so that the fields rejoin into the line, one of
// fewer fields as documented; the reader and the summary agree on every text (the same points,
// the same line of a bad field); points written back read back unchanged; a text the save accepts
// is stored in the text area and read back unchanged; a refused fit keeps both polynomials.
#include <cmath>
#include <cstring>

#include "CalibrationChecks.h"
#include "FuzzSupport.h"
#include "calibration/CalibrationData.h"
#include "calibration/CoefficientBlock.h"
#include "calibration/PolynomialCalibrator_unit.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

void CheckSplit(const std::string& line) {
  const auto fields = TPolynomialCalibrator::SplitDatLine(line, 4);
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos || pieces.size() == 3) break;
    pieces.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  const std::string last = line.substr(start);
  // The first pieces before a comma, empty fields up to field 3, the rest as field 4.
  for (size_t f = 0; f < 3; ++f) FUZZ_CHECK(fields[f] == (f < pieces.size() ? pieces[f] : ""));
  FUZZ_CHECK(fields[3] == last);
  if (pieces.size() == 3)
    FUZZ_CHECK(fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] == line);
}

// The line number that an error text of either reader names.
int ErrorLine(const std::string& error) {
  const size_t at = error.rfind("(line ");
  return at == std::string::npos ? 0 : std::atoi(error.c_str() + at + 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t choice = in.Byte();
  const char separator = (choice & 1) ? ',' : '.';
  const int degree = 1 + (choice >> 1) % 4;
  const Bytes rest = in.TakeRest();
  const std::string text(rest.begin(), rest.end());

  size_t pos = 0;
  while (pos < text.size()) CheckSplit(NextTextLine(text, pos));

  TPolynomialCalibrator calibrator;
  calibrator.DecimalSeparator = separator;
  std::vector<CalibrationPoint> points;
  bool truncated = false;
  const bool read = calibrator.ReadPoints(text, points, truncated);
  CalibrationSummary summary;
  std::string summaryError;
  const bool summarized = SummarizeCalibrationText(text, separator, summary, summaryError);

  FUZZ_CHECK(points.size() <= static_cast<size_t>(kMaxCalibrationPoints));
  if (!read) {
    // The bad field lies among the first 310 points, where the summary meets it too.
    FUZZ_CHECK(!summarized);
    FUZZ_CHECK(summary.badLine != 0 && summary.badLine == ErrorLine(calibrator.LastError()));
  } else if (!truncated) {
    FUZZ_CHECK(summarized == !points.empty());
    if (summarized) {
      FUZZ_CHECK(summary.points == static_cast<int>(points.size()));
      double maxP = points[0].pressure, maxT = points[0].temperature;
      for (const CalibrationPoint& p : points) {
        maxP = std::max(maxP, p.pressure);
        maxT = std::max(maxT, p.temperature);
      }
      FUZZ_CHECK(SameBits(summary.MaxCalPressure, maxP) &&
                 SameBits(summary.MaxCalTemperature, maxT));
    } else {
      FUZZ_CHECK(summary.badLine == 0);
    }
  } else {
    FUZZ_CHECK(points.size() == static_cast<size_t>(kMaxCalibrationPoints));
    if (summarized) FUZZ_CHECK(summary.points > kMaxCalibrationPoints);
  }

  if (read) {
    // The points written back with every digit they need, with ".", read back bit for bit in
    // either locale.
    std::string written =
        "Calibration Date,1/1/2026\r\nSerial Number,1\r\nSensor,P+T\r\nheader\r\n";
    char field[40];
    for (const CalibrationPoint& p : points) {
      const double v[4] = {p.pressure, p.temperature, p.countA, p.countB};
      for (int f = 0; f < 4; ++f) {
        std::snprintf(field, sizeof field, "%.17g", v[f]);
        written += field;
        written += f < 3 ? "," : "\r\n";
      }
    }
    std::vector<CalibrationPoint> again;
    bool againTruncated = true;
    FUZZ_CHECK(calibrator.ReadPoints(written, again, againTruncated) && !againTruncated);
    FUZZ_CHECK(again.size() == points.size());
    for (size_t i = 0; i < points.size(); ++i)
      FUZZ_CHECK(SameBits(again[i].pressure, points[i].pressure) &&
                 SameBits(again[i].temperature, points[i].temperature) &&
                 SameBits(again[i].countA, points[i].countA) &&
                 SameBits(again[i].countB, points[i].countB));
  }

  // The save's check, and the text area it fills: what it accepts reads back from the block as
  // the load reads it, with the packed polynomials behind the text.
  std::string message;
  const bool accepted =
      CheckCalibrationFileForTool(text, static_cast<long long>(text.size()), separator, message);
  if (accepted) {
    FUZZ_CHECK(summarized && text.size() <= static_cast<size_t>(kCalibrationFileMaxBytes));
    FUZZ_CHECK(text.find('\xFF') == std::string::npos);
    std::vector<uint8_t> block(kBlockSize, 0xFF);
    for (int page = 0; page < kCoefficientTextPages; ++page) {
      const auto bytes = CoefficientTextPage(text, page);
      for (int j = 0; j < 512; ++j) block[page * 512 + j] = bytes[j];
    }
    for (int k = kCoefficientTextPages * 512; k < kBlockSize; ++k) block[k] = 0x5A;
    FUZZ_CHECK(CoefficientBlockText(block.data()) == text);
  } else {
    FUZZ_CHECK(!message.empty());
  }

  // The fit of what was read: stored whole, or refused with both polynomials as they were.
  if (read && !points.empty()) {
    TCalInfo before;
    before.CFF.DegreeA = before.CFT.DegreeB = 7;
    before.CFF.Coefficients[3] = 1.5L;
    before.CFT.Gain = 2.0;
    calibrator.CalInfo = before;
    if (calibrator.SetUpFromPoints(points, degree, degree, degree, degree)) {
      const int terms = (degree + 1) * (degree + 1);
      for (const TCFF* set : {&calibrator.CalInfo.CFF, &calibrator.CalInfo.CFT}) {
        FUZZ_CHECK(set->DegreeA == degree && set->DegreeB == degree);
        FUZZ_CHECK(set->OffsetA == static_cast<int32_t>(std::trunc(points[0].countA)));
        FUZZ_CHECK(set->OffsetB == static_cast<int32_t>(std::trunc(points[0].countB)));
        for (int k = 0; k < terms; ++k) FUZZ_CHECK(std::isfinite(set->Coefficients[k]));
      }
      (void)calibrator.GetPressure(points[0].countA, points[0].countB);
      (void)calibrator.GetTemperature(points[0].countA, points[0].countB);
    } else {
      FUZZ_CHECK(!calibrator.LastError().empty());
      FUZZ_CHECK(SameSet(calibrator.CalInfo.CFF, before.CFF) &&
                 SameSet(calibrator.CalInfo.CFT, before.CFT));
    }
  }
  return 0;
}
