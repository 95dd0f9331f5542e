// Both downloads against a virtual tool that holds a reply back past its command's time-out and
// then answers what arrived meanwhile, in order: one held-back reply leaves the record file, the
// counts file and the job list exactly as a faultless run leaves them; a tool that holds every
// reply of a command back gets the failure message, and the samples before it are kept.
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DownloadWindow.h"
#include "RecordFileCheck.h"
#include "download/window/DownloadDialogue.h"

namespace downsight::test {
namespace {

constexpr int kCalibrationRead = 1;  // the calibration data's block read comes first
constexpr int kBlockHeldMs = 6000;   // past the block read's 5000 ms
constexpr int kLineHeldMs = 1500;    // past the line read's 1000 ms
// Past every wait of the six reads of a block or a line, the settle times between them included.
constexpr int kBlockNeverInTimeMs = 60000;
constexpr int kLineNeverInTimeMs = 10000;

struct Outcome {
  QByteArray file;
  std::vector<std::string> jobs;  // the job dialog's lines, or the Utilities listing
  std::vector<QString> messages;
};

QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

sim::FaultSpec Held(uint8_t code, int ms, int nth = 1, int times = 1) {
  sim::FaultSpec f = ToolFault(sim::FaultKind::Hold, code, nth, times);
  f.param = ms;
  return f;
}

sim::FaultSpec HeldAt(uint8_t code, int ms, std::pair<int, int> at, int nth = 1, int times = 1) {
  sim::FaultSpec f = Held(code, ms, nth, times);
  f.sector = at.first;
  f.block = at.second;
  return f;
}

class LateReplyDownload : public DownloadWindowTest {
 protected:
  // Jobs of 2, 3 and 1 blocks (blocks 4-5, 7-9 and 10; block 6 is bad), erased from block 11.
  void StartThree(bool paced = false) {
    sim::ToolConfig config;
    config.pace = paced;  // replies at 115200 baud: a block reply takes 712 ms on the line
    Start({GeneratedJob(1500), GeneratedJob(3000), GeneratedJob(500)}, config);
  }

  // "Download" on the Graph page of job 2 into a file of its own, with `faults` on the tool.
  Outcome Graph(const std::vector<sim::FaultSpec>& faults, const QString& name,
                bool paced = false) {
    StartThree(paced);
    for (const sim::FaultSpec& f : faults) tool->AddFault(f);
    Outcome r;
    prompts.AnswerModal([&r](QDialog& dialog) {
      auto& dlg = dynamic_cast<TDownloadDlg&>(dialog);
      for (int i = 0; i < dlg.lstJobs->count(); ++i)
        r.jobs.push_back(dlg.lstJobs->item(i)->text().toStdString());
      dlg.lstJobs->setCurrentRow(1);
      return QDialog::Accepted;
    });
    const QString file = Path(name);
    prompts.AnswerText(file);
    form->ButtonDownload->click();
    r.file = Contents(file);
    r.messages = Messages();
    ExpectUsable();
    return r;
  }

