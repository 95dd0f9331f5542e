#include "units/DateTime.h"

#include <cmath>

namespace downsight {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kEpochToUnixDays = 25569;  // 1970-01-01 counted from 1899-12-30
constexpr double kFirstDay = -693593.0;      // 0001-01-01
constexpr double kLastDay = 2958465.0;       // 9999-12-31

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count with the year before, so a leap day comes last in its year and one
  // formula serves for the month lengths.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before it: 0 for March, 31 for
  // April.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out leap days before dividing by 365. The last day of an era, 146096,
  // becomes 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

bool DecodeDateTime(double dateTime, DateTimeParts& parts) {
  // Before 1899-12-30 the day number is negative and the fraction's size is still the time of day,
  // so 0001-01-01 12:00 is -693593.5.
  if (!std::isfinite(dateTime) || dateTime <= kFirstDay - 1.0 || dateTime >= kLastDay + 1.0)
    return false;
  int64_t days = static_cast<int64_t>(std::trunc(dateTime));
  int64_t ms = static_cast<int64_t>(
      std::nearbyint(std::fabs(dateTime - std::trunc(dateTime)) * static_cast<double>(kMsPerDay)));
  if (ms >= kMsPerDay) {
    // A time that rounds to midnight is the start of the next day.
    ms -= kMsPerDay;
    ++days;
  }
  if (days > static_cast<int64_t>(kLastDay)) return false;
  CivilFromDays(days - kEpochToUnixDays, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  return true;
}

double EncodeDateTime(const DateTimeParts& p) {
  const int64_t days = DaysFromCivil(p.year, p.month, p.day) + kEpochToUnixDays;
  const double time = (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond) /
                      static_cast<double>(kMsPerDay);
  // A negative day number carries the time of day as the fraction's size.
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

}  // namespace downsight
