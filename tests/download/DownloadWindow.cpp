/*
 * Prepares a main window on a virtual tool whose memory holds generated jobs, and scripts what a
 * download test does with it. Start builds the tool, lays calibration and jobs into its flash and
 * opens the window. AnswerDownload and AtBlockRead only store answers and actions, so they must be
 * called before the download is started. Afterwards FirstShown looks up a prompt and ExpectUsable
 * checks that the window is ready again.
 */
#include "DownloadWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "CalibrationFile.h"
#include "SensorModel.h"
#include "app/ProgressFrm.h"
#include "app/WaitingInformationFrm.h"
#include "download/window/DownloadDialogue.h"
#include "tool/ToolRecords.h"

namespace downsight::test {

sim::JobSpec GeneratedJob(int samples, double interval) {
  sim::JobSpec job;
  job.sampleCount = samples;
  job.sampleIntervalSeconds = interval;
  // 3600 samples at 1 second last 1 hour, so the profile peaks at 0.4 hours and ends with the last
  // sample.
  const double hours = samples * interval / 3600.0;
  job.profile = {{0, 14.7, 25}, {hours * 0.4, 3000, 80}, {hours, 1000, 60}};
  return job;
}

sim::FaultSpec ToolFault(sim::FaultKind kind, uint8_t code, int nth, int times) {
  sim::FaultSpec f;
  f.kind = kind;
  f.code = code;
  f.nth = nth;
  f.times = times;
  return f;
}

TForm1& DownloadWindowTest::Start(const std::vector<sim::JobSpec>& jobs,
                                  const sim::ToolConfig& config,
                                  const std::vector<std::pair<int, int>>& badBlocks,
                                  const sim::GeneratorOptions& options) {
  // The old window goes first, because the next line destroys the tool it was using.
  CloseWindow();
  tool = std::make_unique<sim::VirtualTool>(config);
  const sim::SensorModel model = sim::SensorModel::Standard();
  sim::InitializeMemory(tool->Flash(), badBlocks);
  std::string error;
  const std::string dat = sim::CalibrationDatText(model, {}, &error);
  EXPECT_FALSE(dat.empty()) << error;
  EXPECT_TRUE(sim::LayCoefficientBlock(tool->Flash(), dat));
  laid = sim::LayJobs(tool->Flash(), jobs, model, options);
  // The tool was created before its memory was filled, so it has to read the table again.
  tool->ReadBadBlockTable();

  OpenWindow(config);
  form->ToolSettings.AtmosphericPressure = 14.7f;
  form->SettingsRecordKnown = true;  // as a tool read leaves it
  form->EditSN->setText(QStringLiteral("1234"));
  form->EditCalDate->setText(QStringLiteral("15/12/2026"));
  form->EditPrRating->setText(QStringLiteral("10000"));
  return *form;
}

QString DownloadWindowTest::Path(const QString& name) const {
  return dir->Path(name);
}

void DownloadWindowTest::AnswerDownload(int row, const QString& fileName) {
  prompts.AnswerModal([row](QDialog& dialog) {
    auto& jobs = dynamic_cast<TDownloadDlg&>(dialog);
    // A negative row keeps the dialogue's own selection.
    if (row >= 0) jobs.lstJobs->setCurrentRow(row);
    return jobs.OKBtn->isEnabled() ? QDialog::Accepted : QDialog::Rejected;
  });
  prompts.AnswerText(fileName.isEmpty() ? std::nullopt : std::optional<QString>(fileName));
}

// Returns null if no such prompt was shown; the pointer refers into prompts.Shown and lasts only
// while that list is unchanged.
const PromptRecord* DownloadWindowTest::FirstShown(PromptType type) const {
  for (const PromptRecord& r : prompts.Shown)
    if (r.Type == type) return &r;
  return nullptr;
}

void DownloadWindowTest::AtBlockRead(uint64_t reads, std::function<void()> action) {
  auto done = std::make_shared<bool>(false);
  env.onProcess = [this, reads, action, done] {
    if (*done || tool->CommandCount(CmdReadBlock) < reads) return;
    *done = true;
    action();
  };
}

void DownloadWindowTest::ExpectUsable(bool portOpen) const {
  EXPECT_TRUE(form->ButtonConnectToTool->isEnabled());
  EXPECT_EQ(form->ButtonDownload->isEnabled(), portOpen);
  EXPECT_EQ(form->ButtonDownloadAll->isEnabled(), portOpen);
  EXPECT_TRUE(form->ButtonCopyGraph->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(form->findChild<TProgressForm*>(), nullptr);
  EXPECT_EQ(form->findChild<TWaitingInformationForm*>(), nullptr);
  EXPECT_EQ(form->findChild<TDownloadDlg*>(), nullptr);
}

}  // namespace downsight::test
