// Pressures from psi and temperatures from degrees Celsius into the units of the General page.
#include <gtest/gtest.h>

#include <cstdint>

#include "units/UnitConversion.h"

namespace downsight {
namespace {

TEST(UnitConversion, PressureByUnitCode) {
  EXPECT_DOUBLE_EQ(ConvertPressure(100.0, 0), 689.476);
  EXPECT_DOUBLE_EQ(ConvertPressure(100.0, 2), 6.89476);
  EXPECT_DOUBLE_EQ(ConvertPressure(100.0, 1), 100.0);
  EXPECT_DOUBLE_EQ(ConvertPressure(-14.7, 1), -14.7);
}

TEST(UnitConversion, TemperatureFahrenheitOnlyWhenNotCelsius) {
  const struct {
    double celsius;
    uint8_t isCelsius;
    double shown;
  } cases[] = {{100, 0, 212}, {0, 0, 32}, {-40, 0, -40}, {100, 1, 100}, {-40, 1, -40}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ConvertTemperature(c.celsius, c.isCelsius), c.shown) << c.celsius;
  }
}

}  // namespace
}  // namespace downsight
