// "Erase Jobs", "Format Tool" and "Reset Tool" clicked in the main window against the in-process
// virtual tool: the questions, the progress window, the status cell and the log, the controls
// while the commands wait, and what an unanswering tool leaves behind.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "SimWindowTest.h"
#include "ToolFault.h"
#include "app/ProgressFrm.h"

namespace downsight::test {
namespace {

constexpr uint8_t kErase = 0x04;
constexpr uint8_t kFormat = 0x08;
constexpr uint8_t kReadLine = 0x10;

// A reply the tool holds back `ms` past its command, answering what came meanwhile after it.
sim::FaultSpec Held(uint8_t code, int ms, int nth = 1, int times = 1) {
  sim::FaultSpec f = ToolFault(sim::FaultKind::Hold, code, nth, times);
  f.param = ms;
  return f;
}

class MaintenanceWindow : public SimWindowTest {
 protected:
  TForm1& Start(int memoryId = 2, uint32_t formatBusyMs = 0) {
    sim::ToolConfig config;
    config.memoryId = memoryId;
    config.formatBusyMs = formatBusyMs;
    return OpenWindowOnNewTool(config);
  }
  // Notes, at every wait, whether the operation buttons were enabled.
  void WatchControls() {
    env.onProcess = [this] {
      if (form->ButtonErase->isEnabled() || form->ButtonFormatTool->isEnabled() ||
          form->ButtonResetTool->isEnabled() || form->ButtonProgramTool->isEnabled())
        ++enabledDuringWaits;
      ++waits;
    };
  }
  void ExpectIdle() const {
    EXPECT_TRUE(form->ButtonErase->isEnabled());
    EXPECT_TRUE(form->ButtonFormatTool->isEnabled());
    EXPECT_TRUE(form->ButtonResetTool->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->findChild<TProgressForm*>(), nullptr);
  }
  QString Status() const { return form->GridCell(0, 0); }

