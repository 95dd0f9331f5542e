// The Program page against the in-process virtual tool: "Program Tool" with its log, erase
// question, write, read-back and estimates; "Get Program"; "Print Screen".
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>

#include "DefaultLocale.h"
#include "SimWindowTest.h"
#include "ToolFault.h"
#include "tool/SamplingProgram.h"

namespace downsight::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kErase = 0x04;
constexpr uint8_t kReadLine = 0x10;
constexpr uint8_t kWriteChunk = 0x20;

// The worked example's page: four records, then 0xFF.
Bytes ExamplePage() {
  // Each record has 16 bytes, highest byte first: the second at which it ends, then the seconds
  // per sample. The first runs to 0x20 = 32 at 1 second. The 24 hours add 86400, giving 0x151A0,
  // and the half hour 1800 more, giving 0x158A8. The last record has the end 0xFFFFFFFF and
  // repeats the rate of the last step.
  Bytes page = {0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x71, 0x40, 0x0C, 0xF1, 0x40, 0x00, 0, 0, 0, 0,
                0x00, 0x01, 0x51, 0xA0, 0x00, 0x0A, 0x74, 0xB0, 0x0C, 0xF4, 0xB0, 0x00, 0, 0, 0, 0,
                0x00, 0x01, 0x58, 0xA8, 0x00, 0x02, 0x71, 0x40, 0x0C, 0xF1, 0x40, 0x00, 0, 0, 0, 0,
                0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x71, 0x40, 0x0C, 0xF1, 0x40, 0x00, 0, 0, 0, 0};
  // The four records take 64 bytes; the other 448 are filled with 0xFF.
  page.resize(512, 0xFF);
  return page;
}

class ProgramWindow : public SimWindowTest {
 protected:
  // The sensor type changes bytes 6 to 11 of the records; ExamplePage holds those for type 4.
  TForm1& Start(uint8_t sensorType = 4) {
    sim::ToolConfig config;
    config.sensorType = sensorType;
    TForm1& f = OpenWindowOnNewTool(config);
    // The serial number opens the first line of the programming log.
    f.EditSN->setText(QStringLiteral("1234"));
    return f;
  }
  void Type(int step, const QString& rate, const QString& hours) {
    // The grid takes the column first and then the row. Step 1 is in row 2, so step 15 is in row
    // 16.
    form->SetGridCell(1, step + 1, rate);
    form->SetGridCell(2, step + 1, hours);
  }
  Bytes ToolPage() const {
    // The sampling program is kept in the first page of sector 0, block 2.
    const uint8_t* b = tool->Flash().Block(0, 2);
    return Bytes(b, b + 512);
  }
  QStringList LogLines() const {
    QFile file(QDir::current().filePath(QStringLiteral("Vessa.log")));
    // A missing log comes back as one recognizable line, so a comparison fails with a clear text
    // instead of an empty list.
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<no log>")};
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // Splitting after the final "\r\n" leaves an empty piece that is no line of the log. A blank
    // line written before it is kept, which is why a full log ends with "" below.
    lines.removeLast();
    return lines;
  }
  QStringList Column(int col) const {
    QStringList cells;
    // Rows 2 to 16 are the fifteen steps; Padded brings an expected list to the same length.
    for (int row = 2; row <= 16; ++row) cells << form->GridCell(col, row);
    return cells;
  }
  void ExpectIdle() const {
    EXPECT_TRUE(form->ButtonProgramTool->isEnabled());
    EXPECT_TRUE(form->ButtonGetProgram->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
};

QStringList Padded(QStringList cells) {
  while (cells.size() < 15) cells << QString();
  return cells;
}

TEST_F(ProgramWindow, TheWorkedExampleIsLoggedWrittenReadBackAndEstimated) {
  TForm1& f = Start();
  // Stands for recorded job data. These zeros must read 0xFF afterwards, which shows that the
  // erase reached the memory.
  std::fill(tool->Flash().Block(1, 9), tool->Flash().Block(1, 9) + 100, 0x00);
  Type(1, QStringLiteral("10"), QStringLiteral("24"));
  Type(2, QStringLiteral("2"), QStringLiteral("0.5"));
  // The answer is set before the click, because the question comes up while click() is still
  // running.
  prompts.AnswerQuestion(true);
  f.ButtonProgramTool->click();

  EXPECT_EQ(prompts.Texts(),
            std::vector<QString>{QStringLiteral("Erase All Data Files in Sensor?")});
  EXPECT_EQ(ToolPage(), ExamplePage());
  EXPECT_EQ(tool->Flash().Block(1, 9)[0], 0xFF);  // the job data were erased
  // 506 erases for the job data and one for the program block; with the answer No only that last
  // one is sent.
  EXPECT_EQ(Count(kErase), 506u + 1);
  // The page of 512 bytes is written in eight chunks of 64.
  EXPECT_EQ(Count(kWriteChunk), 8u);
  EXPECT_EQ(Count(kReadLine), 2u + 8);  // two bitmaps, the page read back
  EXPECT_EQ(Column(1), Padded({QStringLiteral("10"), QStringLiteral("2")}));
  EXPECT_EQ(Column(2), Padded({QStringLiteral("24"), QStringLiteral("0.5")}));
  EXPECT_EQ(f.GridCell(0, 0), QStringLiteral("Done"));
  EXPECT_EQ(f.StringGrid1->currentRow(), 0);
  EXPECT_EQ(f.StringGrid1->currentColumn(), 0);
  // 32 samples in the first 32 seconds, 86400 / 10 = 8640 in step 1 and 1800 / 2 = 900 in step 2
  // make 9572.
  EXPECT_EQ(f.LabelProgramNumSamples->text(), QStringLiteral("9572 samples"));
  EXPECT_EQ(f.LabelProgramHours->text(), QStringLiteral("24.5 hours"));
  EXPECT_EQ(f.LabelProgrammAhrs->text(), QStringLiteral("43 mA Hours"));
  EXPECT_FALSE(f.LabelProgramDate->text().isEmpty());
  EXPECT_FALSE(f.LabelProgramTime->text().isEmpty());

  const QStringList lines = LogLines();
  // The first line, two steps, the "to end" line, "Data Erased", three estimates and a blank line.
  ASSERT_EQ(lines.size(), 9);
  // Only the start of the line is compared, since what follows the date changes from run to run.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1234 ") + f.LabelProgramDate->text() +
                                  QStringLiteral("   ")))
      << lines[0].toStdString();
  EXPECT_EQ(lines.mid(1), (QStringList{"10   24", "2   0.5", "2 to end", "Data Erased",
                                       "9572 samples", "24.5 hours", "43 mA Hours", ""}));
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
}

