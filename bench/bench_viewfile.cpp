// "View File" on large counts files: how long the window goes without handling its events (the
// longest gap between two ticks of a 10 ms timer while the file loads) and the memory the load
// takes (peak resident memory above the window's own, against the file's size).
//
//   downsight_bench_viewfile [megabytes...]   (default 35 and 255; each size runs in a process
//                                              of its own, so each peak is its own)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchSupport.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "download/CountsRecordFile.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

namespace {

constexpr int kProbeMs = 10;
constexpr int kDefaultSizes[] = {35, 255};

// The process's resident memory now, in megabytes.
double ResidentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  }
  return 0;
}

// A counts file of about `megabytes` MB: the header, the titles and sample lines as the Utilities
// download writes them.
bool WriteCountsFile(const QString& path, int megabytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(
      "Start of job:  03/15/2024 02:05:09 PM\r\nFile name:     " + path.toLocal8Bit() +
      "\r\nSerial number: 1234\r\nCalibration:   30 Dec 2026\r\n\r\n"
      "  Time            Pressure     Temperature\r\n (Hours)           (psi)          (degC)\r\n");
  const qint64 target = qint64{megabytes} * 1024 * 1024;
  QByteArray chunk;
  char line[downsight::kMaxCountsLine];
  for (long i = 0; file.size() + chunk.size() < target; ++i) {
    const size_t n = downsight::FormatCountsLine(line, i / 3600.0, 4000 + (i % 9000) * 0.01,
                                                 20 + (i % 500) * 0.002, 8000000 + i % 65536,
                                                 9000000 + i % 4096, false, '.');
    chunk.append(line, static_cast<qsizetype>(n));
    if (chunk.size() >= (1 << 20)) {
      file.write(chunk);
      chunk.clear();
    }
  }
  file.write(chunk);
  return file.error() == QFileDevice::NoError;
}

int RunOne(int megabytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("large.rec"));
  if (!WriteCountsFile(path, megabytes)) {
    std::fprintf(stderr, "the file %s could not be written\n", qPrintable(path));
    return 1;
  }
  const double fileMb = static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0);

  downsight::ScriptedPrompts prompts;
  downsight::QtLinkEnvironment env;
  downsight::QtSerialTransport port;
  downsight::FormContext context{prompts, env, &port, {QStringLiteral("/m")}};
  downsight::TForm1 form(context);
  form.show();
  form.PageControl1->setCurrentWidget(form.TabSheetUtilities);
  QApplication::processEvents();
  form.RecordFileName = path;

  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout,
                   [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
  const double baseMb = ResidentMegabytes();
  const double basePeakMb = downsight::bench::PeakMegabytes();
  probe.start(kProbeMs);
  QElapsedTimer wall;
  wall.start();
  sinceTick.start();
  form.ButtonViewFile->click();
  longestGap = std::max(longestGap, sinceTick.elapsed());
  const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
  probe.stop();
  const double peakMb = std::max(downsight::bench::PeakMegabytes(), basePeakMb) - baseMb;
  const qsizetype shown = form.RichEdit1->document()->characterCount();

  std::printf("View File, %.1f MB counts file: loaded in %.2f s (%lld characters)\n", fileMb,
              seconds, static_cast<long long>(shown));
  std::printf("  longest gap between two ticks of a %d ms timer: %lld ms (stall %lld ms)\n",
              kProbeMs, static_cast<long long>(longestGap),
              static_cast<long long>(std::max<qint64>(0, longestGap - kProbeMs)));
  std::printf("  peak memory above the window's own: %.0f MB = %.2f x the file\n", peakMb,
              peakMb / fileMb);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--one") == 0) {
    QApplication app(argc, argv);
    // As the program does: the application object took the C library's locale from the
    // environment.
    downsight::KeepCNumberFormat();
    return RunOne(std::atoi(argv[2]));
  }
  QCoreApplication app(argc, argv);
  downsight::KeepCNumberFormat();
  QStringList sizes;
  for (int i = 1; i < argc; ++i) sizes << QString::fromLocal8Bit(argv[i]);
  if (sizes.isEmpty()) {
    for (const int mb : kDefaultSizes) sizes << QString::number(mb);
  }
  int failures = 0;
  for (const QString& size : sizes) {
    QProcess one;
    one.setProcessChannelMode(QProcess::ForwardedChannels);
    one.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), size});
    one.waitForFinished(-1);
    failures += one.exitCode() != 0;
  }
  return failures == 0 ? 0 : 1;
}
