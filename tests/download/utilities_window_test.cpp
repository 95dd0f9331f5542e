// "Download" on the Utilities page against the in-process virtual tool: the listing in the log,
// the job-number prompts, the save dialog and start time, the counts record file and the graph,
// the log lines of failed reads, stops and cancels; and "View File".
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "DefaultLocale.h"
#include "DownloadWindow.h"
#include "RecordFileCheck.h"

namespace downsight::test {
namespace {

constexpr uint64_t kCalibrationRead = 1;  // the calibration data's block read comes first
// Sample k of a written job stands at line index 7 + k, so the first sample of the job's second
// block is at 7 + 1023 = 1030.
constexpr size_t kCountsHeaderLines = 7;

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

// The listing gives a job's capacity, not its true length: callers pass blocks times 1023, so a
// job of 1500 samples in two blocks is listed as 2046.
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
      ASSERT_EQ(line.substr(0, 10), PointFixed(hours, 5, 10)) << k;
      const auto [p, t] = Counts(j, k);
      ASSERT_EQ(line.substr(10, 10), Right(std::to_string(p), 10)) << k;
      ASSERT_EQ(line.substr(20, 10), Right(std::to_string(t), 10)) << k;
      double psi = 0, degC = 0;
      sim::ProfileAt(jobs[j].profile, hours, &psi, &degC);
      ASSERT_NEAR(PointNumber(line.substr(30, 16)), psi, kPsiTolerance) << k;
      ASSERT_NEAR(PointNumber(line.substr(46, 16)), degC, kDegCTolerance) << k;
    }
  }
  static std::string Right(const std::string& s, size_t w) {
    return s.size() >= w ? s : Blanks(w - s.size()) + s;
  }

  // Job j here and laid[j] are the same job. Both count from 0, so the job the user calls 2 has
  // index 1.
  std::vector<sim::JobSpec> jobs;
};

TEST_F(UtilitiesDownload, ListingThenNoJobAsked) {
  struct Case {
    std::vector<sim::JobSpec> jobs;
    std::vector<std::string> listing;
    sim::GeneratorOptions options;
  };
  sim::GeneratorOptions full;
  // With the memory filled, the last job takes every block the first leaves: 500 samples use one
  // block, so job 2 is listed with 504 * 1023 = 515592 samples.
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
    // The old text is missing from the expected log below, which shows that a listing clears the
    // log before it writes.
    f.RichEdit1->setPlainText(QStringLiteral("earlier text"));
    prompts.AnswerText(std::nullopt);  // Cancel at the first prompt
    f.ButtonDownloadJob->click();
    // Cancelling at once still writes the table heading and the closing line, because the heading
    // comes before the first prompt.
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
  // Set before the click, so that both the header and the sample lines put the counts ahead of the
  // values.
  f.CheckBoxSaveCountsFirst->setChecked(true);
  const QString file = Path(QStringLiteral("counts.rec"));
  AnswerJob(QStringLiteral("2"), file, QStringLiteral("15 Mar 2024 14:05:09"));
  prompts.AnswerText(QString());  // an empty answer ends the prompting
  f.ButtonDownloadJob->click();

  // The listing says 3069 for this job, yet the download reports 3000: the true length is known
  // only once the last block has been decoded.
  EXPECT_EQ(Log(),
            Joined(ThreeJobListing(), {"", "Job    File Name", " 2.     " + file.toStdString(),
                                       "        # of Samples: 3000", "Finished Downloading"}));
  const std::vector<const PromptRecord*> saves = Shown(PromptType::SaveFile);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0]->DefaultText, QStringLiteral("File2.rec"));
  EXPECT_EQ(saves[0]->Directory, QString());
  EXPECT_EQ(saves[0]->Filter, QStringLiteral("Data files (*.rec);;any files (*.*)"));
  const std::vector<const PromptRecord*> inputs = Shown(PromptType::Input);
  // Three inputs: the job number, the start time and the job number again, which the empty answer
  // ends.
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
  // Samples are 10 seconds apart, so the last one, number 2999, lies at 29990 s or about 8.33
  // hours. Both sides make the same division, which allows an exact comparison.
  EXPECT_EQ(f.SeriesPress->data()->at(2999)->key, 29990 / 3600.0);
  // The start time is kept in days since 30 December 1899: 15 March 2024 is day 45366, and
  // 14:05:09 is 50709 of the day's 86400 seconds.
  EXPECT_DOUBLE_EQ(f.Downloaded.JobStartTime, 45366 + (14 * 3600 + 5 * 60 + 9) / 86400.0);
  ExpectUtilitiesUsable();
}