TEST_F(ProgramWindow, TheWorkedExampleInTheUsersNumberFormat) {
  // The hours typed, shown, read back and logged with the user's decimal separator.
  DefaultLocale locale;
  const struct {
    const char* locale;
    const char* typedHalf;
    const char* half;
    const char* hours;
    const char* dateForm;  // today's date in the label and the log: the short date, four-digit year
  } cases[] = {{"C", "0.5", "0.5", "24.5 hours", "d MMM yyyy"},
               {"en_GB", "0.5", "0.5", "24.5 hours", "dd/MM/yyyy"},
               {"en_US", "0.5", "0.5", "24.5 hours", "M/d/yyyy"},
               {"de_DE", "0,5", "0,5", "24,5 hours", "dd.MM.yyyy"},
               {"es_ES", "0,5", "0,5", "24,5 hours", "d/M/yyyy"},
               {"id_ID", "0,5", "0,5", "24,5 hours", "dd/MM/yyyy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before Start, so that the window is opened under the locale of the case.
    locale.Set(c.locale);
    CloseWindow();
    // The line count below is for one programming, so the log of the case before must be gone.
    QFile::remove(QStringLiteral("Vessa.log"));
    TForm1& f = Start();
    Type(1, QStringLiteral("10"), QStringLiteral("24"));
    Type(2, QStringLiteral("2"), QString::fromLatin1(c.typedHalf));
    prompts.AnswerQuestion(true);
    // The date is taken before and after the click, so the test also passes when midnight falls in
    // between.
    const QDate before = QDate::currentDate();
    f.ButtonProgramTool->click();
    const QDate after = QDate::currentDate();
    // QDate::toString with a format writes its numbers and English month names in any locale.
    const QString dateForm = QString::fromLatin1(c.dateForm);
    const QStringList today = {before.toString(dateForm), after.toString(dateForm)};
    EXPECT_TRUE(today.contains(f.LabelProgramDate->text()))
        << f.LabelProgramDate->text().toStdString();
    EXPECT_TRUE(Messages().empty());
    // The same page for each locale: the decimal separator affects what is typed and shown, not
    // what the tool receives.
    EXPECT_EQ(ToolPage(), ExamplePage());
    EXPECT_EQ(Column(2), Padded({QStringLiteral("24"), QString::fromLatin1(c.half)}));
    EXPECT_EQ(f.LabelProgramNumSamples->text(), QStringLiteral("9572 samples"));
    EXPECT_EQ(f.LabelProgramHours->text(), QString::fromLatin1(c.hours));
    EXPECT_EQ(f.LabelProgrammAhrs->text(), QStringLiteral("43 mA Hours"));
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1234 ") + today[0] + QStringLiteral("   ")) ||
                lines[0].startsWith(QStringLiteral("1234 ") + today[1] + QStringLiteral("   ")))
        << lines[0].toStdString();
    // The log follows the locale too: "0,5" and "24,5 hours" under de_DE, "0.5" and "24.5 hours"
    // under en_GB.
    EXPECT_EQ(lines.mid(1),
              (QStringList{"10   24", QStringLiteral("2   ") + c.half, "2 to end", "Data Erased",
                           "9572 samples", c.hours, "43 mA Hours", ""}));
  }
}