  // "Download" on the Utilities page of job 2 into a counts file, with `faults` on the tool.
  Outcome Utilities(const std::vector<sim::FaultSpec>& faults, const QString& name) {
    StartThree();
    form->CheckBoxSaveCountsFirst->setChecked(true);
    for (const sim::FaultSpec& f : faults) tool->AddFault(f);
    // Both runs write the same name into the file, so the files compare byte for byte.
    const QString file = Path(QStringLiteral("counts.rec"));
    QFile::remove(file);
    prompts.AnswerText(QStringLiteral("2"));
    prompts.AnswerText(file);
    prompts.AnswerText(QStringLiteral("15 Mar 2024 14:05:09"));
    prompts.AnswerText(QString());
    form->ButtonDownloadJob->click();
    Outcome r;
    r.file = Contents(file);
    QFile::copy(file, Path(name));
    // The listing, up to its last line; the lines of the download that follow it log each
    // failed block read.
    for (const QString& line : form->RichEdit1->toPlainText().split(QLatin1Char('\n'))) {
      r.jobs.push_back(line.toStdString());
      if (line.startsWith(QStringLiteral("Finished - "))) break;
    }
    r.messages = Messages();
    return r;
  }
};

TEST_F(LateReplyDownload, OneHeldBackReplyLeavesTheGraphDownloadAsIfNothingHappened) {
  const Outcome faultless = Graph({}, QStringLiteral("faultless.rec"));
  ASSERT_EQ(faultless.jobs.size(), 3u);
  ASSERT_FALSE(faultless.file.isEmpty());
  ASSERT_TRUE(faultless.messages.empty());
  const struct {
    const char* name;
    sim::FaultSpec fault;
    bool paced;
  } cases[] = {
      {"calibration block", Held(CmdReadBlock, kBlockHeldMs, kCalibrationRead), false},
      {"first block of the job", HeldAt(CmdReadBlock, kBlockHeldMs, {0, 7}), false},
      {"second block of the job", HeldAt(CmdReadBlock, kBlockHeldMs, {0, 8}), false},
      {"second block of the job, paced", HeldAt(CmdReadBlock, kBlockHeldMs, {0, 8}), true},
      {"bad block bitmap", Held(CmdReadLine, kLineHeldMs), false},
      {"header of job 2", HeldAt(CmdReadLine, kLineHeldMs, {0, 7}), false},
      {"header of job 2, paced", HeldAt(CmdReadLine, kLineHeldMs, {0, 7}), true},
      {"header of a continuation block", HeldAt(CmdReadLine, kLineHeldMs, {0, 5}), false},
      {"header of the erased block", HeldAt(CmdReadLine, kLineHeldMs, {0, 11}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome late = Graph({c.fault}, QStringLiteral("late.rec"), c.paced);
    EXPECT_EQ(late.jobs, faultless.jobs);
    EXPECT_TRUE(late.file == faultless.file) << late.file.size() << " bytes";
    EXPECT_TRUE(late.messages.empty());
  }
}

TEST_F(LateReplyDownload, OneHeldBackReplyLeavesTheCountsFileAsIfNothingHappened) {
  const Outcome faultless = Utilities({}, QStringLiteral("faultless.rec"));
  ASSERT_FALSE(faultless.file.isEmpty());
  const struct {
    const char* name;
    sim::FaultSpec fault;
  } cases[] = {
      {"calibration block", Held(CmdReadBlock, kBlockHeldMs, kCalibrationRead)},
      {"first block of the job", HeldAt(CmdReadBlock, kBlockHeldMs, {0, 7})},
      {"last block of the job", HeldAt(CmdReadBlock, kBlockHeldMs, {0, 9})},
      {"bad block bitmap", Held(CmdReadLine, kLineHeldMs)},
      {"header of job 2 in the listing", HeldAt(CmdReadLine, kLineHeldMs, {0, 7})},
      {"header of job 3 in the listing", HeldAt(CmdReadLine, kLineHeldMs, {0, 10})},
      {"header of job 2 in the download", HeldAt(CmdReadLine, kLineHeldMs, {0, 7}, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome late = Utilities({c.fault}, QStringLiteral("late.rec"));
    EXPECT_EQ(late.jobs, faultless.jobs);
    EXPECT_TRUE(late.file == faultless.file) << late.file.size() << " bytes";
    EXPECT_TRUE(late.messages.empty());
  }
}

TEST_F(LateReplyDownload, EveryReplyHeldBackEndsWithTheMessageAndKeepsTheSamplesBefore) {
  Graph({}, QStringLiteral("faultless.rec"));
  // Every reply to the job's third block comes too late: its first two blocks are kept.
  const Outcome blocks = Graph({HeldAt(CmdReadBlock, kBlockNeverInTimeMs, {0, 9}, 1, 0)},
                               QStringLiteral("blocks.rec"));
  EXPECT_EQ(blocks.messages,
            std::vector<QString>{
                QStringLiteral("An error occurred while downloading - download operation halted")});
  const std::vector<std::string> all = RecordLines(Path(QStringLiteral("faultless.rec")));
  const std::vector<std::string> kept = RecordLines(Path(QStringLiteral("blocks.rec")));
  ASSERT_EQ(kept.size(), kHeaderLines + 2 * 1023);
  EXPECT_EQ(kept,
            std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(kept.size())));
  EXPECT_EQ(tool->CommandCount(CmdReadBlock), static_cast<uint64_t>(kCalibrationRead + 2 + 6));

  // Every reply to job 2's header comes too late: the scan fails and names the block.
  const Outcome header =
      Graph({HeldAt(CmdReadLine, kLineNeverInTimeMs, {0, 7}, 1, 0)}, QStringLiteral("header.rec"));
  EXPECT_EQ(header.messages,
            std::vector<QString>{QStringLiteral(
                "Read tool block header failed at sector 0, block 7. Download data aborted!")});
  EXPECT_TRUE(header.file.isEmpty());
  EXPECT_EQ(tool->CommandCount(CmdReadBlock), 0u);
}

}  // namespace
}  // namespace downsight::test