// One click, two jobs: each into its own file, the series cleared before the second, one beep
// for every usable block the walk looks at.
TEST_F(UtilitiesDownload, TwoJobsInOneClickClearTheSeriesBetweenThem) {
  TForm1& f = StartThree();
  const QString third = Path(QStringLiteral("third.rec"));
  const QString first = Path(QStringLiteral("first.rec"));
  AnswerJob(QStringLiteral("3"), third, QStringLiteral("15 Mar 2024 14:05:09"));
  AnswerJob(QStringLiteral("1"), first, QStringLiteral("16 Mar 2024 08:00:00"));
  prompts.AnswerText(QString());
  // What the graph holds when the second job number is asked for.
  int seriesAtSecondPrompt = -1;
  int beepsAtSecondPrompt = -1;
  int numberPrompts = 0;
  prompts.OnShown = [&](const PromptRecord& r) {
    if (r.Type != PromptType::Input || r.Text != QStringLiteral("Enter Job Number to Download"))
      return;
    if (++numberPrompts == 2) {
      seriesAtSecondPrompt = f.SeriesPress->dataCount();
      beepsAtSecondPrompt = prompts.Beeps;
    }
  };
  f.ButtonDownloadJob->click();
  prompts.OnShown = nullptr;

  EXPECT_EQ(Log(), Joined(ThreeJobListing(),
                          {"", "Job    File Name", " 3.     " + third.toStdString(),
                           "        # of Samples: 500", " 1.     " + first.toStdString(),
                           "        # of Samples: 1500", "Finished Downloading"}));
  bool complete = false;
  ASSERT_EQ(RecordLines(third, &complete).size(), kCountsHeaderLines + 500);
  EXPECT_TRUE(complete);
  ASSERT_EQ(RecordLines(first, &complete).size(), kCountsHeaderLines + 1500);
  EXPECT_TRUE(complete);
  EXPECT_EQ(seriesAtSecondPrompt, 500);
  ASSERT_EQ(f.SeriesPress->dataCount(), 1500);
  ASSERT_EQ(f.SeriesTemp->dataCount(), 1500);
  EXPECT_EQ(f.SeriesPress->data()->at(0)->key,
            static_cast<double>(sim::SampleSeconds(jobs[0], 0)) / 3600.0);
  // Job 3: block 10 and the erased block 11; job 1: blocks 4, 5 and 7, where job 2 starts (the
  // bad block 6 is not looked at).
  EXPECT_EQ(beepsAtSecondPrompt, 2);
  EXPECT_EQ(prompts.Beeps, 2 + 3);
  ExpectUtilitiesUsable();
}

