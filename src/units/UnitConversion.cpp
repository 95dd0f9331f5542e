/*
 * Scales psi and Celsius values for display; the long double factors make each product extended,
 * and the cast rounds it once to double.
 */
#include "units/UnitConversion.h"

namespace downsight {

double ConvertPressure(double psi, uint8_t PressureUnitCode) {
  switch (PressureUnitCode) {
    case kPressureKpa:
      return static_cast<double>(psi * kKpaPerPsi);
    case kPressureBar:
      return static_cast<double>(psi * kBarPerPsi);
    default:
      // Psi and unknown codes pass unchanged.
      return psi;
  }
}

double ConvertTemperature(double celsius, uint8_t TemperatureIsCelsius) {
  if (TemperatureIsCelsius != 0) return celsius;
  return static_cast<double>(celsius * kFahrenheitPerCelsius + kFahrenheitOffset);
}

}  // namespace downsight
