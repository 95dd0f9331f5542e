#pragma once
// Live calibration readings: the live-counts request, its reply, the five-reading histories and
// the values shown for them.
#include <array>
#include <cstdint>
#include <string>

#include "calibration/PolynomialCalibrator_unit.h"
#include "link/DeviceLink.h"
#include "tool/ToolCodes.h"

namespace downsight {

constexpr int kHistoryLength = 5;
constexpr int kQuartzCountFactor = 4;
// Shown in both value boxes when a reading got no reply.
constexpr char kBadReplyText[] = "Bad CRC";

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
// A value as the read-out shows it: fixed-point with five decimals and at most 14 significant
// digits, with the given decimal separator.
std::string LiveValueText(double value, char decimalSeparator = '.');

// The filter box's text as a whole number (optional blanks and sign, decimal digits); false when
// it is none, so that no request can be built from it.
bool ParseFilterText(const std::string& text, int& filter);

enum class LiveSampleOutcome {
  Reading,  // a reply arrived
  NoReply,  // nothing within 5000 ms: no answer, a rejection or a reply with a bad checksum
  Stopped,  // a stop request ended the wait
};
struct LiveSample {
  LiveSampleOutcome outcome = LiveSampleOutcome::NoReply;
  LiveCountsReply reply;
};
// Sends the live-counts request (pending input is not discarded) and waits up to 5000 ms or until
// a stop sets ReplyReady; clears both flags afterwards.
LiveSample RequestLiveCounts(DeviceLink& link, uint32_t subId, int filter);

// The texts of the read-out boxes after one reading.
struct LiveReadout {
  std::string onTime;
  std::string pressureCounts, temperatureCounts;
  std::string pressure, temperature;  // from the newest counts
  std::string pressureAverage, temperatureAverage;
  std::string pressureSpread, temperatureSpread;
  std::string pressureDifference, temperatureDifference;
};
// Shifts a reading into the histories (quartz counts times 4; the first reading of a run fills
// them) and computes every box: values by sensor type, converted into the chosen units.
LiveReadout TakeLiveReading(CountHistory& pressureHistory, CountHistory& temperatureHistory,
                            const LiveCountsReply& reply, bool first, uint32_t subId,
                            const TPolynomialCalibrator& calibrator, uint8_t pressureUnitCode,
                            uint8_t temperatureIsCelsius, char decimalSeparator);

}  // namespace downsight
