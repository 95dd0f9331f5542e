// "Download" on the Utilities page against the in-process virtual tool: the listing in the log,
// the job-number prompts, the save dialog and start time, the counts record file and the graph,
// the log lines of failed reads, stops and cancels; and "View File".
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "DownloadWindow.h"
#include "RecordFileCheck.h"

namespace downsight::test {
namespace {

constexpr uint64_t kCalibrationRead = 1;  // the calibration data's block read comes first
constexpr size_t kCountsHeaderLines = 7;

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

std::string JobLine(int job, int samples) {
  return " " + std::to_string(job) + "." + Blanks(18) + std::to_string(samples);
}

class UtilitiesDownload : public DownloadWindowTest {
 protected:
  // Jobs of 2, 3 and 1 blocks (blocks 4-5, 7-9 and 10; block 6 is bad), erased from block 11.
  TForm1& StartThree(const sim::ToolConfig& config = {}) {
    jobs = {GeneratedJob(1500), GeneratedJob(3000), GeneratedJob(500)};
    return Start(jobs, config);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const QString& line : form->RichEdit1->toPlainText().split(QLatin1Char('\n')))
      lines.push_back(line.toStdString());
    return lines;
  }
  static std::vector<std::string> ThreeJobListing() {
    return {"",
            "Job       Maximum # of Samples ",
            JobLine(1, 2046),
            JobLine(2, 3069),
            JobLine(3, 1023),
            "Finished - 3 files found"};
  }
  static std::vector<std::string> Joined(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // One job: its number, the save dialog's answer, the start time's answer (nothing cancels).
  void AnswerJob(const QString& number, const std::optional<QString>& file,
                 std::optional<std::optional<QString>> start = std::nullopt) {
    prompts.AnswerText(number);
    if (!number.isEmpty()) prompts.AnswerText(file);
    if (file && start) prompts.AnswerText(*start);
  }
  std::vector<const PromptRecord*> Shown(PromptType type) const {
    std::vector<const PromptRecord*> shown;
    for (const PromptRecord& r : prompts.Shown)
      if (r.Type == type) shown.push_back(&r);
    return shown;
  }
  void ExpectUtilitiesUsable() const {
    EXPECT_TRUE(form->ButtonDownloadJob->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->Link.StopRequested, 0);
  }
  // The raw counts of sample k of laid job j.
  std::pair<uint32_t, uint32_t> Counts(size_t j, int k) const {
    const auto [s, b] = laid[j].blocks[static_cast<size_t>(k / 1023)];
    const uint8_t* r = tool->Flash().Block(s, b) + (k % 1023 + 1) * 8;
    return {static_cast<uint32_t>(r[2] << 16 | r[3] << 8 | r[4]),
            static_cast<uint32_t>(r[5] << 16 | r[6] << 8 | r[7])};
  }
  // Counts-first sample lines against the job: hours, counts and values.
  void ExpectCountsLines(const std::vector<std::string>& lines, size_t first, size_t j,
                         int count) const {
    ASSERT_GE(lines.size(), first + static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      const std::string& line = lines[first + static_cast<size_t>(k)];
      ASSERT_EQ(line.size(), 62u) << line;
      const double hours = static_cast<double>(sim::SampleSeconds(jobs[j], k)) / 3600.0;
      char text[32];
      std::snprintf(text, sizeof text, "%10.5f", hours);
      ASSERT_EQ(line.substr(0, 10), text) << k;
      const auto [p, t] = Counts(j, k);
      ASSERT_EQ(line.substr(10, 10), Right(std::to_string(p), 10)) << k;
      ASSERT_EQ(line.substr(20, 10), Right(std::to_string(t), 10)) << k;
      double psi = 0, degC = 0;
      sim::ProfileAt(jobs[j].profile, hours, &psi, &degC);
      ASSERT_NEAR(std::strtod(line.substr(30, 16).c_str(), nullptr), psi, kPsiTolerance) << k;
      ASSERT_NEAR(std::strtod(line.substr(46, 16).c_str(), nullptr), degC, kDegCTolerance) << k;
    }
  }
  static std::string Right(const std::string& s, size_t w) {
    return s.size() >= w ? s : Blanks(w - s.size()) + s;
  }

  std::vector<sim::JobSpec> jobs;
};

TEST_F(UtilitiesDownload, ListingThenNoJobAsked) {
  struct Case {
    std::vector<sim::JobSpec> jobs;
    std::vector<std::string> listing;
    sim::GeneratorOptions options;
  };
  sim::GeneratorOptions full;
  full.fillMemory = true;
  // Two sectors of 255 blocks less the four reserved and one bad block.
  const int fullBlocks = 255 + 255 - 4 - 1;
  const Case cases[] = {
      {{GeneratedJob(500)},
       {"", "Job       Maximum # of Samples ", JobLine(1, 1023), "Finished - 1 files found"},
       {}},
      {{GeneratedJob(1500), GeneratedJob(3000), GeneratedJob(500)}, ThreeJobListing(), {}},
      {{GeneratedJob(500), GeneratedJob(1500)},
       {"", "Job       Maximum # of Samples ", JobLine(1, 1023),
        JobLine(2, (fullBlocks - 1) * 1023), "Finished - 2 files found"},
       full},
  };
  for (const Case& c : cases) {
    TForm1& f = Start(c.jobs, {}, {{0, 6}}, c.options);
    f.RichEdit1->setPlainText(QStringLiteral("earlier text"));
    prompts.AnswerText(std::nullopt);  // Cancel at the first prompt
    f.ButtonDownloadJob->click();
    EXPECT_EQ(Log(), Joined(c.listing, {"", "Job    File Name", "Finished Downloading"}));
    ASSERT_EQ(Shown(PromptType::Input).size(), 1u);
    EXPECT_EQ(Shown(PromptType::Input)[0]->Title, QStringLiteral("Korvane Inc."));
    EXPECT_EQ(Shown(PromptType::Input)[0]->Text, QStringLiteral("Enter Job Number to Download"));
    EXPECT_EQ(Shown(PromptType::Input)[0]->DefaultText, QString());
    EXPECT_EQ(f.UtilitiesJobsListed, static_cast<int32_t>(c.jobs.size()));
    ExpectUtilitiesUsable();
  }
}

TEST_F(UtilitiesDownload, SecondOfThreeJobsIntoItsCountsFile) {
  TForm1& f = StartThree();
  f.CheckBoxSaveCountsFirst->setChecked(true);
  const QString file = Path(QStringLiteral("counts.rec"));
  AnswerJob(QStringLiteral("2"), file, QStringLiteral("15 Mar 2024 14:05:09"));
  prompts.AnswerText(QString());  // an empty answer ends the prompting
  f.ButtonDownloadJob->click();

  EXPECT_EQ(Log(),
            Joined(ThreeJobListing(), {"", "Job    File Name", " 2.     " + file.toStdString(),
                                       "        # of Samples: 3000", "Finished Downloading"}));
  const std::vector<const PromptRecord*> saves = Shown(PromptType::SaveFile);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0]->DefaultText, QStringLiteral("File2.rec"));
  EXPECT_EQ(saves[0]->Directory, QString());
  EXPECT_EQ(saves[0]->Filter, QStringLiteral("Data files (*.rec);;any files (*.*)"));
  const std::vector<const PromptRecord*> inputs = Shown(PromptType::Input);
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[1]->Text, QStringLiteral("Enter Start Time: "));
  // The default is now in the user's short date and long time: "26 Dec 2026 12:52:22".
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\d{1,2} [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d$"))
          .match(inputs[1]->DefaultText)
          .hasMatch())
      << inputs[1]->DefaultText.toStdString();
  EXPECT_EQ(f.RecordFileName, file);

  bool complete = false;
  const std::vector<std::string> lines = RecordLines(file, &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(lines.size(), kCountsHeaderLines + 3000);
  EXPECT_EQ(lines[0], "Start of job:  03/15/2024 02:05:09 PM");
  EXPECT_EQ(lines[1], "File name:     " + file.toStdString());
  EXPECT_EQ(lines[2], "Serial number: 1234");
  EXPECT_EQ(lines[3], "Calibration:   15/12/2026");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "  Time            Raw      Raw          Pressure     Temperature");
  EXPECT_EQ(lines[6], " (Hours)       Pressure Temperature      (psi)         (degC)");
  ExpectCountsLines(lines, kCountsHeaderLines, 1, 3000);
  ASSERT_EQ(f.SeriesPress->dataCount(), 3000);
  ASSERT_EQ(f.SeriesTemp->dataCount(), 3000);
  EXPECT_EQ(f.SeriesPress->data()->at(2999)->key, 29990 / 3600.0);
  EXPECT_DOUBLE_EQ(f.Downloaded.JobStartTime, 45366 + (14 * 3600 + 5 * 60 + 9) / 86400.0);
  ExpectUtilitiesUsable();
}

