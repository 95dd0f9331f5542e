/*
 * Turns raw counts from the tool into the texts of a live calibration read-out. RequestLiveCounts
 * sends the command, waits and decodes the reply; TakeLiveReading pushes the counts into two
 * histories and evaluates the calibrator for the newest and the averaged counts. The histories
 * belong to the caller and carry the state from one reading to the next, so the first reading of a
 * run must be passed with first set, or older entries stay in the averages.
 */
#include "calibration/LiveCalibration.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "units/NumberText.h"
#include "units/UnitConversion.h"

namespace downsight {

std::array<uint8_t, 6> LiveCountsParameters(uint32_t subId, int filter) {
  if (subId == kSensorQuartzPressure) return {0x70, 0x1E, 0x00, 0xF0, 0x1E, 0x00};
  // Only the low byte of the sum is sent: filter 4 gives 20, and filter 240 wraps to 0.
  return {static_cast<uint8_t>((filter + 16) & 0xFF), 0, 0, 0, 0, 0};
}

// The high byte comes first, so 01 02 03 decodes to 66051. Temperature comes before pressure in
// the reply, and the braces below rely on the member order of LiveCountsReply.
LiveCountsReply DecodeLiveCounts(const uint8_t* d) {
  auto u24 = [d](int at) {
    return (static_cast<uint32_t>(d[at]) << 16) | (static_cast<uint32_t>(d[at + 1]) << 8) |
           d[at + 2];
  };
  return {u24(0), u24(3), u24(6)};
}

void CountHistory::Push(int32_t count, bool first) {
  // Runs from the oldest entry down, so that each value is copied before it is overwritten.
  for (int i = kHistoryLength - 1; i > 0; --i) entries_[i] = entries_[i - 1];
  entries_[0] = count;
  if (first) entries_.fill(count);
}

// The sum needs 64 bits because five 32-bit counts can exceed the 32-bit range. The division
// truncates toward zero.
int32_t CountHistory::Average() const {
  int64_t sum = 0;
  for (int32_t e : entries_) sum += e;
  return static_cast<int32_t>(sum / kHistoryLength);
}

// For the entries 10, 12, 14, 16 and 18 the average is 14, the deviations add up to 12, and 12 / 5
// gives 2.
int32_t CountHistory::Spread() const {
  const int64_t average = Average();
  int64_t sum = 0;
  for (int32_t e : entries_) sum += std::llabs(average - e);
  return static_cast<int32_t>(sum / kHistoryLength);
}

// A value the sensor type does not provide stays 0 but still goes through the unit conversion, so
// its box shows whatever 0 converts to.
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

// Five decimals, at most 14 significant digits.
constexpr int kLiveDecimals = 5;
constexpr int kLiveDigits = 14;

std::string LiveValueText(double value, char decimalSeparator) {
  return FixedFloatText(value, kLiveDecimals, kLiveDigits, decimalSeparator);
}

// filter is written only on success, so the caller's old value survives a bad text.
bool ParseFilterText(const std::string& text, int& filter) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t firstDigit = i;
  int64_t value = 0;
  // One more than the largest positive int, so that -2147483648 gets through the loop; the range
  // check at the end then refuses +2147483648. Stopping here also keeps value far from 64-bit
  // overflow, however many digits are typed.
  constexpr int64_t kLimit = 2147483648LL;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) return false;
  }
  if (i == firstDigit) return false;
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  filter = static_cast<int>(value);
  return true;
}

LiveSample RequestLiveCounts(DeviceLink& link, uint32_t subId, int filter) {
  const std::array<uint8_t, 6> p = LiveCountsParameters(subId, filter);
  link.SendFrame(link.BuildCommandFrame(CmdReadLiveCounts, {p[0], p[1], p[2], p[3], p[4], p[5]}));
  link.WaitForFlag(link.ReplyReady, kTimeoutLong);
  LiveSample sample;
  // Both flags are tested because a stop also sets ReplyReady; without the second test, old buffer
  // contents would be decoded as a reading.
  if (link.ReplyReady == 1 && link.StopRequested == 0) {
    sample.outcome = LiveSampleOutcome::Reading;
    sample.reply = DecodeLiveCounts(link.ReceiveBuffer.data() + kReplyDataOffset);
  } else {
    sample.outcome =
        link.StopRequested == 0 ? LiveSampleOutcome::NoReply : LiveSampleOutcome::Stopped;
  }
  // Cleared only after the reply has been decoded, and on every outcome, so that the next wait
  // does not end at once on a leftover flag.
  link.AckReceived = 0;
  link.ReplyReady = 0;
  return sample;
}

LiveReadout TakeLiveReading(CountHistory& pressureHistory, CountHistory& temperatureHistory,
                            const LiveCountsReply& reply, bool first, uint32_t subId,
                            const TPolynomialCalibrator& calibrator, uint8_t pressureUnitCode,
                            uint8_t temperatureIsCelsius, char decimalSeparator) {
  // A 24-bit count times 4 is at most 67108860, so the product fits in 32 bits.
  const int32_t factor = subId == kSensorQuartzPressure ? kQuartzCountFactor : 1;
  pressureHistory.Push(static_cast<int32_t>(reply.PressureCounts) * factor, first);
  temperatureHistory.Push(static_cast<int32_t>(reply.TemperatureCounts) * factor, first);

  LiveReadout r;
  r.onTime = std::to_string(reply.OnTime);
  r.pressureCounts = std::to_string(pressureHistory.Newest());
  r.temperatureCounts = std::to_string(temperatureHistory.Newest());
  r.pressureDifference = std::to_string(pressureHistory.Difference());
  r.temperatureDifference = std::to_string(temperatureHistory.Difference());
  r.pressureSpread = std::to_string(pressureHistory.Spread());
  r.temperatureSpread = std::to_string(temperatureHistory.Spread());
  // The averaged counts are put through the polynomial; this is not the mean of earlier pressures
  // or temperatures. Both histories must already hold the new reading at this point.
  const LiveValues average =
      ComputeLiveValues(calibrator, subId, pressureHistory.Average(), temperatureHistory.Average(),
                        pressureUnitCode, temperatureIsCelsius);
  r.pressureAverage = LiveValueText(average.pressure, decimalSeparator);
  r.temperatureAverage = LiveValueText(average.temperature, decimalSeparator);
  const LiveValues current =
      ComputeLiveValues(calibrator, subId, pressureHistory.Newest(), temperatureHistory.Newest(),
                        pressureUnitCode, temperatureIsCelsius);
  r.pressure = LiveValueText(current.pressure, decimalSeparator);
  r.temperature = LiveValueText(current.temperature, decimalSeparator);
  return r;
}

}  // namespace downsight
