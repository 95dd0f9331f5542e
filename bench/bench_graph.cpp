// Redraw of the Graph page's chart holding 4.2 million points per series, offscreen at
// 1600 x 1000 pixels: into a pixmap, and the widget's own replot at about that size.
//
//   downsight_bench_graph [points]      (default 4200000)
#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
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
constexpr size_t kBlockPoints = 1023;

// A well test sampled every 10 s with a little noise, as a long job looks.
downsight::JobSeries SyntheticJob(long points) {
  downsight::JobSeries s;
  s.Reserve(static_cast<size_t>(points));
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise in each run, so
  // results can be compared.
  uint32_t noise = 12345;
  for (long i = 0; i < points; ++i) {
    noise = noise * 1664525u + 1013904223u;
    // The upper 24 bits are scaled to the range from -0.5 up to but not including 0.5. The noise
    // is thus at most 2.5 either way in pressure and 0.1 in temperature.
    const double jitter = static_cast<double>(noise >> 8) / (1u << 24) - 0.5;
    // The phase runs from 0 to just below 1 whatever the number of points, so the curves keep
    // their shape: about 6.4 waves of pressure and 4 of temperature across the job.
    const double phase = static_cast<double>(i) / static_cast<double>(points);
    s.hours.push_back(static_cast<double>(i) * 10.0 / 3600.0);
    s.pressure.push_back(3000.0 + 1500.0 * std::sin(phase * 40.0) + jitter * 5.0);
    s.temperature.push_back(80.0 + 20.0 * std::cos(phase * 25.0) + jitter * 0.2);
  }
  return s;
}

// Prints the mean and best time of a draw in ms and returns the mean.
template <typename Draw>
double Measure(const char* what, Draw draw) {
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
  return total / kRounds;
}

// A chart of the library's own defaults (1-pixel pens) with the same points and axes.
void BareChart(QCustomPlot& bare, const QCustomPlot& chart, const downsight::JobSeries& job) {
  const QVector<double> hours(job.hours.begin(), job.hours.end());
  const QVector<double> pressure(job.pressure.begin(), job.pressure.end());
  const QVector<double> temperature(job.temperature.begin(), job.temperature.end());
  bare.addGraph(bare.xAxis, bare.yAxis)->setData(hours, pressure, true);
  bare.yAxis2->setVisible(true);
  bare.addGraph(bare.xAxis, bare.yAxis2)->setData(hours, temperature, true);
  bare.resize(chart.size());
  bare.rescaleAxes();
  bare.replot();
}

// The share of pixels in which two images of one size differ, in percent.
double DifferingPixelsPercent(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 100;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  long differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) differing += p[col] != q[col];
  }
  return 100.0 * static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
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
  const downsight::JobSeries job = SyntheticJob(points);
  QElapsedTimer fill;
  fill.start();
  {
    // As a download appends them: room for the whole job, then one block's points at a time.
    downsight::GraphJobPoints graph(form.SeriesPress, form.SeriesTemp);
    graph.Clear();
    graph.Reserve(job.size());
    for (size_t i = 0; i < job.size(); i += kBlockPoints) {
      const size_t n = std::min(kBlockPoints, job.size() - i);
      graph.Append(&job.hours[i], &job.pressure[i], &job.temperature[i], n);
    }
  }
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

  // "Copy to Clipboard" beside a chart of the library's defaults rendered and copied the same way.
  QCustomPlot bare;
  BareChart(bare, *chart, job);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const double copyMs = Measure("Copy to Clipboard", [&] { form.ButtonCopyGraph->click(); });
  const double bareMs = Measure("bare chart, same copy", [&] {
    clipboard->setImage(bare.toPixmap(bare.width(), bare.height()).toImage());
  });
  std::printf("  %-30s %.2f (goal <= 1.5)\n", "copy / bare chart", copyMs / bareMs);
  form.ButtonCopyGraph->click();
  const QImage copied = clipboard->image();
  const QImage rendered = chart->toPixmap(chart->width(), chart->height()).toImage();
  std::printf("  %-30s %d x %d (chart %d x %d), %.2f %% of pixels differ from toPixmap\n",
              "copied image", copied.width(), copied.height(), chart->width(), chart->height(),
              DifferingPixelsPercent(copied, rendered));
  return 0;
}
