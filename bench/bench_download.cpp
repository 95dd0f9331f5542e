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
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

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
constexpr int kProbeMs = 10;

// A 10 ms timer on the window's event loop: the gaps between its calls are the window's stalls.
// A chart replot inside a gap is kept apart, so the download's one final replot can be left out.
class StallProbe {
 public:
  explicit StallProbe(QCustomPlot* chart) {
    QObject::connect(chart, &QCustomPlot::beforeReplot, &timer_,
                     [this] { replotStart_ = clock_.nsecsElapsed(); });
    QObject::connect(chart, &QCustomPlot::afterReplot, &timer_,
                     [this] { replotNs_ += clock_.nsecsElapsed() - replotStart_; });
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { EndGap(); });
    timer_.setTimerType(Qt::PreciseTimer);
  }
  void Start() {
    clock_.start();
    last_ = 0;
    timer_.start(kProbeMs);
  }
  void Stop() {
    EndGap();
    timer_.stop();
  }
  // The longest gap in ms, the replots of the last gap that held one left out; the replot's ms.
  double LongestMs(double& finalReplotMs) const {
    size_t lastReplot = gaps_.size();
    for (size_t i = 0; i < gaps_.size(); ++i)
      if (gaps_[i].replotNs > 0) lastReplot = i;
    qint64 worst = 0;
    finalReplotMs = 0;
    for (size_t i = 0; i < gaps_.size(); ++i) {
      qint64 ns = gaps_[i].ns;
      if (i == lastReplot) {
        ns -= gaps_[i].replotNs;
        finalReplotMs = static_cast<double>(gaps_[i].replotNs) / 1e6;
      }
      worst = std::max(worst, ns);
    }
    return static_cast<double>(worst) / 1e6;
  }

 private:
  struct Gap {
    qint64 ns, replotNs;
  };
  void EndGap() {
    const qint64 now = clock_.nsecsElapsed();
    gaps_.push_back({now - last_, replotNs_});
    last_ = now;
    replotNs_ = 0;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, replotStart_ = 0, replotNs_ = 0;
  std::vector<Gap> gaps_;
};

// Each comparison adds 1 or 0, so questions, file names and dialogs recorded in the same list are
// not counted.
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
    StallProbe probe(w.form->Chart1);
    QElapsedTimer timer;
    timer.start();
    probe.Start();
    w.form->ButtonDownload->click();
    probe.Stop();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    double finalReplotMs = 0;
    const double stallMs = probe.LongestMs(finalReplotMs);
    const int points = w.form->SeriesPress->dataCount();
    // Two series of 16-byte points beside what the program held before.
    const double floor = before + 2.0 * points * sizeof(QCPGraphData) / (1024.0 * 1024.0);
    std::printf("Full-memory job (16 sectors) by \"Download\", unpaced virtual tool\n");
    std::printf("  job line             %s\n", line.toLocal8Bit().constData());
    std::printf("  points on the graph  %d\n", points);
    std::printf("  record file          %.1f MB\n",
                static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0));
    std::printf("  messages shown       %d\n", MessagesShown(w.prompts));
    std::printf("  wall time            %.2f s (scan, calibration, blocks, file, graph)\n",
                seconds);
    std::printf("  peak memory          %.0f MB (%.0f MB before the download; goal <= 300)\n",
                PeakMegabytes(), before);
    std::printf("  memory floor         %.0f MB (before + two series of 16-byte points)\n", floor);
    std::printf("  peak / floor         %.3f (goal <= 1.05)\n", PeakMegabytes() / floor);
    std::printf(
        "  longest stall        %.1f ms by a %d ms timer, final replot (%.1f ms) aside "
        "(goal <= 100)\n",
        stallMs, kProbeMs, finalReplotMs);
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
