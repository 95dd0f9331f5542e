/*
 * Writes a job's samples as a text table: job details and two title lines, then a line for each
 * sample with hours, pressure, temperature and both raw counts. Create puts the header,
 * WriteSample formats into a buffer reserved in the output, and Flush and Close settle how many
 * samples were written out. A line is first tried on a fast path that fills blank fields from the
 * right; if a value does not suit it, the whole line is formatted again by the general path.
 * Create and WriteSample each take the column order and have to be given the same one.
 */
#include "download/CountsRecordFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "download/JobRecordFile.h"
#include "units/DateTime.h"
#include "units/NumberText.h"

namespace downsight {

namespace {

constexpr const char* kLineEnd = "\r\n";
// Four whole digits, the separator and five decimals fill the hours field exactly, as in
// 9999.99999.
constexpr int kHoursWidth = 10, kHoursDecimals = 5, kHoursDigits = 9;
constexpr int kValueWidth = 16, kValueDecimals = 3, kValueDigits = 10;
constexpr int kCountsWidth = 10;

// Only the label is chosen here. Values are written as they are passed in, so the caller has to
// supply them in the unit this code names; codes other than 0 and 2 read as psi.
const char* PressureUnitText(uint8_t code) {
  switch (code) {
    case 0:
      return "(kpa)";
    case 2:
      return "(bar)";
    default:
      return "(psi)";
  }
}

const char* TemperatureUnitText(uint8_t celsius) {
  return celsius != 0 ? "(degC)" : "(degF)";
}

// Keeps only the last two digits of n, so a year is written as two calls: 2024 gives 20 and then
// 24.
char* PutTwoDigits(char* p, int n) {
  *p++ = static_cast<char>('0' + n / 10 % 10);
  *p++ = static_cast<char>('0' + n % 10);
  return p;
}

char* PutValue(char* p, double value, int width, int decimals, int digits, char separator) {
  char text[kMaxFixedFloatText];
  const size_t n = PutFixedFloat(text, value, decimals, digits, separator);
  return PutRightAligned(p, text, n, static_cast<size_t>(width));
}

char* PutCount(char* p, uint32_t count) {
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, count);
  return PutRightAligned(p, text, static_cast<size_t>(r.ptr - text), kCountsWidth);
}

// Two decimal digits at a time, "00" to "99".
struct DigitPairs {
  char text[200];
  // The array is initialized first because a constexpr constructor may not leave a member
  // uninitialized before C++20. The pair for n starts at 2 * n, so 45 is found at 90; there is no
  // terminating zero.
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// Writes the decimal digits of n backwards, ending at end; returns their start.
template <typename Unsigned>
char* PutDigitsBefore(char* end, Unsigned n) {
  // 12345 is written as 45, then 23, then a single 1. Zero skips the loop and still gives one
  // digit.
  while (n >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs.text + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs.text + 2 * n, 2);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

// Exactly `count` digits of n backwards (leading zeros kept), ending at end.
char* PutFixedDigitsBefore(char* end, uint64_t n, int count) {
  // The decimals of a number need their leading zeros: 45 with a count of 3 writes 45 and then 0,
  // which reads 045. A count of 0 writes nothing.
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs.text + 2 * (n % 100), 2);
    n /= 100;
  }
  if (count == 1) *--end = static_cast<char>('0' + n % 10);
  return end;
}

constexpr uint64_t kPowersOfTen[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000,
                                     1000000000000000000};

// A fixed-point field written right-aligned into the blanks of [field, field + Width); false
// when the value needs the exact path or its text is wider than the field.
template <int Width, int Decimals, int Digits>
bool PutValueField(char* field, double value, char separator) {
  // The upper bound keeps the index within kPowersOfTen, which ends at 10 to the 18th. The lower
  // one leaves at least one whole digit beside a minus sign.
  static_assert(Decimals > 0 && Width > Decimals + 2 && Width - Decimals - 1 < 19, "layout");
  FixedDigits f;
  // The digits are a whole number scaled by 10 to the power f.kept: 12345 with three kept decimals
  // is 12.345.
  if (!FixedFloatDigits(value, Decimals, Digits, f)) return false;
  // Room for the whole part: the field less the separator, the decimals and a minus sign.
  const uint64_t wholeLimit = kPowersOfTen[Width - Decimals - 1 - (f.negative ? 1 : 0)];
  char* p = field + Width;
  uint64_t whole;
  if (f.kept == Decimals) {
    constexpr uint64_t kUnit = kPowersOfTen[Decimals];
    whole = f.digits / kUnit;
    // The limit is tested before anything is written, so a refused field is still blank. For hours
    // it is 10000, or 1000 when the value is negative.
    if (whole >= wholeLimit) return false;
    p = PutFixedDigitsBefore(p, f.digits % kUnit, Decimals);
  } else {
    // With fewer kept decimals than the field shows, the rest are zeros: digits 123456 with one
    // kept and three shown give whole 12345 and the text 12345.600.
    const uint64_t unit = kPowersOfTen[f.kept];
    whole = f.digits / unit;
    if (whole >= wholeLimit) return false;
    for (int i = f.kept; i < Decimals; ++i) *--p = '0';
    p = PutFixedDigitsBefore(p, f.digits % unit, f.kept);
  }
  *--p = separator;
  p = PutDigitsBefore(p, whole);
  if (f.negative) *--p = '-';
  return true;
}

// A count right-aligned into the blanks of a field of kCountsWidth, which holds every 32-bit one.
void PutCountField(char* field, uint32_t count) {
  static_assert(kCountsWidth >= 10, "a 32-bit count has up to ten digits");
  PutDigitsBefore(field + kCountsWidth, count);
}

// The line when every field fits its width and no value needs the exact path; 0 otherwise.
size_t FormatCountsLineFast(char* out, double hours, double pressure, double temperature,
                            uint32_t pressureCounts, uint32_t temperatureCounts, bool countsFirst,
                            char separator) {
  // The fields take 10 + 32 + 20 = 62 characters, so out needs room for at least 64 with the line
  // end.
  constexpr int kLine = kHoursWidth + 2 * kValueWidth + 2 * kCountsWidth;
  // The field writers put down only their own characters from the right, so the padding has to be
  // there beforehand.
  std::memset(out, ' ', kLine);
  if (!PutValueField<kHoursWidth, kHoursDecimals, kHoursDigits>(out, hours, separator)) return 0;
  // With counts first, the counts start at 10 and 20 and the values at 30 and 46; otherwise the
  // values start at 10 and 26 and the counts at 42 and 52.
  char* values = out + kHoursWidth + (countsFirst ? 2 * kCountsWidth : 0);
  char* counts = out + kHoursWidth + (countsFirst ? 0 : 2 * kValueWidth);
  if (!PutValueField<kValueWidth, kValueDecimals, kValueDigits>(values, pressure, separator) ||
      !PutValueField<kValueWidth, kValueDecimals, kValueDigits>(values + kValueWidth, temperature,
                                                                separator))
    return 0;
  PutCountField(counts, pressureCounts);
  PutCountField(counts + kCountsWidth, temperatureCounts);
  out[kLine] = '\r';
  out[kLine + 1] = '\n';
  return kLine + 2;
}

}  // namespace

