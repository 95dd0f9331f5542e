/*
 * Turns a typed step table into the page of big-endian 16-byte records written to the tool, and
 * turns such a page back into steps. Typed cells are first checked and converted to whole seconds;
 * the accepted steps then feed both the page and the time, sample and charge estimates, which
 * separate functions format for display. Building and decoding share one convention: a record
 * stores the cumulative EndTime, not its own duration, so a step's length exists only as the
 * difference from the record before it. The functions keep no state between calls, but building
 * relies on the limits enforced while the cells are read.
 */
#include "tool/SamplingProgram.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "units/NumberText.h"

namespace downsight {

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr double kHoursPerDay = 24.0;
constexpr double kChargePerHour = 0.2;      // mA hours per hour of logging
constexpr double kChargePerSample = 0.004;  // mA hours per sample
constexpr int kDurationMaxDigits = 8;
constexpr int kChargeMaxDigits = 6;
constexpr int kGeneralDigits = 15;
constexpr int kExtraDigits = 25;  // beyond the rounding place, enough to tell a tie

constexpr const char* kRateColumnName = "Rate (Secs/Sample)";
constexpr const char* kHoursColumnName = "Interval (Hours)";

// AcquisitionSettings bytes 6..11.
using Settings = std::array<uint8_t, 6>;

// Only bytes 1 and 4 carry the word, high half first; 0x1414 gives 00 14 00 00 14 00.
Settings QuartzSettings(uint16_t word) {
  const auto high = static_cast<uint8_t>(word >> 8);
  const auto low = static_cast<uint8_t>(word & 0xFF);
  return {0x00, high, 0x00, 0x00, low, 0x00};
}

// The word has 12 bits, and its top nibble is added to two fixed bases. The 0x0F mask keeps those
// sums within a byte: 0x4B0 gives 74 B0 0C F4 B0 00.
Settings OtherSettings(uint16_t word) {
  const auto top = static_cast<uint8_t>((word >> 8) & 0x0F);
  const auto low = static_cast<uint8_t>(word & 0xFF);
  return {static_cast<uint8_t>(0x70 + top), low, 0x0C, static_cast<uint8_t>(0xF0 + top), low, 0x00};
}

// Equals the word StepSettings computes for a rate of 1, which is the rate of record 0.
constexpr uint16_t kQuartzStartWord = 0x1414;
constexpr uint16_t kQuartzSlowWord = 0xB464;
constexpr uint16_t kQuartzFastStep = 20;  // v = rate × 20, W = v × 257
constexpr uint16_t kOtherFastWord = 0x140;
constexpr uint16_t kOtherSlowWord = 0x4B0;

// Multiplying by 257 repeats one byte in both halves of the word: rate 3 gives v = 60 = 0x3C and W
// = 0x3C3C. This works only while v fits a byte; the fast limit of 5 keeps it at 100 or less,
// whereas a rate of 13 would already give 260.
Settings StepSettings(bool quartz, uint32_t rate) {
  const bool fast = rate <= kFastRateLimit;
  if (quartz) {
    if (!fast) return QuartzSettings(kQuartzSlowWord);
    const auto v = static_cast<uint16_t>(rate * kQuartzFastStep);
    return QuartzSettings(static_cast<uint16_t>(v * 257));
  }
  return OtherSettings(fast ? kOtherFastWord : kOtherSlowWord);
}

// Writes exactly kProgramRecordSize bytes at `r`, which must have room for them. Multi-byte values
// go high byte first, as Be32 and the decoder expect.
void PutRecord(uint8_t* r, uint32_t endTime, uint16_t rate, const Settings& settings) {
  r[0] = static_cast<uint8_t>(endTime >> 24);
  r[1] = static_cast<uint8_t>(endTime >> 16);
  r[2] = static_cast<uint8_t>(endTime >> 8);
  r[3] = static_cast<uint8_t>(endTime);
  r[4] = static_cast<uint8_t>(rate >> 8);
  r[5] = static_cast<uint8_t>(rate);
  for (size_t i = 0; i < settings.size(); ++i) r[6 + i] = settings[i];
  for (int i = 12; i < kProgramRecordSize; ++i) r[i] = 0;
}

// Each byte is widened before the shift; otherwise it would be promoted to int, and a high first
// byte shifted by 24 would reach the sign bit.
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Either cell is enough to end the list. The raw text is compared, so "0.0" hours does not end it
// and becomes a step of zero seconds, while a rate of "00" goes on to ParseRate and is refused.
bool EndsTheList(const StepCells& row) {
  for (const char* end : {"", "0", " "})
    if (row.rate == end || row.hours == end) return true;
  return false;
}

// A whole number of 1..65535 s; surrounding blanks and a plus sign are allowed.
std::optional<uint32_t> ParseRate(const std::string& text) {
  std::string t = Trimmed(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Testing inside the loop stops a long digit string before `v` can overflow.
    if (v > kLongestRate) return std::nullopt;
  }
  if (v < 1) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// A decimal number in the user's format: sign, digits with the decimal separator, exponent.
std::optional<double> ParseNumber(const std::string& text, char decimalSeparator) {
  const std::string t = Trimmed(text);
  std::string plain;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain.push_back(t[i++]);
  int digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') plain.push_back(t[i++]), ++digits;
  if (i < t.size() && t[i] == decimalSeparator) {
    plain.push_back('.');
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') plain.push_back(t[i++]), ++digits;
  }
  // Digits on both sides of the separator count together, so "5," and ",5" pass with a comma
  // separator, but a lone separator does not.
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain.push_back(t[i++]);
    int exponentDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') plain.push_back(t[i++]), ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  // Anything left over refuses the whole text, including grouping: "1,000.5" with a point as
  // separator stops at the comma.
  if (i != t.size()) return std::nullopt;
  const char* begin = plain.c_str();
  // std::from_chars accepts a leading minus but not a leading plus.
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [end, ec] = std::from_chars(begin, plain.c_str() + plain.size(), value);
  if (ec != std::errc() || end != plain.c_str() + plain.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

StepEntryError EntryError(int step, StepColumn column, const std::string& text,
                          const std::string& what) {
  StepEntryError e;
  e.step = step;
  e.column = column;
  e.message = "Step " + std::to_string(step) + ", column \"" +
              (column == StepColumn::Rate ? kRateColumnName : kHoursColumnName) + "\": \"" + text +
              "\" " + what;
  return e;
}

}  // namespace

std::optional<StepEntryError> ReadProgramSteps(const std::vector<StepCells>& rows,
                                               char decimalSeparator,
                                               std::vector<ProgramStep>& steps) {
  // After an error `steps` still holds the rows accepted before it, so the caller must look at the
  // result before using them.
  steps.clear();
  uint64_t total = kStartPhaseSeconds;
  for (size_t k = 0; k < rows.size() && k < static_cast<size_t>(kProgramSteps); ++k) {
    const StepCells& row = rows[k];
    if (EndsTheList(row)) break;
    const int step = static_cast<int>(k) + 1;
    // Hours are checked before the rate, so a row with both cells wrong reports the hours.
    const std::optional<double> hours = ParseNumber(row.hours, decimalSeparator);
    if (!hours) return EntryError(step, StepColumn::Hours, row.hours, "is not a number of hours.");
    if (*hours < 0)
      return EntryError(step, StepColumn::Hours, row.hours, "is a negative duration.");
    // Rounding lets a text from HoursText return to its seconds: 0.333333333333333 hours is just
    // under 1200 s and becomes 1200.
    const double seconds = std::round(*hours * kSecondsPerHour);
    // The comparison comes before the cast because converting a double outside the range of
    // uint32_t is undefined. `total` never passes the limit, so the subtraction cannot wrap.
    if (seconds > static_cast<double>(kLongestProgramSeconds - total)) {
      return EntryError(
          step, StepColumn::Hours, row.hours,
          "makes the program end beyond " + std::to_string(kLongestProgramSeconds) + " seconds.");
    }
    const std::optional<uint32_t> rate = ParseRate(row.rate);
    if (!rate) {
      return EntryError(
          step, StepColumn::Rate, row.rate,
          "is not a whole number of seconds from 1 to " + std::to_string(kLongestRate) + ".");
    }
    ProgramStep s;
    s.rate = *rate;
    s.seconds = static_cast<uint32_t>(seconds);
    total += s.seconds;
    steps.push_back(s);
  }
  return std::nullopt;
}

// The page must hold 17 records: record 0, up to 15 steps and the terminator. Durations must stay
// within the sum ReadProgramSteps allows, or an EndTime could wrap or equal the terminator.
SamplingProgram BuildSamplingProgram(const std::vector<ProgramStep>& steps, bool quartz) {
  SamplingProgram p;
  p.steps = steps;
  p.page.fill(0xFF);
  uint8_t* record = p.page.data();
  PutRecord(record, kStartPhaseSeconds, 1,
            quartz ? QuartzSettings(kQuartzStartWord) : OtherSettings(kOtherFastWord));
  uint64_t total = kStartPhaseSeconds;
  uint64_t samples = kStartPhaseSeconds;
  for (size_t k = 0; k < steps.size() && k < static_cast<size_t>(kProgramSteps); ++k) {
    const ProgramStep& s = steps[k];
    total += s.seconds;
    record += kProgramRecordSize;
    PutRecord(record, static_cast<uint32_t>(total), static_cast<uint16_t>(s.rate),
              StepSettings(quartz, s.rate));
    // Partial samples are dropped, and a zero rate, which a decoded page can contain, adds none.
    // One step of 24 hours at 10 s gives 32 + 8640 = 8672 samples.
    if (s.rate > 0) samples += s.seconds / s.rate;
  }
  // The terminator repeats the rate and settings of the record before it.
  uint8_t* terminator = record + kProgramRecordSize;
  for (int i = 0; i < 4; ++i) terminator[i] = 0xFF;
  for (int i = 4; i < 12; ++i) terminator[i] = record[i];
  for (int i = 12; i < kProgramRecordSize; ++i) terminator[i] = 0;
  p.totalSeconds = static_cast<uint32_t>(total);
  p.samples = samples;
  // For 24 hours at 10 s, the total of 86432 s adds about 4.80 and the 8672 samples add 34.69,
  // giving 39.49 mA hours.
  p.charge = static_cast<double>(total) * kChargePerHour / kSecondsPerHour +
             static_cast<double>(samples) * kChargePerSample;
  return p;
}

// Reads up to 256 bytes from `page`. The first duration is measured from the EndTime stored in
// record 0, not from kStartPhaseSeconds. A page filled with 0xFF yields no steps, since record 1
// already reads as the terminator.
std::vector<ProgramStep> DecodeSamplingProgram(const uint8_t* page) {
  std::vector<ProgramStep> steps;
  uint32_t previous = Be32(page);
  for (int k = 1; k <= kProgramSteps; ++k) {
    const uint8_t* r = page + kProgramRecordSize * k;
    const uint32_t end = Be32(r);
    if (end == kProgramTerminator) break;
    ProgramStep s;
    s.seconds = end - previous;  // modulo 2^32
    s.rate = static_cast<uint32_t>(r[4]) << 8 | r[5];
    steps.push_back(s);
    previous = end;
  }
  return steps;
}

std::string HoursText(uint32_t seconds, char decimalSeparator) {
  const double hours = seconds / kSecondsPerHour;
  const std::string s = PointText(hours, std::chars_format::general, kGeneralDigits);
  if (s.find('e') != std::string::npos)
    return ExponentText(hours, kGeneralDigits, decimalSeparator);
  return WithDecimalSeparator(s, decimalSeparator);
}

// Rounds on the decimal digits as text: 9.96 to one place keeps "99", sees the dropped 6, carries
// to "100" and is split again as "10.0".
std::string FixedOrExponentText(double value, int decimals, int maxDigits, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const bool negative = value < 0;
  const double a = std::fabs(value);
  const std::string s = PointText(a, std::chars_format::fixed, decimals + kExtraDigits);
  const size_t point = s.find('.');
  std::string digits = s.substr(0, point) + s.substr(point + 1, static_cast<size_t>(decimals));
  // The first dropped digit alone decides. 0.25 is exact in binary and becomes 0.3, while 0.15 is
  // stored slightly below its written value, continues with a 4 and becomes 0.1.
  if (s[point + 1 + static_cast<size_t>(decimals)] >= '5') {
    // Half away from zero, on the exact decimal expansion.
    size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
        if (i == 0) digits.insert(digits.begin(), '1');
      } else {
        ++digits[i];
        break;
      }
    }
  }
  // Split from the end, because a carry may have added a digit at the front.
  std::string integer = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
  // Must be taken before leading zeros are removed, as it uses the integer part's length as an
  // offset.
  const std::string fraction = digits.substr(integer.size());
  while (integer.size() > 1 && integer[0] == '0') integer.erase(0, 1);
  // Checked after rounding, so with no decimals and six digits 999999.5 counts as seven digits and
  // takes the exponent form.
  if (static_cast<int>(integer.size()) > maxDigits)
    return (negative ? "-" : "") + ExponentText(a, maxDigits, decimalSeparator);
  std::string text = (negative ? "-" : "") + integer;
  if (decimals > 0) text += decimalSeparator + fraction;
  return text;
}

std::string SamplesText(uint64_t samples) {
  return std::to_string(samples) + " samples";
}

// The unit depends on the seconds, not on the rounded text: 359999 s shows "100.0 hours" and
// 360000 s shows "4.2 days".
std::string DurationText(uint32_t totalSeconds, char decimalSeparator) {
  const double hours = totalSeconds / kSecondsPerHour;
  if (totalSeconds < kDaysFromSeconds)
    return FixedOrExponentText(hours, 1, kDurationMaxDigits, decimalSeparator) + " hours";
  return FixedOrExponentText(hours / kHoursPerDay, 1, kDurationMaxDigits, decimalSeparator) +
         " days";
}

std::string ChargeText(double charge, char decimalSeparator) {
  return FixedOrExponentText(charge, 0, kChargeMaxDigits, decimalSeparator) + " mA Hours";
}

std::vector<std::string> ProgramStepLogLines(const std::vector<ProgramStep>& steps,
                                             char decimalSeparator) {
  std::vector<std::string> lines;
  for (const ProgramStep& s : steps)
    lines.push_back(std::to_string(s.rate) + "   " + HoursText(s.seconds, decimalSeparator));
  // Without steps the tool stays at the rate of record 0, hence the 1.
  lines.push_back(std::to_string(steps.empty() ? 1u : steps.back().rate) + " to end");
  return lines;
}

}  // namespace downsight
