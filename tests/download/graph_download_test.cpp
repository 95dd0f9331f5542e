// "Download" and "Download All" on the Graph page against the in-process virtual tool: the job
// dialog, the names, the record file and the graph, and what stops, failures and a pulled cable
// leave behind.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <regex>

#include "DefaultLocale.h"
#include "DownloadWindow.h"
#include "RecordFileCheck.h"
#include "app/ProgressFrm.h"
#include "app/RadioGroup.h"
#include "download/window/DownloadDialogue.h"

namespace downsight::test {
namespace {

// The text is compared whole, so a block that stays unreadable, calibration data that cannot be
// loaded and a disconnected tool all have to end in this one message.
const char* const kDownloadFailed =
    "An error occurred while downloading - download operation halted";
// Faults and stops are placed by counting block reads from the start of a download, so data block
// n is read number kCalibrationRead + n as long as no read is repeated. The third data block, for
// example, is read 4.
constexpr uint64_t kCalibrationRead = 1;  // the calibration data's block read comes first

// Every job in these tests is expected to produce the same header, whatever its length, so one
// expected text serves them all.
std::vector<std::string> Header() {
  return ExpectedHeader("", "1234", "15/12/2026", "hours,psi,DegC", "10000");
}

// The size is asserted first because the iterator range below would run past the end of a shorter
// file. A failed ASSERT leaves only this helper, not the calling test, so callers that index into
// the sample lines assert the full size themselves.
void ExpectHeader(const std::vector<std::string>& lines) {
  ASSERT_GE(lines.size(), kHeaderLines);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + kHeaderLines), Header());
}

// `nth` is the block read at which the fault begins and `times` how many reads it spoils; 0 makes
// it last for every further read.
sim::FaultSpec BlockFault(sim::FaultKind kind, int nth, int times = 1) {
  return ToolFault(kind, CmdReadBlock, nth, times);
}

// The job dialog answered with Cancel; `lines` receives the lines it listed.
void CancelJobDialog(ScriptedPrompts& prompts, QStringList& lines) {
  // The answer is queued now and runs when the dialog opens during the later click, so `lines` has
  // to outlive that click. The cast to a reference throws if some other dialog opens, which keeps
  // a wrong dialog from passing unnoticed.
  prompts.AnswerModal([&lines](QDialog& dialog) {
    auto& dlg = dynamic_cast<TDownloadDlg&>(dialog);
    // Lines are appended and never cleared, so the caller hands in an empty list.
    for (int i = 0; i < dlg.lstJobs->count(); ++i) lines << dlg.lstJobs->item(i)->text();
    return QDialog::Rejected;
  });
}

using GraphDownload = DownloadWindowTest;

TEST_F(GraphDownload, SampleLinesWithTheUsersDecimalSeparator) {
  // In a decimal-comma locale each sample line is the C locale's with a comma for each point; the
  // header's texts stay as they are.
  DefaultLocale locale;
  const std::vector<sim::JobSpec> jobs = {GeneratedJob(1500)};
  std::vector<std::string> inC;
  // "C" has to come first: its pass stores the lines that the decimal-comma pass is compared with.
  for (const char* name : {"C", "de_DE"}) {
    SCOPED_TRACE(name);
    // The window of the previous pass is closed before the locale changes, so that no window lives
    // through the switch.
    CloseWindow();
    locale.Set(name);
    TForm1& f = Start(jobs);
    prompts.AnswerModal([](QDialog& dialog) {
      dynamic_cast<TDownloadDlg&>(dialog).lstJobs->setCurrentRow(0);
      return QDialog::Accepted;
    });
    // Each locale gets a file of its own, C.rec and de_DE.rec, so neither pass finds the other's
    // file in its way.
    const QString file = Path(QString::fromLatin1(name) + QStringLiteral(".rec"));
    prompts.AnswerText(file);
    f.ButtonDownload->click();
    EXPECT_TRUE(Messages().empty());
    const std::vector<std::string> lines = RecordLines(file);
    ASSERT_EQ(lines.size(), kHeaderLines + 1500);
    ExpectHeader(lines);
    // Only the first pass gets in here, since the size check above guarantees that the stored
    // lines are not empty afterwards.
    if (inC.empty()) {
      inC = lines;
      continue;
    }
    // The three fields are hours with eleven decimals, then pressure and temperature with three
    // each. The pressure may fill its column and touch the hours, hence " *" before it, while the
    // temperature needs at least one space.
    static const std::regex kCommaLine(R"( *\d+,\d{11} *-?\d+,\d{3} +-?\d+,\d{3})");
    for (size_t k = kHeaderLines; k < lines.size(); ++k) {
      // Swapping one character for another keeps the columns' widths, so equality also proves that
      // the alignment does not depend on the locale.
      std::string expected = inC[k];
      std::replace(expected.begin(), expected.end(), '.', ',');
      ASSERT_EQ(lines[k], expected) << k;
      // Equality alone would also accept a wrong layout shared by both locales; the pattern pins
      // the layout itself.
      ASSERT_TRUE(std::regex_match(lines[k], kCommaLine)) << lines[k];
    }
  }
}

