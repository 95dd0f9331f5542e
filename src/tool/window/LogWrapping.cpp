#include "tool/window/LogWrapping.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <memory>

namespace downsight {

namespace {

bool IsHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
}

// Whether positions from .. to - 1 hold hex digits and paragraph ends alone; read paragraph by
// paragraph and ended at the first other character, so a long text that is not a dump costs
// next to nothing.
bool HexDigitsOnly(const QTextDocument* document, int from, int to) {
  for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
       block = block.next()) {
    const QString text = block.text();
    const int first = std::max(0, from - block.position());
    const int last = std::min(static_cast<int>(text.size()), to - block.position());
    for (int i = first; i < last; ++i)
      if (!IsHexDigit(text[i])) return false;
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
  QObject::connect(document, &QTextDocument::contentsChange, log,
                   [log, document, hexOnly](int from, int, int added) {
                     const int end = document->characterCount() - 1;  // the final paragraph end
                     const bool whole = from <= 0 && from + added >= end;
                     if (whole || (*hexOnly && added > 0)) {
                       *hexOnly = HexDigitsOnly(document, std::clamp(from, 0, end),
                                                std::clamp(from + added, 0, end));
                     }
                     SetWrapMode(log, *hexOnly ? QTextOption::WrapAnywhere
                                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
                   });
}

}  // namespace downsight
