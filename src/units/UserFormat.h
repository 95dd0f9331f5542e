#pragma once
// The user's regional formats: the one place that reads them. Every number, date and time text
// that follows the user's settings takes its separator or form from here.
//
// The locale read is Qt's default locale, which is the system's (LC_ALL, LC_NUMERIC, LC_TIME,
// LANG) unless QLocale::setDefault chose another; the C library's locale decides no text.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>
#include <string>

#include "units/DateTime.h"

namespace downsight {

// Sets the C library's number formatting back to "C": QApplication takes the whole locale from
// the environment, and the C library's number functions must not follow it. Call it right after
// the application object is made.
void KeepCNumberFormat();

QLocale UserLocale();

// The user's decimal separator; a separator that is not one 7-bit character falls back to '.'.
char UserDecimalSeparator();
// The separator between groups of three digits, in UTF-8.
std::string UserThousandsSeparator();
// The separator between hours and minutes of the user's time format; ':' when it has none.
char UserTimeSeparator();

// A time format without its time zone (and without the brackets that held it): the system's
// date-time values carry none.
QString WithoutTimeZone(const QString& format);

// The user's short date format with the year in four digits (dd.MM.yyyy, M/d/yyyy, dd/MM/yyyy),
// as these regions' short dates are usually written: a date shown keeps its century (30 December
// 1899 is not 30.12.99) and reads back as the same date. Every short date text takes this form.
QString UserShortDateFormat();
QString UserLongTimeFormat();

// The user's short date (in the form above) and long time.
QString UserShortDateText(const QDate& date);
QString UserLongTimeText(const QTime& time);
// The default date-time text: the short date with four-digit year, a blank, the long time.
QString UserDateTimeText(const QDateTime& t);

// A typed date and time in the locale's own forms: its short date (the year in two digits, meaning
// 20YY, or in four), alone or followed by a blank and its long or short time; or ISO 8601
// "yyyy-MM-dd HH:mm:ss" (also with "T"). The time, which no field order makes ambiguous, may also
// be on the other clock (24 hours without an AM/PM text, or 12 with one) and use ':'. Nothing
// else: no other order of the date's fields.
std::optional<DateTimeParts> ParseDateTimeText(const QString& text, const QLocale& locale);

}  // namespace downsight