  int waits = 0;
  int enabledDuringWaits = 0;
};

TEST_F(MaintenanceWindow, EraseAnsweredNoSendsNothingAndKeepsTheStatus) {
  TForm1& f = Start();
  // Preset so that an untouched status cell can be told from one the erase has written to.
  f.SetGridCell(0, 0, QStringLiteral("Done"));
  prompts.AnswerQuestion(false);
  f.ButtonErase->click();
  ASSERT_EQ(prompts.Shown.size(), 1u);
  EXPECT_EQ(prompts.Shown[0].Type, PromptType::Question);
  EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Warning);
  EXPECT_EQ(prompts.Shown[0].Text, QStringLiteral("Erase All Data Files in Sensor?"));
  EXPECT_TRUE(tool->FrameLog().empty());
  EXPECT_EQ(Status(), QStringLiteral("Done"));
  ExpectIdle();
}

TEST_F(MaintenanceWindow, EraseShowsItsProgressAndEndsAtTheLastStatusNumber) {
  TForm1& f = Start();
  prompts.AnswerQuestion(true);
  QString title, message, timeCaption, firstStatus;
  // -1 is no position of the bar, so a progress window that did not appear in the waits fails the
  // check for 99.
  int lastBar = -1;
  env.onProcess = [&] {
    if (auto* p = f.findChild<TProgressForm*>()) {
      title = p->windowTitle();
      message = p->lblCaption->text();
      timeCaption = p->lblTimeRemainingCaption->text();
      lastBar = p->pbProgress->value();
      EXPECT_TRUE(p->isVisible());
    }
    // Keeps the first text that is not empty; the numbers that follow do not replace it.
    if (firstStatus.isEmpty()) firstStatus = Status();
    if (f.ButtonErase->isEnabled()) ++enabledDuringWaits;
  };
  f.ButtonErase->click();
  EXPECT_EQ(firstStatus, QStringLiteral("Erasing"));
  EXPECT_EQ(title, QStringLiteral("Erase Progress"));
  EXPECT_EQ(message, QStringLiteral("Erasing memory, please wait......"));
  EXPECT_EQ(timeCaption, QStringLiteral("Time remaining: "));
  EXPECT_EQ(lastBar, 99);  // seen during the wait for the last erase, 505 of 510 done
  EXPECT_EQ(enabledDuringWaits, 0);
  EXPECT_EQ(Count(kErase), 506u);
  // The number is a position and not a count of frames: 506 erases end at 510 here, and nine
  // answered ones end at 12 in the next test.
  EXPECT_EQ(Status(), QStringLiteral("510"));
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
}

TEST_F(MaintenanceWindow, AToolThatStopsAnsweringEndsTheEraseWithAMessage) {
  TForm1& f = Start();
  tool->AddFault(ToolFault(sim::FaultKind::Disconnect, kErase, 10));
  prompts.AnswerQuestion(true);
  f.ButtonErase->click();
  // The tenth erase is the last to reach the tool; its retry finds the line dead.
  EXPECT_EQ(Count(kErase), 10u);
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral(
                "The tool did not answer the erase of sector 0, block 13: the erase was stopped "
                "there.")});
  ASSERT_FALSE(prompts.Shown.empty());
  EXPECT_EQ(prompts.Shown.back().Kind, MessageKind::Error);
  EXPECT_EQ(Status(), QStringLiteral("12"));
  EXPECT_EQ(f.findChild<TProgressForm*>(), nullptr);
  EXPECT_TRUE(f.ButtonConnectToTool->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The tool holds one reply back past its time-out and then answers the retry as well: the erase
// still erases every usable block of both sectors, leaves the bad and the reserved blocks and
// says nothing.
TEST_F(MaintenanceWindow, OneHeldBackReplyStillErasesEveryUsableBlock) {
  const struct {
    const char* name;
    sim::FaultSpec fault;
  } cases[] = {
      {"bitmap of sector 0", Held(kReadLine, 1500, 1)},
      {"bitmap of sector 1", Held(kReadLine, 1500, 2)},
      {"first erase", Held(kErase, 6000, 1)},
      {"last erase of sector 0", Held(kErase, 6000, 251)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::ToolConfig config;
    config.badBlocks = {{1, 8}};
    CloseWindow();
    TForm1& f = OpenWindowOnNewTool(config);
    for (int s = 0; s < 2; ++s)
      for (int b = s == 0 ? 4 : 0; b < 256; ++b) std::memset(tool->Flash().Block(s, b), 0, 8192);
    tool->AddFault(c.fault);
    prompts.AnswerQuestion(true);
    f.ButtonErase->click();
    for (int s = 0; s < 2; ++s) {
      for (int b = s == 0 ? 4 : 0; b < 256; ++b) {
        const uint8_t* block = tool->Flash().Block(s, b);
        const bool usable = b < 255 && !(s == 1 && b == 8);
        const bool erased = std::all_of(block, block + 8192, [](uint8_t v) { return v == 0xFF; });
        ASSERT_EQ(erased, usable) << s << ", " << b;
      }
    }
    EXPECT_EQ(Status(), QStringLiteral("510"));
    EXPECT_TRUE(Messages().empty());
    ExpectIdle();
  }
}

// A tool that holds every answer of a kind back longer than both tries wait: the erase says so.
TEST_F(MaintenanceWindow, EveryReplyHeldBackIsReported) {
  TForm1& f = Start();
  tool->AddFault(Held(kErase, 20000, 1, 0));
  prompts.AnswerQuestion(true);
  f.ButtonErase->click();
  EXPECT_EQ(Count(kErase), 2u);
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral(
                "The tool did not answer the erase of sector 0, block 4: the erase was stopped "
                "there.")});
  ExpectIdle();

  CloseWindow();
  Start();
  tool->AddFault(Held(kReadLine, 5000, 1, 0));
  prompts.AnswerQuestion(true);
  form->ButtonErase->click();
  EXPECT_EQ(Count(kErase), 0u);
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral(
                "The bad block table of sector 0 could not be read: the jobs in sector 0 were not "
                "erased.\nThe bad block table of sector 1 could not be read: the jobs in sector 1 "
                "were not erased.")});
  ExpectIdle();
}

