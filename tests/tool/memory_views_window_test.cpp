// The Utilities page's memory views against the in-process virtual tool: what each button sends,
// the text it leaves in RichEdit1, and what lost replies and bad addresses leave.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextLayout>
#include <vector>

#include "SimWindowTest.h"
#include "ToolFault.h"

namespace downsight::test {
namespace {

// These codes are the second byte of a request frame; the faults below use them to pick the
// request that gets no reply.
constexpr uint8_t kReadLine = 0x10;
constexpr uint8_t kReadBlock = 0x40;
constexpr uint8_t kReadEeprom = 0x54;

// Builds the expected digits without calling HexDump, so a mistake there cannot cancel itself out
// in the comparisons.
std::string Hex(const uint8_t* data, int n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < n; ++i) {
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 15]);
  }
  return s;
}

class MemoryViewWindow : public SimWindowTest {
 protected:
  // Memory id 2 gives a tool of two sectors and id 4 one of sixteen, as the table tests show. The
  // memories are filled directly and not by requests, so the frame log holds only what the buttons
  // send.
  TForm1& Start(int memoryId = 2, std::vector<std::pair<int, int>> badBlocks = {}) {
    sim::ToolConfig config;
    config.memoryId = memoryId;
    config.badBlocks = std::move(badBlocks);
    TForm1& f = OpenWindowOnNewTool(config);
    // As the identification does.
    f.SpinEditReadSector->setMaximum(f.Identity.SectorCount - 1);
    uint8_t* b = tool->Flash().Block(1, 7);
    // 31 * 512 is a multiple of 256, so without the page number i >> 9 each page would hold the
    // same bytes. With it byte 0 of page 3 (i = 1536) is 0 + 3 = 3, and a dump of the wrong page
    // shows.
    for (int i = 0; i < 8192; ++i) b[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    for (int a = 0; a < 4; ++a)
      for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 64; ++i)
          tool->EepromChunk(a, c)[i] = static_cast<uint8_t>(a * 64 + c * 16 + i);
    // The sixteen chunks start with different bytes, a * 64 + c * 16: 0x00, 0x10, 0x20 and so on
    // to 0xF0. A chunk shown in the wrong place therefore fails the comparison.
    return f;
  }
  // QSpinBox::setValue limits a value to the box's range, so sector 1 is kept only because Start
  // has raised the maximum first.
  void Address(int sector, int block, int page = 0, int line = 0) {
    form->SpinEditReadSector->setValue(sector);
    form->SpinEditReadBlock->setValue(block);
    form->SpinEditReadPage->setValue(page);
    form->SpinEditReadLine->setValue(line);
  }
  // The 1 selects the first matching request; the EEPROM test below passes 2 and loses the second
  // chunk.
  void NoReply(uint8_t code, int times) {
    tool->AddFault(ToolFault(sim::FaultKind::NoReply, code, 1, times));
  }
  std::string Text() const { return form->RichEdit1->toPlainText().toStdString(); }
  const uint8_t* Block() const { return tool->Flash().Block(1, 7); }
  // A null override cursor means that each wait cursor set during the operation has been taken off
  // again.
  void ExpectIdle() const {
    EXPECT_TRUE(form->ButtonReadBlock->isEnabled());
    EXPECT_TRUE(form->ButtonBadBlockTable->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
};

TEST_F(MemoryViewWindow, BlockShowsItsSixteenThousandDigits) {
  TForm1& f = Start();
  f.RichEdit1->setPlainText(QStringLiteral("earlier"));
  Address(1, 7);
  f.ButtonReadBlock->click();
  ASSERT_EQ(tool->FrameLog().size(), 1u);
  // After 37 40 06 come sector 1, block 7 and two zeros. The last byte is the XOR of the nine
  // before it, here 8A.
  EXPECT_EQ(sim::HexText(tool->FrameLog()[0].bytes), "37 40 06 01 07 00 00 A8 55 8A");
  EXPECT_EQ(Text(), Hex(Block(), 8192));
  EXPECT_EQ(Text().size(), 16384u);
  ExpectIdle();
}

// Where a paragraph of the log breaks into lines 400 pixels wide in a wrap mode.
std::vector<int> LineStarts(const QPlainTextEdit* log, const QString& text,
                            QTextOption::WrapMode mode) {
  // The log's own font and text option are taken over and only the wrap mode is replaced, so two
  // calls with different modes can differ in nothing but the breaking.
  QTextLayout layout(text, log->font());
  QTextOption option = log->document()->defaultTextOption();
  option.setWrapMode(mode);
  layout.setTextOption(option);
  std::vector<int> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width must be set before the next createLine, because it decides where this line ends
    // and the next one starts. createLine returns an invalid line once the text is used up.
    line.setLineWidth(400);
    starts.push_back(line.textStart());
  }
  layout.endLayout();
  return starts;
}

// A dump is laid out breaking anywhere, which gives it the lines of word wrap; text with words
// keeps word wrap, also when a line dump follows it.
TEST_F(MemoryViewWindow, ADumpWrapsIntoTheLinesOfWordWrap) {
  TForm1& f = Start();
  Address(1, 7);
  f.ButtonReadBlock->click();
  EXPECT_EQ(f.RichEdit1->wordWrapMode(), QTextOption::WrapAnywhere);
  const QString dump = f.RichEdit1->toPlainText();
  const std::vector<int> lines = LineStarts(f.RichEdit1, dump, QTextOption::WrapAnywhere);
  // Makes sure that the dump really wraps; two layouts of a single line would agree in any mode.
  EXPECT_GT(lines.size(), 20u);
  EXPECT_EQ(LineStarts(f.RichEdit1, dump, QTextOption::WrapAtWordBoundaryOrAnywhere), lines);

  // No button is involved here: the mode follows the text in the log, whoever puts it there.
  f.RichEdit1->setPlainText(QStringLiteral("earlier words"));
  EXPECT_EQ(f.RichEdit1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  f.ButtonReadLine->click();
  EXPECT_EQ(f.RichEdit1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The line breaks between the EEPROM rows do not count as words, so this text is still laid out
  // as a dump.
  f.ButtonReadEE->click();  // clears the log first
  EXPECT_EQ(f.RichEdit1->wordWrapMode(), QTextOption::WrapAnywhere);
  f.RichEdit1->appendPlainText(QStringLiteral("Finished"));
  EXPECT_EQ(f.RichEdit1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  ExpectIdle();
}

TEST_F(MemoryViewWindow, ABlockReadWithoutAnswerLeavesTheEarlierDump) {
  TForm1& f = Start();
  Address(1, 7);
  f.ButtonReadBlock->click();
  const std::string first = Text();
  // Added after the first read has been answered, so the loss falls on the read of block 8.
  NoReply(kReadBlock, 1);
  Address(1, 8);
  f.ButtonReadBlock->click();
  EXPECT_EQ(Text(), first);
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
}

TEST_F(MemoryViewWindow, PageShowsItsBytes) {
  TForm1& f = Start();
  Address(1, 7, 3);
  f.ButtonReadPage->click();
  // Page 3 starts at byte 3 * 512 = 1536 of the block.
  EXPECT_EQ(Text(), Hex(Block() + 3 * 512, 512));
  ASSERT_EQ(tool->FrameLog().size(), 8u);
  EXPECT_EQ(sim::HexText(tool->FrameLog()[7].bytes), "37 10 06 01 07 03 07 A8 55 DE");
  ExpectIdle();
}

TEST_F(MemoryViewWindow, PageAndBlockViewsClearWhatTheLogShowedBefore) {
  TForm1& f = Start();
  const struct {
    QPushButton* button;
    std::string shown;
  } views[] = {{f.ButtonReadPage, Hex(Block() + 3 * 512, 512)},
               {f.ButtonReadBlock, Hex(Block(), 8192)}};
  for (const auto& v : views) {
    // An earlier log, with the insertion point inside it.
    f.RichEdit1->setPlainText(QStringLiteral("Erasing...\nab|cd"));
    QTextCursor cursor = f.RichEdit1->textCursor();
    // Ten characters and the line break come before "ab", so 13 lies just behind the "b". A view
    // that typed at the insertion point without clearing would leave "Erasing..." in the text.
    cursor.setPosition(13);
    f.RichEdit1->setTextCursor(cursor);
    Address(1, 7, 3);
    v.button->click();
    EXPECT_EQ(Text(), v.shown) << v.button->objectName().toStdString();
  }
  ExpectIdle();
}

TEST_F(MemoryViewWindow, LinesAppendOneRunAtTheInsertionPoint) {
  TForm1& f = Start();
  f.RichEdit1->setPlainText(QStringLiteral("ab|cd"));
  QTextCursor cursor = f.RichEdit1->textCursor();
  // Position 3 is behind the bar. The insertion point moves along with the typed digits, so the
  // three dumps follow each other in order and "cd" stays last.
  cursor.setPosition(3);
  f.RichEdit1->setTextCursor(cursor);
  Address(1, 7, 2, 5);
  for (int i = 0; i < 3; ++i) f.ButtonReadLine->click();
  const std::string line = Hex(Block() + 2 * 512 + 5 * 64, 64);
  EXPECT_EQ(Text(), "ab|" + line + line + line + "cd");
  EXPECT_EQ(line.size() * 3, 384u);
  ExpectIdle();
}

TEST_F(MemoryViewWindow, ALineWithoutAnswerShowsZeros) {
  TForm1& f = Start();
  NoReply(kReadLine, 1);
  Address(1, 7);
  f.ButtonReadLine->click();
  EXPECT_EQ(Text(), std::string(128, '0'));
  // A single frame: the lost line is not asked for again. Its 64 bytes appear as 128 zeros,
  // whereas an unanswered block read leaves the log as it was.
  EXPECT_EQ(tool->FrameLog().size(), 1u);
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
}

TEST_F(MemoryViewWindow, ReadEEShowsFourRowsEachFollowedByABlankLine) {
  TForm1& f = Start();
  f.RichEdit1->setPlainText(QStringLiteral("earlier"));
  f.ButtonReadEE->click();
  std::string expected;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) expected += Hex(tool->EepromChunk(a, b).data(), 64);
    expected += "\n\n";
  }
  EXPECT_EQ(Text(), expected);
  ASSERT_EQ(tool->FrameLog().size(), 16u);
  // Request 6 is 1 * 4 + 2, so it asks for row 1, chunk 2. The check byte is the XOR of the
  // frame's other bytes; the zero bytes are left out of the expression because they change
  // nothing.
  EXPECT_EQ(sim::HexText(tool->FrameLog()[6].bytes),
            "37 54 06 00 00 01 02 A8 55 " + sim::HexText(std::vector<uint8_t>{static_cast<uint8_t>(
                                                0x37 ^ 0x54 ^ 0x06 ^ 0x01 ^ 0x02 ^ 0xA8 ^ 0x55)}));
  ExpectIdle();
}

TEST_F(MemoryViewWindow, ReadEEShowsZerosForAChunkWithoutAnswer) {
  TForm1& f = Start();
  // The second request is chunk 1 of row 0, whose digits take positions 128 to 255 of the text.
  tool->AddFault(ToolFault(sim::FaultKind::NoReply, kReadEeprom, 2));
  f.ButtonReadEE->click();
  // The reading goes on after the loss and does not repeat the chunk, so chunk 2 still stands at
  // its own place, from 256.
  EXPECT_EQ(tool->FrameLog().size(), 16u);
  const std::string text = Text();
  // Each row is 4 * 64 bytes, or 512 digits, and two line breaks.
  ASSERT_EQ(text.size(), 4u * (512 + 2));
  EXPECT_EQ(text.substr(128, 128), std::string(128, '0'));
  EXPECT_EQ(text.substr(256, 128), Hex(tool->EepromChunk(0, 2).data(), 64));
}

TEST_F(MemoryViewWindow, BadBlockTableOfTwoSectorsCountsOnFromSectorToSector) {
  // Three bad blocks in sector 0 and five in sector 1: the second line goes on from 3 and ends at
  // 8.
  TForm1& f = Start(2, {{0, 10}, {0, 11}, {0, 200}, {1, 0}, {1, 8}, {1, 9}, {1, 100}, {1, 255}});
  f.RichEdit1->setPlainText(QStringLiteral("earlier"));
  f.ButtonBadBlockTable->click();
  // The bitmap of sector s is in line s + 1 of block 0 of sector 0, at byte (s + 1) * 64. Its 256
  // bits fill the first 32 bytes of that line.
  const uint8_t* table = tool->Flash().Block(0, 0);
  EXPECT_EQ(Text(),
            Hex(table + 64, 32) + "  Bad Blocks: 3\n" + Hex(table + 128, 32) + "  Bad Blocks: 8\n");
  // Blocks 10 and 11 are bits 2 and 3 of byte 1, and 0xFF without 0x0C is 0xF3.
  EXPECT_EQ(Hex(table + 64, 2), "FFF3");
  // A line read afterwards types behind the table.
  Address(1, 7);
  f.ButtonReadLine->click();
  EXPECT_EQ(Text().substr(Text().size() - 128), Hex(Block(), 64));
  ExpectIdle();
}

TEST_F(MemoryViewWindow, ABitmapWithoutAnswerCountsAllItsBlocksBad) {
  TForm1& f = Start(2, {{0, 10}, {0, 11}, {0, 200}});
  tool->AddFault(ToolFault(sim::FaultKind::NoReply, kReadLine, 2));
  f.ButtonBadBlockTable->click();
  const QStringList lines = f.RichEdit1->toPlainText().split(QLatin1Char('\n'));
  // Two table lines and the empty piece behind the last line break.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  Bad Blocks: 3")));
  // The missing bitmap is taken as zeros, so its 256 blocks are added to the 3 of sector 0.
  EXPECT_EQ(lines[1], QString(64, QLatin1Char('0')) + QStringLiteral("  Bad Blocks: 259"));
  EXPECT_EQ(tool->FrameLog().size(), 2u);
}

TEST_F(MemoryViewWindow, BadBlockTableOfSixteenSectorsReadsLinesOneToSixteen) {
  TForm1& f = Start(4);
  f.ButtonBadBlockTable->click();
  const QStringList lines = f.RichEdit1->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 17);
  EXPECT_EQ(lines[15], QString(64, QLatin1Char('F')) + QStringLiteral("  Bad Blocks: 0"));
  EXPECT_TRUE(lines[16].isEmpty());
  ASSERT_EQ(tool->FrameLog().size(), 16u);
  EXPECT_EQ(sim::HexText(tool->FrameLog()[14].bytes), "37 10 06 00 00 01 07 A8 55 DA");
  EXPECT_EQ(sim::HexText(tool->FrameLog()[15].bytes), "37 10 06 00 00 02 00 A8 55 DE");
}

TEST_F(MemoryViewWindow, BeforeIdentificationNothingIsRead) {
  TForm1& f = Start();
  // With a count of zero even sector 0 is out of range. The table view still clears the log, while
  // the block and line views leave it alone.
  f.Identity.SectorCount = 0;
  f.RichEdit1->setPlainText(QStringLiteral("earlier"));
  f.ButtonBadBlockTable->click();
  EXPECT_EQ(Text(), "");
  f.RichEdit1->setPlainText(QStringLiteral("earlier"));
  f.SpinEditReadSector->setValue(0);
  f.ButtonReadBlock->click();
  f.ButtonReadLine->click();
  EXPECT_EQ(Text(), "earlier");
  EXPECT_TRUE(tool->FrameLog().empty());
  ExpectIdle();
}

TEST_F(MemoryViewWindow, ASpinEditTextThatIsNoNumberIsReportedAndNothingRead) {
  TForm1& f = Start();
  // The text is set in the box's inner line edit, because setValue can only produce numbers.
  f.SpinEditReadBlock->findChild<QLineEdit*>()->setText(QString());
  f.ButtonReadBlock->click();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("'' is not a valid integer value.")});
  EXPECT_TRUE(tool->FrameLog().empty());
  ExpectIdle();
}

