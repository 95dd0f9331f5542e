// The Utilities page's memory views: "Block", "Page", "Line", "Read EE" and "Bad Block Table"
// show raw tool memory as hexadecimal text in RichEdit1. They only read from the tool, once per
// unit while nothing answers: a service view shows what the tool answered (zeros for a line or
// chunk without answer; a reply held back past its time-out is waited for, see ReadUnits).
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <algorithm>
#include <optional>
#include <string>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "link/LinkConstants.h"
#include "tool/MemoryViews.h"

namespace downsight {

namespace {

// The value of a spin edit's text; nothing, after the conversion error is shown, when the text
// is not a whole number within the edit's range.
std::optional<int> SpinValue(Prompts& prompts, const QSpinBox* spin) {
  const QString text = spin->cleanText();
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (ok && value >= spin->minimum() && value <= spin->maximum()) return value;
  prompts.Error(ok ? QStringLiteral("%1 is not within %2 to %3.")
                         .arg(value)
                         .arg(spin->minimum())
                         .arg(spin->maximum())
                   : QStringLiteral("'%1' is not a valid integer value.").arg(text));
  return std::nullopt;
}

}  // namespace

void TForm1::TypeHex(int count) {
  // The digits land at the insertion point as typed ones would, in one edit.
  QTextCursor cursor = RichEdit1->textCursor();
  cursor.insertText(QString::fromLatin1(HexDump(Link.ReadBytes(), count).c_str()));
  RichEdit1->setTextCursor(cursor);
}

void TForm1::ShowBlockHex() {
  RichEdit1->clear();
  TypeHex(kBlockSize);
}

void TForm1::ShowPageHex() {
  RichEdit1->clear();
  TypeHex(kPageSize);
}

void TForm1::ShowLineHex() {
  TypeHex(kLineSize);
}

std::optional<TForm1::MemoryViewAddress> TForm1::MemoryViewAddressFromSpinEdits(bool withPage,
                                                                                bool withLine) {
  MemoryViewAddress a;
  // Converted from the finest field to the sector, so that of two bad fields the finer one is
  // named.
  for (auto [spin, field] :
       {std::pair{SpinEditReadPage, &a.page}, std::pair{SpinEditReadLine, &a.line},
        std::pair{SpinEditReadBlock, &a.block}, std::pair{SpinEditReadSector, &a.sector}}) {
    // A field the view does not use is not looked at.
    if ((field == &a.page && !withPage) || (field == &a.line && !withLine)) continue;
    const std::optional<int> value = SpinValue(prompts(), spin);
    if (!value) return std::nullopt;
    *field = *value;
  }
  // Only the sectors the identified tool has are read; before identification there are none.
  if (a.sector >= Identity.SectorCount) return std::nullopt;
  return a;
}

void TForm1::ButtonReadBlockClick() {
  WaitCursorScope cursor;
  ControlsDisabledScope controls(*this);
  const std::optional<MemoryViewAddress> a = MemoryViewAddressFromSpinEdits(false, false);
  if (!a) return;
  if (Link.ReadFlashBlock(a->sector, a->block)) ShowBlockHex();
}

void TForm1::ButtonReadPageClick() {
  WaitCursorScope cursor;
  ControlsDisabledScope controls(*this);
  const std::optional<MemoryViewAddress> a = MemoryViewAddressFromSpinEdits(true, false);
  if (!a) return;
  // Read again when a line's answer did not come but the lines before it were answered.
  if (ReadWhileAnswering(Link,
                         [this, &a] { return Link.ReadFlashPage(a->sector, a->block, a->page); }))
    ShowPageHex();
}

void TForm1::ButtonReadLineClick() {
  WaitCursorScope cursor;
  ControlsDisabledScope controls(*this);
  const std::optional<MemoryViewAddress> a = MemoryViewAddressFromSpinEdits(true, true);
  if (!a) return;
  Link.ReadFlashLine(a->sector, a->block, a->page, a->line);
  ShowLineHex();
}

void TForm1::ButtonReadEEClick() {
  ControlsDisabledScope controls(*this);
  RichEdit1->clear();
  const auto chunks = ReadUnits(Link, kEepromRows * kEepromChunksPerRow, [this](int u) {
    return Link.ReadEepromChunk(u / kEepromChunksPerRow, u % kEepromChunksPerRow);
  });
  for (int a = 0; a < kEepromRows; ++a) {
    for (int b = 0; b < kEepromChunksPerRow; ++b) {
      QTextCursor cursor = RichEdit1->textCursor();
      cursor.insertText(QString::fromLatin1(
          HexDump(chunks[static_cast<size_t>(a * kEepromChunksPerRow + b)].data(), kLineSize)
              .c_str()));
      RichEdit1->setTextCursor(cursor);
    }
    // The row ends, and one blank line stands before the next.
    QTextCursor cursor = RichEdit1->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"));
    RichEdit1->setTextCursor(cursor);
  }
}

void TForm1::ButtonBadBlockTableClick() {
  ControlsDisabledScope controls(*this);
  RichEdit1->clear();
  QString text;
  int count = 0;
  const auto bitmaps = ReadUnits(Link, std::max(Identity.SectorCount, 0),
                                 [this](int s) { return Link.ReadFlashLine(0, 0, 0, s + 1); });
  for (const auto& bitmap : bitmaps) {
    text +=
        QString::fromLatin1(BadBlockTableLine(bitmap.data(), count).c_str()) + QLatin1Char('\n');
    RichEdit1->setPlainText(text);
    // Each line is added at the end, where the insertion point then stands.
    RichEdit1->moveCursor(QTextCursor::End);
  }
}

}  // namespace downsight
