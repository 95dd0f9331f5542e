/*
 * Writes a job's points as a fixed-column text file and turns such a file's bytes back into text
 * for a view. WriteJobRecordFile drives the writing: it opens a RecordOutput, puts the header
 * lines through EncodeCodePage8, then converts each point in place and formats it straight into
 * the output's buffer. Encoder and decoder share one table for bytes 0x80 to 0x9F, so a change
 * there alters both directions. RecordFileTextDecoder keeps line-end state between calls, so one
 * object must see a file's pieces in order.
 */
#include "download/JobRecordFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "download/DownloadConstants.h"
#include "download/RecordOutput.h"
#include "units/ProgressText.h"
#include "units/UnitConversion.h"

namespace downsight {

namespace {

constexpr int kHeaderLabelWidth = 20;
constexpr int kHoursWidth = 19, kHoursDecimals = 11;
constexpr int kPressureWidth = 16, kValueDecimals = 3;
constexpr int kTemperatureWidth = 14;
constexpr const char* kLineEnd = "\r\n";

// Unicode of bytes 0x80..0x9F in Windows-1252; 0 where the code page holds no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char EncodeCodePoint(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] != 0 && kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Fixed notation with `decimals`, right-aligned in `width`, as printf's "%*.*f" writes it.
char* PutFixed(char* out, double value, int width, int decimals, char separator) {
  char digits[kMaxSampleLine];
  const auto res =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  // A failed conversion leaves the field blank at full width, so the columns after it stay in
  // place.
  const size_t n = res.ec == std::errc() ? static_cast<size_t>(res.ptr - digits) : 0;
  for (size_t pad = n; pad < static_cast<size_t>(width); ++pad) *out++ = ' ';
  for (size_t i = 0; i < n; ++i) {
    const char c = digits[i];
    *out++ = (c == '.') ? separator : c;
  }
  return out;
}

std::string HeaderLine(const char* label, const std::string& value) {
  std::string line(label);
  if (line.size() < kHeaderLabelWidth) line.insert(0, kHeaderLabelWidth - line.size(), ' ');
  return line + EncodeCodePage8(value) + kLineEnd;
}

}  // namespace

std::string TimeStampText(double dateTime) {
  if (!std::isfinite(dateTime)) return "";
  const double ms = std::nearbyint(dateTime * static_cast<double>(kMsPerDay));
  // Checked while still a double, because casting a value beyond the range of int64_t is
  // undefined.
  if (std::fabs(ms) > static_cast<double>(kLastTimeStampDay) * kMsPerDay) return "";
  const int64_t whole = static_cast<int64_t>(ms);
  // Division truncates toward zero and the time uses the magnitude, so -1.25 means day -1 plus a
  // quarter day, 21600000 ms, not a time counted back from midnight.
  const int64_t day = whole / kMsPerDay + kTimeStampDayOffset;
  const int64_t time = (whole < 0 ? -whole : whole) % kMsPerDay;
  if (day < 1 || day > kLastTimeStampDay) return "";
  return std::to_string(day) + "." + std::to_string(time);
}

std::string EncodeCodePage8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    // Length of a well-formed sequence led by c; 0 for a byte that cannot lead one.
    const size_t extra = (c >= 0xC2 && c <= 0xDF)   ? 1
                         : (c >= 0xE0 && c <= 0xEF) ? 2
                         : (c >= 0xF0 && c <= 0xF4) ? 3
                                                    : 0;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. "º" is
    // C2 BA: 0x02 shifted left by six, joined with 0x3A, gives 0xBA.
    char32_t cp = c & (0x3F >> extra);
    bool valid = extra > 0 && i + extra < n;
    for (size_t k = 1; valid && k <= extra; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
        valid = false;
      } else {
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
    }
    // ASCII takes this path too, since its extra is 0. A broken sequence gives up only its first
    // byte, and decoding resumes at the next one.
    if (!valid) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else {
      out.push_back(EncodeCodePoint(cp));
      i += extra + 1;
    }
  }
  return out;
}

char16_t DecodeCodePage8(uint8_t byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char32_t c = kCp1252High[byte - 0x80];
  return c != 0 ? static_cast<char16_t>(c) : byte;
}

RecordFileTextDecoder::RecordFileTextDecoder(char16_t lineBreak, char16_t paragraphBreak,
                                             int linesPerParagraph)
    : lineBreak_(lineBreak),
      paragraphBreak_(paragraphBreak),
      linesPerParagraph_(linesPerParagraph > 0 ? linesPerParagraph : 1) {}

