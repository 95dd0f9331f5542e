#include "calibration/LiveCalibration.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/UnitConversion.h"

namespace downsight {

std::array<uint8_t, 6> LiveCountsParameters(uint32_t subId, int filter) {
  if (subId == kQuartzSensor) return {0x70, 0x1E, 0x00, 0xF0, 0x1E, 0x00};
  return {static_cast<uint8_t>((filter + 16) & 0xFF), 0, 0, 0, 0, 0};
}

LiveCountsReply DecodeLiveCounts(const uint8_t* d) {
  auto u24 = [d](int at) {
    return (static_cast<uint32_t>(d[at]) << 16) | (static_cast<uint32_t>(d[at + 1]) << 8) |
           d[at + 2];
  };
  return {u24(0), u24(3), u24(6)};
}

void CountHistory::Push(int32_t count, bool first) {
  for (int i = kHistoryLength - 1; i > 0; --i) entries_[i] = entries_[i - 1];
  entries_[0] = count;
  if (first) entries_.fill(count);
}

int32_t CountHistory::Average() const {
  int64_t sum = 0;
  for (int32_t e : entries_) sum += e;
  return static_cast<int32_t>(sum / kHistoryLength);
}

int32_t CountHistory::Spread() const {
  const int64_t average = Average();
  int64_t sum = 0;
  for (int32_t e : entries_) sum += std::llabs(average - e);
  return static_cast<int32_t>(sum / kHistoryLength);
}

LiveValues ComputeLiveValues(const TPolynomialCalibrator& calibrator, uint32_t subId,
                             double pressureCount, double temperatureCount,
                             uint8_t pressureUnitCode, uint8_t temperatureIsCelsius) {
  LiveValues v;
  if (subId == 1 || subId == 4 || subId == 5) {
    v.pressure = calibrator.GetPressure(pressureCount, temperatureCount);
    v.temperature = calibrator.GetTemperature(pressureCount, temperatureCount);
  } else if (subId == 2) {
    v.temperature = calibrator.GetTemperature(pressureCount, temperatureCount);
  }
  v.pressure = ConvertPressure(v.pressure, pressureUnitCode);
  v.temperature = ConvertTemperature(v.temperature, temperatureIsCelsius);
  return v;
}

std::string LiveValueText(double value, char decimalSeparator) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5f", value);
  std::string s = text;
  std::replace(s.begin(), s.end(), '.', decimalSeparator);
  return s;
}

}  // namespace downsight