TEST_F(UtilitiesDownload, JobNumbersOutsideTheListAreRefused) {
  TForm1& f = StartThree();
  for (const char* answer : {"0", "-1", "4", "two"})
    prompts.AnswerText(QString::fromLatin1(answer));
  prompts.AnswerText(std::nullopt);
  f.ButtonDownloadJob->click();
  const std::vector<QString> messages = Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2],
            QStringLiteral("\"4\" is not one of the listed jobs. Enter a job number from 1 to 3."));
  EXPECT_EQ(
      messages[3],
      QStringLiteral("\"two\" is not one of the listed jobs. Enter a job number from 1 to 3."));
  EXPECT_TRUE(Shown(PromptType::SaveFile).empty());
  EXPECT_EQ(tool->CommandCount(CmdReadBlock), kCalibrationRead);
  EXPECT_EQ(Log().back(), "Finished Downloading");
  ExpectUtilitiesUsable();
}

TEST_F(UtilitiesDownload, FailedBlockReadsInTheLog) {
  struct Case {
    int failures;       // of the job's second block
    bool atStartBlock;  // the job's start block fails instead
    std::vector<std::string> lines;
  };
  const std::string check = "checksum error - resending data";
  const Case cases[] = {
      {1, false, {" 1.     FILE", "        # of Samples: 1023", "        # of Samples: 1500"}},
      {1, true, {check, " 1.     FILE", "        # of Samples: 1500"}},
      {6,
       false,
       {" 1.     FILE", "        # of Samples: 1023", check, check, check, check, check, check,
        "too many errors - operation aborted"}},
  };
  // The log on screen rewrites its last line otherwise than off screen, to the same text.
  for (const bool onScreen : {false, true})
    for (const Case& c : cases) {
      TForm1& f = StartThree();
      if (onScreen) {
        f.SetViewMode(ViewModes::FullUnsaved);
        f.PageControl1->setCurrentWidget(f.TabSheetUtilities);
        f.show();
        QApplication::processEvents();
        ASSERT_TRUE(f.RichEdit1->isVisible());
      }
      sim::FaultSpec fault = ToolFault(sim::FaultKind::CorruptByte, CmdReadBlock, 1, c.failures);
      fault.sector = 0;
      fault.block = c.atStartBlock ? 4 : 5;
      tool->AddFault(fault);
      const QString file = Path(QStringLiteral("failing.rec"));
      AnswerJob(QStringLiteral("1"), file, std::optional<QString>());
      prompts.AnswerText(std::nullopt);
      f.ButtonDownloadJob->click();
      std::vector<std::string> expected = ThreeJobListing();
      expected.push_back("");
      expected.push_back("Job    File Name");
      for (std::string line : c.lines) {
        if (line == " 1.     FILE") line = " 1.     " + file.toStdString();
        expected.push_back(line);
      }
      expected.push_back("Finished Downloading");
      EXPECT_EQ(Log(), expected) << onScreen;
      const size_t samples = c.failures == 6 ? 1023 : 1500;
      EXPECT_EQ(RecordLines(file).size(), kCountsHeaderLines + samples);
      ExpectUtilitiesUsable();
    }
}

