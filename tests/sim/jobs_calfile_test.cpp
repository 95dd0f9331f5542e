// The calibration data file of the virtual tool and its copy in the coefficient block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CalibrationFile.h"
#include "JobGenerator.h"
#include "PointNumbers.h"
#include "TestPaths.h"
#include "calibration/PolynomialCalibrator_unit.h"

namespace downsight::sim {
namespace {

// Splits at CR LF only; a lone LF stays inside its line. A closing CR LF adds no empty entry, so
// "a\r\n" gives one line, while "a\r\n\r\n" gives "a" and an empty one. Text after the last CR LF
// is kept as a line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Splits like the application's calibrator: fields 1..3 before a comma, field 4 the rest.
std::vector<std::string> SplitDatLine(std::string line) {
  std::vector<std::string> fields;
  for (int f = 0; f < 3; ++f) {
    const size_t comma = line.find(',');
    // Without a comma the field is empty and the remaining text stays for the next round. "1,2,3"
    // therefore gives "1", "2", "" and "3": the last value ends up in field 4, and field 3 is the
    // empty one.
    fields.push_back(comma == std::string::npos ? "" : line.substr(0, comma));
    if (comma != std::string::npos) line = line.substr(comma + 1);
  }
  fields.push_back(line);
  return fields;
}

TEST(JobsCalibrationFile, HeaderLinesThenOnePointPerLine) {
  CalibrationFileOptions options;
  // Points keep the order given here and are not sorted: 14.696 comes after 5000. Pressure runs
  // fastest, so all three pressures are written at 25 °C before the first one at -12.5 °C.
  options.pressures = {0.0, 5000.0, 14.696};
  options.temperatures = {25.0, -12.5};
  std::string error;
  const std::string text = CalibrationDatText(SensorModel::Standard(), options, &error);
  const std::string head =
      "Calibration Date,15/12/2026\r\n"
      "Serial Number,1234\r\n"
      "Sensor,P+T\r\n"
      "Pressure (psi),Temperature (C),Pressure Counts,Temperature Counts\r\n"
      "0,25,2000000,5000000\r\n"
      "5000,25,4997000,5000400\r\n";
  ASSERT_GE(text.size(), head.size()) << error;
  EXPECT_EQ(text.substr(0, head.size()), head);
  const auto lines = Lines(text);
  // Four header lines and 3 * 2 points. Index 6 is the third pressure at 25 °C, index 7 the first
  // pressure at the second temperature.
  ASSERT_EQ(lines.size(), 4u + 6u);
  EXPECT_EQ(lines[6].substr(0, 10), "14.696,25,");
  EXPECT_EQ(lines[7].substr(0, 8), "0,-12.5,");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_NE(text.substr(text.size() - 4), "\r\n\r\n");  // a blank line would fail the load
}

TEST(JobsCalibrationFile, DefaultFileCoversTheCalibrationRangeWithinTheToolsTextArea) {
  for (const SensorModel& model : {SensorModel::Standard(), SensorModel::QuartzPressure()}) {
    std::string error;
    const std::string text = CalibrationDatText(model, {}, &error);
    ASSERT_FALSE(text.empty()) << error;
    EXPECT_LT(text.size(), 6143u);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u + 77u);
    EXPECT_EQ(lines[0].substr(lines[0].find(',') + 1), "15/12/2026");
    // The start values lie far outside the calibration range, so the first point replaces all
    // four.
    double minP = 1e9, maxP = -1e9, minT = 1e9, maxT = -1e9;
    for (size_t i = 4; i < lines.size(); ++i) {
      const auto fields = SplitDatLine(lines[i]);
      double values[4];
      for (int f = 0; f < 4; ++f) {
        values[f] = test::PointNumber(fields[f]);
        // This check has to come before the minimum and maximum: comparisons with NaN are false,
        // so std::min and std::max would pass over an unreadable field unnoticed.
        ASSERT_FALSE(std::isnan(values[f])) << lines[i];
      }
      minP = std::min(minP, values[0]);
      maxP = std::max(maxP, values[0]);
      minT = std::min(minT, values[1]);
      maxT = std::max(maxT, values[1]);
      // The file holds raw counts, that is the model's sample counts times countFactor, so both
      // columns must divide by it without remainder.
      EXPECT_EQ(std::fmod(values[2], model.countFactor), 0.0) << lines[i];
      EXPECT_EQ(std::fmod(values[3], model.countFactor), 0.0) << lines[i];
    }
    // Exact comparison is intended: the corners of the range must be grid points themselves and
    // survive being written as text and read back.
    EXPECT_EQ(minP, model.minPsi);
    EXPECT_EQ(maxP, model.maxPsi);
    EXPECT_EQ(minT, model.minDegC);
    EXPECT_EQ(maxT, model.maxDegC);
  }
}

TEST(JobsCalibrationFile, GridsBeyondTheToolsLimitsAreRefused) {
  struct Case {
    int pressures, temperatures;
  };
  const Case cases[] = {{40, 8}, {30, 10}};  // 320 points; 300 points of over 6143 bytes
  for (const Case& c : cases) {
    CalibrationFileOptions options;
    // The three decimals make long lines. One such as "1000.123,10.5," followed by two seven-digit
    // counts and CR LF takes about 31 bytes, so 300 of them come to some 9300.
    for (int i = 0; i < c.pressures; ++i) options.pressures.push_back(1000.123 + i);
    for (int i = 0; i < c.temperatures; ++i) options.temperatures.push_back(10.5 + i);
    std::string error;
    EXPECT_TRUE(CalibrationDatText(SensorModel::Standard(), options, &error).empty());
    EXPECT_FALSE(error.empty());
  }
}

TEST(JobsCalibrationFile, TextMustLeaveAnErasedByteInTheTextArea) {
  CalibrationFileOptions options;
  options.calibrationDate.clear();
  std::string error;
  // Measures the text with an empty date, so that the date can then pad it to an exact length. The
  // default text, with its ten-character date, stays below 6143 bytes, so the subtraction from
  // 6142 below cannot go under zero.
  const size_t base = CalibrationDatText(SensorModel::Standard(), options, &error).size();
  ASSERT_GT(base, 0u) << error;
  options.calibrationDate = std::string(6142 - base, '1');
  // The text starts at byte 1 of its block, so 6142 bytes end at byte 6142 and leave byte 6143,
  // the last of the text area, erased.
  EXPECT_EQ(CalibrationDatText(SensorModel::Standard(), options, &error).size(), 6142u);
  options.calibrationDate += "1";  // 6143 bytes would fill the area without an end mark
  EXPECT_TRUE(CalibrationDatText(SensorModel::Standard(), options, &error).empty());
  EXPECT_FALSE(error.empty());
}

TEST(JobsCalibrationFile, WriteStoresExactlyTheText) {
  const std::string path = test::TestFilePath("jobs_calibration.dat");
  std::string error;
  ASSERT_TRUE(WriteCalibrationDatFile(path, SensorModel::Standard(), &error)) << error;
  // Binary mode keeps the CR LF pairs as they are on disk; text mode on Windows would turn them
  // into LF and the comparison would fail.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), CalibrationDatText(SensorModel::Standard(), {}, &error));
  std::remove(path.c_str());

  // A missing folder must be reported through the result and the message; it is not created.
  EXPECT_FALSE(WriteCalibrationDatFile("/nonexistent-dir/x.dat", SensorModel::Standard(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(JobsCoefficientBlock, TextAreaThenPackedTemperatureAndPressureSets) {
  FlashImage flash(2);
  InitializeMemory(flash);
  std::string error;
  const std::string text = CalibrationDatText(SensorModel::Standard(), {}, &error);
  ASSERT_TRUE(LayCoefficientBlock(flash, text));
  // Block 1 of sector 0 is reserved. The walk over data blocks starts at block 4 of that sector,
  // so laid jobs do not overwrite it.
  const uint8_t* block = flash.Block(0, 1);
  EXPECT_EQ(block[0], 0xFF);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 1), text.size()), text);
  // The first erased byte after the text marks its end, so everything from there up to the first
  // packed set has to read 0xFF.
  for (int k = static_cast<int>(text.size()) + 1; k < 6144; ++k) ASSERT_EQ(block[k], 0xFF) << k;

  // The first point (0 psi, 0 °C) gives the offsets: pressure count 1999250, temperature count
  // 4625375.
  const std::vector<uint8_t> head = {0x04, 0x00, 0x01, 0x00, 0x0A, 0xD7, 0x23, 0x3C,
                                     0xDF, 0x93, 0x46, 0x00, 0x04, 0x00, 0x01, 0x00,
                                     0x0A, 0xD7, 0x23, 0x3C, 0x92, 0x81, 0x1E, 0x00};
  // Both sets start with the same 24 bytes, including the offsets in the order temperature,
  // pressure. They are little-endian: 4625375 = 0x004693DF is stored as DF 93 46 00.
  for (int offset : {6144, 7168}) {
    EXPECT_EQ(std::vector<uint8_t>(block + offset, block + offset + 24), head) << offset;
    EXPECT_EQ(std::vector<uint8_t>(block + offset + 224, block + offset + 232),
              (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_NE(std::vector<uint8_t>(block + offset + 24, block + offset + 28),
              std::vector<uint8_t>(4, 0x00));
  }
  // Each set takes 232 bytes: the first ends at 6144 + 232 = 6376, the second at 7168 + 232 =
  // 7400. The rest of each 1024-byte area stays erased.
  for (int k = 6376; k < 7168; ++k) ASSERT_EQ(block[k], 0xFF) << k;
  for (int k = 7400; k < 8192; ++k) ASSERT_EQ(block[k], 0xFF) << k;
  // The two sets differ: temperature first, pressure second.
  EXPECT_NE(std::vector<uint8_t>(block + 6144 + 24, block + 6144 + 124),
            std::vector<uint8_t>(block + 7168 + 24, block + 7168 + 124));
}

// A failed fit does not undo the text: the call returns false, but the text, cut if necessary, is
// in the block and only the packed sets are missing.
TEST(JobsCoefficientBlock, TextWithoutPointsOrTooLongLeavesThePackedSetsErased) {
  const std::string texts[] = {"Calibration Date,1/1/2026\r\nx\r\ny\r\nz\r\n",
                               std::string(7000, '1'),            // cut at 6143 bytes
                               "a\r\nb\r\nc\r\nd\r\n1,2,3\r\n"};  // field 3 empty
  for (const std::string& text : texts) {
    FlashImage flash(2);
    EXPECT_FALSE(LayCoefficientBlock(flash, text));
    const uint8_t* block = flash.Block(0, 1);
    const size_t stored = std::min<size_t>(text.size(), 6143);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 1), stored),
              text.substr(0, stored));
    // Starts right behind the stored text and runs to the end of the block. For the 7000-byte text
    // that is byte 6144, where the temperature set would begin.
    for (size_t k = stored + 1; k < 8192; ++k) ASSERT_EQ(block[k], 0xFF) << k;
  }
}

}  // namespace
}  // namespace downsight::sim

