#pragma once
// Helpers of the Tool pages' handlers: texts between the tool's 8-bit records and the controls,
// the user's number and date formats, and the normal cursor for a message shown during long work.
#include <QApplication>
#include <QDate>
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

// The user's decimal separator; a separator that is not one 7-bit character falls back to '.'.
inline char UserDecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  if (point.size() == 1 && point.at(0).unicode() < 0x80) return point.at(0).toLatin1();
  return '.';
}

inline std::string UserShortDateToday() {
  return ToTool8(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

// The arrow over a message box while the hourglass is shown for the operation around it.
class NormalCursorScope {
 public:
  NormalCursorScope() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~NormalCursorScope() { QApplication::restoreOverrideCursor(); }
  NormalCursorScope(const NormalCursorScope&) = delete;
  NormalCursorScope& operator=(const NormalCursorScope&) = delete;
};

}  // namespace downsight