TEST_F(UtilitiesDownload, LostHeaderRepliesNeverMergeJobs) {
  // Job 2's start header loses its reply in the listing and again in the walk, once each.
  TForm1& f = StartThree();
  sim::FaultSpec lost = ToolFault(sim::FaultKind::NoReply, CmdReadLine, 1, 1);
  lost.sector = 0;
  lost.block = 7;
  tool->AddFault(lost);
  sim::FaultSpec again = lost;
  again.nth = 3;  // the listing's retry is the second read of it, the walk's first the third
  tool->AddFault(again);
  const QString file = Path(QStringLiteral("job2.rec"));
  AnswerJob(QStringLiteral("2"), file, std::optional<QString>());
  prompts.AnswerText(std::nullopt);
  f.ButtonDownloadJob->click();
  EXPECT_EQ(Log(),
            Joined(ThreeJobListing(), {"", "Job    File Name", " 2.     " + file.toStdString(),
                                       "        # of Samples: 3000", "Finished Downloading"}));
}

TEST_F(UtilitiesDownload, StopDuringTheListingAndDuringAJob) {
  {
    TForm1& f = StartThree();
    env.onProcess = [&] {
      if (tool->CommandCount(CmdReadLine) == 4) f.ButtonStop->click();
    };
    f.ButtonDownloadJob->click();
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "Job       Maximum # of Samples ",
                                               JobLine(1, 2046), JobLine(2, 1023), "",
                                               "Job    File Name", "Finished Downloading"}));
    EXPECT_TRUE(Shown(PromptType::Input).empty());
    ExpectUtilitiesUsable();
  }
  {
    TForm1& f = StartThree();
    const QString file = Path(QStringLiteral("stopped.rec"));
    AnswerJob(QStringLiteral("2"), file, std::optional<QString>());
    // During the job's third block: that block is read and decoded, the next is not.
    AtBlockRead(kCalibrationRead + 3, [&f] { f.ButtonStop->click(); });
    f.ButtonDownloadJob->click();
    EXPECT_EQ(Log(),
              Joined(ThreeJobListing(),
                     {"", "Job    File Name", " 2.     " + file.toStdString(),
                      "        # of Samples: 3000", "Process Stopped", "Finished Downloading"}));
    EXPECT_EQ(Shown(PromptType::Input).size(), 2u);  // no prompt after the stop
    EXPECT_EQ(RecordLines(file).size(), kCountsHeaderLines + 3000);
    ExpectUtilitiesUsable();
  }
}