TEST_F(GraphDownload, PickedJobGoesIntoItsFileAndOntoTheGraph) {
  // The jobs differ in length, so a file filled from the wrong job already fails on its line
  // count.
  const std::vector<sim::JobSpec> jobs = {GeneratedJob(1500), GeneratedJob(3000, 30)};
  TForm1& f = Start(jobs);
  QStringList lines;
  QString total, serial;
  // The dialog's texts are copied while it is open and checked once the click has returned.
  prompts.AnswerModal([&](QDialog& dialog) {
    auto& dlg = dynamic_cast<TDownloadDlg&>(dialog);
    for (int i = 0; i < dlg.lstJobs->count(); ++i) lines << dlg.lstJobs->item(i)->text();
    total = dlg.Label2->text();
    serial = dlg.lblSerialNo->text();
    // Rows count from 0 and job names from 1, so row 1 gives "Job2" in the suggested file name.
    dlg.lstJobs->setCurrentRow(1);
    return QDialog::Accepted;
  });
  const QString file = Path(QStringLiteral("job2.rec"));
  prompts.AnswerText(file);
  f.ButtonDownload->click();

  // The dialog counts whole blocks of 1023 samples: 1500 samples take two blocks and are listed as
  // 2046, 3000 take three and are listed as 3069. The file further down still holds exactly 3000
  // lines, without the unused rest of the last block.
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Job  1. 2046 Samples"),
                                QStringLiteral("Job  2. 3069 Samples")}));
  EXPECT_EQ(total, QStringLiteral("Total 2 Jobs"));
  EXPECT_EQ(serial, QStringLiteral("1234"));
  const PromptRecord* save = FirstShown(PromptType::SaveFile);
  ASSERT_NE(save, nullptr);
  // Only the form of the date and time is checked, as their values depend on the clock.
  // "1234-Job2@Jan05,2026,0930.rec" would match.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^1234-Job2@[A-Z][a-z]{2}\\d{2},\\d{4},\\d{4}\\.rec$"))
          .match(save->DefaultText)
          .hasMatch())
      << save->DefaultText.toStdString();
  EXPECT_EQ(save->Filter, QStringLiteral("Data files (*.rec);;any files (*.*)"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(f.RecordFileName, file);

  bool complete = false;
  const std::vector<std::string> written = RecordLines(file, &complete);
  EXPECT_TRUE(complete);
  ExpectHeader(written);
  ASSERT_EQ(written.size(), kHeaderLines + 3000);
  ExpectSampleLines(written, kHeaderLines, jobs[1], 0, 3000);
  // The graph is checked against the lines just read from the file, so file and graph have to
  // agree with each other as well as with the job.
  ExpectGraphsHoldTheLines(f.SeriesPress, f.SeriesTemp, written, kHeaderLines);
  EXPECT_TRUE(f.SeriesPress->visible());
  EXPECT_TRUE(f.SeriesTemp->visible());
  EXPECT_EQ(f.Downloaded.JobStartTime, 0.0);
  ExpectUsable();
}

TEST_F(GraphDownload, ProgressAfterEveryBlockThenWhileSaving) {
  // Blocks 4, 5 and 7 hold the job, 6 is bad, 8 is erased: a range of four blocks.
  TForm1& f = Start({GeneratedJob(3000)});
  struct Seen {
    QString title, message, percent, time;
    bool visible;
    // The remaining time is left out on purpose: it may change between two calls without any
    // progress, and each change would otherwise add an entry and upset the expected sequence.
    bool operator==(const Seen& o) const {
      return title == o.title && message == o.message && percent == o.percent &&
             visible == o.visible;
    }
  };
  std::vector<Seen> seen;
  // The hook may run while no progress form exists, hence the null check. It holds references to
  // `seen` and `f`, which therefore have to stay alive for the whole click.
  env.onProcess = [&] {
    const auto* p = f.findChild<TProgressForm*>();
    if (p == nullptr) return;
    const Seen s{p->windowTitle(), p->lblCaption->text(), p->lblPercent->text(),
                 p->lblTimeRemaining->text(), p->isVisible()};
    // Only the latest entry is compared, so the list does not depend on how often the hook runs,
    // yet a state that returns later is recorded again.
    if (seen.empty() || !(seen.back() == s)) seen.push_back(s);
  };
  AnswerDownload(0, Path(QStringLiteral("progress.rec")));
  f.ButtonDownload->click();

  const QString downloading = QStringLiteral("Download Progress - Job 1");
  const QString reading = QStringLiteral("Data is downloading, please wait...");
  // The title separates the two phases: entries of the saving phase carry no job number and are
  // left out here.
  std::vector<std::pair<QString, bool>> percents;
  for (const Seen& s : seen) {
    if (s.title == downloading) {
      EXPECT_EQ(s.message, reading);
      percents.emplace_back(s.percent, s.visible);
    }
  }
  // Hidden while the calibration data load, shown from the sector's bitmap on.
  const std::vector<std::pair<QString, bool>> expected = {{QStringLiteral("0 %"), false},
                                                          {QStringLiteral("0 %"), true},
                                                          {QStringLiteral("25 %"), true},
                                                          {QStringLiteral("50 %"), true}};
  // The percentage counts blocks of the range 4 to 7, not samples: block 4 makes 1/4 = 25 %, block
  // 5 makes 2/4 = 50 %. 0 % appears twice because visibility is part of the comparison.
  EXPECT_EQ(percents, expected);
  // The remaining time is checked only once a block has been counted. Both "5 Seconds" and "2
  // Minutes, 5 Seconds" fit the pattern.
  for (const Seen& s : seen) {
    if (s.title == downloading && s.percent != QStringLiteral("0 %")) {
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^(\\d+ Minutes, )?\\d+ Seconds$"))
                      .match(s.time)
                      .hasMatch())
          << s.time.toStdString();
    }
  }
  // Without this assertion an empty list would make the back() calls below undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().title, QStringLiteral("Download Progress"));
  EXPECT_EQ(seen.back().message, QStringLiteral("Data is saving to file, please wait..."));
  EXPECT_TRUE(seen.back().visible);
  EXPECT_TRUE(Messages().empty());
  ExpectUsable();
}

