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