TEST_F(UtilitiesDownload, JobNumbersOutsideTheListAreRefused) {
  TForm1& f = StartThree();
  // The values just outside the range at both ends, a negative number and a word. Each refusal
  // shows a message and asks again, so the four answers need a fifth to end the loop.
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
  // The calibration read is the only block read: the listing uses line reads, and a refused number
  // never reaches the job's data.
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
  // Block 7 is where job 2 starts. If a lost reply there were taken for a block without a job
  // start, blocks 7 to 9 would join job 1, which would then be listed with 5 * 1023 = 5115
  // samples.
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
      // Stop is clicked from inside the event processing of the listing itself, as a user's click
      // would arrive while the tool is being read.
      if (tool->CommandCount(CmdReadLine) == 4) f.ButtonStop->click();
    };
    f.ButtonDownloadJob->click();
    // The stop falls within job 2, which is listed with the one block counted so far, 1023 instead
    // of 3069. The line with the number of files found is left out, and no job number is asked
    // for.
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
    // The third block is also the job's last, so all 3000 samples are decoded and written although
    // the log reports a stop.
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
  // A cancelled save dialog drops this job without a log line and returns to the job-number
  // prompt, so job 3 can be asked for again.
  AnswerJob(QStringLiteral("3"), std::nullopt);                    // the save dialog cancelled
  AnswerJob(QStringLiteral("3"), file, std::optional<QString>());  // the start time cancelled
  prompts.AnswerText(std::nullopt);
  // The start time has no milliseconds and may therefore lie up to a second before the clock
  // reading, so the window is widened by a second on each side.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  f.ButtonDownloadJob->click();
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  EXPECT_EQ(Log(),
            Joined(ThreeJobListing(), {"", "Job    File Name", " 3.     " + file.toStdString(),
                                       "        # of Samples: 500", "Finished Downloading"}));
  EXPECT_EQ(Shown(PromptType::SaveFile).size(), 2u);
  // Cancel takes the current date and time, to the second.
  const double t = f.Downloaded.JobStartTime;
  // Scaling a fraction of a day up to milliseconds is not exact in a double, so the product is
  // rounded before it is tested for whole seconds.
  EXPECT_EQ(std::fmod(std::round(t * 86400e3), 1000.0), 0.0);
  // Day 0 is 30 December 1899, Julian day 2415019, the same count as JobStartTime, so the two can
  // be compared directly.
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
    // The default locale belongs to the whole process; restoring it in a destructor covers every
    // way out of the test, so later tests find the C locale again.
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
      // Answers the start-time prompt once per round. Were the proposed text refused, the prompt
      // would come back without an answer instead of being fed the same text for ever.
      if (r.Text != QStringLiteral("Enter Start Time: ") || answered) return;
      answered = true;
      prompts.AnswerText(r.DefaultText);
    };
    // The default goes in as the start time's answer; the next job number finds none and ends.
    AnswerJob(QStringLiteral("3"), Path(QStringLiteral("default.rec")));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    f.ButtonDownloadJob->click();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // The hook refers to this round's answered variable, so it is removed before that goes out of
    // scope.
    prompts.OnShown = nullptr;
    EXPECT_TRUE(Messages().empty()) << name;
    // The job number, the start time and the next job number. A fourth input would mean that the
    // default was refused and asked for again.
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
  // Queued one by one because AnswerJob takes a single start time, and here the first is refused.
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
  // Half past midnight is written as 12:30 AM in the header's 12-hour form.
  EXPECT_EQ(lines[0], "Start of job:  01/01/2025 12:30:00 AM");
  ExpectUtilitiesUsable();
}