TEST_F(GraphDownload, BlockFailingSixReadsKeepsTheEarlierBlocks) {
  const sim::JobSpec job = GeneratedJob(3000);
  TForm1& f = Start({job});
  // With times 0 the block never answers, so the download has to run out of tries. Sector and
  // block confine the fault, and the calibration data and the first two data blocks arrive
  // normally.
  sim::FaultSpec lost = BlockFault(sim::FaultKind::NoReply, 1, 0);
  lost.sector = 0;
  lost.block = 7;  // the job's third block
  tool->AddFault(lost);
  const QString file = Path(QStringLiteral("failed.rec"));
  AnswerDownload(0, file);
  f.ButtonDownload->click();

  // One calibration read, two good data blocks and six tries at the third make 9 reads; a seventh
  // try or a read of anything after the lost block would raise the count.
  EXPECT_EQ(tool->CommandCount(CmdReadBlock), kCalibrationRead + 2 + 6);
  const std::vector<std::string> written = RecordLines(file);
  ExpectHeader(written);
  // The two complete blocks give 2 * 1023 = 2046 lines, and nothing of the failed block is
  // written.
  ASSERT_EQ(written.size(), kHeaderLines + 2 * 1023);
  ExpectSampleLines(written, kHeaderLines, job, 0, 2 * 1023);
  ExpectGraphsHoldTheLines(f.SeriesPress, f.SeriesTemp, written, kHeaderLines);
  // Asserting exactly one message first makes sure that the record dereferenced below exists.
  ASSERT_EQ(Messages(), std::vector<QString>{QString::fromLatin1(kDownloadFailed)});
  const PromptRecord* message = FirstShown(PromptType::Message);
  EXPECT_EQ(message->Kind, MessageKind::Error);
  EXPECT_EQ(message->Title, QStringLiteral("Job Download"));
  ExpectUsable();
}

TEST_F(GraphDownload, CorruptBlockReadOnceIsReadAgain) {
  const sim::JobSpec job = GeneratedJob(3000);
  TForm1& f = Start({job});
  // Read 3 is the second data block. The fault spoils one read, so the next try gets the proper
  // bytes.
  tool->AddFault(BlockFault(sim::FaultKind::CorruptByte, kCalibrationRead + 2));
  const QString file = Path(QStringLiteral("retried.rec"));
  AnswerDownload(0, file);
  f.ButtonDownload->click();

  // One calibration read, three data blocks and one repeat make 5 reads. The sample check below
  // shows that the spoilt copy left neither a gap nor a duplicate.
  EXPECT_EQ(tool->CommandCount(CmdReadBlock), kCalibrationRead + 3 + 1);
  const std::vector<std::string> written = RecordLines(file);
  ExpectHeader(written);
  ASSERT_EQ(written.size(), kHeaderLines + 3000);
  ExpectSampleLines(written, kHeaderLines, job, 0, 3000);
  EXPECT_TRUE(Messages().empty());
  ExpectUsable();
}

