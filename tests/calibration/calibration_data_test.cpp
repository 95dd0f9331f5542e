// The checks of a calibration data file before it is stored, the general number form of
// "Get Cal Data", the filter text and the summary's handling of white space.
#include <gtest/gtest.h>

#include <string>

#include "calibration/CalibrationData.h"
#include "calibration/LiveCalibration.h"

namespace downsight {
namespace {

TEST(GeneralFloatText, ShortestFormWithFifteenDigits) {
  const struct {
    double value;
    char separator;
    const char* text;
  } cases[] = {
      {0, '.', "0"},
      {10000, '.', "10000"},
      {150, '.', "150"},
      {14.7, '.', "14.7"},
      {0.1 + 0.2, '.', "0.3"},  // 0.30000000000000004 to 15 digits
      {1.0 / 3.0, '.', "0.333333333333333"},
      {-2.5, ',', "-2,5"},
      {123456789012345.0, '.', "123456789012345"},
      {1e15, '.', "1E15"},
      {2.5e20, '.', "2.5E20"},
      {0.00001, '.', "0.00001"},
      {0.000001, '.', "1E-6"},
      {-1.25e-7, ',', "-1,25E-7"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralFloatText(c.value, c.separator), c.text) << c.text;
}

std::string Text(const std::string& points) {
  return "Calibration Date,1/2/2027\r\nSerial,1\r\nSensor,P\r\nHeader\r\n" + points;
}

TEST(CalibrationFileCheck, WhatTheToolCanKeep) {
  std::string fits = Text("100,20,1,2\r\n");
  // Header and point take 67 bytes, so 6075 x's bring the file to 6142, the largest size accepted;
  // the one x added below gives 6143.
  fits.insert(fits.find("Sensor,") + 7, std::string(6142 - fits.size(), 'x'));
  ASSERT_EQ(fits.size(), 6142u);
  std::string tooLong = fits;
  tooLong.insert(tooLong.find("Sensor,") + 7, "x");

  const struct {
    const char* what;
    std::string bytes;
    // Passed apart from the bytes, because a large file is read only in part: with 6143 bytes at
    // hand and a size of 100000 the message must quote 100000.
    long long size;
    bool ok;
    const char* message;
  } cases[] = {
      {"6142 bytes", fits, 6142, true, ""},
      {"6143 bytes", tooLong, 6143, false, "6143 bytes"},
      {"larger than the read", tooLong.substr(0, 8192), 100000, false, "100000 bytes"},
      {"erased byte", Text("100,20,1,2\r\n\xFF\r\n"), 63, false, "0xFF"},
      {"bad field", Text("100,20,1,2\r\n\r\n1,2,3\r\n"), 60, false, "line 7"},
      {"no point", Text("\r\n \r\n"), 55, false, "no calibration point"},
      {"white space in front", Text("\t 100,20,1,2\r\n"), 60, true, ""},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(CheckCalibrationFileForTool(c.bytes, c.size, '.', message), c.ok) << c.what;
    // An accepted row expects the empty text, which find locates in any string, so the message
    // itself is tested only for refusals.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    if (!c.ok) {
      EXPECT_NE(message.find("Nothing was written"), std::string::npos) << c.what;
    }
  }
}

TEST(CalibrationSummary, LineOfTheBadFieldAndWhiteSpaceInFront) {
  CalibrationSummary s;
  std::string error;
  EXPECT_FALSE(SummarizeCalibrationText(Text("1,2,3,4\r\n\r\n5,6,,8\r\n"), '.', s, error));
  EXPECT_EQ(s.badLine, 7);
  EXPECT_FALSE(SummarizeCalibrationText(Text("\r\n"), '.', s, error));
  EXPECT_EQ(s.badLine, 0);
  // The last line has no line break and still counts. Each maximum belongs to its own column:
  // pressure 11 is from the second point, temperature 8 from the first.
  ASSERT_TRUE(SummarizeCalibrationText(Text("\t7,8,9,10\r\n  11,3,9,10"), '.', s, error)) << error;
  EXPECT_EQ(s.points, 2);
  EXPECT_EQ(s.MaxCalPressure, 11);
  EXPECT_EQ(s.MaxCalTemperature, 8);
}

// 2147483647 is the largest int. One more must be refused rather than wrap, and the 20-digit
// number does not fit 64 bits either.
TEST(LiveCalibration, FilterText) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"10", true, 10},         {" 6 ", true, 6},
               {"+15", true, 15},        {"-3", true, -3},
               {"", false, 0},           {" ", false, 0},
               {"abc", false, 0},        {"1.5", false, 0},
               {"12a", false, 0},        {"2147483647", true, 2147483647},
               {"2147483648", false, 0}, {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    // No row expects -99, so a parser that reports success without storing a number fails the
    // value check.
    int filter = -99;
    EXPECT_EQ(ParseFilterText(c.text, filter), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(filter, c.value) << c.text;
    }
  }
}

TEST(CalibrationData, SystemTexts) {
  EXPECT_EQ(SavingFileLine("/home/u/a.dat"), "Saving /home/u/a.dat to tool.");
  EXPECT_EQ(SavedBytesLine(6000), "Done  -  6000 bytes");
}

}  // namespace
}  // namespace downsight
