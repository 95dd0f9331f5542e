#include "tool/window/LogWrapping.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <memory>

namespace downsight {

namespace {

bool HexDigitsAndLineEndsOnly(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool hex = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
    if (!hex && u != QChar::ParagraphSeparator && u != u'\n') return false;
  }
  return true;
}

void SetWrapMode(QPlainTextEdit* log, QTextOption::WrapMode mode) {
  if (log->wordWrapMode() != mode) log->setWordWrapMode(mode);
}

}  // namespace

void WrapLogAtWords(QPlainTextEdit* log) {
  QTextDocument* document = log->document();
  SetWrapMode(log, QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Decided at each change from the text it added, before the log lays the change out: a change
  // that holds the whole text decides afresh, text added to hex digits alone may end them. Text
  // that is not hex keeps the word wrap until the log's whole text is replaced.
  auto hexOnly = std::make_shared<bool>(document->isEmpty());
  QObject::connect(
      document, &QTextDocument::contentsChange, log,
      [log, document, hexOnly](int from, int, int added) {
        const int end = document->characterCount() - 1;  // the final paragraph end
        const bool whole = from <= 0 && from + added >= end;
        if (whole || (*hexOnly && added > 0)) {
          QTextCursor cursor(document);
          cursor.setPosition(std::clamp(from, 0, end));
          cursor.setPosition(std::clamp(from + added, 0, end), QTextCursor::KeepAnchor);
          *hexOnly = (whole || *hexOnly) && HexDigitsAndLineEndsOnly(cursor.selectedText());
        }
        SetWrapMode(
            log, *hexOnly ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
      });
}

}  // namespace downsight