// The calibration data's block is read up to six times, as a data block: five corrupt replies
// change nothing; six end the download with the header lines only and the download error.
TEST_F(GraphDownload, CalibrationBlockReadAgain) {
  const sim::JobSpec job = GeneratedJob(1500);
  // One corrupt reply is the plain retry, five leave just the last permitted try, and six use up
  // all of them.
  for (const int corrupt : {1, 5, 6}) {
    TForm1& f = Start({job});
    tool->AddFault(BlockFault(sim::FaultKind::CorruptByte, kCalibrationRead, corrupt));
    const QString file = Path(QStringLiteral("calibration%1.rec").arg(corrupt));
    AnswerDownload(0, file);
    f.ButtonDownload->click();

    const std::vector<std::string> written = RecordLines(file);
    if (corrupt < 6) {
      // The corrupt tries, the good one and two data blocks add up to 8 reads for five corrupt
      // replies. The exact count also relies on Start beginning each pass with a count of zero.
      EXPECT_EQ(tool->CommandCount(CmdReadBlock), static_cast<uint64_t>(corrupt) + 1 + 2);
      ASSERT_EQ(written.size(), kHeaderLines + 1500) << corrupt;
      ExpectSampleLines(written, kHeaderLines, job, 0, 1500);
      EXPECT_TRUE(Messages().empty()) << corrupt;
      EXPECT_TRUE(f.RichEdit1->toPlainText().isEmpty());
    } else {
      // All six reads went to the calibration block, so no data block was requested without
      // calibration data.
      EXPECT_EQ(tool->CommandCount(CmdReadBlock), 6u);
      EXPECT_EQ(written, Header());
      EXPECT_EQ(Messages(), std::vector<QString>{QString::fromLatin1(kDownloadFailed)});
      EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("communications error"));
    }
    ExpectUsable();
  }
}

TEST_F(GraphDownload, StopWritesTheSamplesSoFarWithoutAMessage) {
  struct Case {
    uint64_t stopAtRead;  // the stop comes while this block read is under way
    int samples;
  };
  // During the calibration data's read, before the first block; during the third block's read,
  // which is then not taken.
  const Case cases[] = {{kCalibrationRead, 0}, {kCalibrationRead + 3, 2 * 1023}};
  for (const Case& c : cases) {
    const sim::JobSpec job = GeneratedJob(3000);
    TForm1& f = Start({job});
    // A disabled button ignores click(), so without this check the stop might silently not happen.
    ASSERT_TRUE(f.ButtonStop->isEnabled());
    // The stop is clicked from inside the running download, while the click on ButtonDownload has
    // not yet returned. It has to be set up before that click.
    AtBlockRead(c.stopAtRead, [&f] { f.ButtonStop->click(); });
    const QString file = Path(QStringLiteral("stopped%1.rec").arg(c.stopAtRead));
    AnswerDownload(0, file);
    f.ButtonDownload->click();

    bool complete = false;
    const std::vector<std::string> written = RecordLines(file, &complete);
    EXPECT_TRUE(complete);
    ExpectHeader(written);
    // A stop during read 1 leaves the header lines alone; one during read 4 leaves 2046 samples,
    // because the block under way is dropped.
    ASSERT_EQ(written.size(), kHeaderLines + static_cast<size_t>(c.samples)) << c.stopAtRead;
    ExpectSampleLines(written, kHeaderLines, job, 0, c.samples);
    EXPECT_EQ(f.SeriesPress->dataCount(), c.samples);
    EXPECT_TRUE(Messages().empty()) << c.stopAtRead;
    ExpectUsable();
  }
}

TEST_F(GraphDownload, CablePulledMidDownloadKeepsWhatCame) {
  const sim::JobSpec job = GeneratedJob(3000);
  TForm1& f = Start({job});
  // The tool disconnects at read 3, the second data block, so just the 1023 samples of the first
  // block have arrived.
  tool->AddFault(BlockFault(sim::FaultKind::Disconnect, kCalibrationRead + 2));
  const QString file = Path(QStringLiteral("pulled.rec"));
  AnswerDownload(0, file);
  f.ButtonDownload->click();

  const std::vector<std::string> written = RecordLines(file);
  ExpectHeader(written);
  ASSERT_EQ(written.size(), kHeaderLines + 1023);
  ExpectSampleLines(written, kHeaderLines, job, 0, 1023);
  ExpectGraphsHoldTheLines(f.SeriesPress, f.SeriesTemp, written, kHeaderLines);
  EXPECT_EQ(Messages(), std::vector<QString>{QString::fromLatin1(kDownloadFailed)});
  // This is the one test that passes false, as it is the one that ends with the tool disconnected.
  ExpectUsable(false);
}

