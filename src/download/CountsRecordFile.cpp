#include "download/CountsRecordFile.h"

#include <charconv>

#include "download/JobRecordFile.h"
#include "units/DateTime.h"
#include "units/NumberText.h"

namespace downsight {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kHoursWidth = 10, kHoursDecimals = 5, kHoursDigits = 9;
constexpr int kValueWidth = 16, kValueDecimals = 3, kValueDigits = 10;
constexpr int kCountsWidth = 10;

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

}  // namespace

std::string CountsStartTimeText(double dateTime, char timeSeparator) {
  DateTimeParts t;
  if (!DecodeDateTime(dateTime, t)) return "";
  char text[32];
  char* p = PutTwoDigits(text, t.month);
  *p++ = '/';
  p = PutTwoDigits(p, t.day);
  *p++ = '/';
  p = PutTwoDigits(p, t.year / 100);
  p = PutTwoDigits(p, t.year % 100);
  *p++ = ' ';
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
  Close();
  reason_.clear();
  auto out = std::make_unique<RecordOutput>(path);
  if (!out->Opened()) {
    reason_ = out->Reason();
    return false;
  }
  decimalSeparator_ = units.decimalSeparator;
  out->Put("Start of job:  " + CountsStartTimeText(header.JobStartTime, header.timeSeparator) +
           kLineEnd);
  out->Put("File name:     " + EncodeCodePage8(header.fileName) + kLineEnd);
  out->Put("Serial number: " + EncodeCodePage8(header.serialNumber) + kLineEnd);
  out->Put("Calibration:   " + EncodeCodePage8(header.calibrationDate) + kLineEnd);
  out->Put(kLineEnd);
  out->Put(CountsTitleLine1(countsFirst) + kLineEnd);
  out->Put(CountsTitleLine2(countsFirst, units) + kLineEnd);
  out_ = std::move(out);
  return true;
}

void CountsRecordFile::WriteSample(double hours, double pressure, double temperature,
                                   uint32_t pressureCounts, uint32_t temperatureCounts,
                                   bool countsFirst) {
  if (!out_ || !out_->Ok()) return;
  char* line = out_->Reserve(kMaxCountsLine);
  out_->Commit(line + FormatCountsLine(line, hours, pressure, temperature, pressureCounts,
                                       temperatureCounts, countsFirst, decimalSeparator_));
}

bool CountsRecordFile::Flush() {
  if (!out_) return true;
  if (!out_->Flush()) {
    reason_ = out_->Reason();
    return false;
  }
  return true;
}

bool CountsRecordFile::Close() {
  if (!out_) return true;
  const bool ok = out_->Close();
  if (!ok) reason_ = out_->Reason();
  out_.reset();
  return ok;
}

}  // namespace downsight
