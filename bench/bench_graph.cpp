// Redraw of the Graph page's chart holding 4.2 million points per series, offscreen at
// 1600 x 1000 pixels: into a pixmap, and the widget's own replot at about that size.
//
//   downsight_bench_graph [points]      (default 4200000)
#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "download/window/JobGraph.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

namespace {

constexpr long kDefaultPoints = 4200000;
constexpr long kMaxPoints = 20000000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kRounds = 10;
constexpr uint32_t kPressureAndTemperature = 4;

// A well test sampled every 10 s with a little noise, as a long job looks.
downsight::JobSeries SyntheticJob(long points) {
  downsight::JobSeries s;
  s.Reserve(static_cast<size_t>(points));
  uint32_t noise = 12345;
  for (long i = 0; i < points; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double jitter = static_cast<double>(noise >> 8) / (1u << 24) - 0.5;
    const double phase = static_cast<double>(i) / static_cast<double>(points);
    s.hours.push_back(static_cast<double>(i) * 10.0 / 3600.0);
    s.pressure.push_back(3000.0 + 1500.0 * std::sin(phase * 40.0) + jitter * 5.0);
    s.temperature.push_back(80.0 + 20.0 * std::cos(phase * 25.0) + jitter * 0.2);
  }
  return s;
}

template <typename Draw>
void Measure(const char* what, Draw draw) {
  draw();  // the first draw lays out the axes and fills caches
  double best = 1e9, total = 0;
  for (int r = 0; r < kRounds; ++r) {
    QElapsedTimer timer;
    timer.start();
    draw();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    best = std::min(best, ms);
    total += ms;
  }
  std::printf("  %-30s mean %.1f ms, best %.1f ms (goal <= 100)\n", what, total / kRounds, best);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the program does: the application object took the C library's locale from the
  // environment.
  downsight::KeepCNumberFormat();
  long points = kDefaultPoints;
  if (argc > 1) points = std::clamp(std::atol(argv[1]), 1L, kMaxPoints);
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/downsight-bench-graph-XXXXXX"));
  if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;

  downsight::ScriptedPrompts prompts;
  downsight::QtLinkEnvironment env;
  downsight::QtSerialTransport port;
  downsight::FormContext context{prompts, env, &port, {QStringLiteral("/m")}};
  downsight::TForm1 form(context);
  form.Identity.SubID = kPressureAndTemperature;
  downsight::JobSeries job = SyntheticJob(points);
  QElapsedTimer fill;
  fill.start();
  downsight::MoveJobSeriesIntoGraphs(job, form.SeriesPress, form.SeriesTemp);
  const double fillMs = static_cast<double>(fill.nsecsElapsed()) / 1e6;

  std::printf("Graph with %ld points per series, offscreen\n", points);
  std::printf("  %-30s %.1f ms\n", "points into both series", fillMs);
  QCustomPlot* chart = form.Chart1;
  form.PageControl1->setCurrentIndex(downsight::kPageGraph);
  form.show();
  form.resize(form.width() + kWidth - chart->width(), form.height() + kHeight - chart->height());
  QApplication::processEvents();
  QElapsedTimer shown;
  shown.start();
  form.ShowDownloadedSeries();
  std::printf("  %-30s %.1f ms\n", "shown, axes fitted, drawn",
              static_cast<double>(shown.nsecsElapsed()) / 1e6);
  QApplication::processEvents();
  Measure("into a 1600 x 1000 pixmap", [&] { chart->toPixmap(kWidth, kHeight); });
  char label[64];
  std::snprintf(label, sizeof label, "replot at %d x %d", chart->width(), chart->height());
  Measure(label, [&] { chart->replot(QCustomPlot::rpImmediateRefresh); });
  return 0;
}