TEST_F(GraphDownload, FileThatCannotBeCreatedLeavesTheGraphInPsi) {
  TForm1& f = Start({GeneratedJob(3000)});
  // A unit other than psi is chosen beforehand, so that a conversion after the failed file would
  // show in the plotted values.
  f.RadioGroupPressureUnits->setCurrentIndex(1);
  f.ApplyUnits();
  ASSERT_EQ(f.PressureUnitCode, 0);
  // The folder in this path does not exist, so opening the file fails while the download itself
  // can succeed.
  AnswerDownload(0, Path(QStringLiteral("missing/dir/job.rec")));
  f.ButtonDownload->click();

  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral("An error occurred while opening file.")});
  // All samples are plotted although there is no file to hold them.
  ASSERT_EQ(f.SeriesPress->dataCount(), 3000);
  double highest = 0;
  for (int i = 0; i < f.SeriesPress->dataCount(); ++i)
    highest = std::max(highest, (f.SeriesPress->data()->constBegin() + i)->value);
  // The job peaks near 3000 psi; in kPa that would be about 20,700, far outside the tolerance of
  // 1.
  EXPECT_NEAR(highest, 3000, 1);  // not converted into kPa
  ExpectUsable();
}

TEST_F(GraphDownload, WriteFailureIsReportedAndTheGraphKept) {
  const sim::JobSpec job = GeneratedJob(3000);
  TForm1& f = Start({job});
  // The file may not grow beyond this; the calibration copy fits, the record file does not.
  constexpr rlim_t kLimit = 16384;
  // The old limit is kept because it applies to the whole process and would otherwise hit every
  // later test.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error the program can report, so this has to come before the limit is lowered.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  // Only the soft limit is lowered, since a process without privileges could not raise a lowered
  // hard limit again.
  limited.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const QString file = Path(QStringLiteral("full.rec"));
  AnswerDownload(0, file);
  f.ButtonDownload->click();
  // Both settings are restored before the first check, because a failing ASSERT would return and
  // leave them in force. The limit goes first, so that the old signal handler never meets the
  // small limit.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral("An error occurred while writing file.")});
  // 3000 sample lines of 50 characters need about 150,000 bytes, so the limit of 16384 is reached
  // early among the samples.
  EXPECT_LE(QFile(file).size(), static_cast<qint64>(kLimit));
  std::vector<std::string> written = RecordLines(file);
  // At least one sample line has to be there, or removing the last line would cut into the header.
  ASSERT_GT(written.size(), kHeaderLines);
  written.pop_back();  // cut where the file stopped growing
  ExpectHeader(written);
  // The number of samples to compare follows from the lines that got into the file, since the
  // limit is in bytes and not in lines.
  ExpectSampleLines(written, kHeaderLines, job, 0, static_cast<int>(written.size() - kHeaderLines));
  EXPECT_EQ(f.SeriesPress->dataCount(), 3000);
  ExpectUsable();
}

TEST_F(GraphDownload, SeriesShownBySensorType) {
  struct Case {
    uint8_t subId;
    bool pressure, temperature;
    const char* pressureColumn;     // nullptr: the profile's pressure
    const char* temperatureColumn;  // nullptr: the profile's temperature
  };
  // A sensor without pressure plots 0, which the correction lifts to the floor of 14.7 psi.
  const Case cases[] = {{1, true, false, nullptr, "         0.000"},
                        {2, false, true, "          14.700", nullptr},
                        {3, false, false, "          14.700", "         0.000"}};
  for (const Case& c : cases) {
    sim::ToolConfig config;
    // The sensor type has to be in the configuration before Start hands it to the tool.
    config.sensorType = c.subId;
    const sim::JobSpec job = GeneratedJob(1500);
    TForm1& f = Start({job}, config);
    const QString file = Path(QStringLiteral("type%1.rec").arg(c.subId));
    AnswerDownload(0, file);
    f.ButtonDownload->click();

    const std::vector<std::string> written = RecordLines(file);
    // The id is converted to int for the failure text, as a uint8_t would be printed as a
    // character.
    ASSERT_EQ(written.size(), kHeaderLines + 1500) << int{c.subId};
    for (size_t i = kHeaderLines; i < written.size(); ++i) {
      // The pressure fills the 16 characters from position 19; position 35 is the separating space
      // and the temperature runs from 36 to the end of the line.
      if (c.pressureColumn) {
        ASSERT_EQ(written[i].substr(19, 16), c.pressureColumn) << i;
      }
      if (c.temperatureColumn) {
        ASSERT_EQ(written[i].substr(36), c.temperatureColumn) << i;
      }
    }
    // For type 3 both columns are constants and already checked, so nothing is left to compare
    // with the profile. The two flags pick the columns that are compared: type 1 passes true and
    // false.
    if (!c.pressureColumn || !c.temperatureColumn) {
      ExpectSampleLines(written, kHeaderLines, job, 0, 1500, !c.pressureColumn,
                        !c.temperatureColumn);
    }
    ExpectGraphsHoldTheLines(f.SeriesPress, f.SeriesTemp, written, kHeaderLines);
    // Visibility alone depends on the sensor type. A hidden series still holds its values, as the
    // comparison just above covers both series in every case.
    EXPECT_EQ(f.SeriesPress->visible(), c.pressure) << int{c.subId};
    EXPECT_EQ(f.SeriesTemp->visible(), c.temperature) << int{c.subId};
  }
}

