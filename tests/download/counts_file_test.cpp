// The counts record file: the start time on the 12-hour clock, both title layouts in every unit,
// the sample lines in both field orders, and the whole file byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "PointNumbers.h"
#include "TestPaths.h"
#include "download/CountsRecordFile.h"
#include "units/DateTime.h"

namespace downsight {
namespace {

// Expected lines are built here from blank-padding helpers and compared with what the counts-file
// functions return or write. Fixed cases pin down the clock text, titles and sample lines; a
// seeded sweep then compares FormatCountsLine with ReferenceFixed, which rounds on decimal digit
// strings instead of in floating point. The last two tests take CountsRecordFile through Create,
// WriteSample and Close, once to a real file read back as raw bytes and once against paths that
// fail.
std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

// A text as wide as the field or wider comes back whole, as the formatter is expected to do; the
// size test also keeps the unsigned subtraction from wrapping.
std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : Blanks(width - text.size()) + text;
}

// Binary mode keeps the CR LF pairs and bytes above 0x7F as they are on disk. A path that cannot
// be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

double At(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDateTime({y, mo, d, h, mi, s});
}

// Hour 0 must read 12 AM and hour 12 must stay 12 PM; later hours lose twelve, so 14 becomes 02 PM
// and 23 becomes 11 PM.
TEST(CountsRecordFile, StartTimeOnTheTwelveHourClock) {
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 14, 5, 9), ':'), "03/15/2024 02:05:09 PM");
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 0, 30, 0), ':'), "03/15/2024 12:30:00 AM");
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 12, 0, 0), ':'), "03/15/2024 12:00:00 PM");
  // The separator argument goes between the time fields only; the slashes of the date stay.
  EXPECT_EQ(CountsStartTimeText(At(2024, 3, 15, 11, 59, 59), '.'), "03/15/2024 11.59.59 AM");
  EXPECT_EQ(CountsStartTimeText(At(2026, 12, 5, 23, 1, 2), ':'), "12/05/2026 11:01:02 PM");
}

TEST(CountsRecordFile, TitlesOfBothLayoutsInEveryUnit) {
  const std::string first1 = Blanks(2) + "Time" + Blanks(12) + "Raw" + Blanks(6) + "Raw" +
                             Blanks(10) + "Pressure" + Blanks(5) + "Temperature";
  const std::string last1 =
      Blanks(2) + "Time" + Blanks(12) + "Pressure" + Blanks(5) + "Temperature";
  // The two lengths check the hand-counted blanks themselves: 2+4+12+3+6+3+10+8+5+11 is 64, and
  // 2+4+12+8+5+11 is 42.
  EXPECT_EQ(first1.size(), 64u);
  EXPECT_EQ(last1.size(), 42u);
  EXPECT_EQ(CountsTitleLine1(true), first1);
  EXPECT_EQ(CountsTitleLine1(false), last1);
  // With counts first, the second title line completes the two "Raw" headings above it with
  // "Pressure" and "Temperature", and the units follow under the converted columns. With counts
  // last it holds only the hours and the units.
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
    // The gap between the units differs by one blank between the layouts, nine here and ten below,
    // so the two cannot share one tail.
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
  // Hours take 10 characters with five decimals and nine significant digits, counts 10 each,
  // pressure and temperature 16 each with three decimals. In the third case 12345.678901 has five
  // whole digits, which leaves four decimals: 12345.6789, filled up to 12345.67890. That is 11
  // characters, so the line grows by one instead of losing a digit.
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

      // Ten significant digits also round a larger whole part; a text wider than its field is
      // written whole.
      {1.5, 12345678901234.5, -98765432109.0, 1, 2, false,
       Blanks(3) + "1.50000" + "12345678900000.000" + Right("-98765432110.000", 16) +
           Right("1", 10) + Right("2", 10)},
  };
  for (const Case& c : cases) {
    const size_t n =
        FormatCountsLine(line, c.hours, c.pressure, c.temperature, c.p, c.t, c.countsFirst, '.');
    EXPECT_EQ(std::string(line, n), c.text + "\r\n");
  }
  EXPECT_EQ(std::string(line, FormatCountsLine(line, 1.5, 14.7, 25, 1, 2, true, '.')).size(),
            62u + 2);
}

