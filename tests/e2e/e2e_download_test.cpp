// "Download" end to end: the main window with its real serial path (QtSerialTransport and
// QtLinkEnvironment) against downsight-toolsim on a pseudo-terminal holding generated jobs, the
// tool information and the calibration data in its coefficient block.
#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "JobGenerator.h"
#include "RecordFileCheck.h"
#include "ScriptedPrompts.h"
#include "TestDirectory.h"
#include "ToolSimInfo.h"
#include "ToolSimProcess.h"
#include "VirtualTool.h"
#include "app/MainForm.h"
#include "download/window/DownloadDialogue.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"

namespace downsight::test {
namespace {

class DownloadEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::make_unique<TestDirectory>();
    ASSERT_TRUE(dir->IsValid());
  }
  void TearDown() override {
    form.reset();
    port.Close();
    sim.Stop();
    dir.reset();
  }

  // Starts the virtual tool and the window, and lets the window find and identify the tool.
  void Connect(const QStringList& options) {
    ASSERT_TRUE(sim.Start(options)) << sim.Errors().toStdString();
    qputenv("DOWNSIGHT_PORTS", QByteArray::fromStdString(sim.Slave()));
    FormContext context{prompts, env, &port, {QStringLiteral("/m")}};
    form = std::make_unique<TForm1>(context);
    form->ButtonConnectToTool->click();
    ASSERT_TRUE(form->Link.PortOpen());
    prompts.Shown.clear();
  }

  std::unique_ptr<TestDirectory> dir;
  ToolSimProcess sim{QStringLiteral(DOWNSIGHT_TOOLSIM_PATH)};
  ScriptedPrompts prompts;
  QtLinkEnvironment env;
  QtSerialTransport port;
  std::unique_ptr<TForm1> form;
};

TEST_F(DownloadEndToEnd, SecondOfThreeJobsIntoItsRecordFileAndOntoTheGraph) {
  Connect({QStringLiteral("--device-type"), QStringLiteral("lora"), QStringLiteral("--jobs"),
           QStringLiteral("3"), QStringLiteral("--tool-info")});
  // What the program laid: the sample jobs with their start times, and the information block.
  const std::vector<sim::JobSpec> jobs = sim::SampleJobs(3, true);
  sim::ToolConfig config;
  config.deviceType = sim::kDeviceLoRa900;
  const sim::ToolInformation info = sim::SampleToolInformation(sim::VirtualTool(config));

  QStringList lines;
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
  for (const PromptRecord& shown : prompts.Shown) {
    EXPECT_NE(shown.Type, PromptType::Message) << shown.Text.toStdString();
  }
  bool complete = false;
  const std::vector<std::string> written = RecordLines(file, &complete);
  EXPECT_TRUE(complete);
  ASSERT_GE(written.size(), kHeaderLines);
  // Job 2 started on 16 December 2026 at 08:10:00.
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + kHeaderLines),
            ExpectedHeader("739966.29400000", info.fields[0], info.fields[8], "hours,psi,DegC",
                           info.fields[1]));
  ASSERT_EQ(written.size(), kHeaderLines + static_cast<size_t>(jobs[1].sampleCount));
  ExpectSampleLines(written, kHeaderLines, jobs[1], 0, jobs[1].sampleCount);
  ExpectGraphsHoldTheLines(form->SeriesPress, form->SeriesTemp, written, kHeaderLines);
  EXPECT_TRUE(form->SeriesPress->visible());
  EXPECT_TRUE(form->SeriesTemp->visible());
  EXPECT_TRUE(form->ButtonDownload->isEnabled());
}

}  // namespace
}  // namespace downsight::test