namespace downsight::sim {
namespace {

// The application's calibrator, fitted from the written file, converts the counts of the
// generated samples back to the profile's values, and its coefficients are those packed into the
// coefficient block.
TEST(JobsCalibrationFile, ApplicationCalibratorFittedFromTheFileRecoversTheSamples) {
  for (const SensorModel& model : {SensorModel::Standard(), SensorModel::QuartzPressure()}) {
    const std::string path = test::TestFilePath("jobs_application_fit.dat");
    std::string error;
    ASSERT_TRUE(WriteCalibrationDatFile(path, model, &error)) << error;
    downsight::TPolynomialCalibrator calibrator;
    ASSERT_TRUE(calibrator.SetUpFromDatFile(path, 4, 4, 4, 4)) << calibrator.LastError();
    std::remove(path.c_str());

    for (double psi : {14.7, 1234.5, 5000.0, 9876.5}) {
      for (double degC : {3.0, 25.0, 88.8, 149.0}) {
        const SampleCounts counts = model.Sample(psi, degC);
        // Sample returns counts divided by countFactor, while the file the calibrator was fitted
        // from holds raw counts. Without this multiplication the inputs would be on the wrong
        // scale for any factor other than 1.
        const double a = counts.pressure * static_cast<double>(model.countFactor);
        const double b = counts.temperature * static_cast<double>(model.countFactor);
        EXPECT_NEAR(calibrator.GetPressure(a, b), psi, 0.01) << psi << " " << degC;
        EXPECT_NEAR(calibrator.GetTemperature(a, b), degC, 0.001) << psi << " " << degC;
      }
    }

    // Runs the simulator's own fit on the same model's points, so the coefficients packed into the
    // block can be held against the application's.
    CalibrationFit fit;
    ASSERT_TRUE(FitCalibration(CalibrationPoints(model), &fit));
    // The offsets must agree exactly, because the coefficients belong to counts shifted by them;
    // with different offsets the comparison below would mean nothing.
    EXPECT_EQ(fit.pressure.offsetA, calibrator.CalInfo.CFF.OffsetA);
    EXPECT_EQ(fit.pressure.offsetB, calibrator.CalInfo.CFF.OffsetB);
    for (int k = 0; k < 25; ++k) {
      const long double mine = fit.pressure.coefficients[k];
      const long double theirs = calibrator.CalInfo.CFF.Coefficients[k];
      // The tolerance is relative, since the coefficients may differ widely in size: 2.0 may be
      // off by 2e-6. The added 1e-30 keeps the allowance above zero for a coefficient that is
      // zero.
      EXPECT_NEAR(double(mine), double(theirs), 1e-6 * std::fabs(double(theirs)) + 1e-30) << k;
      const long double mineT = fit.temperature.coefficients[k];
      const long double theirsT = calibrator.CalInfo.CFT.Coefficients[k];
      EXPECT_NEAR(double(mineT), double(theirsT), 1e-6 * std::fabs(double(theirsT)) + 1e-30) << k;
    }
  }
}

}  // namespace
}  // namespace downsight::sim
