// A full-memory job downloaded by the main window ("Download") from downsight-toolsim over a
// pseudo-terminal: wall time and peak memory against the unpaced tool, then the first blocks of
// the same job from the paced tool (115200 baud) beside the time their replies take on the line.
//
//   downsight_bench_download [paced blocks]      (default 40; 0 skips the paced run)
#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../tests/e2e/ToolSimProcess.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "download/window/DownloadDialogue.h"
#include "link/LinkConstants.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

namespace {

using downsight::bench::PeakMegabytes;
using downsight::bench::StartTool;
using downsight::test::ToolSimProcess;
using Window = downsight::bench::Window<>;

constexpr int kDefaultPacedBlocks = 40;
constexpr int kMaxPacedBlocks = 250;     // within sector 0, behind the reserved blocks
constexpr int kLineReplyBytes = 5 + 69;  // acknowledgement and a 64-byte data reply
constexpr double kSecondsPerByte = 10.0 / downsight::kBaudRate;

int MessagesShown(const downsight::ScriptedPrompts& prompts) {
  int n = 0;
  for (const auto& r : prompts.Shown) n += r.Type == downsight::PromptType::Message;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the program does: the application object took the C library's locale from the
  // environment.
  downsight::KeepCNumberFormat();
  int pacedBlocks = kDefaultPacedBlocks;
  if (argc > 1) pacedBlocks = std::clamp(std::atoi(argv[1]), 0, kMaxPacedBlocks);
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/downsight-bench-download-XXXXXX"));
  if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
  const QStringList fullMemory = {"--memory-id", "4", "--jobs", "1", "--fill-memory"};

  {
    ToolSimProcess sim(QStringLiteral(DOWNSIGHT_TOOLSIM_PATH));
    if (!StartTool(sim, fullMemory)) return 1;
    Window w;
    if (!w.Connect(sim.Slave())) {
      std::fprintf(stderr, "the window did not find the tool\n");
      return 1;
    }
    const double before = PeakMegabytes();
    QString line;
    w.prompts.AnswerModal([&line](QDialog& dialog) {
      auto& dlg = dynamic_cast<downsight::TDownloadDlg&>(dialog);
      if (dlg.lstJobs->count() > 0) line = dlg.lstJobs->item(0)->text();
      dlg.lstJobs->setCurrentRow(0);
      return QDialog::Accepted;
    });
    const QString file = QDir(dir.path()).filePath(QStringLiteral("full.rec"));
    w.prompts.AnswerText(file);
    QElapsedTimer timer;
    timer.start();
    w.form->ButtonDownload->click();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("Full-memory job (16 sectors) by \"Download\", unpaced virtual tool\n");
    std::printf("  job line             %s\n", line.toLocal8Bit().constData());
    std::printf("  points on the graph  %d\n", w.form->SeriesPress->dataCount());
    std::printf("  record file          %.1f MB\n",
                static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0));
    std::printf("  messages shown       %d\n", MessagesShown(w.prompts));
    std::printf("  wall time            %.2f s (scan, calibration, blocks, file, graph)\n",
                seconds);
    std::printf("  peak memory          %.0f MB (%.0f MB before the download; goal <= 300)\n",
                PeakMegabytes(), before);
  }

  if (pacedBlocks == 0) return 0;
  {
    ToolSimProcess sim(QStringLiteral(DOWNSIGHT_TOOLSIM_PATH));
    if (!StartTool(sim, fullMemory + QStringList{"--pace"})) return 1;
    Window w;
    if (!w.Connect(sim.Slave())) {
      std::fprintf(stderr, "the window did not find the paced tool\n");
      return 1;
    }
    // The job's first blocks: from its start at [0, 4] to an end row `pacedBlocks` further on.
    w.form->JobTable.Reset();
    w.form->JobTable[0] = {0, 4};
    w.form->JobTable.GrowJobTable();
    w.form->JobTable[1] = {0, 4 + pacedBlocks};
    w.form->RecordFileName = QDir(dir.path()).filePath(QStringLiteral("paced.rec"));
    QElapsedTimer timer;
    timer.start();
    const bool ok = w.form->DownloadJob(0);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The calibration data's block, the job's blocks and one bitmap line, as the tool sends them.
    const double wire =
        ((pacedBlocks + 1.0) * downsight::kBlockFrameLength + kLineReplyBytes) * kSecondsPerByte;
    std::printf("The first %d blocks of the job by DownloadJob, paced virtual tool\n", pacedBlocks);
    std::printf("  result               %s, %d points\n", ok ? "ok" : "failed",
                w.form->SeriesPress->dataCount());
    std::printf("  wall time            %.3f s\n", seconds);
    std::printf("  replies on the line  %.3f s at %d baud\n", wire, downsight::kBaudRate);
    std::printf("  ratio to the line    %.4f (goal <= 1.01)\n", seconds / wire);
  }
  return 0;
}
