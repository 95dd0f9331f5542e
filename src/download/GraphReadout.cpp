/*
 * Builds the text that describes one point of a job's graph. ReadoutOf picks the quantities the
 * sensor measures and works out the point's date-time; ReadoutText joins them with a date and a
 * time that the caller has already formatted. Values are taken as they come, so they must already
 * be in the units whose codes are passed.
 */
#include "download/GraphReadout.h"

#include "download/BlockDecoding.h"
#include "units/NumberText.h"

namespace downsight {

namespace {
constexpr int kReadoutDecimals = 2;
constexpr int kReadoutDigits = 12;
constexpr double kHoursPerDay = 24.0;
constexpr const char* kCrLf = "\r\n";
}  // namespace

// A code other than 0 or 2 reads as psi, as in the record file.
const char* ReadoutPressureUnitWord(uint8_t code) {
  switch (code) {
    case 0:
      return " kpa";
    case 2:
      return " bar";
    default:
      return " psi";
  }
}

const char* ReadoutTemperatureUnitWord(uint8_t celsius) {
  return celsius != 0 ? "degC" : "degF";
}

std::string ReadoutValueText(double value, const ReadoutSeparators& s) {
  return FixedFloatText(value, kReadoutDecimals, kReadoutDigits, s.decimal, s.thousands);
}

ReadoutSample ReadoutOf(uint32_t subId, double hours, double pressure, double temperature,
                        double JobStartTime) {
  ReadoutSample r;
  if (SensorMeasuresPressure(subId)) {
    r.hasPressure = true;
    r.pressure = pressure;
    // Hours become days before the start is added: 36 hours into the job is the start plus 1.5.
    // Set in both branches, so a sensor that measures neither quantity leaves the date-time at its
    // default.
    r.dateTime = hours / kHoursPerDay + JobStartTime;
  }
  if (SensorMeasuresTemperature(subId)) {
    r.hasTemperature = true;
    r.temperature = temperature;
    r.dateTime = hours / kHoursPerDay + JobStartTime;
  }
  return r;
}

std::string ReadoutText(const std::string& dateText, const std::string& timeText,
                        const ReadoutSample& sample, uint8_t PressureUnitCode,
                        uint8_t TemperatureIsCelsius, const ReadoutSeparators& separators) {
  std::string text = dateText + kCrLf + timeText + kCrLf + kCrLf;
  if (sample.hasPressure) {
    text += "P: " + ReadoutValueText(sample.pressure, separators) + " " +
            ReadoutPressureUnitWord(PressureUnitCode) + kCrLf;
  }
  // The pressure line brings its own line end and this one has none, so a text with a temperature
  // ends right after the unit.
  if (sample.hasTemperature) {
    text += "T: " + ReadoutValueText(sample.temperature, separators) + " " +
            ReadoutTemperatureUnitWord(TemperatureIsCelsius);
  }
  return text;
}

}  // namespace downsight