TEST_F(GraphDownload, CalibrationNotLoadedWritesTheHeaderAndKeepsTheGraph) {
  TForm1& f = Start({GeneratedJob(1500), GeneratedJob(1100)});
  AnswerDownload(0, Path(QStringLiteral("first.rec")));
  f.ButtonDownload->click();
  ASSERT_EQ(f.SeriesPress->dataCount(), 1500);
  // First and last key serve as a fingerprint of the first job's graph; they are compared exactly
  // later, because an untouched graph keeps the very same values.
  const double firstKey = f.SeriesPress->data()->constBegin()->key;
  const double lastKey = (f.SeriesPress->data()->constEnd() - 1)->key;

  // The coefficient block erased: the calibration data cannot be loaded.
  std::fill(tool->Flash().Block(0, 1), tool->Flash().Block(0, 1) + 8192, 0xFF);
  // Clearing the record leaves only the second download's prompts for the checks below.
  prompts.Shown.clear();
  const QString file = Path(QStringLiteral("second.rec"));
  AnswerDownload(1, file);
  f.ButtonDownload->click();

  EXPECT_EQ(RecordLines(file), Header());
  ASSERT_FALSE(Messages().empty());
  // Only the last message is fixed, so others may come before it.
  EXPECT_EQ(Messages().back(), QString::fromLatin1(kDownloadFailed));
  // The first download read the coefficients and two blocks, the second the coefficients only.
  EXPECT_EQ(tool->CommandCount(CmdReadBlock), 3u + 1u);
  // The second job would have plotted 1100 samples; 1500 shows that the first job's graph is still
  // there.
  ASSERT_EQ(f.SeriesPress->dataCount(), 1500);
  EXPECT_EQ(f.SeriesPress->data()->constBegin()->key, firstKey);
  EXPECT_EQ((f.SeriesPress->data()->constEnd() - 1)->key, lastKey);
  EXPECT_TRUE(f.SeriesPress->visible());
  ExpectUsable();
}

// The correction lifts the pressures onto the floor read from this tool; after a settings read
// that failed, no floor is this tool's and the pressures stay as decoded.
TEST_F(GraphDownload, FloorOnlyFromThisToolsSettings) {
  sim::ToolConfig rtd;
  rtd.sensorType = 2;  // plots every pressure as 0
  TForm1& f = Start({GeneratedJob(1500)}, rtd);
  const QString lifted = Path(QStringLiteral("lifted.rec"));
  AnswerDownload(0, lifted);
  f.ButtonDownload->click();
  std::vector<std::string> written = RecordLines(lifted);
  ASSERT_EQ(written.size(), kHeaderLines + 1500);
  // The first sample line is enough here: with this sensor every pressure is 0 before the
  // correction, so 14.700 can only come from the floor.
  EXPECT_EQ(written[kHeaderLines].substr(19, 16), std::string(10, ' ') + "14.700");

  // The settings chunk gets no answer in any of its three tries.
  sim::FaultSpec lost;
  lost.kind = sim::FaultKind::NoReply;
  lost.code = CmdReadEeprom;
  lost.times = 3;
  tool->AddFault(lost);
  f.ButtonReadToolInfo->click();
  // The rest of the test makes sense only if the settings read really failed, so this is asserted
  // and not just expected.
  ASSERT_FALSE(f.SettingsRecordKnown);
  EXPECT_EQ(f.ToolSettings.AtmosphericPressure, 0.0f);
  const QString raw = Path(QStringLiteral("raw.rec"));
  AnswerDownload(0, raw);
  f.ButtonDownload->click();
  written = RecordLines(raw);
  ASSERT_EQ(written.size(), kHeaderLines + 1500);
  // The same job now shows the decoded 0.000, which proves that the floor of the earlier download
  // was not kept.
  EXPECT_EQ(written[kHeaderLines].substr(19, 16), std::string(11, ' ') + "0.000");
  EXPECT_TRUE(Messages().empty());
  ExpectUsable();
}