TEST_F(UtilitiesDownload, StartTimeInTheUsersOwnForms) {
  // The user's short date and long or short time, or ISO 8601; a form of another locale is
  // refused with the message and asked again. The header line shows what was read.
  DefaultLocale locale;
  const struct {
    const char* locale;
    const char* typed;
    const char* header;  // nullptr: refused
  } cases[] = {
      {"C", "15 Mar 2024 14:05:09", "Start of job:  03/15/2024 02:05:09 PM"},
      {"C", "2024-03-15 14:05:09", "Start of job:  03/15/2024 02:05:09 PM"},
      {"C", "3/15/2024 2:05:09 PM", nullptr},
      {"en_US", "3/15/24 2:05:09 PM", "Start of job:  03/15/2024 02:05:09 PM"},
      {"en_US", "03/15/2024 02:05:09 PM", "Start of job:  03/15/2024 02:05:09 PM"},
      {"en_GB", "3/4/2024 10:00:00", "Start of job:  04/03/2024 10:00:00 AM"},
      {"en_GB", "04/12/2024 9:30:00", "Start of job:  12/04/2024 09:30:00 AM"},
      {"en_GB", "13/4/2024 10:00:00", "Start of job:  04/13/2024 10:00:00 AM"},
      {"en_GB", "3/15/2024 2:05:09 PM", nullptr},
      // Before 30 December 1899 and at the calendar's start.
      {"en_GB", "29/12/1899 12:00:00", "Start of job:  12/29/1899 12:00:00 PM"},
      {"en_GB", "1/1/0001 00:00:01", "Start of job:  01/01/0001 12:00:01 AM"},
      {"de_DE", "15.03.24 14:05:09", "Start of job:  03/15/2024 02:05:09 PM"},
      {"de_DE", "2024-03-15T14:05:09", "Start of job:  03/15/2024 02:05:09 PM"},
      {"de_DE", "03/15/2024 02:05:09 PM", nullptr},
      // The locale's time separator, the "/" of the date whatever the locale.
      {"id_ID", "15/03/2024 14.05.09", "Start of job:  03/15/2024 02.05.09 PM"},
      // The time on the other clock, or with ':'.
      {"en_US", "3/15/2024 14:05:09", "Start of job:  03/15/2024 02:05:09 PM"},
      {"en_GB", "3/4/2024 2:05:09 PM", "Start of job:  04/03/2024 02:05:09 PM"},
      {"id_ID", "15/03/2024 14:05:09", "Start of job:  03/15/2024 02.05.09 PM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
    locale.Set(c.locale);
    TForm1& f = StartThree();
    const QString file = Path(QStringLiteral("typed.rec"));
    AnswerJob(QStringLiteral("3"), file, QString::fromLatin1(c.typed));
    // A refused text is asked again; the ISO form is taken then.
    if (c.header == nullptr) prompts.AnswerText(QStringLiteral("2024-01-02 03:04:05"));
    prompts.AnswerText(std::nullopt);
    f.ButtonDownloadJob->click();
    const std::vector<std::string> lines = RecordLines(file);
    ASSERT_GT(lines.size(), kCountsHeaderLines);
    if (c.header != nullptr) {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(lines[0], c.header);
      // The sample lines' numbers with the locale's decimal separator.
      std::string hours =
          PointFixed(static_cast<double>(sim::SampleSeconds(jobs[2], 1)) / 3600.0, 5, 10);
      const bool comma = std::string(c.locale) == "de_DE" || std::string(c.locale) == "id_ID";
      if (comma) std::replace(hours.begin(), hours.end(), '.', ',');
      EXPECT_EQ(lines[kCountsHeaderLines + 1].substr(0, 10), hours);
    } else {
      EXPECT_EQ(Messages(),
                std::vector<QString>{QStringLiteral("'") + QString::fromLatin1(c.typed) +
                                     QStringLiteral("' is not a valid date and time.")});
      EXPECT_EQ(lines[0], "Start of job:  01/02/2024 03:04:05 AM");
    }
  }
}

TEST_F(UtilitiesDownload, LoRaToolTakesTheStartTimeFromTheHeader) {
  sim::ToolConfig config;
  config.deviceType = sim::kDeviceLoRa900;
  jobs = {GeneratedJob(500)};
  jobs[0].loraStartTime = true;
  // The value is 20619 days and 29400 seconds after the start of 1970, which is 08:10:00 UTC; the
  // header line below shows that same time.
  jobs[0].startUnixSeconds = 1781511000;  // 15 June 2026 08:10:00
  TForm1& f = Start(jobs, config);
  const QString file = Path(QStringLiteral("lora.rec"));
  // No start time is queued. A prompt for one would take the answer meant for the next job number,
  // and the count of inputs below would show it.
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
  // The box changes while the job's second block is being read, when the first block's lines are
  // already laid out. The order is thus chosen block by block, while the column heading keeps the
  // order the job began with.
  AtBlockRead(kCalibrationRead + 2, [&f] { f.CheckBoxSaveCountsFirst->setChecked(true); });
  f.ButtonDownloadJob->click();
  const std::vector<std::string> lines = RecordLines(file);
  ASSERT_EQ(lines.size(), kCountsHeaderLines + 3000);
  EXPECT_EQ(lines[5], "  Time            Pressure     Temperature");
  // The first block's lines end with the counts, the later ones begin with them.
  const auto [p0, t0] = Counts(1, 0);
  // With the counts last, the hours and the two values take 10 + 16 + 16 = 42 characters and the
  // counts follow.
  EXPECT_EQ(lines[kCountsHeaderLines].substr(42),
            Right(std::to_string(p0), 10) + Right(std::to_string(t0), 10));
  // Sample 1023 is the first of the second block. With the counts first, they fill the 20
  // characters after the hours.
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
    // With no serial number the click does nothing at all: the log is not cleared and no block is
    // read.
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
    // The count shown is that of the whole sample lines the file holds, behind its seven lines
    // of header and titles.
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const qsizetype wholeLines = written.readAll().count("\r\n");
    ASSERT_GT(wholeLines, 7);
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "        # of Samples: " + std::to_string(wholeLines - 7));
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
  // A failed view leaves the log alone: the text is replaced only once the file could be opened.
  EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("log"));

  f.RecordFileName = Path(QStringLiteral("absent.rec"));
  f.ButtonViewFile->click();
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_TRUE(Messages()[1].startsWith(QStringLiteral("The file ") + f.RecordFileName +
                                       QStringLiteral(" cannot be opened")));
  EXPECT_EQ(f.RichEdit1->toPlainText(), QStringLiteral("log"));

  QFile file(Path(QStringLiteral("view.rec")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Byte BA alone is not valid UTF-8, so the expected U+00BA shows that the file is read as
  // Latin-1. Each CR LF becomes one line break, and the last one adds no empty line.
  file.write("Start of job:  x\r\nSerial number: 12\xBA\r\n");
  file.close();
  f.RecordFileName = file.fileName();
  f.ButtonViewFile->click();
  EXPECT_EQ(f.RichEdit1->toPlainText(),
            QStringLiteral("Start of job:  x\nSerial number: 12\u00BA"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The window closed during a block read: the block the close cut short is not taken, nothing
// more is sent, and the file keeps the blocks read before.
TEST_F(UtilitiesDownload, ClosingTheWindowDuringABlockReadKeepsTheCompleteBlocks) {
  TForm1& f = StartThree();
  const QString file = Path(QStringLiteral("closed.rec"));
  AnswerJob(QStringLiteral("2"), file, std::optional<QString>());
  CloseWindowDuring(CmdReadBlock, kCalibrationRead + 3);  // job 2's third block
  f.ButtonDownloadJob->click();
  ASSERT_TRUE(closedAtMs.has_value());
  EXPECT_LE(env.NowMs() - *closedAtMs, 201u);
  EXPECT_EQ(tool->FrameLog().size(), framesAtClose);
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().count("\r\n"), static_cast<qsizetype>(kCountsHeaderLines + 2046));
}

// A counts file of `lines` sample lines behind a header whose serial number and calibration
// date hold characters of the code page's bytes 0x80..0x9F; returns the text the log must show.
QString WriteLargeCountsFile(const QString& path, int lines) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray bytes =
      "Start of job:  03/15/2024 02:05:09 PM\r\nSerial number: \x80\x96\x92\x93\r\n"
      "Calibration:   30\x96"
      "12\x96"
      "2026\r\n";
  QString text = QStringLiteral(
      "Start of job:  03/15/2024 02:05:09 PM\nSerial number: \u20AC\u2013\u2019\u201C\n"
      "Calibration:   30\u201312\u20132026");
  for (int i = 0; i < lines; ++i) {
    const QByteArray line = QByteArray::number(i).rightJustified(10, ' ') + "     14.700";
    bytes += line + "\r\n";
    text += QLatin1Char('\n') + QString::fromLatin1(line);
  }
  file.write(bytes);
  return text;
}

// A file of several megabytes comes in pieces with the window's events handled between them,
// under the hourglass and with the operations disabled; it shows byte for byte the characters
// of the code page.
TEST_F(UtilitiesDownload, ViewFileLoadsALargeFileInPiecesInTheCodePage) {
  TForm1& f = StartThree();
  f.RecordFileName = Path(QStringLiteral("large.rec"));
  const QString expected = WriteLargeCountsFile(f.RecordFileName, 200000);
  int pumps = 0, busy = 0;
  env.onProcess = [&] {
    ++pumps;
    const QCursor* cursor = QApplication::overrideCursor();
    busy += cursor != nullptr && cursor->shape() == Qt::WaitCursor &&
            !f.ButtonDownloadJob->isEnabled() && !f.ButtonFormatTool->isEnabled();
  };
  f.ButtonViewFile->click();
  EXPECT_GT(pumps, 10);
  EXPECT_EQ(busy, pumps);
  EXPECT_EQ(f.RichEdit1->toPlainText(), expected);
  // The log's last line is the file's: what the log writes next goes behind it.
  EXPECT_EQ(f.RichEdit1->document()->lastBlock().text(),
            expected.mid(expected.lastIndexOf(QLatin1Char('\n')) + 1));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ExpectUtilitiesUsable();
}

// The loaded file reads as a file set whole: the caret at its start, the view at its top and a
// scroll bar whose range counts the file's lines.
TEST_F(UtilitiesDownload, ViewFileLeavesTheCaretAtTheTopAndTheScrollBarOverEveryLine) {
  TForm1& f = StartThree();
  f.show();
  f.PageControl1->setCurrentWidget(f.TabSheetUtilities);
  QCoreApplication::processEvents();
  f.RecordFileName = Path(QStringLiteral("large.rec"));
  const int lines = 3 + 20000;
  WriteLargeCountsFile(f.RecordFileName, lines - 3);
  f.ButtonViewFile->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(f.RichEdit1->textCursor().position(), 0);
  const QScrollBar* bar = f.RichEdit1->verticalScrollBar();
  EXPECT_EQ(bar->value(), 0);
  // The range is the lines less those in view; every line is shorter than the log is wide.
  const int inView = f.RichEdit1->viewport()->height() / f.RichEdit1->fontMetrics().lineSpacing();
  EXPECT_LE(bar->maximum(), lines);
  EXPECT_GE(bar->maximum(), lines - inView - 2);
}

// "View File" clicked again, or the window closed, while a file loads.
TEST_F(UtilitiesDownload, ViewFileAgainOrACloseDuringTheLoad) {
  {
    TForm1& f = StartThree();
    f.RecordFileName = Path(QStringLiteral("large.rec"));
    const QString expected = WriteLargeCountsFile(f.RecordFileName, 100000);
    int clicks = 0;
    env.onEvent = [&] {
      if (clicks++ == 3) f.ButtonViewFile->click();
      return false;
    };
    f.ButtonViewFile->click();
    EXPECT_EQ(f.RichEdit1->toPlainText(), expected);  // the file once, whole
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ExpectUtilitiesUsable();
    CloseWindow();
  }
  TForm1& f = StartThree();
  f.RecordFileName = Path(QStringLiteral("large.rec"));
  const QString expected = WriteLargeCountsFile(f.RecordFileName, 100000);
  int pumps = 0;
  env.onEvent = [&] {
    if (++pumps == 3) f.close();
    return false;
  };
  f.ButtonViewFile->click();
  EXPECT_EQ(pumps, 3);  // no piece after the close
  EXPECT_TRUE(expected.startsWith(f.RichEdit1->toPlainText()));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace downsight::test