std::string CountsStartTimeText(double dateTime, char timeSeparator) {
  DateTimeParts t;
  // A date-time that cannot be decoded gives an empty text, and the header line then shows its
  // label alone.
  if (!DecodeDateTime(dateTime, t)) return "";
  char text[32];
  char* p = PutTwoDigits(text, t.month);
  *p++ = '/';
  p = PutTwoDigits(p, t.day);
  *p++ = '/';
  p = PutTwoDigits(p, t.year / 100);
  p = PutTwoDigits(p, t.year % 100);
  *p++ = ' ';
  // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 01 PM.
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  p = PutTwoDigits(p, hour12);
  *p++ = timeSeparator;
  p = PutTwoDigits(p, t.minute);
  *p++ = timeSeparator;
  p = PutTwoDigits(p, t.second);
  *p++ = ' ';
  *p++ = t.hour < 12 ? 'A' : 'P';
  *p++ = 'M';
  return std::string(text, static_cast<size_t>(p - text));
}

std::string CountsTitleLine1(bool countsFirst) {
  return countsFirst ? "  Time            Raw      Raw          Pressure     Temperature"
                     : "  Time            Pressure     Temperature";
}

std::string CountsTitleLine2(bool countsFirst, const CountsUnits& units) {
  const std::string pressure = PressureUnitText(units.PressureUnitCode);
  const std::string temperature = TemperatureUnitText(units.TemperatureIsCelsius);
  if (countsFirst) {
    return " (Hours)       Pressure Temperature      " + pressure + "         " + temperature;
  }
  return " (Hours)           " + pressure + "          " + temperature;
}

