// The main window against downsight-toolsim over a pseudo-terminal: the erase of a sixteen-sector
// tool's job data ("Erase Jobs", unpaced tool: wall time and the application's own CPU time per
// erased block), and the "Block" dump (the time from a block in ReadData to its 16,384 digits
// painted in RichEdit1).
//
//   downsight_bench_maintenance [dump runs]      (default 50)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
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
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

namespace {

using downsight::bench::CpuSeconds;
using downsight::bench::StartTool;
using downsight::test::ToolSimProcess;
using Window = downsight::bench::Window<>;

constexpr int kDefaultDumpRuns = 50;
// The product is 4080, so 4076 blocks remain. Both figures per block in the report are divided by
// this number, not by a count taken during the erase.
constexpr int kErasedBlocks = 16 * 255 - 4;  // blocks 0..254 of 16 sectors less the reserved

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the program does: the application object took the C library's locale from the
  // environment.
  downsight::KeepCNumberFormat();
  int dumpRuns = kDefaultDumpRuns;
  if (argc > 1) dumpRuns = std::clamp(std::atoi(argv[1]), 1, 10000);
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/downsight-bench-maintenance-XXXXXX"));
  if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;

  ToolSimProcess sim(QStringLiteral(DOWNSIGHT_TOOLSIM_PATH));
  if (!StartTool(sim, {"--memory-id", "4", "--jobs", "1", "--fill-memory"})) return 1;
  Window w;
  if (!w.Connect(sim.Slave())) {
    std::fprintf(stderr, "the window did not find the tool\n");
    return 1;
  }
  downsight::TForm1& f = *w.form;
  f.SetViewMode(downsight::ViewModes::FullUnsaved);
  f.show();
  QApplication::processEvents();

  // "Block": one read of a full block, then the dump from ReadData to the painted text.
  f.PageControl1->setCurrentWidget(f.TabSheetUtilities);
  f.SpinEditReadSector->setValue(3);
  f.SpinEditReadBlock->setValue(100);
  f.ButtonReadBlock->click();
  QApplication::processEvents();
  std::vector<double> ms;
  for (int i = 0; i < dumpRuns; ++i) {
    QElapsedTimer timer;
    timer.start();
    f.ShowBlockHex();
    f.RichEdit1->viewport()->repaint();
    ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("\"Block\" dump, ReadData to 16,384 digits painted in RichEdit1 (%d runs)\n",
              dumpRuns);
  std::printf("  digits shown         %lld\n",
              static_cast<long long>(f.RichEdit1->toPlainText().size()));
  std::printf("  median               %.2f ms (goal <= 8)\n", ms[ms.size() / 2]);
  std::printf("  slowest              %.2f ms\n", ms.back());

  // "Erase Jobs" over all sixteen sectors.
  f.PageControl1->setCurrentWidget(f.TabSheetGraph);
  w.prompts.AnswerQuestion(true);
  const double cpuBefore = CpuSeconds();
  QElapsedTimer timer;
  timer.start();
  f.ButtonErase->click();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf("\"Erase Jobs\" on a sixteen-sector tool, unpaced virtual tool\n");
  std::printf("  status cell          %s\n", f.GridCell(0, 0).toLocal8Bit().constData());
  std::printf("  messages shown       %d\n", static_cast<int>(w.prompts.Shown.size()) - 1);
  std::printf("  wall time            %.2f s, %.3f ms per erased block (%d blocks)\n", seconds,
              seconds * 1000.0 / kErasedBlocks, kErasedBlocks);
  std::printf("  application CPU      %.2f s, %.3f ms per erased block\n", cpu,
              cpu * 1000.0 / kErasedBlocks);
  return 0;
}
