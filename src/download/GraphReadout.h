#pragma once
// The Graph page's read-out of a clicked sample: which point a click hits, and the text of the
// "Sample Info" box.
#include <cstddef>
#include <cstdint>
#include <string>

namespace downsight {

// The first point whose x is `x` or more, by binary search over the ascending keys; -1 when
// there are no points, when `x` lies left of the first point or right of the last, or is no
// number.
template <typename KeyAt>
int64_t ReadoutIndex(size_t count, KeyAt keyAt, double x) {
  if (count == 0 || !(x >= keyAt(0)) || x > keyAt(count - 1)) return -1;
  size_t low = 0, high = count - 1;  // keyAt(high) >= x
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (keyAt(mid) < x) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return static_cast<int64_t>(low);
}

// " psi", " kpa", " bar" (each with its blank) and "degC", "degF".
const char* ReadoutPressureUnitWord(uint8_t PressureUnitCode);
const char* ReadoutTemperatureUnitWord(uint8_t TemperatureIsCelsius);

// The user's separators of numbers shown.
struct ReadoutSeparators {
  char decimal = '.';
  std::string thousands = ",";
};

// Thousands separators and two decimals, at most 12 significant digits: "1,234.50".
std::string ReadoutValueText(double value, const ReadoutSeparators& separators);

// What the read-out shows of point `index`: by sensor type, the pressure, the temperature, or
// neither, and the point's date-time (days since 1899-12-30; 0 without a value).
struct ReadoutSample {
  bool hasPressure = false;
  bool hasTemperature = false;
  double pressure = 0;
  double temperature = 0;
  double dateTime = 0;
};
ReadoutSample ReadoutOf(uint32_t subId, double hours, double pressure, double temperature,
                        double JobStartTime);

// The label's text: date, CR LF, time, CR LF, CR LF, then "P: " value, a blank, the pressure word
// and CR LF, then "T: " value, a blank and the temperature word, each line only when measured.
std::string ReadoutText(const std::string& dateText, const std::string& timeText,
                        const ReadoutSample& sample, uint8_t PressureUnitCode,
                        uint8_t TemperatureIsCelsius, const ReadoutSeparators& separators);

}  // namespace downsight
