// The user's regional formats: typed start times read in the user's own forms, date-time values
// over the whole calendar, and number texts that no C library locale changes.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <string>
#include <vector>

#include "DefaultLocale.h"
#include "calibration/CalibrationData.h"
#include "calibration/LiveCalibration.h"
#include "calibration/PolynomialCalibrator_unit.h"
#include "tool/SamplingProgram.h"
#include "tool/ToolRecords.h"
#include "units/DateTime.h"
#include "units/NumberText.h"
#include "units/UserFormat.h"

namespace downsight {
namespace {

// Puts the seven fields in one vector, so a single comparison covers them and a mismatch prints
// them all. Expected lists in the tests must keep this order, from year down to millisecond.
std::vector<int> Fields(const DateTimeParts& p) {
  return {p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond};
}

using test::DefaultLocale;

// Each row gives the locale to the parser directly, so the result does not rest on the
// process-wide default locale. Many rows come in pairs that differ by one rule: en_GB takes
// 13/4/2024 but refuses 4/13/2024 instead of swapping day and month.
TEST(StartTimeText, ReadInTheUsersOwnForms) {
  const struct {
    const char* locale;
    const char* typed;
    std::vector<int> read;  // empty: refused
  } cases[] = {
      // Day first: no month-first reading.
      {"en_GB", "3/4/2024 10:00:00", {2024, 4, 3, 10, 0, 0, 0}},
      {"en_GB", "04/12/2024 9:30:00", {2024, 12, 4, 9, 30, 0, 0}},
      {"en_GB", "13/4/2024 10:00:00", {2024, 4, 13, 10, 0, 0, 0}},
      {"en_GB", "4/13/2024 10:00:00", {}},
      {"en_GB", "3/4/24 10:00", {2024, 4, 3, 10, 0, 0, 0}},
      {"en_GB", "3/4/2024", {2024, 4, 3, 0, 0, 0, 0}},
      // The time on the other clock, or with ':' where the locale writes another separator.
      {"en_GB", "3/4/2024 2:05:09 PM", {2024, 4, 3, 14, 5, 9, 0}},
      {"en_GB", "3/4/2024 12:05 am", {2024, 4, 3, 0, 5, 0, 0}},
      {"en_GB", "3/4/2024 13:05:09 PM", {}},
      {"en_GB", "3/4/2024 0:05:09 AM", {}},
      {"en_GB", "3/4/2024 24:00:00", {}},
      {"en_GB", "31/4/2024 10:00:00", {}},
      {"en_GB", "3/4/202 10:00:00", {}},
      // Month first, the year in two digits meaning 20YY, the 12-hour clock.
      {"en_US", "3/15/24 2:05:09 PM", {2024, 3, 15, 14, 5, 9, 0}},
      {"en_US", "03/15/2024 02:05:09 PM", {2024, 3, 15, 14, 5, 9, 0}},
      {"en_US", "3/15/2024 12:30:00 AM", {2024, 3, 15, 0, 30, 0, 0}},
      {"en_US", "3/15/2024 12:00:00 pm", {2024, 3, 15, 12, 0, 0, 0}},
      {"en_US", "3/15/2024 2:05 PM", {2024, 3, 15, 14, 5, 0, 0}},
      {"en_US", "15/3/2024 2:05:09 PM", {}},
      {"en_US", "3/15/2024 13:05:09 PM", {}},
      {"en_US", "3/15/2024 14:05:09", {2024, 3, 15, 14, 5, 9, 0}},
      {"en_US", "3/15/2024 0:30", {2024, 3, 15, 0, 30, 0, 0}},
      {"en_US", "3/15/2024 24:05:09", {}},
      {"en_US", "3/15/2024 14:05:09 PM", {}},
      {"de_DE", "15.03.24 14:05:09", {2024, 3, 15, 14, 5, 9, 0}},
      {"de_DE", "1.2.2024 8:07:06", {2024, 2, 1, 8, 7, 6, 0}},
      {"de_DE", "03/15/2024 02:05:09 PM", {}},
      {"de_DE", "15.03.2024 2:05:09 PM", {2024, 3, 15, 14, 5, 9, 0}},
      {"de_DE", "15.03.2024 14.05.09", {}},
      {"id_ID", "15/03/24 14.05.09", {2024, 3, 15, 14, 5, 9, 0}},
      {"id_ID", "15/03/2024 14:05:09", {2024, 3, 15, 14, 5, 9, 0}},
      {"id_ID", "15/03/2024 2.05 PM", {2024, 3, 15, 14, 5, 0, 0}},
      {"id_ID", "03/15/2024 14.05.09", {}},
      {"es_ES", "15/3/24 9:05:09", {2024, 3, 15, 9, 5, 9, 0}},
      {"C", "15 Mar 2024 14:05:09", {2024, 3, 15, 14, 5, 9, 0}},
      {"C", "3/15/2024 2:05:09 PM", {}},
      // ISO 8601 in every locale.
      {"en_GB", "2024-03-15 14:05:09", {2024, 3, 15, 14, 5, 9, 0}},
      {"de_DE", "2024-03-15T14:05:09", {2024, 3, 15, 14, 5, 9, 0}},
      {"en_US", " 2024-03-15 14:05:09 ", {2024, 3, 15, 14, 5, 9, 0}},
      {"en_US", "2024-02-30 14:05:09", {}},
      {"en_GB", "", {}},
      {"en_GB", "yesterday", {}},
  };
  for (const auto& c : cases) {
    const std::optional<DateTimeParts> p =
        ParseDateTimeText(QString::fromLatin1(c.typed), QLocale(QString::fromLatin1(c.locale)));
    // A refused text becomes an empty vector, so one comparison checks both outcomes: a row
    // expecting {} fails if anything was read, and a row expecting seven fields fails if the text
    // was refused.
    EXPECT_EQ(p ? Fields(*p) : std::vector<int>{}, c.read) << c.locale << " \"" << c.typed << '"';
  }
}

// What UserDateTimeText writes must be accepted by ParseDateTimeText under the same locale,
// including the PM of en_US and the dotted time of id_ID. Day 15 cannot be a month, so a mix-up of
// day and month cannot pass unnoticed.
TEST(StartTimeText, TheDefaultTextReadsBackInEveryLocale) {
  const QDateTime t(QDate(2024, 3, 15), QTime(14, 5, 9));
  const struct {
    const char* locale;
    const char* shown;
  } cases[] = {
      {"C", "15 Mar 2024 14:05:09"},    {"en_US", "3/15/2024 2:05:09 PM"},
      {"en_GB", "15/03/2024 14:05:09"}, {"de_DE", "15.03.2024 14:05:09"},
      {"es_ES", "15/3/2024 14:05:09"},  {"id_ID", "15/03/2024 14.05.09"},
  };
  for (const auto& c : cases) {
    // The object needs a name: an unnamed temporary would be destroyed at the end of this line,
    // before the calls below that take no locale argument.
    const DefaultLocale locale(c.locale);
    const QString shown = UserDateTimeText(t);
    EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.locale;
    const std::optional<DateTimeParts> p = ParseDateTimeText(shown, UserLocale());
    // Must be an ASSERT, since dereferencing an empty optional below would be undefined. A failure
    // here ends the test, leaving the remaining locales untried.
    ASSERT_TRUE(p) << c.locale;
    EXPECT_EQ(Fields(*p), (std::vector<int>{2024, 3, 15, 14, 5, 9, 0})) << c.locale;
  }
}

// The three dates show different things: 15 March the order of day and month, 30 December 1899 the
// century, and 5 January the zero padding, which gives 05/01/2031 in en_GB but 5/1/2031 in es_ES.
TEST(UserFormat, ShortDatesWithTheYearInFourDigits) {
  // One form for every short date shown or logged, the century kept.
  const struct {
    const char* locale;
    const char* march15;  // 15 March 2024
    const char* dec30;    // 30 December 1899
    const char* jan5;     // 5 January 2031
  } cases[] = {
      {"C", "15 Mar 2024", "30 Dec 1899", "5 Jan 2031"},
      {"en_US", "3/15/2024", "12/30/1899", "1/5/2031"},
      {"en_GB", "15/03/2024", "30/12/1899", "05/01/2031"},
      {"de_DE", "15.03.2024", "30.12.1899", "05.01.2031"},
      {"es_ES", "15/3/2024", "30/12/1899", "5/1/2031"},
      {"id_ID", "15/03/2024", "30/12/1899", "05/01/2031"},
  };
  for (const auto& c : cases) {
    const DefaultLocale locale(c.locale);
    EXPECT_EQ(UserShortDateText(QDate(2024, 3, 15)), QString::fromLatin1(c.march15)) << c.locale;
    EXPECT_EQ(UserShortDateText(QDate(1899, 12, 30)), QString::fromLatin1(c.dec30)) << c.locale;
    EXPECT_EQ(UserShortDateText(QDate(2031, 1, 5)), QString::fromLatin1(c.jan5)) << c.locale;
  }
}

// The time separator cannot be derived from the decimal one: de_DE and id_ID share the decimal
// comma, yet write times with ':' and '.' respectively.
TEST(UserFormat, SeparatorsOfTheDefaultLocale) {
  const struct {
    const char* locale;
    char decimal;
    const char* thousands;
    char time;
  } cases[] = {{"C", '.', ",", ':'},
               {"en_GB", '.', ",", ':'},
               {"de_DE", ',', ".", ':'},
               {"id_ID", ',', ".", '.'}};
  for (const auto& c : cases) {
    const DefaultLocale locale(c.locale);
    EXPECT_EQ(UserDecimalSeparator(), c.decimal) << c.locale;
    EXPECT_EQ(UserThousandsSeparator(), c.thousands) << c.locale;
    EXPECT_EQ(UserTimeSeparator(), c.time) << c.locale;
  }
}

TEST(DateTime, RoundTripFromYear1To9999) {
  // Every day of the calendar, each at another time of day, and both ends of some days.
  const double first = EncodeDateTime({1, 1, 1, 0, 0, 0, 0});
  const double last = EncodeDateTime({9999, 12, 31, 0, 0, 0, 0});
  // These day numbers are also the loop bounds below, so the test stops here if either is off.
  // Together they span 2958465 + 693593 + 1 = 3652059 days.
  ASSERT_EQ(first, -693593.0);
  ASSERT_EQ(last, 2958465.0);
  int failures = 0;
  // The limit on failures keeps a systematic error from printing millions of messages. It is
  // checked once per day, so the last day may go slightly past five.
  for (int64_t day = -693593; day <= 2958465 && failures < 5; ++day) {
    DateTimeParts date;
    ASSERT_TRUE(DecodeDateTime(static_cast<double>(day), date)) << day;
    // Spreads the times over the day without random numbers. In C++ the remainder of a negative
    // day is negative, so a day's length is added and the remainder taken again: day -1 gives
    // -7919381 + 86400000 = 78480619 ms, or 21:48:00.619. The product needs 64 bits.
    const int64_t ms = (day * 7919381 % 86400000 + 86400000) % 86400000;
    for (int64_t time : {ms, int64_t{0}, int64_t{86399999}}) {
      // The first and last millisecond are tried only on days divisible by 997, which keeps the
      // run short; the scattered time is tried on every day.
      if (time != ms && day % 997 != 0) continue;
      DateTimeParts p = date;
      p.hour = static_cast<int>(time / 3600000);
      p.minute = static_cast<int>(time / 60000 % 60);
      p.second = static_cast<int>(time / 1000 % 60);
      p.millisecond = static_cast<int>(time % 1000);
      // Near the year 9999 adjacent doubles are about 0.04 ms apart, still fine enough for
      // rounding to recover the exact millisecond.
      const double value = EncodeDateTime(p);
      DateTimeParts back;
      if (!DecodeDateTime(value, back) || Fields(back) != Fields(p)) {
        ADD_FAILURE() << "day " << day << " ms " << time << " value " << value;
        ++failures;
      }
    }
  }
}

// The whole part counts days and the fraction's size is added forward from midnight: -2.25 is day
// -2, 28 December, plus a quarter day, 06:00. Rounding down to -3 would give the wrong date.
// Before day 0 the values therefore do not sort by time: noon on the 29th, -1.5, is less than its
// midnight, -1.0.
TEST(DateTime, BeforeThe30December1899TheFractionIsTheTimeOfDay) {
  const struct {
    DateTimeParts parts;
    double value;
  } cases[] = {
      {{1899, 12, 29, 12, 0, 0, 0}, -1.5}, {{1899, 12, 29, 0, 0, 0, 0}, -1.0},
      {{1899, 12, 28, 6, 0, 0, 0}, -2.25}, {{1899, 12, 30, 18, 0, 0, 0}, 0.75},
      {{1, 1, 1, 12, 0, 0, 0}, -693593.5},
  };
  for (const auto& c : cases) {
    // Exact comparison works because halves and quarters of a day have exact binary forms.
    EXPECT_EQ(EncodeDateTime(c.parts), c.value) << c.value;
    DateTimeParts p;
    ASSERT_TRUE(DecodeDateTime(c.value, p)) << c.value;
    EXPECT_EQ(Fields(p), Fields(c.parts)) << c.value;
  }
  // A time that rounds to midnight is the start of the next day, before 1899 as after.
  DateTimeParts p;
  // Day -1 with a fraction about 0.009 ms short of midnight: rounding carries into day 0.
  ASSERT_TRUE(DecodeDateTime(-1.0 - 0.9999999999, p));
  EXPECT_EQ(Fields(p), (std::vector<int>{1899, 12, 30, 0, 0, 0, 0}));
  // The first whole days outside the calendar at either end. The limit applies to the day, not the
  // raw value: -693593.5 above is accepted as noon on the first day.
  EXPECT_FALSE(DecodeDateTime(-693594.0, p));
  EXPECT_FALSE(DecodeDateTime(2958466.0, p));
}

// The C library's number formatting set to a decimal-comma locale, when the system has one.
class CLibraryNumberLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null name only queries the setting. The result is copied into a string because later
    // setlocale calls may overwrite the returned buffer.
    previous_ = std::setlocale(LC_NUMERIC, nullptr);
    // Systems spell the same locale differently. A failed setlocale returns null and changes
    // nothing, so the next spelling can simply be tried.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      const char* set = std::setlocale(LC_NUMERIC, name);
      if (set != nullptr) break;
    }
    const std::lconv* conv = std::localeconv();
    // Tests the decimal point actually in force, not whether a name was accepted. On a skip the
    // test body does not run, but TearDown still does.
    if (conv == nullptr || std::string(conv->decimal_point) != ",")
      GTEST_SKIP() << "no decimal-comma locale on this system";
  }
  // The numeric locale belongs to the whole process and would otherwise carry over into later
  // tests.
  void TearDown() override { std::setlocale(LC_NUMERIC, previous_.c_str()); }
  std::string previous_;
};

