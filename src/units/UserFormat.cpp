/*
 * Reads the regional formats from Qt's default locale, writes dates and times in them and parses
 * typed text back into its parts. For parsing, a format string is split into tokens, and the
 * tokens in turn consume the text through one shared reader and fill a set of fields. Ranges are
 * checked after the whole text has matched, so a form that does not fit simply gives no value.
 * ParseDateTimeText tries ISO 8601 first and then a list of formats in order, and the first that
 * fits wins.
 */
#include "units/UserFormat.h"

#include <QRegularExpression>
#include <QStringList>
#include <clocale>
#include <vector>

namespace downsight {

namespace {

// One field or literal of a Qt date or time format.
struct FormatToken {
  enum Kind {
    Literal,
    Day,
    WeekdayName,
    Month,
    MonthName,
    Year,
    Hour24,
    Hour12,
    Minute,
    Second,
    Millisecond,
    AmPm,
  } kind = Literal;
  QString text;  // the literal's characters
};

// Splits a format at runs of equal letters: "dd.MM.yyyy" gives Day, Literal ".", Month, Literal
// "." and Year. The length of a numeric run is dropped, because ReadToken takes one or two digits
// for "d" and "dd" alike.
std::vector<FormatToken> Tokens(const QString& format) {
  std::vector<FormatToken> tokens;
  // Neighbouring literal characters, quoted or not, join in one token; a new one starts after a
  // field.
  auto literal = [&tokens](QChar c) {
    if (tokens.empty() || tokens.back().kind != FormatToken::Literal) tokens.push_back({});
    tokens.back().text += c;
  };
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format.at(i);
    if (c == QLatin1Char('\'')) {
      const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
      if (end == i + 1) {
        literal(c);  // '' is a quote of its own
      } else {
        // A quote that is not closed makes the rest of the format literal.
        const qsizetype stop = end < 0 ? format.size() : end;
        for (qsizetype k = i + 1; k < stop; ++k) literal(format.at(k));
      }
      i = end < 0 ? format.size() : end + 1;
      continue;
    }
    qsizetype run = 1;
    while (i + run < format.size() && format.at(i + run) == c) ++run;
    FormatToken t;
    switch (c.unicode()) {
      case 'd':
        // "ddd" and "dddd" give the same kind, since reading accepts both the short and the long
        // name; "MMM" and "MMMM" likewise.
        t.kind = run >= 3 ? FormatToken::WeekdayName : FormatToken::Day;
        break;
      case 'M':
        t.kind = run >= 3 ? FormatToken::MonthName : FormatToken::Month;
        break;
      case 'y':
        t.kind = FormatToken::Year;
        break;
      case 'H':
        t.kind = FormatToken::Hour24;
        break;
      case 'h':
        t.kind = FormatToken::Hour12;
        break;
      case 'm':
        t.kind = FormatToken::Minute;
        break;
      case 's':
        t.kind = FormatToken::Second;
        break;
      case 'z':
        t.kind = FormatToken::Millisecond;
        break;
      case 'A':
      case 'a':
        t.kind = FormatToken::AmPm;
        // The marker may be "A" alone or "AP". The run is set by hand, so that the P is not read
        // as a literal afterwards.
        if (i + 1 < format.size() &&
            (format.at(i + 1) == QLatin1Char('P') || format.at(i + 1) == QLatin1Char('p')))
          run = 2;
        else
          run = 1;
        break;
      case 't':
        // The continue belongs to the outer loop and skips the push below, so the position has to
        // move on here.
        i += run;
        continue;  // time zone: the values carry none
      default:
        for (qsizetype k = 0; k < run; ++k) literal(c);
        i += run;
        continue;
    }
    tokens.push_back(t);
    i += run;
  }
  // "Hour12" means the 12-hour clock only beside an AM/PM field, as in Qt's own formats.
  bool amPm = false;
  for (const FormatToken& t : tokens) amPm = amPm || t.kind == FormatToken::AmPm;
  if (!amPm) {
    for (FormatToken& t : tokens)
      if (t.kind == FormatToken::Hour12) t.kind = FormatToken::Hour24;
  }
  return tokens;
}

// What a form may leave out: day and month must be set, a year of -1 becomes the current one, and
// a missing time stays at midnight.
struct Fields {
  int year = -1, month = -1, day = -1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int amPm = -1;  // 0 AM, 1 PM
};

// A cursor over the text being parsed. A read that fails leaves the position where it was. The
// text is held by reference and must outlive the reader.
class TextReader {
 public:
  explicit TextReader(const QString& text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  qsizetype Position() const { return pos_; }

  int SkipBlanks() {
    int n = 0;
    while (pos_ < text_.size() && text_.at(pos_) == QLatin1Char(' ')) ++pos_, ++n;
    return n;
  }
  // 1 to `most` digits; their count goes to `count`.
  bool Number(int most, int& value, int& count) {
    value = 0;
    count = 0;
    // isDigit() also accepts the digits of other scripts, for which subtracting '0' would give a
    // wrong value, hence the ASCII limit.
    while (pos_ < text_.size() && count < most && text_.at(pos_).isDigit() &&
           text_.at(pos_).unicode() < 0x80) {
      value = value * 10 + (text_.at(pos_).unicode() - '0');
      ++pos_;
      ++count;
    }
    return count > 0;
  }
  // The longest of `words` standing here, case-insensitive; its index, or -1.
  int Word(const QStringList& words) {
    // The longest match wins so that "March" is not taken as "Mar" with "ch" left over. Between
    // words of equal length the first in the list stays, and empty names are passed over.
    int best = -1;
    qsizetype bestLength = 0;
    for (int k = 0; k < words.size(); ++k) {
      const QString& w = words.at(k);
      if (w.isEmpty() || w.size() <= bestLength) continue;
      // mid() stops at the end of the text, so a word longer than what is left cannot match.
      if (QStringView(text_).mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
        best = k;
        bestLength = w.size();
      }
    }
    pos_ += bestLength;
    return best;
  }
  bool Char(QChar c) {
    if (pos_ < text_.size() && text_.at(pos_).toCaseFolded() == c.toCaseFolded()) {
      ++pos_;
      return true;
    }
    return false;
  }

 private:
  const QString& text_;
  qsizetype pos_ = 0;
};

// Consumes the text of one token and stores its value in f, without a range check beyond the
// number of digits; ReadForm checks the values. The next token matters just for a blank in front
// of an AM/PM text.
bool ReadToken(TextReader& in, const FormatToken& t, const FormatToken* next, const QLocale& locale,
               Fields& f) {
  int value = 0, count = 0;
  switch (t.kind) {
    case FormatToken::Literal:
      for (const QChar c : t.text) {
        // With "h:mm AP" the texts "3:05 PM" and "3:05PM" both pass.
        if (c == QLatin1Char(' ')) {
          // One blank or more; none needed before an AM/PM text.
          if (in.SkipBlanks() == 0 && !(next != nullptr && next->kind == FormatToken::AmPm))
            return false;
        } else if (!in.Char(c)) {
          return false;
        }
      }
      return true;
    case FormatToken::Day:
      if (!in.Number(2, value, count)) return false;
      f.day = value;
      return true;
    case FormatToken::Month:
      if (!in.Number(2, value, count)) return false;
      f.month = value;
      return true;
    case FormatToken::Year:
      // Years of one or three digits are refused rather than guessed; "26" becomes 2026.
      if (!in.Number(4, value, count) || (count != 2 && count != 4)) return false;
      f.year = count == 2 ? 2000 + value : value;
      return true;
    case FormatToken::Hour24:
    case FormatToken::Hour12:
      if (!in.Number(2, value, count)) return false;
      f.hour = value;
      return true;
    case FormatToken::Minute:
      if (!in.Number(2, value, count)) return false;
      f.minute = value;
      return true;
    case FormatToken::Second:
      if (!in.Number(2, value, count)) return false;
      f.second = value;
      return true;
    case FormatToken::Millisecond:
      if (!in.Number(3, value, count)) return false;
      // The digits count as a decimal fraction of a second: 5 is 500 ms, 25 is 250 ms and 125 is
      // 125 ms.
      f.millisecond = count == 1 ? value * 100 : count == 2 ? value * 10 : value;
      return true;
    case FormatToken::MonthName: {
      QStringList names;
      for (int m = 1; m <= 12; ++m) names << locale.monthName(m, QLocale::LongFormat);
      for (int m = 1; m <= 12; ++m) names << locale.monthName(m, QLocale::ShortFormat);
      // Some languages write a month's name differently inside a date and on its own, so both
      // forms are accepted.
      for (int m = 1; m <= 12; ++m) names << locale.standaloneMonthName(m, QLocale::LongFormat);
      for (int m = 1; m <= 12; ++m) names << locale.standaloneMonthName(m, QLocale::ShortFormat);
      const int k = in.Word(names);
      if (k < 0) return false;
      // The four lists hold twelve names each in the same order, so the remainder gives the month:
      // index 14, the third short name, is 14 % 12 + 1 = 3.
      f.month = k % 12 + 1;
      return true;
    }
    case FormatToken::WeekdayName: {
      QStringList names;
      for (int d = 1; d <= 7; ++d) names << locale.dayName(d, QLocale::LongFormat);
      for (int d = 1; d <= 7; ++d) names << locale.dayName(d, QLocale::ShortFormat);
      return in.Word(names) >= 0;  // the date decides the weekday
    }
    case FormatToken::AmPm: {
      // AM texts stand at even indexes and PM texts at odd ones, which the remainder below relies
      // on. The English texts are accepted beside the locale's own.
      const int k =
          in.Word({locale.amText(), locale.pmText(), QStringLiteral("AM"), QStringLiteral("PM")});
      if (k < 0) return false;
      f.amPm = k % 2;
      return true;
    }
  }
  return false;
}

// Reads the text by one format and gives no value unless the whole text fits and its values are a
// real date and time.
std::optional<DateTimeParts> ReadForm(const QString& text, const QString& format,
                                      const QLocale& locale) {
  const std::vector<FormatToken> tokens = Tokens(format);
  TextReader in(text);
  Fields f;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const FormatToken* next = k + 1 < tokens.size() ? &tokens[k + 1] : nullptr;
    if (!ReadToken(in, tokens[k], next, locale, f)) return std::nullopt;
  }
  in.SkipBlanks();
  // Text left over means the wrong form: "1.2.2026 10:30" would otherwise pass as a date alone and
  // lose its time.
  if (!in.AtEnd() || f.day < 0 || f.month < 0) return std::nullopt;
  if (f.year < 0) f.year = QDate::currentDate().year();
  if (f.amPm >= 0) {
    if (f.hour < 1 || f.hour > 12) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    f.hour = f.hour % 12 + (f.amPm == 1 ? 12 : 0);
  }
  if (!QDate::isValid(f.year, f.month, f.day) || f.year < 1) return std::nullopt;
  if (f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  DateTimeParts p;
  p.year = f.year;
  p.month = f.month;
  p.day = f.day;
  p.hour = f.hour;
  p.minute = f.minute;
  p.second = f.second;
  p.millisecond = f.millisecond;
  return p;
}

// The separator between hours and minutes of the locale's time format; ':' when it has none.
QChar TimeSeparatorOf(const QLocale& locale) {
  // Takes the first ASCII character after the hour that is not a letter: "HH.mm" gives '.'. The
  // ASCII limit means that toLatin1() in UserTimeSeparator loses nothing.
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  bool afterHour = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
      afterHour = true;
    } else if (afterHour && !c.isLetter() && c.unicode() < 0x80) {
      return c;
    }
  }
  return QLatin1Char(':');
}

}  // namespace

