// "Download" end to end: the main window with its real serial path (QtSerialTransport and
// QtLinkEnvironment) against downsight-toolsim on a pseudo-terminal holding generated jobs, the
// tool information and the calibration data in its coefficient block.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "JobGenerator.h"
#include "MainFormEndToEnd.h"
#include "RecordFileCheck.h"
#include "ScriptedPrompts.h"
#include "TestDirectory.h"
#include "ToolSimInfo.h"
#include "ToolSimJobs.h"
#include "VirtualTool.h"
#include "app/MainForm.h"
#include "download/window/DownloadDialogue.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"

namespace downsight::test {
namespace {

using DownloadEndToEnd = MainFormEndToEnd;

// Expected values come from the same sample generators the simulator uses, so nothing here is read
// back from the tool to check itself.
TEST_F(DownloadEndToEnd, SecondOfThreeJobsIntoItsRecordFileAndOntoTheGraph) {
  Connect({QStringLiteral("--device-type"), QStringLiteral("lora"), QStringLiteral("--jobs"),
           QStringLiteral("3"), QStringLiteral("--tool-info")});
  // What the program laid: the sample jobs with their start times, and the information block.
  const std::vector<sim::JobSpec> jobs = sim::SampleJobs(3, true);
  // The configuration repeats the --device-type lora option given to the child process; with
  // another type, the information computed here need not match what the simulator laid.
  sim::ToolConfig config;
  config.deviceType = sim::kDeviceLoRa900;
  const sim::ToolInformation info = sim::SampleToolInformation(sim::VirtualTool(config));

  QStringList lines;
  // Both answers are queued before the click, because the whole download runs inside it. The job
  // list is copied while the dialogue is open, and the cast to a reference throws if a different
  // dialogue appears. Row 1 is the second job, as rows count from 0.
  prompts.AnswerModal([&lines](QDialog& dialog) {
    auto& dlg = dynamic_cast<TDownloadDlg&>(dialog);
    for (int i = 0; i < dlg.lstJobs->count(); ++i) lines << dlg.lstJobs->item(i)->text();
    dlg.lstJobs->setCurrentRow(1);
    return QDialog::Accepted;
  });
  const QString file = dir->Path(QStringLiteral("job2.rec"));
  prompts.AnswerText(file);
  form->ButtonDownload->click();

  // 2500, 3200 and 3900 samples fill 3, 4 and 4 blocks of 1023 records.
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Job  1. 3069 Samples"),
                                QStringLiteral("Job  2. 4092 Samples"),
                                QStringLiteral("Job  3. 4092 Samples")}));
  // Dialogue and file prompts are expected here; a message of any kind fails the test and its text
  // is printed.
  for (const PromptRecord& shown : prompts.Shown) {
    EXPECT_NE(shown.Type, PromptType::Message) << shown.Text.toStdString();
  }
  bool complete = false;
  const std::vector<std::string> written = RecordLines(file, &complete);
  EXPECT_TRUE(complete);
  // Stops the test on a short file, since the header comparison below takes kHeaderLines elements
  // from the start.
  ASSERT_GE(written.size(), kHeaderLines);
  // Job 2 started on 16 December 2026 at 08:10:00.
  EXPECT_EQ(
      std::vector<std::string>(written.begin(), written.begin() + kHeaderLines),
      ExpectedHeader("739966.29400000", info.fields[0], info.fields[8], "hours,psi,DegC", "10000"));
  // The file holds the 3200 real samples of job 2, not the 4092 the dialogue lists for its four
  // whole blocks; the unused rest of the last block must not be written.
  ASSERT_EQ(written.size(), kHeaderLines + static_cast<size_t>(jobs[1].sampleCount));
  ExpectSampleLines(written, kHeaderLines, jobs[1], 0, jobs[1].sampleCount);
  ExpectGraphsHoldTheLines(form->SeriesPress, form->SeriesTemp, written, kHeaderLines);
  EXPECT_TRUE(form->SeriesPress->visible());
  EXPECT_TRUE(form->SeriesTemp->visible());
  EXPECT_TRUE(form->ButtonDownload->isEnabled());
}