TEST_F(GraphDownload, NothingToDownload) {
  enum class Ends { NoJobs, DialogCancelled, SaveCancelled, BitmapUnanswered };
  for (Ends end :
       {Ends::NoJobs, Ends::DialogCancelled, Ends::SaveCancelled, Ends::BitmapUnanswered}) {
    // The last pass expects no save dialog although the one before it showed one, so the checks
    // rely on Start leaving an empty record of prompts.
    TForm1& f = Start(end == Ends::NoJobs ? std::vector<sim::JobSpec>{}
                                          : std::vector<sim::JobSpec>{GeneratedJob(1500)});
    switch (end) {
      case Ends::NoJobs:
        prompts.AnswerModal([](QDialog& dialog) {
          // No line to pick: OK stays disabled, the dialog can only be left.
          return dynamic_cast<TDownloadDlg&>(dialog).OKBtn->isEnabled() ? QDialog::Accepted
                                                                        : QDialog::Rejected;
        });
        break;
      case Ends::DialogCancelled:
        prompts.AnswerModal([](QDialog&) { return QDialog::Rejected; });
        break;
      case Ends::SaveCancelled:
        // An empty file name stands for a cancelled save dialog; the job dialog before it is
        // accepted with row 0.
        AnswerDownload(0, QString());
        break;
      case Ends::BitmapUnanswered: {
        sim::FaultSpec lost;
        lost.kind = sim::FaultKind::NoReply;
        lost.code = CmdReadLine;
        lost.times = 0;  // every read: one lost reply is read again
        tool->AddFault(lost);
        break;
      }
    }
    f.ButtonDownload->click();

    EXPECT_EQ(tool->CommandCount(CmdReadBlock), 0u) << static_cast<int>(end);
    // Picking a job sets SelectedJob at once, and cancelling the save dialog afterwards does not
    // take it back. The other endings never get as far as a choice and leave -1.
    EXPECT_EQ(f.SelectedJob, end == Ends::SaveCancelled ? 0 : -1);
    const bool saveShown = FirstShown(PromptType::SaveFile) != nullptr;
    EXPECT_EQ(saveShown, end == Ends::SaveCancelled);
    if (end == Ends::BitmapUnanswered) {
      // The bad-block table is read before the job dialog opens, so its failure means that no
      // dialog appears.
      EXPECT_EQ(FirstShown(PromptType::Modal), nullptr);
      ASSERT_EQ(Messages(), std::vector<QString>{QStringLiteral(
                                "Read tool bad block table failed. Download data aborted!")});
      EXPECT_EQ(FirstShown(PromptType::Message)->Title, QStringLiteral("Download Job"));
    } else {
      EXPECT_TRUE(Messages().empty());
    }
    EXPECT_TRUE(QDir(dir->path()).entryList({QStringLiteral("*.rec")}).isEmpty());
    // No answer may be left over, which shows that each scripted dialog really was opened.
    EXPECT_EQ(prompts.Pending(), 0u);
    ExpectUsable();
  }
}

// One corrupt reply to the header read of job 2's start block is read again: the dialog lists
// the three jobs; a header that never answers fails the scan with a message naming its block.
TEST_F(GraphDownload, HeaderLineReadAgainOrTheScanFails) {
  const std::vector<sim::JobSpec> jobs = {GeneratedJob(3000), GeneratedJob(1500),
                                          GeneratedJob(1000)};
  for (const bool persistent : {false, true}) {
    TForm1& f = Start(jobs);
    ASSERT_EQ(laid.size(), 3u);
    // The first block of a job carries the header that the scan reads, and its place is needed
    // both for the fault and for the expected message.
    const auto [sector, block] = laid[1].blocks.front();
    sim::FaultSpec fault;
    fault.kind = persistent ? sim::FaultKind::NoReply : sim::FaultKind::CorruptByte;
    // The fault is tied to one sector and block, so the headers of jobs 1 and 3 are answered
    // normally.
    fault.code = CmdReadLine;
    fault.sector = sector;
    fault.block = block;
    fault.times = persistent ? 0 : 1;
    tool->AddFault(fault);
    QStringList lines;
    // With the lasting fault no dialog opens and this answer stays unused; that pass is the last,
    // so the leftover reaches no other one.
    CancelJobDialog(prompts, lines);
    f.ButtonDownload->click();

    if (!persistent) {
      // The list shows whole blocks again: 3, 2 and 1 blocks of 1023 samples. Job 2's retry
      // neither drops a job nor lists one twice.
      EXPECT_EQ(lines, (QStringList{QStringLiteral("Job  1. 3069 Samples"),
                                    QStringLiteral("Job  2. 2046 Samples"),
                                    QStringLiteral("Job  3. 1023 Samples")}));
      EXPECT_TRUE(Messages().empty());
    } else {
      EXPECT_EQ(FirstShown(PromptType::Modal), nullptr);
      EXPECT_EQ(tool->CommandCount(CmdReadBlock), 0u);
      ASSERT_EQ(Messages(),
                std::vector<QString>{
                    QStringLiteral("Read tool block header failed at sector %1, block %2. Download "
                                   "data aborted!")
                        .arg(sector)
                        .arg(block)});
      EXPECT_EQ(FirstShown(PromptType::Message)->Title, QStringLiteral("Download Job"));
      EXPECT_EQ(FirstShown(PromptType::Message)->Kind, MessageKind::Error);
    }
    // A cancelled dialog and a failed scan both leave no job selected.
    EXPECT_EQ(f.SelectedJob, -1);
    ExpectUsable();
  }
}

