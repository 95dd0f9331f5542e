// The counts record file: the start time on the 12-hour clock, both title layouts in every unit,
// the sample lines in both field orders, and the whole file byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestPaths.h"
#include "download/CountsRecordFile.h"
#include "units/DateTime.h"

namespace downsight {
namespace {

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : Blanks(width - text.size()) + text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

double At(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDateTime({y, mo, d, h, mi, s});
}

TEST(CountsRecordFile, StartTimeOnTheTwelveHourClock) {
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 14, 5, 9), ':'), "03/15/2024 02:05:09 PM");
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 0, 30, 0), ':'), "03/15/2024 12:30:00 AM");
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 12, 0, 0), ':'), "03/15/2024 12:00:00 PM");
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 11, 59, 59), '.'), "03/15/2024 11.59.59 AM");
  EXPECT_EQ(CountsStartTimeText(At(2026, 12, 5, 23, 1, 2), ':'), "12/05/2026 11:01:02 PM");
}

TEST(CountsRecordFile, TitlesOfBothLayoutsInEveryUnit) {
  const std::string first1 = Blanks(2) + "Time" + Blanks(12) + "Raw" + Blanks(6) + "Raw" +
                             Blanks(10) + "Pressure" + Blanks(5) + "Temperature";
  const std::string last1 =
      Blanks(2) + "Time" + Blanks(12) + "Pressure" + Blanks(5) + "Temperature";
  EXPECT_EQ(first1.size(), 64u);
  EXPECT_EQ(last1.size(), 42u);
  EXPECT_EQ(CountsTitleLine1(true), first1);
  EXPECT_EQ(CountsTitleLine1(false), last1);
  const std::string fixedFirst =
      " (Hours)" + Blanks(7) + "Pressure" + " " + "Temperature" + Blanks(6);
  const std::string fixedLast = " (Hours)" + Blanks(11);
  struct Case {
    uint8_t pressureCode, celsius;
    const char *pressure, *temperature;
  };
  const Case cases[] = {{1, 1, "(psi)", "(degC)"},
                        {0, 1, "(kpa)", "(degC)"},
                        {2, 0, "(bar)", "(degF)"},
                        {1, 0, "(psi)", "(degF)"}};
  for (const Case& c : cases) {
    CountsUnits u;
    u.PressureUnitCode = c.pressureCode;
    u.TemperatureIsCelsius = c.celsius;
    EXPECT_EQ(CountsTitleLine2(true, u), fixedFirst + c.pressure + Blanks(9) + c.temperature);
    EXPECT_EQ(CountsTitleLine2(false, u), fixedLast + c.pressure + Blanks(10) + c.temperature);
  }
}

TEST(CountsRecordFile, SampleLinesInBothFieldOrders) {
  char line[kMaxCountsLine];
  struct Case {
    double hours, pressure, temperature;
    uint32_t p, t;
    bool countsFirst;
    std::string text;
  };
  const Case cases[] = {
      {5400 / 3600.0, 14.7, 25.0, 8000000, 4000000, true,
       Blanks(3) + "1.50000" + Right("8000000", 10) + Right("4000000", 10) + Right("14.700", 16) +
           Right("25.000", 16)},
      {5400 / 3600.0, 14.7, 25.0, 8000000, 4000000, false,
       Blanks(3) + "1.50000" + Right("14.700", 16) + Right("25.000", 16) + Right("8000000", 10) +
           Right("4000000", 10)},
      {12345.678901, 14.7 * 6.89476, -40.5, 400, 16777215, false,
       "12345.67890" + Right("101.353", 16) + Right("-40.500", 16) + Right("400", 10) +
           Right("16777215", 10)},
      {0.0, 0.0, 68.0, 0, 1, true,
       Right("0.00000", 10) + Right("0", 10) + Right("1", 10) + Right("0.000", 16) +
           Right("68.000", 16)},
  };
  for (const Case& c : cases) {
    const size_t n =
        FormatCountsLine(line, c.hours, c.pressure, c.temperature, c.p, c.t, c.countsFirst, '.');
    EXPECT_EQ(std::string(line, n), c.text + "\r\n");
  }
  EXPECT_EQ(std::string(line, FormatCountsLine(line, 1.5, 14.7, 25, 1, 2, true, '.')).size(),
            62u + 2);
}

TEST(CountsRecordFile, WholeFileByteForByte) {
  const std::string path = test::TestFilePath("downsight_counts_whole.rec");
  CountsRecordHeader h;
  h.JobStartTime = At(2024, 3, 15, 14, 5, 9);
  h.fileName = "/data/File2.rec";
  h.serialNumber = "12\xC2\xBA";  // "12º" in UTF-8 becomes byte 0xBA
  h.calibrationDate = "15/12/2026";
  CountsUnits u;
  u.PressureUnitCode = 0;
  CountsRecordFile file;
  ASSERT_TRUE(file.Create(path, h, true, u));
  file.WriteSample(1.5, 101.353, 25, 400, 800, true);
  file.WriteSample(1.75, 101.353, 25, 400, 800, false);  // the box changed during the job
  ASSERT_TRUE(file.Close());
  const std::string expected =
      "Start of job:  03/15/2024 02:05:09 PM\r\n"
      "File name:     /data/File2.rec\r\n"
      "Serial number: 12\xBA\r\n"
      "Calibration:   15/12/2026\r\n"
      "\r\n" +
      CountsTitleLine1(true) + "\r\n" + CountsTitleLine2(true, u) + "\r\n" + Blanks(3) + "1.50000" +
      Right("400", 10) + Right("800", 10) + Right("101.353", 16) + Right("25.000", 16) + "\r\n" +
      Blanks(3) + "1.75000" + Right("101.353", 16) + Right("25.000", 16) + Right("400", 10) +
      Right("800", 10) + "\r\n";
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(CountsRecordFile, CreateAndWriteFailuresSayWhy) {
  CountsRecordFile file;
  EXPECT_FALSE(file.Create("/nonexistent-dir/x.rec", {}, true, {}));
  EXPECT_FALSE(file.Reason().empty());
  EXPECT_FALSE(file.IsOpen());
  if (std::ifstream("/dev/full").good()) {
    ASSERT_TRUE(file.Create("/dev/full", {}, true, {}));
    file.WriteSample(1, 2, 3, 4, 5, true);
    EXPECT_FALSE(file.Flush());
    EXPECT_NE(file.Reason().find("space"), std::string::npos) << file.Reason();
    EXPECT_FALSE(file.Close());
  }
}

}  // namespace
}  // namespace downsight