TEST_F(DownloadEndToEnd, UtilitiesDownloadWritesTheCountsFileLineByLine) {
  Connect({QStringLiteral("--device-type"), QStringLiteral("lora"), QStringLiteral("--jobs"),
           QStringLiteral("3"), QStringLiteral("--tool-info")});
  // The same memory in-process, for the raw counts of every record.
  sim::ToolConfig config;
  config.deviceType = sim::kDeviceLoRa900;
  // The twin is laid with the same three jobs as the child process, so its flash can stand for the
  // memory that the window reads over the serial line.
  sim::VirtualTool twin(config);
  std::string error;
  ASSERT_TRUE(sim::LaySampleJobs(twin, 3, &error)) << error;
  const std::vector<sim::JobSpec> jobs = sim::SampleJobs(3, true);
  const sim::ToolInformation info = sim::SampleToolInformation(sim::VirtualTool(config));
  const std::vector<std::pair<int, int>> blocks = sim::DataBlocksInWalkOrder(twin.Flash());

  const QString file = dir->Path(QStringLiteral("counts2.rec"));
  // The answers are taken in this order: the job number, counted from 1, then the file name, then
  // an empty one.
  prompts.AnswerText(QStringLiteral("2"));
  prompts.AnswerText(file);
  prompts.AnswerText(QString());
  form->ButtonDownloadJob->click();

  const QStringList log = form->RichEdit1->toPlainText().split(QLatin1Char('\n'));
  // Guards the mid() below, which compares just the last three lines and leaves open what the log
  // shows before them.
  ASSERT_GE(log.size(), 4);
  EXPECT_EQ(log.mid(log.size() - 3),
            (QStringList{QStringLiteral(" 2.     ") + file,
                         QStringLiteral("        # of Samples: %1").arg(jobs[1].sampleCount),
                         QStringLiteral("Finished Downloading")}));
  bool complete = false;
  const std::vector<std::string> lines = RecordLines(file, &complete);
  EXPECT_TRUE(complete);
  // Seven heading lines come first, so the line of sample k is lines[7 + k].
  ASSERT_EQ(lines.size(), 7u + static_cast<size_t>(jobs[1].sampleCount));
  // Job 2 started on 16 December 2026 at 08:10:00 (the LoRa header's start time).
  EXPECT_EQ(lines[0], "Start of job:  12/16/2026 08:10:00 AM");
  EXPECT_EQ(lines[1], "File name:     " + file.toStdString());
  EXPECT_EQ(lines[2], "Serial number: " + info.fields[0]);
  EXPECT_EQ(lines[3], "Calibration:   " + info.fields[8]);
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "  Time            Pressure     Temperature");
  EXPECT_EQ(lines[6], " (Hours)           (psi)          (degC)");
  // Job 1 fills three blocks; job 2 starts in the fourth usable data block.
  const size_t firstBlock = 3;
  for (int k = 0; k < jobs[1].sampleCount; ++k) {
    const std::string& line = lines[7 + static_cast<size_t>(k)];
    // The columns are 10 for the time, 16 for pressure, 16 for temperature and 10 for each raw
    // count, 62 in all. Checking the length first keeps the substr() calls below within the line.
    ASSERT_EQ(line.size(), 62u) << k << ": " << line;
    // The first sample after each wrap of the 16-bit time is written one second later.
    const uint64_t seconds = sim::SampleSeconds(jobs[1], k);
    // Whole-number division by 65536 counts the wraps so far. With samples at 65535 and 65540
    // seconds the count goes from 0 to 1, so the second is expected at 65541 seconds. Sample 0 has
    // no predecessor and is never shifted.
    const bool firstAfterWrap =
        k > 0 && seconds / 65536 != sim::SampleSeconds(jobs[1], k - 1) / 65536;
    const double hours = static_cast<double>(seconds + (firstAfterWrap ? 1 : 0)) / 3600.0;
    ASSERT_EQ(line.substr(0, 10), PointFixed(hours, 5, 10)) << k;
    double psi = 0, degC = 0;
    // The profile is evaluated at the time written in the line, so the extra second after a wrap
    // counts here too.
    sim::ProfileAt(jobs[1].profile, hours, &psi, &degC);
    ASSERT_NEAR(PointNumber(line.substr(10, 16)), psi, kPsiTolerance) << k;
    ASSERT_NEAR(PointNumber(line.substr(26, 16)), degC, kDegCTolerance) << k;
    // A block has 1023 samples of 8 bytes, and its first 8 bytes are skipped. Sample 1022 lies at
    // byte 8184 of the job's first block; sample 1023 moves on to the next block, at byte 8.
    const auto [s, b] = blocks[firstBlock + static_cast<size_t>(k / 1023)];
    const uint8_t* r = twin.Flash().Block(s, b) + (k % 1023 + 1) * 8;
    char text[32];
    // Each count is three bytes, highest first, so it is at most 16777215; its 8 digits fit the
    // width of 10, and both columns make exactly the 20 characters left from position 42.
    std::snprintf(text, sizeof text, "%10u%10u",
                  static_cast<unsigned>(r[2] << 16 | r[3] << 8 | r[4]),
                  static_cast<unsigned>(r[5] << 16 | r[6] << 8 | r[7]));
    ASSERT_EQ(line.substr(42), text) << k;
  }
  // This download fills the graph as well, with one point for each sample and none for the unused
  // records.
  EXPECT_EQ(form->SeriesPress->dataCount(), jobs[1].sampleCount);
  EXPECT_TRUE(form->ButtonDownloadJob->isEnabled());
}

}  // namespace
}  // namespace downsight::test