// The bad-block bitmap too is read again after a lost reply.
TEST_F(GraphDownload, BitmapLineReadAgain) {
  TForm1& f = Start({GeneratedJob(1500)});
  sim::FaultSpec lost;
  lost.kind = sim::FaultKind::NoReply;
  lost.code = CmdReadLine;
  // Five lost replies in a row are survived, the same number as for the calibration block.
  lost.times = 5;
  tool->AddFault(lost);
  QStringList lines;
  CancelJobDialog(prompts, lines);
  f.ButtonDownload->click();
  EXPECT_EQ(lines, QStringList{QStringLiteral("Job  1. 2046 Samples")});
  EXPECT_TRUE(Messages().empty());
  ExpectUsable();
}

TEST_F(GraphDownload, DownloadAllGivesEveryJobItsFileAndAsksOnceBeforeReplacing) {
  const std::vector<sim::JobSpec> jobs = {GeneratedJob(1500), GeneratedJob(2500, 30),
                                          GeneratedJob(1100, 5)};
  for (bool replace : {false, true}) {
    TForm1& f = Start(jobs);
    // Only job 2's file exists beforehand. The question therefore has to consider every job's file
    // name, not just the first, and the word "keep" later shows whether the file was touched.
    QFile existing(Path(QStringLiteral("well2.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep\r\n");
    existing.close();
    // A name without ".rec": the job number goes before its extension.
    prompts.AnswerText(Path(QStringLiteral("well.txt")));
    prompts.AnswerQuestion(replace);
    f.ButtonDownloadAll->click();

    const PromptRecord* save = FirstShown(PromptType::SaveFile);
    ASSERT_NE(save, nullptr);
    // The suggested name ends in "-Job" because the number is put before the extension: "-Job.rec"
    // becomes "-Job1.rec" for the first job, as "well.txt" becomes "well1.txt".
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^1234@[A-Z][a-z]{2}\\d{2},\\d{4},\\d{4}-Job\\.rec$"))
            .match(save->DefaultText)
            .hasMatch())
        << save->DefaultText.toStdString();
    EXPECT_EQ(FirstShown(PromptType::Modal), nullptr);
    int questions = 0;
    // The comparison adds 1 for each question. One question has to cover the whole run, so that
    // nobody is asked again between two downloads.
    for (const PromptRecord& r : prompts.Shown) questions += r.Type == PromptType::Question;
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(FirstShown(PromptType::Question)->Text.contains(QStringLiteral("well2.txt")));

    if (!replace) {
      // The question comes before the first block is read, and declining it cancels all jobs,
      // including those whose files do not exist yet.
      EXPECT_EQ(tool->CommandCount(CmdReadBlock), 0u);
      EXPECT_FALSE(QFile::exists(Path(QStringLiteral("well1.txt"))));
      EXPECT_EQ(RecordLines(Path(QStringLiteral("well2.txt"))), std::vector<std::string>{"keep"});
    } else {
      for (size_t i = 0; i < jobs.size(); ++i) {
        const std::vector<std::string> written =
            RecordLines(Path(QStringLiteral("well%1.txt").arg(i + 1)));
        ExpectHeader(written);
        ASSERT_EQ(written.size(), kHeaderLines + static_cast<size_t>(jobs[i].sampleCount)) << i;
        ExpectSampleLines(written, kHeaderLines, jobs[i], 0, jobs[i].sampleCount);
        // Each job replaces the graph of the one before, so only the last job's lines can be
        // compared with it.
        if (i + 1 == jobs.size()) {
          ExpectGraphsHoldTheLines(f.SeriesPress, f.SeriesTemp, written, kHeaderLines);
        }
      }
      EXPECT_EQ(f.RecordFileName, Path(QStringLiteral("well3.txt")));
      EXPECT_TRUE(Messages().empty());
    }
    ExpectUsable();
    prompts.Shown.clear();
  }
}

}  // namespace
}  // namespace downsight::test