// What the window's close does to a running operation: the wait ends, the port is gone.
void CloseDuring(TForm1& f, sim::VirtualLinkEnvironment& env, const sim::VirtualTool& tool,
                 uint8_t code, size_t afterFrames) {
  // Acts once: after PortNumber is set to 0 the guard makes later calls return false, until a test
  // sets the port again. The lambda holds references to the form and the tool, so both must
  // outlive the hook.
  env.onEvent = [&f, &tool, code, afterFrames] {
    size_t n = 0;
    for (const auto& fr : tool.FrameLog()) n += fr.bytes[1] == code;
    if (n < afterFrames || f.Link.PortNumber == 0) return false;
    f.Link.StopRequested = 1;
    f.Link.ReplyReady = 1;
    f.Link.PortNumber = 0;
    f.Link.Comm1()->Close();
    return true;
  };
}

TEST_F(MaintenanceWindow, ClosingTheWindowEndsEraseAndFormatAtOnceWithoutAWord) {
  TForm1& f = Start();
  prompts.AnswerQuestion(true);
  CloseDuring(f, env, *tool, kErase, 20);
  const uint64_t before = env.NowMs();
  f.ButtonErase->click();
  EXPECT_EQ(Count(kErase), 20u);
  EXPECT_LT(env.NowMs() - before, 1000u);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(f.findChild<TProgressForm*>(), nullptr);

  f.Link.PortNumber = 1;
  ASSERT_TRUE(port->Open("virtual"));
  // click() does nothing on a disabled button, so the controls are enabled before the format is
  // tried.
  f.SetControlsEnabled(true);
  // The hook counts over the whole log. With the 20 erases of the first half still in it, the
  // close would come after 10 new ones and the count of 30 would still be met.
  tool->ClearFrameLog();
  prompts.AnswerQuestion(true);
  CloseDuring(f, env, *tool, kErase, 30);
  f.ButtonFormatTool->click();
  EXPECT_EQ(Count(kErase), 30u);
  EXPECT_EQ(Count(kFormat), 0u);
  EXPECT_LT(env.NowMs() - before, 2000u);
  EXPECT_TRUE(Messages().empty());
}

// The window closed by its user inside each kind of wait of the erase and the format: no frame
// after the close, no message, and the operation over once the close's 200 ms pause has passed.
TEST_F(MaintenanceWindow, ClosingTheWindowInAnyWaitSendsNothingMore) {
  constexpr uint8_t kReadLine = 0x10;
  struct Case {
    const char* button;
    uint8_t code;
    size_t nth;
  };
  const Case cases[] = {
      {"ButtonErase", kReadLine, 2},  // the bad-block bitmap of sector 1
      {"ButtonErase", kErase, 20},
      {"ButtonFormatTool", kErase, 30},
      {"ButtonFormatTool", kFormat, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " during frame " + std::to_string(c.nth) + " of " +
                 std::to_string(c.code));
    closedAtMs.reset();
    TForm1& f = Start();
    prompts.AnswerQuestion(true);
    CloseWindowDuring(c.code, c.nth);
    f.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    ASSERT_TRUE(closedAtMs.has_value());
    EXPECT_LE(env.NowMs() - *closedAtMs, 201u);
    EXPECT_EQ(tool->FrameLog().size(), framesAtClose);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(f.findChild<TProgressForm*>(), nullptr);
    CloseWindow();
  }
}

