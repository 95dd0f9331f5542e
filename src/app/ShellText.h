#pragma once
// Texts between the core and the controls: the tool's 8-bit records, file names in the system's
// encoding, and the user's number and date formats.
#include <QDate>
#include <QFile>
#include <QString>
#include <string>

#include "units/UserFormat.h"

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

inline std::string UserShortDateToday() {
  return ToTool8(UserShortDateText(QDate::currentDate()));
}

// A path as the core's file functions take it, and back.
inline std::string FileName8(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

inline QString FromFileName8(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace downsight
