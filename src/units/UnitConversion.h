#pragma once
// Pressures are computed in psi and temperatures in degrees Celsius; these convert them into the
// units chosen on the General page.
#include <cstdint>

namespace downsight {

// PressureUnitCode values (not the radio-group indexes).
constexpr uint8_t kPressureKpa = 0;
constexpr uint8_t kPressurePsi = 1;
constexpr uint8_t kPressureBar = 2;

// The factors are applied in extended precision and the result rounded to double.
constexpr long double kKpaPerPsi = 6.89476L;
constexpr long double kBarPerPsi = 0.0689476L;
constexpr long double kFahrenheitPerCelsius = 1.8L;
constexpr long double kFahrenheitOffset = 32.0L;

double ConvertPressure(double psi, uint8_t PressureUnitCode);
double ConvertTemperature(double celsius, uint8_t TemperatureIsCelsius);

}  // namespace downsight