TEST_F(MaintenanceWindow, FormatAnsweredNoSendsNothing) {
  TForm1& f = Start();
  f.RichEdit1->setPlainText(QStringLiteral("kept"));
  prompts.AnswerQuestion(false);
  f.ButtonFormatTool->click();
  ASSERT_EQ(prompts.Shown.size(), 1u);
  EXPECT_EQ(prompts.Shown[0].Text, QStringLiteral("Do you really want to FORMAT the Tool?"));
  EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Warning);
  EXPECT_TRUE(tool->FrameLog().empty());
  EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("kept"));
  ExpectIdle();
}

TEST_F(MaintenanceWindow, FormatCountsEveryBlockAndShowsTheFormattingText) {
  // 120000 ms of busy time are the 2 minutes named in the text expected below.
  TForm1& f = Start(2, 120000);
  prompts.AnswerQuestion(true);
  WatchControls();
  int wasHourglass = 0;
  // Copied before the slot is overwritten. Without the call to it waits would stay 0 and could not
  // match wasHourglass.
  const auto previous = env.onProcess;
  env.onProcess = [&] {
    previous();
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
      ++wasHourglass;
  };
  f.ButtonFormatTool->click();
  // Two sectors of 256 blocks, with one erase for each block.
  EXPECT_EQ(Count(kErase), 512u);
  EXPECT_EQ(Count(kFormat), 1u);
  EXPECT_EQ(f.RichEdit1->toPlainText(),
            QStringLiteral("Formatting - Wait 2 minutes until the tool is formatted."));
  EXPECT_EQ(enabledDuringWaits, 0);
  EXPECT_EQ(wasHourglass, waits);
  EXPECT_EQ(prompts.Beeps, 1);
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
  // The tool formats by itself and keeps its bad-block table.
  EXPECT_EQ(tool->Flash().Block(0, 0)[64], 0xFF);
}

TEST_F(MaintenanceWindow, FormatSendsAnUnansweredEraseOnceMore) {
  {
    // One lost answer: the block is erased again and the format goes on to its end.
    TForm1& f = Start();
    tool->AddFault(ToolFault(sim::FaultKind::NoReply, kErase, 300));
    prompts.AnswerQuestion(true);
    f.ButtonFormatTool->click();
    EXPECT_EQ(Count(kErase), 513u);
    EXPECT_EQ(Count(kFormat), 1u);
    EXPECT_EQ(f.RichEdit1->toPlainText(),
              QStringLiteral("Formatting - Wait 2 minutes until the tool is formatted."));
    EXPECT_TRUE(Messages().empty());
    ExpectIdle();
    CloseWindow();
  }
  // The erase and its second try both unanswered: the format ends there.
  TForm1& f = Start();
  tool->AddFault(ToolFault(sim::FaultKind::NoReply, kErase, 300, 2));
  prompts.AnswerQuestion(true);
  f.ButtonFormatTool->click();
  EXPECT_EQ(Count(kErase), 301u);
  EXPECT_EQ(Count(kFormat), 0u);
  EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("298"));
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "The tool did not answer the erase of sector 1, block 43: the format "
                            "was stopped and not started in the tool.")});
  ExpectIdle();
}

TEST_F(MaintenanceWindow, ResetSendsItsFrameWithTheControlsDisabled) {
  TForm1& f = Start();
  WatchControls();
  f.ButtonResetTool->click();
  ASSERT_EQ(tool->FrameLog().size(), 1u);
  // Byte 2 counts the bytes between itself and the last one, here 5. The last byte is the XOR of
  // those before it: 37 ^ 6E ^ 05 ^ A8 ^ 55 = A1.
  EXPECT_EQ(sim::HexText(tool->FrameLog()[0].bytes), "37 6E 05 00 00 00 A8 55 A1");
  // Without at least one wait, the zero in enabledDuringWaits would prove nothing.
  EXPECT_GT(waits, 0);
  EXPECT_EQ(enabledDuringWaits, 0);
  EXPECT_TRUE(prompts.Shown.empty());
  ExpectIdle();
}

}  // namespace
}  // namespace downsight::test