// "At:" shows the time of the programming in the user's long time format, without the zone.
TEST_F(ProgramWindow, TheProgramTimeLabelShowsTheTimeOfProgrammingInTheLongFormat) {
  struct LocaleReset {
    // A destructor does the reset because the ASSERT in the loop returns from the test early, and
    // the locale would otherwise stay set for the tests that follow.
    ~LocaleReset() { QLocale::setDefault(QLocale::c()); }
  } reset;
  const struct {
    QLocale locale;
    const char* format;  // the locale's long time format less its time zone
  } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "h:mm:ss AP"},
               {QLocale(QLocale::German, QLocale::Germany), "HH:mm:ss"}};
  TForm1& f = Start();
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    Type(1, QStringLiteral("10"), QStringLiteral("1"));
    prompts.AnswerQuestion(false);
    const QTime before = QTime::currentTime();
    f.ButtonProgramTool->click();
    const QTime after = QTime::currentTime();
    const QString shown = f.LabelProgramTime->text();
    const QTime time = c.locale.toTime(shown, QString::fromLatin1(c.format));
    ASSERT_TRUE(time.isValid()) << shown.toStdString() << " in " << c.format;
    // Writing the parsed time again must give the very same text, so the label has exactly this
    // form and nothing behind it.
    EXPECT_EQ(c.locale.toString(time, QString::fromLatin1(c.format)), shown);
    EXPECT_GE(time.secsTo(after), 0) << shown.toStdString();
    // secsTo leaves out the milliseconds: a click begun at 10:00:05.900 and a label of 10:00:05
    // give 0, not a negative difference.
    EXPECT_LE(time.secsTo(before), 0) << shown.toStdString();
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ProgramWindow, GetProgramKeepsTheControlsDisabledWhileItWaitsForTheTool) {
  TForm1& f = Start();
  int frames = 0;
  std::vector<std::string> enabled;
  // Called for frames that reach the tool, so the buttons are looked at in the middle of the
  // operation and not only after it.
  tool->onFrame = [&](const sim::ReceivedFrame&) {
    ++frames;
    for (QPushButton* button : {f.ButtonGetProgram, f.ButtonProgramTool, f.ButtonReadSNProgram,
                                f.ButtonConnectToTool, f.ButtonDownload})
      if (button->isEnabled()) enabled.push_back(button->objectName().toStdString());
  };
  f.ButtonGetProgram->click();
  // The function holds references to frames and enabled, which end with this test, so it must not
  // stay with the tool.
  tool->onFrame = nullptr;
  // Without a frame the list would be empty for the wrong reason.
  EXPECT_GT(frames, 0);
  // front() is reached only when the check fails, and then the list has an entry.
  EXPECT_TRUE(enabled.empty()) << enabled.front();
  ExpectIdle();
}

TEST_F(ProgramWindow, AnsweringNoWritesTheProgramWithoutErasing) {
  TForm1& f = Start(5);
  Type(1, QStringLiteral("10"), QStringLiteral("24"));
  Type(2, QStringLiteral("2"), QStringLiteral("0.5"));
  prompts.AnswerQuestion(false);
  f.ButtonProgramTool->click();
  // Bytes 6 to 11 of the first two records, here for sensor type 5. The ends and the rates are not
  // compared in this test.
  const Bytes page = ToolPage();
  EXPECT_EQ(Bytes(page.begin() + 6, page.begin() + 12),
            (Bytes{0x00, 0x14, 0x00, 0x00, 0x14, 0x00}));
  EXPECT_EQ(Bytes(page.begin() + 22, page.begin() + 28),
            (Bytes{0x00, 0xB4, 0x00, 0x00, 0x64, 0x00}));
  EXPECT_EQ(Count(kErase), 1u);  // the program block only
  EXPECT_FALSE(LogLines().contains(QStringLiteral("Data Erased")));
  // The nine lines of the worked example without "Data Erased".
  EXPECT_EQ(LogLines().size(), 8);
  ExpectIdle();
}