TEST_F(UtilitiesDownload, CancelPaths) {
  TForm1& f = StartThree();
  const QString file = Path(QStringLiteral("cancel.rec"));
  AnswerJob(QStringLiteral("3"), std::nullopt);                    // the save dialog cancelled
  AnswerJob(QStringLiteral("3"), file, std::optional<QString>());  // the start time cancelled
  prompts.AnswerText(std::nullopt);
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  f.ButtonDownloadJob->click();
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  EXPECT_EQ(Log(),
            Joined(ThreeJobListing(), {"", "Job    File Name", " 3.     " + file.toStdString(),
                                       "        # of Samples: 500", "Finished Downloading"}));
  EXPECT_EQ(Shown(PromptType::SaveFile).size(), 2u);
  // Cancel takes the current date and time, to the second.
  const double t = f.Downloaded.JobStartTime;
  EXPECT_EQ(std::fmod(std::round(t * 86400e3), 1000.0), 0.0);
  const auto days = [](const QDateTime& d) {
    return d.date().toJulianDay() - 2415019 + d.time().msecsSinceStartOfDay() / 86400e3;
  };
  EXPECT_GE(t, days(before));
  EXPECT_LE(t, days(after));
  ExpectUtilitiesUsable();
}

TEST_F(UtilitiesDownload, StartTimeDefaultTakenAsItStands) {
  // OK on the proposed start time gives exactly the time shown, in every user's locale; Albanian
  // writes a time of day that the locale's own parser does not read back.
  struct LocaleReset {
    ~LocaleReset() { QLocale::setDefault(QLocale::c()); }
  } reset;
  const auto days = [](const QDateTime& d) {
    return d.date().toJulianDay() - 2415019 + d.time().msecsSinceStartOfDay() / 86400e3;
  };
  for (const char* name : {"C", "en_US", "de_DE", "sq_AL"}) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    TForm1& f = StartThree();
    bool answered = false;
    prompts.OnShown = [this, &answered](const PromptRecord& r) {
      if (r.Text != QStringLiteral("Enter Start Time: ") || answered) return;
      answered = true;
      prompts.AnswerText(r.DefaultText);
    };
    // The default goes in as the start time's answer; the next job number finds none and ends.
    AnswerJob(QStringLiteral("3"), Path(QStringLiteral("default.rec")));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    f.ButtonDownloadJob->click();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    prompts.OnShown = nullptr;
    EXPECT_TRUE(Messages().empty()) << name;
    EXPECT_EQ(Shown(PromptType::Input).size(), 3u) << name;
    const double t = f.Downloaded.JobStartTime;
    EXPECT_EQ(std::fmod(std::round(t * 86400e3), 1000.0), 0.0) << name;
    EXPECT_GE(t, days(before)) << name;
    EXPECT_LE(t, days(after)) << name;
  }
}