size_t FormatCountsLine(char* out, double hours, double pressure, double temperature,
                        uint32_t pressureCounts, uint32_t temperatureCounts, bool countsFirst,
                        char separator) {
  // A result of 0 may leave a partly filled line in out, so the general path starts again at its
  // beginning. Both paths have to keep the same column order and widths.
  if (const size_t n = FormatCountsLineFast(out, hours, pressure, temperature, pressureCounts,
                                            temperatureCounts, countsFirst, separator))
    return n;
  char* p = PutValue(out, hours, kHoursWidth, kHoursDecimals, kHoursDigits, separator);
  if (countsFirst) {
    p = PutCount(p, pressureCounts);
    p = PutCount(p, temperatureCounts);
  }
  p = PutValue(p, pressure, kValueWidth, kValueDecimals, kValueDigits, separator);
  p = PutValue(p, temperature, kValueWidth, kValueDecimals, kValueDigits, separator);
  if (!countsFirst) {
    p = PutCount(p, pressureCounts);
    p = PutCount(p, temperatureCounts);
  }
  *p++ = '\r';
  *p++ = '\n';
  return static_cast<size_t>(p - out);
}

bool CountsRecordFile::Create(const std::string& path, const CountsRecordHeader& header,
                              bool countsFirst, const CountsUnits& units) {
  // An open file is finished first, while its own line ends and count are still in place; they are
  // reset below for the new file.
  Close();
  reason_.clear();
  auto out = std::make_unique<RecordOutput>(path);
  if (!out->Opened()) {
    reason_ = out->Reason();
    return false;
  }
  decimalSeparator_ = units.decimalSeparator;
  pendingLineEnds_.clear();
  samplesHeld_ = 0;
  out->Put("Start of job:  " + CountsStartTimeText(header.JobStartTime, header.timeSeparator) +
           kLineEnd);
  out->Put("File name:     " + EncodeCodePage8(header.fileName) + kLineEnd);
  out->Put("Serial number: " + EncodeCodePage8(header.serialNumber) + kLineEnd);
  out->Put("Calibration:   " + EncodeCodePage8(header.calibrationDate) + kLineEnd);
  out->Put(kLineEnd);
  out->Put(CountsTitleLine1(countsFirst) + kLineEnd);
  out->Put(CountsTitleLine2(countsFirst, units) + kLineEnd);
  // Set only once the header has been put, so a failed open leaves no output and WriteSample then
  // does nothing.
  out_ = std::move(out);
  return true;
}

void CountsRecordFile::WriteSample(double hours, double pressure, double temperature,
                                   uint32_t pressureCounts, uint32_t temperatureCounts,
                                   bool countsFirst) {
  if (!out_ || !out_->Ok()) return;
  // Room is reserved before the length is known, so kMaxCountsLine has to cover the longest line
  // of the general path as well as the 64 characters of the fast one.
  char* line = out_->Reserve(kMaxCountsLine);
  out_->Commit(line + FormatCountsLine(line, hours, pressure, temperature, pressureCounts,
                                       temperatureCounts, countsFirst, decimalSeparator_));
  // The end position of each line is kept until the next Flush or Close. Positions rise from line
  // to line, which the binary search in CountHeldSamples relies on.
  pendingLineEnds_.push_back(out_->Position());
}

void CountsRecordFile::CountHeldSamples() {
  const uint64_t written = out_->Written();
  // Counts the lines that end at or before the written position. With ends at 364, 428 and 492 and
  // 450 bytes written, two samples are held; a line written in part does not count.
  const auto held = std::upper_bound(pendingLineEnds_.begin(), pendingLineEnds_.end(), written);
  samplesHeld_ += static_cast<int32_t>(held - pendingLineEnds_.begin());
  pendingLineEnds_.clear();
}

bool CountsRecordFile::Flush() {
  if (!out_) return true;
  const bool ok = out_->Flush();
  // Counted after a failed flush too, so samplesHeld_ covers what was written before the failure.
  CountHeldSamples();
  if (!ok) reason_ = out_->Reason();
  return ok;
}

bool CountsRecordFile::Close() {
  if (!out_) return true;
  const bool ok = out_->Close();
  // Has to come after the close, which settles the written position, and before the reset, since
  // it still reads out_.
  CountHeldSamples();
  if (!ok) reason_ = out_->Reason();
  out_.reset();
  return ok;
}

}  // namespace downsight