TEST_F(ProgramWindow, ARefusedEntryLogsErasesAndWritesNothing) {
  TForm1& f = Start();
  Type(1, QStringLiteral("10"), QStringLiteral("24"));
  // The rate and the hours are swapped: 0.5 is allowed as hours but not as a rate.
  Type(2, QStringLiteral("0.5"), QStringLiteral("2"));
  f.ButtonProgramTool->click();
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "Step 2, column \"Rate (Secs/Sample)\": \"0.5\" is not a whole number "
                            "of seconds from 1 to 65535.")});
  // Step 1 is valid, yet nothing of it is sent or logged: the entries are checked as a whole
  // before the first effect.
  EXPECT_TRUE(tool->FrameLog().empty());
  EXPECT_FALSE(QFile::exists(QStringLiteral("Vessa.log")));
  ExpectIdle();
}

TEST_F(ProgramWindow, ALogThatCannotBeOpenedIsReportedAndTheToolLeftAlone) {
  TForm1& f = Start();
  // A directory with the log's name makes opening the file fail. The log is opened before the
  // first frame, so the tool keeps its program.
  ASSERT_TRUE(QDir().mkdir(QStringLiteral("Vessa.log")));
  Type(1, QStringLiteral("10"), QStringLiteral("24"));
  f.ButtonProgramTool->click();
  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(
      QStringLiteral("The programming log ") +
      QDir::toNativeSeparators(QDir::current().absoluteFilePath(QStringLiteral("Vessa.log"))) +
      QStringLiteral(" could not be opened: ")))
      << messages[0].toStdString();
  EXPECT_TRUE(tool->FrameLog().empty());
  ExpectIdle();
}

TEST_F(ProgramWindow, AnUnansweredProgramBlockEraseWritesNothingAndKeepsTheLabels) {
  TForm1& f = Start();
  f.LabelProgramNumSamples->setText(QStringLiteral("before"));
  sim::FaultSpec fault;
  fault.kind = sim::FaultKind::NoReply;
  fault.code = kErase;
  // Sector and block tie the fault to the erase of the program block; erases of other blocks would
  // be answered.
  fault.sector = 0;
  fault.block = 2;
  tool->AddFault(fault);
  Type(1, QStringLiteral("10"), QStringLiteral("24"));
  prompts.AnswerQuestion(false);
  f.ButtonProgramTool->click();
  EXPECT_EQ(Count(kWriteChunk), 0u);
  EXPECT_EQ(f.LabelProgramNumSamples->text(), QStringLiteral("before"));
  // The first line, the step and "10 to end" are already written when the erase fails; the
  // estimates are not added.
  ASSERT_EQ(LogLines().size(), 3);
  EXPECT_EQ(LogLines().last(), QStringLiteral("10 to end"));
  // The tool may hold no program now: the user is told that it holds not this one.
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                            "The tool did not answer the erase of sector 0, block 2: the sampling "
                            "program was not written to the tool.")});
  EXPECT_EQ(prompts.Shown.back().Kind, MessageKind::Error);
  ExpectIdle();
}