TEST_F(UtilitiesDownload, InvalidStartTimeIsAskedAgain) {
  TForm1& f = StartThree();
  const QString file = Path(QStringLiteral("again.rec"));
  prompts.AnswerText(QStringLiteral("1"));
  prompts.AnswerText(file);
  prompts.AnswerText(QStringLiteral("yesterday"));
  prompts.AnswerText(QStringLiteral("1 Jan 2025 00:30:00"));
  prompts.AnswerText(std::nullopt);
  f.ButtonDownloadJob->click();
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral("'yesterday' is not a valid date and time.")});
  const std::vector<std::string> lines = RecordLines(file);
  ASSERT_GT(lines.size(), kCountsHeaderLines);
  EXPECT_EQ(lines[0], "Start of job:  01/01/2025 12:30:00 AM");
  ExpectUtilitiesUsable();
}

TEST_F(UtilitiesDownload, StartTimeInTheUsersAndTheCommonForms) {
  // The user's (here the C locale's) short date and long time, the month-first form of the
  // record file's header and the ISO form.
  for (const char* typed : {"15 Mar 2024 14:05:09", "3/15/2024 2:05:09 PM",
                            "03/15/2024 02:05:09 PM", "2024-03-15 14:05:09"}) {
    TForm1& f = StartThree();
    const QString file = Path(QStringLiteral("typed.rec"));
    AnswerJob(QStringLiteral("3"), file, QString::fromLatin1(typed));
    prompts.AnswerText(std::nullopt);
    f.ButtonDownloadJob->click();
    EXPECT_TRUE(Messages().empty()) << typed;
    const std::vector<std::string> lines = RecordLines(file);
    ASSERT_GT(lines.size(), kCountsHeaderLines) << typed;
    EXPECT_EQ(lines[0], "Start of job:  03/15/2024 02:05:09 PM") << typed;
  }
}

TEST_F(UtilitiesDownload, LoRaToolTakesTheStartTimeFromTheHeader) {
  sim::ToolConfig config;
  config.deviceType = sim::kDeviceLoRa900;
  jobs = {GeneratedJob(500)};
  jobs[0].loraStartTime = true;
  jobs[0].startUnixSeconds = 1781511000;  // 15 June 2026 08:10:00
  TForm1& f = Start(jobs, config);
  const QString file = Path(QStringLiteral("lora.rec"));
  AnswerJob(QStringLiteral("1"), file);
  prompts.AnswerText(std::nullopt);
  f.ButtonDownloadJob->click();
  EXPECT_EQ(Shown(PromptType::Input).size(), 2u);  // no start-time prompt
  const std::vector<std::string> lines = RecordLines(file);
  ASSERT_EQ(lines.size(), kCountsHeaderLines + 500);
  EXPECT_EQ(lines[0], "Start of job:  06/15/2026 08:10:00 AM");
}