// With the C library set to a comma, the rows passing '.' show that the argument decides, not the
// locale.
TEST_F(CLibraryNumberLocale, NumberTextsKeepTheSeparatorTheyAreGiven) {
  // The worked example of the sampling program: 88200 s, 9572 samples, 43.18 mA hours.
  EXPECT_EQ(DurationText(88200, ','), "24,5 hours");
  EXPECT_EQ(DurationText(88200, '.'), "24.5 hours");
  // 4.9 mA hours for the elapsed time plus 38.288 for the samples give 43.188, shown without
  // decimals.
  EXPECT_EQ(ChargeText(88200 * 0.2 / 3600 + 9572 * 0.004, ','), "43 mA Hours");
  // 360000 s are 100 hours, or 4.1667 days; the 24.5 hours above still read in hours.
  EXPECT_EQ(DurationText(360000, ','), "4,2 days");
  EXPECT_EQ(HoursText(1800, '.'), "0.5");
  EXPECT_EQ(HoursText(1200, ','), "0,333333333333333");
  EXPECT_EQ(FixedOrExponentText(1.5e9, 1, 8, ','), "1,5E9");
  EXPECT_EQ(AtmosphericText(14.7f, ','), "14,70");
  EXPECT_EQ(AtmosphericText(14.7f, '.'), "14.70");
  EXPECT_EQ(AtmosphericText(1234.0f, ','), "1,23E+03");
  EXPECT_EQ(HundredthsText(1234, ','), "12,34");
  EXPECT_EQ(GeneralFloatText(165.25, ','), "165,25");
  EXPECT_EQ(GeneralFloatText(165.25, '.'), "165.25");
  EXPECT_EQ(GeneralFloatText(1e20, ','), "1E20");
  EXPECT_EQ(LiveValueText(-12.345678, ','), "-12,34568");
  EXPECT_EQ(LiveValueText(1.5, '.'), "1.50000");
  // Fourteen significant digits are kept, here two decimals, and zeros fill up the five places.
  EXPECT_EQ(LiveValueText(123456789012.345678, ','), "123456789012,35000");
  EXPECT_EQ(FixedFloatText(1234.5, 2, 12, ',', "."), "1.234,50");
  // Takes no separator and must write a point even under the comma locale.
  EXPECT_EQ(PointText(0.5, std::chars_format::fixed, 3), "0.500");
  // The calibration data's stored numbers read with "." in every locale.
  double v = 0;
  // The point is accepted although ',' is the separator passed in; a parser following the C locale
  // would stop at it and read 165.
  EXPECT_TRUE(ParseDecimal("165.25", ',', v));
  EXPECT_EQ(v, 165.25);
  EXPECT_TRUE(ParseDecimal("165,25", ',', v));
  EXPECT_EQ(v, 165.25);
}

}  // namespace
}  // namespace downsight
