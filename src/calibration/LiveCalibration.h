#pragma once
// Live calibration readings: the live-counts request, its reply, the five-reading histories and
// the values shown for them.
#include <array>
#include <cstdint>
#include <string>

#include "calibration/PolynomialCalibrator_unit.h"

namespace downsight {

constexpr uint32_t kQuartzSensor = 5;
constexpr int kHistoryLength = 5;

// The six parameter bytes of the request: the quartz set, or the filter + 16 and five zeros.
std::array<uint8_t, 6> LiveCountsParameters(uint32_t subId, int filter);

struct LiveCountsReply {
  uint32_t TemperatureCounts = 0;
  uint32_t PressureCounts = 0;
  uint32_t OnTime = 0;  // seconds
};
// Three unsigned 24-bit big-endian numbers from the reply data.
LiveCountsReply DecodeLiveCounts(const uint8_t* replyData);

class CountHistory {
 public:
  // Shifts the history and puts the newest count in front; the first reading of a run fills it.
  void Push(int32_t count, bool first);
  int32_t Newest() const { return entries_[0]; }
  int32_t Average() const;
  int32_t Spread() const;  // mean absolute deviation from the average, truncated
  int32_t Difference() const { return Newest() - Average(); }
  const std::array<int32_t, kHistoryLength>& Entries() const { return entries_; }

 private:
  std::array<int32_t, kHistoryLength> entries_{};
};

struct LiveValues {
  double pressure = 0, temperature = 0;
};
// Pressure and temperature from one pair of counts by sensor type, converted into the chosen units.
LiveValues ComputeLiveValues(const TPolynomialCalibrator& calibrator, uint32_t subId,
                             double pressureCount, double temperatureCount,
                             uint8_t pressureUnitCode, uint8_t temperatureIsCelsius);
// A value as the read-out shows it: fixed-point with five decimals.
std::string LiveValueText(double value, char decimalSeparator = '.');

}  // namespace downsight
