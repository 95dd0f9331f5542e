// The Graph page's read-out: the point a click hits and the text of "Sample Info".
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "download/GraphReadout.h"
#include "units/DateTime.h"

namespace downsight {
namespace {

TEST(Readout, FirstPointAtOrAfterTheClick) {
  const std::vector<double> keys = {0.5, 1.5, 1.5, 2.5};
  const auto at = [&keys](size_t i) { return keys[i]; };
  const std::pair<double, int64_t> cases[] = {
      {0.5, 0},                          // exactly on the first sample
      {1.0, 1},                          // between two samples: the later one
      {1.5, 1},                          // equal keys: the first of them
      {2.4, 3},   {2.5, 3}, {0.49, -1},  // left of the first
      {2.51, -1},                        // right of the last
      {NAN, -1},
  };
  for (const auto& [x, index] : cases) EXPECT_EQ(ReadoutIndex(keys.size(), at, x), index) << x;
  EXPECT_EQ(ReadoutIndex(0, at, 1.0), -1);
}

TEST(Readout, ValuesWithThousandsSeparators) {
  ReadoutSeparators english;
  EXPECT_EQ(ReadoutValueText(1234.5, english), "1,234.50");
  EXPECT_EQ(ReadoutValueText(-0.004, english), "0.00");
  EXPECT_EQ(ReadoutValueText(12345678.125, english), "12,345,678.13");
  ReadoutSeparators german{',', "."};
  EXPECT_EQ(ReadoutValueText(1234.5, german), "1.234,50");
}

TEST(Readout, LinesBySensorType) {
  const double start = 45352 + 10 / 24.0;  // 1 March 2024 10:00
  struct Case {
    uint32_t subId;
    uint8_t pressureCode, celsius;
    std::string text;
  };
  const Case cases[] = {
      {4, 1, 1, "D\r\nT\r\n\r\nP: 1,234.50  psi\r\nT: 25.00 degC"},
      {4, 0, 0, "D\r\nT\r\n\r\nP: 1,234.50  kpa\r\nT: 25.00 degF"},
      {1, 2, 1, "D\r\nT\r\n\r\nP: 1,234.50  bar\r\n"},
      {5, 1, 1, "D\r\nT\r\n\r\nP: 1,234.50  psi\r\n"},
      {2, 1, 1, "D\r\nT\r\n\r\nT: 25.00 degC"},
      {0, 1, 1, "D\r\nT\r\n\r\n"},
      {3, 1, 1, "D\r\nT\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const ReadoutSample s = ReadoutOf(c.subId, 1.5, 1234.5, 25.0, start);
    EXPECT_EQ(ReadoutText("D", "T", s, c.pressureCode, c.celsius, {}), c.text) << c.subId;
    DateTimeParts p;
    ASSERT_TRUE(DecodeDateTime(s.dateTime, p));
    const bool measured = c.subId != 0 && c.subId != 3;
    // 1.5 hours into the job: 11:30; without a value the date-time 0, 30 December 1899.
    EXPECT_EQ(p.day, measured ? 1 : 30);
    EXPECT_EQ(p.hour, measured ? 11 : 0);
    EXPECT_EQ(p.minute, measured ? 30 : 0);
  }
  // No start time: the elapsed time from 30 December 1899.
  DateTimeParts p;
  ASSERT_TRUE(DecodeDateTime(ReadoutOf(4, 26, 0, 0, 0).dateTime, p));
  EXPECT_EQ((std::vector<int>{p.year, p.month, p.day, p.hour}),
            (std::vector<int>{1899, 12, 31, 2}));
}

}  // namespace
}  // namespace downsight