void KeepCNumberFormat() {
  std::setlocale(LC_NUMERIC, "C");
}

QLocale UserLocale() {
  // Built anew on each call, so a later QLocale::setDefault takes effect at once.
  return QLocale();
}

char UserDecimalSeparator() {
  const QString point = UserLocale().decimalPoint();
  if (point.size() == 1 && point.at(0).unicode() < 0x80) return point.at(0).toLatin1();
  return '.';
}

std::string UserThousandsSeparator() {
  return UserLocale().groupSeparator().toUtf8().toStdString();
}

char UserTimeSeparator() {
  return TimeSeparatorOf(UserLocale()).toLatin1();
}

QString WithoutTimeZone(const QString& format) {
  QString out;
  bool quoted = false;
  for (const QChar c : format) {
    // A 't' inside quotes is literal text and stays; the quotes themselves are copied.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    out += c;
  }
  // "HH:mm:ss (t)" is "HH:mm:ss ()" by now and ends as "HH:mm:ss". simplified() also turns
  // no-break spaces into plain blanks, the form ParseDateTimeText gives the typed text.
  out.remove(QLatin1String("()"));
  return out.simplified();
}

QString UserShortDateFormat() {
  QString format = UserLocale().dateFormat(QLocale::ShortFormat);
  // Without this test a format that already has "yyyy" would get eight letters, as both halves
  // would be replaced.
  if (!format.contains(QLatin1String("yyyy"))) {
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  }
  return format;
}

