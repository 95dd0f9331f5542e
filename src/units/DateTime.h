#pragma once
// Date-time values as the system keeps them: days since 30 December 1899 00:00, the time of day
// as the fraction, in local time without a time zone. Before 30 December 1899 the day number is
// negative and the fraction's size is the time of day (29 December 1899 12:00 is -1.5).
#include <cstdint>

namespace downsight {

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;  // month 1..12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The calendar date of the whole days and the time of day of the fraction, rounded to whole
// milliseconds (a fraction that rounds to a whole day carries into the next day). A value that
// is not a number, or beyond the years 1..9999, gives false.
bool DecodeDateTime(double dateTime, DateTimeParts& parts);

// The date-time value of a calendar date and time of day (years 1 to 9999).
double EncodeDateTime(const DateTimeParts& parts);

}  // namespace downsight
