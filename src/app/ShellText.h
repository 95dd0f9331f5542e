#pragma once
// Texts between the core and the controls: the tool's 8-bit records, file names in the system's
// encoding, and the user's number and date formats.
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QString>
#include <string>

namespace downsight {

inline QString FromTool8(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToTool8(const QString& text) {
  return text.toLatin1().toStdString();
}

// Texts the core keeps in UTF-8: job lines, proposed file names, the record file's header texts.
inline std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

inline QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The user's decimal separator; a separator that is not one 7-bit character falls back to '.'.
inline char UserDecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  if (point.size() == 1 && point.at(0).unicode() < 0x80) return point.at(0).toLatin1();
  return '.';
}

// The user's short date format with the year in four digits, so that a date read back keeps its
// century.
inline QString UserShortDateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy"))) {
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  }
  return format;
}

// A time format without its time zone: the system's date-time values carry none.
inline QString WithoutTimeZone(const QString& format) {
  QString out;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    out += c;
  }
  return out.trimmed();
}

inline QString UserLongTimeFormat() {
  return WithoutTimeZone(QLocale().timeFormat(QLocale::LongFormat));
}

inline std::string UserShortDateToday() {
  return ToTool8(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

// A path as the core's file functions take it, and back.
inline std::string FileName8(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

inline QString FromFileName8(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace downsight