QString UserLongTimeFormat() {
  return WithoutTimeZone(UserLocale().timeFormat(QLocale::LongFormat));
}

QString UserShortDateText(const QDate& date) {
  return UserLocale().toString(date, UserShortDateFormat());
}

QString UserLongTimeText(const QTime& time) {
  return UserLocale().toString(time, UserLongTimeFormat());
}

QString UserDateTimeText(const QDateTime& t) {
  return UserLocale().toString(t, UserShortDateFormat() + QLatin1Char(' ') + UserLongTimeFormat());
}

std::optional<DateTimeParts> ParseDateTimeText(const QString& text, const QLocale& locale) {
  QString typed = text;
  // Locales may put a no-break space before the AM/PM text or between fields, while the reader
  // knows the plain blank alone.
  typed.replace(QChar(0x202F), QLatin1Char(' '));
  typed.replace(QChar(0x00A0), QLatin1Char(' '));
  typed.replace(QLatin1Char('\t'), QLatin1Char(' '));
  typed = typed.trimmed();
  static const QRegularExpression kIso(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})$"));
  const QRegularExpressionMatch iso = kIso.match(typed);
  if (iso.hasMatch()) {
    DateTimeParts p;
    p.year = iso.captured(1).toInt();
    p.month = iso.captured(2).toInt();
    p.day = iso.captured(3).toInt();
    p.hour = iso.captured(4).toInt();
    p.minute = iso.captured(5).toInt();
    p.second = iso.captured(6).toInt();
    // A text in the ISO shape with an impossible value, such as month 13, is refused here and not
    // tried in the locale's forms.
    if (p.year < 1 || !QDate::isValid(p.year, p.month, p.day) || p.hour > 23 || p.minute > 59 ||
        p.second > 59)
      return std::nullopt;
    return p;
  }
  // The format is used as it stands, without the four-digit form used for display, since the year
  // field reads two or four digits either way.
  const QString date = locale.dateFormat(QLocale::ShortFormat);
  const QString longTime = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
  const QString shortTime = WithoutTimeZone(locale.timeFormat(QLocale::ShortFormat));
  QStringList formats = {date + QLatin1Char(' ') + longTime, date + QLatin1Char(' ') + shortTime,
                         date};
  // The time cannot be misread, whatever its clock: after the date, hours 0 to 23 without an
  // AM/PM text, or 1 to 12 with one, in any locale; the locale's time separator or ':'.
  const QString quote = QStringLiteral("'");
  // The locale's separator is quoted so that it is read as a literal; with '.' the time becomes
  // H'.'mm'.'ss.
  for (const QString& separator : {quote + TimeSeparatorOf(locale) + quote, QStringLiteral(":")}) {
    const QString minutes = QStringLiteral("%1mm").arg(separator);
    const QString seconds = QStringLiteral("%1ss").arg(separator);
    for (const QString& time :
         {QStringLiteral("H") + minutes + seconds, QStringLiteral("H") + minutes,
          QStringLiteral("h") + minutes + seconds + QStringLiteral(" AP"),
          QStringLiteral("h") + minutes + QStringLiteral(" AP")}) {
      formats << date + QLatin1Char(' ') + time;
    }
  }
  for (const QString& format : formats) {
    if (const std::optional<DateTimeParts> p = ReadForm(typed, format, locale)) return p;
  }
  return std::nullopt;
}

}  // namespace downsight