TEST_F(MemoryViewWindow, OfSeveralBadFieldsTheFirstConvertedIsNamed) {
  // Block: block, sector; Page: page, block, sector; Line: page, line, block, sector.
  struct Case {
    const char* button;
    std::vector<const char*> bad;
    const char* named;
  };
  // The sector is converted last in each view, so it is never the one named here. Leaving the page
  // valid in the third and fifth cases brings out the field converted second.
  const std::vector<Case> cases = {
      {"ButtonReadBlock", {"SpinEditReadSector", "SpinEditReadBlock"}, "b"},
      {"ButtonReadPage", {"SpinEditReadSector", "SpinEditReadBlock", "SpinEditReadPage"}, "p"},
      {"ButtonReadPage", {"SpinEditReadSector", "SpinEditReadBlock"}, "b"},
      {"ButtonReadLine",
       {"SpinEditReadSector", "SpinEditReadBlock", "SpinEditReadPage", "SpinEditReadLine"},
       "p"},
      {"ButtonReadLine", {"SpinEditReadSector", "SpinEditReadBlock", "SpinEditReadLine"}, "l"},
  };
  TForm1& f = Start();
  for (const Case& c : cases) {
    // Puts numbers back into the fields that the case before left with letters.
    Address(1, 7, 2, 3);
    // Without this the messages of earlier cases would be compared too.
    prompts.Shown.clear();
    for (const char* name : c.bad) {
      auto* spin = f.findChild<QSpinBox*>(QString::fromLatin1(name));
      ASSERT_NE(spin, nullptr) << name;
      // The field's own letter: s, b, p or l.
      spin->findChild<QLineEdit*>()->setText(QString::fromLatin1(name).mid(12, 1).toLower());
    }
    f.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    EXPECT_EQ(
        Messages(),
        std::vector<QString>{
            QStringLiteral("'%1' is not a valid integer value.").arg(QString::fromLatin1(c.named))})
        << c.button << " " << c.bad.size();
  }
  EXPECT_TRUE(tool->FrameLog().empty());
  ExpectIdle();
}

TEST_F(MemoryViewWindow, AViewConvertsOnlyTheFieldsItReads) {
  TForm1& f = Start();
  Address(1, 7, 2);
  f.SpinEditReadLine->findChild<QLineEdit*>()->setText(QString());
  f.ButtonReadPage->click();
  EXPECT_EQ(Text(), Hex(Block() + 2 * 512, 512));
  // The line field is still empty as well, so the block view runs with two unusable fields that it
  // does not need.
  f.SpinEditReadPage->findChild<QLineEdit*>()->setText(QString());
  f.ButtonReadBlock->click();
  EXPECT_EQ(Text(), Hex(Block(), 8192));
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
}

}  // namespace
}  // namespace downsight::test