// The window closed by its user inside each kind of wait of "Program Tool": no frame after the
// close, nothing more in the log or on the labels, and the operation over once the close's
// 200 ms pause has passed.
TEST_F(ProgramWindow, ClosingTheWindowInAnyWaitSendsAndLogsNothingMore) {
  struct Case {
    bool eraseData;
    uint8_t code;
    size_t nth;
  };
  // The answer No skips the data erase, so the first kErase is then the program block. With Yes
  // the twentieth is still among the job blocks.
  const Case cases[] = {
      {true, kReadLine, 2},     // the bad-block bitmap of sector 1
      {true, kErase, 20},       // a job block
      {false, kErase, 1},       // the program block
      {false, kWriteChunk, 3},  // the page write
      {false, kReadLine, 3},    // the read-back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " frame " + std::to_string(c.nth));
    // Cleared so that the check after the click speaks of this case's close and not of an earlier
    // one.
    closedAtMs.reset();
    QFile::remove(QDir::current().filePath(QStringLiteral("Vessa.log")));
    TForm1& f = Start();
    f.LabelProgramNumSamples->setText(QStringLiteral("before"));
    Type(1, QStringLiteral("10"), QStringLiteral("24"));
    prompts.AnswerQuestion(c.eraseData);
    // Arranged before the click, because the close has to happen while click() is still waiting
    // for the tool.
    CloseWindowDuring(c.code, c.nth);
    f.ButtonProgramTool->click();
    ASSERT_TRUE(closedAtMs.has_value());
    // One millisecond more than the pause of the close is allowed.
    EXPECT_LE(env.NowMs() - *closedAtMs, 201u);
    // framesAtClose is the length of the frame log at the close, so a single further request would
    // show here.
    EXPECT_EQ(tool->FrameLog().size(), framesAtClose);
    EXPECT_EQ(LogLines().size(), 3);  // the program's own lines, no "Data Erased", no estimates
    EXPECT_EQ(f.LabelProgramNumSamples->text(), QStringLiteral("before"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(f.RichEdit2->toPlainText().isEmpty());
    CloseWindow();
  }
}

TEST_F(ProgramWindow, GetProgramShowsTheStepsTheToolHolds) {
  TForm1& f = Start();
  const Bytes page = ExamplePage();
  // The page is put into the memory directly; the window has not programmed this tool.
  std::copy(page.begin(), page.end(), tool->Flash().Block(0, 2));
  // Fills the fifteen steps, so that rows 3 to 15, for which the tool holds no step, must be
  // emptied and not just left alone.
  for (int step = 1; step <= 15; ++step) Type(step, QStringLiteral("7"), QStringLiteral("7"));
  tool->AddFault(
      ToolFault(sim::FaultKind::NoReply, kReadLine, 3));  // one lost line: the page is read again
  f.ButtonGetProgram->click();
  EXPECT_EQ(Column(1), Padded({QStringLiteral("10"), QStringLiteral("2")}));
  EXPECT_EQ(Column(2), Padded({QStringLiteral("24"), QStringLiteral("0.5")}));
  EXPECT_EQ(f.GridCell(0, 0), QStringLiteral("Done"));
  // Only the rate and hours columns are cleared: the step number in column 0 of the last row
  // stays.
  EXPECT_EQ(f.GridCell(0, 16), QStringLiteral("15"));
  ExpectIdle();
}

TEST_F(ProgramWindow, GetProgramFromAToolThatDoesNotAnswerLeavesTheRowsEmpty) {
  TForm1& f = Start();
  Type(1, QStringLiteral("7"), QStringLiteral("7"));
  sim::FaultSpec fault;
  fault.kind = sim::FaultKind::NoReply;
  fault.code = kReadLine;
  // Zero times means that the fault does not wear off, so the second try fails as well.
  fault.times = 0;
  tool->AddFault(fault);
  f.ButtonGetProgram->click();
  EXPECT_EQ(Column(1), Padded({}));
  EXPECT_EQ(Column(2), Padded({}));
  EXPECT_EQ(f.GridCell(0, 0), QStringLiteral("Done"));
  // A try ends at its first unanswered line; going on to the other seven would give 16 requests.
  EXPECT_EQ(Count(kReadLine), 2u);  // line 0 of each try
  EXPECT_TRUE(Messages().empty());
  ExpectIdle();
}

TEST_F(ProgramWindow, PrintScreenPrintsTheClientAreaAtThePrinterResolution) {
  TForm1& f = Start();
  f.ButtonPrintProgram->click();
  ASSERT_EQ(prompts.Printed.size(), 1u);
  const ScriptedPrompts::PrintedPage& page = prompts.Printed[0];
  EXPECT_EQ(page.Orientation, QPageLayout::Portrait);
  // The print keeps the window's size on paper: a window at 96 dots per inch printed at 600 is
  // enlarged 6.25 times.
  const double ratio = prompts.PrinterDpi / static_cast<double>(f.logicalDpiX());
  // The painted part: every pixel that is not white lies inside the scaled window.
  int right = -1;
  int bottom = -1;
  // Finds the last column and row with a pixel that is not white. On a blank page both stay -1,
  // the measured size is 0 and the comparisons fail.
  for (int y = 0; y < page.Image.height(); ++y)
    for (int x = 0; x < page.Image.width(); ++x)
      if (page.Image.pixel(x, y) != qRgb(255, 255, 255)) {
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  // The + 1 turns the index of the last pixel into a width; two pixels are allowed for rounding
  // and scaling.
  EXPECT_NEAR(right + 1, f.width() * ratio, 2.0);
  EXPECT_NEAR(bottom + 1, f.height() * ratio, 2.0);
  // The window must also begin at the top left corner; the right and bottom edges alone would not
  // show a shifted print.
  EXPECT_NE(page.Image.pixel(2, 2), qRgb(255, 255, 255));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ProgramWindow, PrintScreenKeepsThePrinterOwnOrientation) {
  TForm1& f = Start();
  // The orientation is changed between two prints of one window, so the second must not reuse what
  // the first one found.
  prompts.PrinterOrientation = QPageLayout::Landscape;
  f.ButtonPrintProgram->click();
  prompts.PrinterOrientation = QPageLayout::Portrait;
  f.ButtonPrintProgram->click();
  ASSERT_EQ(prompts.Printed.size(), 2u);
  EXPECT_EQ(prompts.Printed[0].Orientation, QPageLayout::Landscape);
  EXPECT_GT(prompts.Printed[0].Image.width(), prompts.Printed[0].Image.height());
  EXPECT_EQ(prompts.Printed[1].Orientation, QPageLayout::Portrait);
}

TEST_F(ProgramWindow, PrintScreenWithoutAPrinterSaysSo) {
  TForm1& f = Start();
  prompts.HasPrinter = false;
  f.ButtonPrintProgram->click();
  EXPECT_TRUE(prompts.Printed.empty());
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral("No printer is set up on this computer.")});
}

TEST_F(ProgramWindow, TheStepCellsAreItemsThatCanBeEdited) {
  TForm1& f = Start();
  for (int row = 2; row <= 16; ++row) {
    for (int col = 1; col <= 2; ++col) {
      // QTableWidget takes the row first, the other way round from GridCell and SetGridCell.
      const QTableWidgetItem* item = f.StringGrid1->item(row, col);
      ASSERT_NE(item, nullptr) << row << ", " << col;
      EXPECT_TRUE(item->flags() & Qt::ItemIsEditable);
      EXPECT_TRUE(item->text().isEmpty());
    }
  }
  f.StringGrid1->item(2, 1)->setText(QStringLiteral("10"));
  f.StringGrid1->item(2, 2)->setText(QStringLiteral("24"));
  prompts.AnswerQuestion(false);
  f.ButtonProgramTool->click();
  const Bytes page = ToolPage();
  // Record 2 begins at byte 16: the end 0x151A0 = 86400 + 32, then the rate 0x000A = 10.
  EXPECT_EQ(Bytes(page.begin() + 16, page.begin() + 22),
            (Bytes{0x00, 0x01, 0x51, 0xA0, 0x00, 0x0A}));
  // 32 samples from the first record and 86400 / 10 = 8640 from the step.
  EXPECT_EQ(f.LabelProgramNumSamples->text(), QStringLiteral("8672 samples"));
}

TEST_F(ProgramWindow, AnEditStillOpenInACellIsTakenIntoTheProgram) {
  TForm1& f = Start();
  f.show();
  f.StringGrid1->item(2, 1)->setText(QStringLiteral("10"));
  f.StringGrid1->item(2, 2)->setText(QStringLiteral("1"));
  f.StringGrid1->setCurrentCell(2, 2);
  f.StringGrid1->editItem(f.StringGrid1->item(2, 2));
  // An item view makes its cell editor a child of the viewport, so it is looked for there.
  auto* editor = f.StringGrid1->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // Changes the open editor only; the cell's item still holds "1" until the edit is taken over.
  editor->setText(QStringLiteral("24"));
  prompts.AnswerQuestion(false);
  f.ButtonProgramTool->click();
  const Bytes page = ToolPage();
  // 0x151A0 stands for 24 hours. With the old text of 1 hour the end would be 3600 + 32 = 0xE30.
  EXPECT_EQ(Bytes(page.begin() + 16, page.begin() + 20), (Bytes{0x00, 0x01, 0x51, 0xA0}));
  EXPECT_EQ(f.LabelProgramHours->text(), QStringLiteral("24.0 hours"));
  EXPECT_EQ(f.GridCell(2, 2), QStringLiteral("24"));
}

}  // namespace
}  // namespace downsight::test