// The fixed-point rule worked out on the exact decimal value of the double: decimals limited by the
// significant digits of the unrounded whole part, half away from zero, zeros filled in.
std::string ReferenceFixed(double value, int decimals, int significant, char separator) {
  // Working on the magnitude makes rounding up the digits the same as rounding away from zero; the
  // sign is put back at the end.
  const std::string text = test::PointFixed(std::fabs(value), 200);  // every digit of a double
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point), fraction = text.substr(point + 1);
  int kept = decimals;
  // Below 1 the leading zero is not a significant digit, so the full number of decimals is kept.
  if (std::fabs(value) >= 1.0) {
    // For 12345678.90125 with nine significant digits the room is 9 - 8 = 1: one decimal is kept
    // and four zeros are filled in, giving 12345678.90000.
    const int room = significant - static_cast<int>(whole.size());
    kept = std::max(0, std::min(decimals, room));
  }
  std::string digits = whole + fraction.substr(0, static_cast<size_t>(kept));
  if (fraction[static_cast<size_t>(kept)] >= '5') {  // the first dropped digit decides the half
    // The carry turns trailing nines into zeros and raises the digit before them. 9999999999.5
    // with ten significant digits keeps no decimals and is nines throughout, so i reaches 0 and a
    // 1 is put in front: 10000000000.000.
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  // Counted back from the end, so a digit gained by the carry falls into the whole part.
  const size_t wholeLength = digits.size() - static_cast<size_t>(kept);
  std::string out = digits.substr(0, wholeLength);
  if (decimals > 0) {
    out += separator;
    out += digits.substr(wholeLength) + std::string(static_cast<size_t>(decimals - kept), '0');
  }
  // A negative value that rounds to zero loses its sign: -1e-9 gives 0.000, while -0.0625 gives
  // -0.063.
  if (value < 0 && out.find_first_not_of(std::string("0") + separator) != std::string::npos)
    out = "-" + out;
  return out;
}

TEST(CountsRecordFile, SampleLinesMatchTheRuleOverManyValues) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.0005,
                                -0.0005,
                                0.00049999,
                                0.0625,
                                -0.0625,
                                0.9995,
                                9.9995,
                                99.9995,
                                999999.9995,
                                9999999.9995,
                                123456789.0125,
                                999999999.95,
                                9999999999.5,
                                12345678901.25,
                                1e15,
                                -1e15,
                                0.000005,
                                0.0000049,
                                1.000005,
                                9999.999995,
                                99999.999995,
                                12345.678901,
                                999999999.999,
                                1e-9,
                                -1e-9,
                                14.7 * 6.89476,
                                20 * 1.8 + 32,
                                -40.0005,
                                4194303.75,
                                16777215.125};
  // The fixed seed repeats the same values on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 4000; ++i) {
    // The exponent runs from -6 to just under 10, so small fractions are drawn as often per decade
    // as large values.
    const double magnitude = std::pow(10.0, unit(random) * 16.0 - 6.0);
    values.push_back((i % 2 == 0 ? 1 : -1) * magnitude * unit(random));
    // Exact halves of the last kept decimal, above and below.
    const double half = (std::floor(unit(random) * 1e7) + 0.5) / (i % 3 == 0 ? 1000.0 : 100000.0);
    values.push_back(i % 4 < 2 ? half : -half);
    // The neighbouring doubles on either side of the half show whether the formatter rounds on the
    // exact value or on an already rounded one.
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(std::nextafter(half, 1e300));
  }
  // The largest 32-bit count has ten digits and fills its field with no blank before it.
  const uint32_t counts[] = {0, 7, 10, 99, 400, 8388607, 16777215 * 4u, 4294967295u};
  char line[kMaxCountsLine];
  size_t k = 0;
  // Values are used in threes as hours, pressure and temperature. Hours are made non-negative and
  // a thousand times smaller.
  for (size_t i = 0; i + 2 < values.size(); i += 3) {
    const double hours = std::fabs(values[i]) / 1000.0, pressure = values[i + 1],
                 temperature = values[i + 2];
    // The second index sees k already raised: the first line pairs counts[0] with counts[3], the
    // next counts[1] with counts[6]. As 3 and 8 share no factor, both columns go through all eight
    // counts.
    const uint32_t pc = counts[k++ % 8], tc = counts[(k * 3) % 8];
    for (const bool countsFirst : {true, false}) {
      for (const char separator : {'.', ','}) {
        const std::string h = Right(ReferenceFixed(hours, 5, 9, separator), 10);
        const std::string p = Right(ReferenceFixed(pressure, 3, 10, separator), 16);
        const std::string t = Right(ReferenceFixed(temperature, 3, 10, separator), 16);
        const std::string c = Right(std::to_string(pc), 10) + Right(std::to_string(tc), 10);
        const std::string expected = countsFirst ? h + c + p + t + "\r\n" : h + p + t + c + "\r\n";
        const size_t n =
            FormatCountsLine(line, hours, pressure, temperature, pc, tc, countsFirst, separator);
        ASSERT_EQ(std::string(line, n), expected) << hours << " " << pressure << " " << temperature;
      }
    }
  }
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
  // The pressure is written as given, with no conversion to the file's unit. The last argument
  // sets the field order of this line alone; the titles keep the order given to Create.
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
  // /dev/full opens normally but refuses writes for lack of space. Where it does not exist, this
  // half of the test is passed over.
  if (std::ifstream("/dev/full").good()) {
    ASSERT_TRUE(file.Create("/dev/full", {}, true, {}));
    file.WriteSample(1, 2, 3, 4, 5, true);
    // Create and WriteSample raise no failure here; it has to surface at Flush, with the system's
    // reason, and again at Close.
    EXPECT_FALSE(file.Flush());
    EXPECT_NE(file.Reason().find("space"), std::string::npos) << file.Reason();
    EXPECT_FALSE(file.Close());
  }
}

}  // namespace
}  // namespace downsight