size_t RecordFileTextDecoder::Decode(const char* data, size_t n, char16_t* out) {
  char16_t* const begin = out;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(data[i]);
    // Must come before the held break is handled, or a CR LF would count as two line ends. The
    // flag is a member because the LF may open the next piece.
    if (c == '\n' && afterCr_) {  // the second half of a CR LF
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    const bool lineEnd = c == '\r' || c == '\n';
    if (pendingBreak_) {
      // Text or a further line end follows: the held line end was not the last.
      if (++linesInParagraph_ == linesPerParagraph_) {
        // With 3 lines per paragraph, restarting the count makes breaks 3, 6 and 9 the paragraph
        // breaks.
        linesInParagraph_ = 0;
        *out++ = paragraphBreak_;
      } else {
        *out++ = lineBreak_;
      }
      pendingBreak_ = false;
    }
    if (lineEnd) {
      // Held until another character arrives, so a break that ends the file is never written. A
      // break held from the piece before is why n bytes can yield n + 1 units.
      pendingBreak_ = true;
    } else {
      *out++ = DecodeCodePage8(c);
    }
  }
  return static_cast<size_t>(out - begin);
}

// Even three finite values of the largest magnitude fit: 322, 314 and 314 characters with sign,
// point and decimals, plus the blank and CR LF, make 953 of the 1200 bytes.
size_t FormatSampleLine(char* out, double hours, double pressure, double temperature,
                        char separator) {
  char* p = PutFixed(out, hours, kHoursWidth, kHoursDecimals, separator);
  p = PutFixed(p, pressure, kPressureWidth, kValueDecimals, separator);
  *p++ = ' ';
  p = PutFixed(p, temperature, kTemperatureWidth, kValueDecimals, separator);
  *p++ = '\r';
  *p++ = '\n';
  return static_cast<size_t>(p - out);
}

RecordFileStatus WriteJobRecordFile(const std::string& fileName, const JobRecordHeader& header,
                                    JobPoints& points, size_t count, uint32_t subId,
                                    const RecordUnits& units, const RecordFileHooks& hooks) {
  if (count > points.size()) count = points.size();
  RecordOutput out(fileName);
  if (!out.Opened()) return RecordFileStatus::OpenFailed;
  out.Put(HeaderLine("Time stamp:  ",
                     header.JobStartTime == 0 ? "" : TimeStampText(header.JobStartTime)));
  // Flushed alone, so a file that cannot take its first line is reported before any point is
  // converted.
  if (!out.Flush()) return RecordFileStatus::OpenFailed;
  if (hooks.onOpened) hooks.onOpened();
  // Read after onOpened, so the time spent in that hook does not enter the estimate.
  const uint32_t startTick = hooks.tickCount ? hooks.tickCount() : 0;

  out.Put(HeaderLine("Tool Serial No.:  ", header.serialNumber));
  out.Put(HeaderLine("Calibration:  ", header.calibrationDate));
  out.Put(HeaderLine("Data Units:  ",
                     "hours," + header.pressureUnitText + "," + header.temperatureUnitText));
  out.Put(HeaderLine("Gauge Range:  ", header.pressureRating + " psi"));
  out.Put(kLineEnd);

  const bool convertPressure = SensorMeasuresPressure(subId);
  const bool convertTemperature =
      SensorMeasuresTemperature(subId) && units.TemperatureIsCelsius == 0;
  for (size_t i = 0; i < count; ++i) {
    double& p = points.Pressure(i);
    double& t = points.Temperature(i);
    if (convertPressure) p = ConvertPressure(p, units.PressureUnitCode);
    if (convertTemperature) t = ConvertTemperature(t, units.TemperatureIsCelsius);
    if (out.Ok()) {
      // The line is formatted in the output's own buffer; Commit must get its end before the next
      // Reserve, or that line is overwritten.
      char* line = out.Reserve(kMaxSampleLine);
      out.Commit(line + FormatSampleLine(line, points.Hours(i), p, t, units.decimalSeparator));
    }
    if (i % kWriteProgressLines == 0 && hooks.setProgress && out.Ok()) {
      const int32_t percent = static_cast<int32_t>(std::trunc(i * 100.0 / count));
      std::string timeText;
      if (percent > kWriteEstimateAfterPercent && hooks.tickCount) {
        // Unsigned subtraction still gives the elapsed time when the tick counter wraps past 32
        // bits once between the two readings.
        const uint32_t elapsed = hooks.tickCount() - startTick;
        // 2000 ms for 1024 of 4096 points leaves 3072 points at the same pace: 6000 ms, so 6
        // seconds.
        const double left = std::trunc(elapsed / static_cast<double>(i) * (count - i) / 1000.0);
        timeText = TimeRemainingText(left > 0 ? static_cast<int64_t>(left) : 0);
      }
      hooks.setProgress(percent, timeText);
    }
  }
  return out.Flush() ? RecordFileStatus::Written : RecordFileStatus::WriteFailed;
}

}  // namespace downsight
