// Fixed-point number texts with their significant-digit limits and thousands separators, and
// date-time values counted in days from 30 December 1899.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "units/DateTime.h"
#include "units/NumberText.h"

namespace downsight {
namespace {

double At(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDateTime({y, mo, d, h, mi, s});
}

TEST(FixedFloatText, DecimalsAndSignificantDigits) {
  struct Case {
    double value;
    int decimals, digits;
    const char* text;
  };
  const Case cases[] = {
      {1.5, 5, 9, "1.50000"},
      {12345.678901, 5, 9, "12345.67890"},  // nine digits leave four decimals, the fifth is 0
      {1234.5678901, 5, 9, "1234.56789"},
      {0.000277777, 5, 9, "0.00028"},
      {14.7, 3, 10, "14.700"},
      {14.7 * 6.89476, 3, 10, "101.353"},
      {68.0, 3, 10, "68.000"},
      {-12.3456, 3, 10, "-12.346"},
      {0.0, 3, 10, "0.000"},
      {-0.0001, 3, 10, "0.000"},  // rounds to zero: no sign
      {0.0625, 3, 10, "0.063"},   // an exact half goes away from zero
      {-0.0625, 3, 10, "-0.063"},
      {2.5, 0, 10, "3"},
      {1234567.891, 3, 10, "1234567.891"},
      {12345678.8915, 3, 10, "12345678.890"},
      {9.9999999999, 3, 10, "10.000"},
      {99999.999996, 5, 9, "100000.00000"},
      // More whole digits than significant ones: the whole part is rounded to the significant
      // digits as well, its further digits zeros.
      {12345678901234.5, 3, 10, "12345678900000.000"},
      {98765432109.0, 3, 10, "98765432110.000"},
      {-12345678955.0, 3, 10, "-12345678960.000"},
      {99999999999.0, 3, 10, "100000000000.000"},
      {12345678904.96, 3, 10, "12345678900.000"},  // the first dropped digit decides
      {1e20, 3, 10, "100000000000000000000.000"},
      {1234567895.0, 5, 9, "1234567900.00000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedFloatText(c.value, c.decimals, c.digits, '.'), c.text) << c.value;
  }
  EXPECT_EQ(FixedFloatText(1.5, 5, 9, ','), "1,50000");
  EXPECT_EQ(FixedFloatText(NAN, 3, 10, '.'), "NAN");
}

TEST(FixedFloatText, ThousandsSeparators) {
  EXPECT_EQ(FixedFloatText(1234.5, 2, 12, '.', ","), "1,234.50");
  EXPECT_EQ(FixedFloatText(1234567.125, 2, 12, ',', "."), "1.234.567,13");
  EXPECT_EQ(FixedFloatText(-999.994, 2, 12, '.', ","), "-999.99");
  EXPECT_EQ(FixedFloatText(-999.996, 2, 12, '.', ","), "-1,000.00");
  EXPECT_EQ(FixedFloatText(123456.5, 2, 12, '.', ","), "123,456.50");
  EXPECT_EQ(FixedFloatText(1234567890123.456, 2, 12, '.', ","), "1,234,567,890,120.00");
  EXPECT_EQ(FixedFloatText(-999999999999.5, 2, 12, '.', ","), "-1,000,000,000,000.00");
}

TEST(DateTime, DaysSince30December1899) {
  struct Case {
    double value;
    int y, mo, d, h, mi, s;
  };
  const Case cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0},
      {26 / 24.0, 1899, 12, 31, 2, 0, 0},
      {25569.0, 1970, 1, 1, 0, 0, 0},
      {46371 + 29400 / 86400.0, 2026, 12, 15, 8, 10, 0},
      {4294967295.0 / 86400 + 25569, 2106, 2, 7, 6, 28, 15},
      {45352 + 11.5 / 24, 2024, 3, 1, 11, 30, 0},
      {1.0 - 1e-9, 1899, 12, 31, 0, 0, 0},  // a fraction that rounds to a whole day
  };
  for (const Case& c : cases) {
    DateTimeParts p;
    ASSERT_TRUE(DecodeDateTime(c.value, p)) << c.value;
    EXPECT_EQ((std::vector<int>{p.year, p.month, p.day, p.hour, p.minute, p.second}),
              (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s}))
        << c.value;
  }
  EXPECT_DOUBLE_EQ(At(2024, 3, 1, 10, 0, 0), 45352 + 10 / 24.0);
  DateTimeParts p;
  EXPECT_FALSE(DecodeDateTime(NAN, p));
  EXPECT_FALSE(DecodeDateTime(1e9, p));
}

}  // namespace
}  // namespace downsight