TEST_F(UtilitiesDownload, CountsBoxChangedDuringTheJob) {
  TForm1& f = StartThree();
  const QString file = Path(QStringLiteral("order.rec"));
  AnswerJob(QStringLiteral("2"), file, std::optional<QString>());
  prompts.AnswerText(std::nullopt);
  AtBlockRead(kCalibrationRead + 2, [&f] { f.CheckBoxSaveCountsFirst->setChecked(true); });
  f.ButtonDownloadJob->click();
  const std::vector<std::string> lines = RecordLines(file);
  ASSERT_EQ(lines.size(), kCountsHeaderLines + 3000);
  EXPECT_EQ(lines[5], "  Time            Pressure     Temperature");
  // The first block's lines end with the counts, the later ones begin with them.
  const auto [p0, t0] = Counts(1, 0);
  EXPECT_EQ(lines[kCountsHeaderLines].substr(42),
            Right(std::to_string(p0), 10) + Right(std::to_string(t0), 10));
  const auto [p1, t1] = Counts(1, 1023);
  EXPECT_EQ(lines[kCountsHeaderLines + 1023].substr(10, 20),
            Right(std::to_string(p1), 10) + Right(std::to_string(t1), 10));
}

TEST_F(UtilitiesDownload, NoneSerialAndFailedCalibrationLoad) {
  {
    TForm1& f = StartThree();
    f.EditSN->setText(QStringLiteral("None"));
    f.RichEdit1->setPlainText(QStringLiteral("kept"));
    f.ButtonDownloadJob->click();
    EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(prompts.Shown.empty());
    EXPECT_EQ(tool->CommandCount(CmdReadBlock), 0u);
    ExpectUtilitiesUsable();
  }
  {
    TForm1& f = StartThree();
    tool->AddFault(ToolFault(sim::FaultKind::NoReply, CmdReadBlock, 1, 0));  // every read
    f.RichEdit1->setPlainText(QStringLiteral("kept"));
    f.ButtonDownloadJob->click();
    // No listing and no prompt: the load's own line stays.
    EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("kept\ncommunications error"));
    EXPECT_TRUE(Shown(PromptType::Input).empty());
    EXPECT_EQ(tool->CommandCount(CmdReadLine), 0u);
    ExpectUtilitiesUsable();
  }
}

TEST_F(UtilitiesDownload, RecordFileThatCannotBeCreatedOrWritten) {
  {
    TForm1& f = StartThree();
    const QString file = Path(QStringLiteral("missing/dir/x.rec"));
    AnswerJob(QStringLiteral("1"), file, std::optional<QString>());
    f.ButtonDownloadJob->click();
    const std::vector<QString> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("An error occurred while opening file.\n") + file));
    EXPECT_EQ(Log().back(), "Finished Downloading");
    EXPECT_EQ(Shown(PromptType::Input).size(), 2u);  // the download ended there
    ExpectUtilitiesUsable();
  }
  {
    TForm1& f = StartThree();
    constexpr rlim_t kLimit = 16384;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = kLimit;
    const QString file = Path(QStringLiteral("full.rec"));
    AnswerJob(QStringLiteral("2"), file, std::optional<QString>());
    AtBlockRead(kCalibrationRead + 1, [&] { setrlimit(RLIMIT_FSIZE, &limited); });
    f.ButtonDownloadJob->click();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    const std::vector<QString> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("An error occurred while writing file.\n") + file))
        << messages[0].toStdString();
    EXPECT_EQ(QFile(file).size(), static_cast<qint64>(kLimit));
    EXPECT_EQ(Log().back(), "Finished Downloading");
    ExpectUtilitiesUsable();
  }
}

TEST_F(UtilitiesDownload, ViewFile) {
  TForm1& f = StartThree();
  f.RichEdit1->setPlainText(QStringLiteral("log"));
  f.ButtonViewFile->click();
  EXPECT_EQ(Messages(),
            std::vector<QString>{QStringLiteral("No record file has been written yet.")});
  EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("log"));

  f.RecordFileName = Path(QStringLiteral("absent.rec"));
  f.ButtonViewFile->click();
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_TRUE(Messages()[1].startsWith(QStringLiteral("The file ") + f.RecordFileName +
                                       QStringLiteral(" cannot be opened")));
  EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("log"));

  QFile file(Path(QStringLiteral("view.rec")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Start of job:  x\r\nSerial number: 12\xBA\r\n");
  file.close();
  f.RecordFileName = file.fileName();
  f.ButtonViewFile->click();
  EXPECT_EQ(f.RichEdit1->toPlainText(),
            QStringLiteral("Start of job:  x\nSerial number: 12\u00BA"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace downsight::test
