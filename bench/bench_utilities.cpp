// The Utilities page's download with raw counts, and the Graph page's read-out:
// - a full-memory job by "Download" on the Utilities page from downsight-toolsim over a
//   pseudo-terminal, unpaced: the window's CPU time per block and the peak memory;
// - the first blocks of a job from the paced tool (115200 baud): wall time against the time its
//   replies take on the line;
// - the counts record file's writer against a plain printf loop of the same lines;
// - what the walk demands of a block, each part measured alone, and the walk against their sum;
// - a click on a chart of 4.2 million points per series, to the label's new text.
//
//   downsight_bench_utilities [memory id] [paced blocks] [core]
//   (default 4 and 40; 0 skips a run; a third argument stops after the core's share)
#include <fcntl.h>
#include <poll.h>
#include <qcustomplot.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../tests/e2e/ToolSimProcess.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "CalibrationFile.h"
#include "JobGenerator.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "download/CountsRecordFile.h"
#include "download/JobDownload.h"
#include "download/PolynomialCalibratorAdapter.h"
#include "download/UtilitiesDownload.h"
#include "download/window/JobGraph.h"
#include "link/LinkConstants.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

namespace {

using downsight::bench::CpuSeconds;
using downsight::bench::PeakMegabytes;
using downsight::bench::StartTool;
using downsight::test::ToolSimProcess;

// Used when no second argument is given; main starts the paced run only for a count above 0.
constexpr int kDefaultPacedBlocks = 40;
// Upper limit that main clamps the second argument to, so 500 asked for becomes 240.
constexpr int kMaxPacedBlocks = 240;
constexpr int kLineReplyBytes = 5 + 69;  // acknowledgement and a 64-byte data reply
// Each byte takes ten bit times on a serial line, a start and a stop bit around eight data bits:
// at 115200 baud about 86.8 us.
constexpr double kSecondsPerByte = 10.0 / downsight::kBaudRate;
constexpr long kWriterLines = 2000000;
constexpr long kReadoutPoints = 4200000;
constexpr int kClicks = 50;

// Scripted prompts that press Stop at a given beep (one beep per block examined).
struct StoppingPrompts : downsight::ScriptedPrompts {
  downsight::DeviceLink* link = nullptr;
  int stopAtBeep = 0;
  double cpuAtFirstBeep = 0;  // the process's CPU seconds when the job's walk began
  // The count is tested for 0 before the base class handles the beep and compared with stopAtBeep
  // after it, so the stop falls within the chosen beep itself. With link still null the beep is
  // only passed on.
  void Beep() override {
    if (Beeps == 0) cpuAtFirstBeep = CpuSeconds();
    ScriptedPrompts::Beep();
    if (link != nullptr && Beeps == stopAtBeep) link->ButtonStopClick();
  }
};

// The window with the prompts that press Stop; they press it on the window's own link.
struct Window : downsight::bench::Window<StoppingPrompts> {
  bool Connect(const std::string& slave) {
    const bool found = downsight::bench::Window<StoppingPrompts>::Connect(slave);
    prompts.link = &form->Link;
    return found;
  }
};

int FullMemory(const QTemporaryDir& dir, const QString& memoryId, double& walkUsPerBlock,
               bool onScreen = false) {
  ToolSimProcess sim(QStringLiteral(DOWNSIGHT_TOOLSIM_PATH));
  if (!StartTool(sim, {"--memory-id", memoryId, "--jobs", "1", "--fill-memory"})) return 1;
  Window w;
  if (!w.Connect(sim.Slave())) {
    std::fprintf(stderr, "the window did not find the tool\n");
    return 1;
  }
  if (onScreen) {
    // The Utilities page shown, its log painted as the walk writes it.
    w.form->SetViewMode(downsight::ViewModes::FullUnsaved);
    w.form->PageControl1->setCurrentWidget(w.form->TabSheetUtilities);
    w.form->show();
    QApplication::processEvents();
  }
  const QString file = QDir(dir.path()).filePath(QStringLiteral("full.rec"));
  w.prompts.AnswerText(QStringLiteral("1"));
  w.prompts.AnswerText(file);
  w.prompts.AnswerText(QStringLiteral("15 Dec 2026 08:10:00"));
  w.prompts.AnswerText(QString());
  const double before = PeakMegabytes();
  const double cpu0 = CpuSeconds();
  QElapsedTimer timer;
  timer.start();
  w.form->ButtonDownloadJob->click();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  const double cpuEnd = CpuSeconds();
  const double cpu = cpuEnd - cpu0;
  const double walkCpu = cpuEnd - w.prompts.cpuAtFirstBeep;
  const int blocks = w.prompts.Beeps;  // one per block examined
  walkUsPerBlock = blocks > 0 ? walkCpu / blocks * 1e6 : 0.0;
  const QStringList log = w.form->RichEdit1->toPlainText().split(QLatin1Char('\n'));
  std::printf("Full-memory job (memory id %s) by the Utilities page's \"Download\", unpaced%s\n",
              memoryId.toLocal8Bit().constData(), onScreen ? ", the page on screen" : "");
  std::printf("  log                  %s / %s\n", log.value(2).toLocal8Bit().constData(),
              log.value(log.size() - 2).trimmed().toLocal8Bit().constData());
  std::printf("  blocks               %d (listing: one header line each first)\n", blocks);
  std::printf("  record file          %.1f MB\n",
              static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0));
  std::printf("  wall time            %.2f s\n", seconds);
  std::printf(
      "  CPU time per block   %.0f us in the job's walk (goal <= 150); %.0f us with the "
      "listing and the calibration\n",
      blocks > 0 ? walkCpu / blocks * 1e6 : 0.0, blocks > 0 ? cpu / blocks * 1e6 : 0.0);
  std::printf("  peak memory          %.0f MB (%.0f MB before)\n", PeakMegabytes(), before);
  return 0;
}

int Paced(const QTemporaryDir& dir, int pacedBlocks) {
  ToolSimProcess sim(QStringLiteral(DOWNSIGHT_TOOLSIM_PATH));
  if (!StartTool(sim, {"--jobs", "1", "--fill-memory", "--pace"})) return 1;
  Window w;
  if (!w.Connect(sim.Slave())) {
    std::fprintf(stderr, "the window did not find the paced tool\n");
    return 1;
  }
  // The job starts at [0, 4]; the listing is not run, the stop comes before block n + 1.
  w.form->JobTable.Reset();
  w.form->JobTable[0] = {0, 4};
  w.form->JobTable.GrowJobTable();
  w.form->UtilitiesJobsListed = 1;
  w.prompts.Beeps = 0;
  w.prompts.stopAtBeep = pacedBlocks + 1;
  w.prompts.AnswerText(QStringLiteral("1"));
  w.prompts.AnswerText(QDir(dir.path()).filePath(QStringLiteral("paced.rec")));
  w.prompts.AnswerText(QStringLiteral("15 Dec 2026 08:10:00"));
  QElapsedTimer timer;
  timer.start();
  w.form->DownloadJobByNumber();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  // The bitmap line, the start block's header line and the blocks, as the tool sends them.
  const double wire =
      (pacedBlocks * static_cast<double>(downsight::kBlockFrameLength) + 2.0 * kLineReplyBytes) *
      kSecondsPerByte;
  std::printf("The first %d blocks of a job by DownloadJobByNumber, paced virtual tool\n",
              pacedBlocks);
  std::printf("  points               %d\n", w.form->SeriesPress->dataCount());
  std::printf("  wall time            %.3f s (prompts answered at once)\n", seconds);
  std::printf("  replies on the line  %.3f s at %d baud\n", wire, downsight::kBaudRate);
  std::printf("  ratio to the line    %.4f (goal <= 1.01)\n", seconds / wire);
  return 0;
}

// Both loops compute the same sines, a shared cost that pulls the ratio towards 1. Each time
// includes opening and closing the file.
void Writer(const QTemporaryDir& dir) {
  const std::string ours = QDir(dir.path()).filePath(QStringLiteral("writer.rec")).toStdString();
  const std::string plain = QDir(dir.path()).filePath(QStringLiteral("printf.rec")).toStdString();
  // A slow sine makes the digits change from line to line, with pressures between 1500 and 4500
  // and temperatures between 60 and 100.
  auto value = [](long i, double scale) { return std::sin(static_cast<double>(i) * 1e-4) * scale; };
  QElapsedTimer timer;
  timer.start();
  {
    downsight::CountsRecordFile file;
    file.Create(ours, {}, true, {});
    for (long i = 0; i < kWriterLines; ++i) {
      file.WriteSample(static_cast<double>(i) * 10 / 3600.0, 3000 + value(i, 1500),
                       80 + value(i, 20), static_cast<uint32_t>(4000000 + i),
                       static_cast<uint32_t>(2000000 + i), true);
      if (i % 1023 == 0) file.Flush();
    }
    file.Close();
  }
  const double oursSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  timer.restart();
  {
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    for (long i = 0; i < kWriterLines && f != nullptr; ++i) {
      // The widths 10 + 10 + 10 + 16 + 16 and the line end make 64 bytes, so two million lines are
      // 128,000,000 bytes. Mode "wb" keeps the \r\n as written.
      std::fprintf(f, "%10.5f%10u%10u%16.3f%16.3f\r\n", static_cast<double>(i) * 10 / 3600.0,
                   static_cast<unsigned>(4000000 + i), static_cast<unsigned>(2000000 + i),
                   3000 + value(i, 1500), 80 + value(i, 20));
    }
    if (f != nullptr) std::fclose(f);
  }
  const double plainSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  std::printf("Counts record file of %ld lines\n", kWriterLines);
  std::printf("  writer               %.3f s (%.0f ns a line)\n", oursSeconds,
              oursSeconds / kWriterLines * 1e9);
  std::printf("  printf loop          %.3f s (%.0f ns a line)\n", plainSeconds,
              plainSeconds / kWriterLines * 1e9);
  std::printf("  ratio                %.2f (goal <= 0.5)\n", oursSeconds / plainSeconds);
}

// The core's share of a block: decoding, converting with the fitted calibrator and writing the
// 1023 lines, without the link.
void CoreDecode(const QTemporaryDir& dir) {
  using namespace downsight;
  constexpr int kBlocks = 400;
  const sim::SensorModel model = sim::SensorModel::Standard();
  sim::FlashImage flash(2);
  sim::InitializeMemory(flash);
  sim::JobSpec job;
  job.profile = {{0, 14.7, 25}, {100, 8000, 120}, {200, 300, 40}};
  job.sampleCount = kBlocks * kSampleRecordsPerBlock;
  job.sampleIntervalSeconds = 1;
  const auto laid = sim::LayJobs(flash, {job}, model);
  const TPolynomialCalibrator calibrator = bench::FittedCalibrator(model);
  const PolynomialCalibratorAdapter calibration(calibrator);
  CountsRecordFile file;
  file.Create(QDir(dir.path()).filePath(QStringLiteral("core.rec")).toStdString(), {}, false, {});
  CountsDecodeState state;
  auto out = std::make_unique<CountsBlockPoints>();
  double convertOnly = 0;
  const double start = CpuSeconds();
  for (const auto& [s, b] : laid[0].blocks) {
    DecodeCountsBlock(flash.Block(s, b), state, calibration, 4, {}, false, file, *out);
    file.Flush();
  }
  const double used = CpuSeconds() - start;
  {
    double P[kSampleRecordsPerBlock], T[kSampleRecordsPerBlock];
    double p[kSampleRecordsPerBlock], t[kSampleRecordsPerBlock];
    for (int i = 0; i < kSampleRecordsPerBlock; ++i) {
      P[i] = 4000000 + i;
      T[i] = 2000000 + i;
    }
    const double c0 = CpuSeconds();
    for (int b = 0; b < kBlocks; ++b)
      calibration.Convert(P, T, kSampleRecordsPerBlock, true, true, p, t);
    convertOnly = CpuSeconds() - c0;
  }
  file.Close();
  const double blocks = static_cast<double>(laid[0].blocks.size());
  std::printf("Core share of a block (%zu blocks, %d samples)\n", laid[0].blocks.size(),
              state.sampleCount);
  std::printf("  decode, convert, write  %.0f us per block, of which the calibrator %.0f us\n",
              used / blocks * 1e6, convertOnly / kBlocks * 1e6);
}

// What the Utilities walk must do for one block, each part measured alone: the 80-bit
// conversion of its 1023 samples, the formatting of their counts lines, one write of the block's
// text to the disk, the pseudo-terminal's own cost of a block read (a request out, the 8198-byte
// reply in, by poll and read) and the chart's appends, in us.
struct BlockParts {
  double convert = 0, format = 0, write = 0, pty = 0, append = 0;
  double Sum() const { return convert + format + write + pty + append; }
};

BlockParts PartsOfABlock(const QTemporaryDir& dir) {
  using namespace downsight;
  constexpr int kBlocks = 400;
  constexpr int kChartBlocks = 16 * 255;
  constexpr int kPtyBlocks = 400;
  constexpr size_t kRequestBytes = 10;
  const sim::SensorModel model = sim::SensorModel::Standard();
  const TPolynomialCalibrator calibrator = bench::FittedCalibrator(model);
  const PolynomialCalibratorAdapter calibration(calibrator);
  CountsBlockPoints points;
  double P[kSampleRecordsPerBlock], T[kSampleRecordsPerBlock];
  uint32_t pc[kSampleRecordsPerBlock], tc[kSampleRecordsPerBlock];
  for (int i = 0; i < kSampleRecordsPerBlock; ++i) {
    pc[i] = 4000000 + 37 * i;
    tc[i] = 2000000 + 11 * i;
    P[i] = pc[i];
    T[i] = tc[i];
    points.hours[i] = i / 3600.0;
  }
  points.count = kSampleRecordsPerBlock;

  double c0 = CpuSeconds();
  for (int b = 0; b < kBlocks; ++b)
    calibration.Convert(P, T, kSampleRecordsPerBlock, true, true, points.pressure,
                        points.temperature);
  const double convertUs = (CpuSeconds() - c0) / kBlocks * 1e6;

  // The counts lines into a file that keeps nothing, so the write costs next to nothing.
  CountsRecordFile lines;
  lines.Create("/dev/null", {}, false, {});
  c0 = CpuSeconds();
  for (int b = 0; b < kBlocks; ++b) {
    for (int i = 0; i < kSampleRecordsPerBlock; ++i)
      lines.WriteSample(points.hours[i] + b, points.pressure[i], points.temperature[i], pc[i],
                        tc[i], false);
    lines.Flush();
  }
  const double formatUs = (CpuSeconds() - c0) / kBlocks * 1e6;
  lines.Close();

  // One block's text (the counts file's lines are 62 bytes and a line end) in one write.
  const std::vector<char> text(kSampleRecordsPerBlock * 64, '1');
  const std::string path = QDir(dir.path()).filePath(QStringLiteral("parts.rec")).toStdString();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  c0 = CpuSeconds();
  for (int b = 0; b < kBlocks && fd >= 0; ++b) {
    if (::write(fd, text.data(), text.size()) < 0) break;
  }
  const double writeUs = (CpuSeconds() - c0) / kBlocks * 1e6;
  if (fd >= 0) ::close(fd);

  // A child answers each request on the master side; this process's CPU is the reading side's.
  double ptyUs = 0;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char> reply(kBlockFrameLength, 0x55);
      char request[kRequestBytes];
      for (int b = 0; b < kPtyBlocks; ++b) {
        size_t got = 0;
        while (got < kRequestBytes) {
          const ssize_t n = ::read(master, request + got, kRequestBytes - got);
          if (n <= 0) ::_exit(1);
          got += static_cast<size_t>(n);
        }
        if (::write(master, reply.data(), reply.size()) < 0) ::_exit(1);
      }
      ::_exit(0);
    }
    std::vector<char> in(kBlockFrameLength);
    const char request[kRequestBytes] = {};
    c0 = CpuSeconds();
    for (int b = 0; b < kPtyBlocks && child > 0; ++b) {
      if (::write(slave, request, sizeof request) < 0) break;
      size_t got = 0;
      while (got < in.size()) {
        pollfd pfd{slave, POLLIN, 0};
        if (::poll(&pfd, 1, 1000) <= 0) break;
        const ssize_t n = ::read(slave, in.data() + got, in.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
    }
    ptyUs = (CpuSeconds() - c0) / kPtyBlocks * 1e6;
    if (child > 0) ::waitpid(child, nullptr, 0);
    ::close(slave);
  }
  if (master >= 0) ::close(master);

  // The appends into both series of a chart with room for a full memory.
  QCustomPlot chart;
  QCPGraph* pressure = chart.addGraph();
  QCPGraph* temperature = chart.addGraph();
  double appendUs = 0;
  {
    GraphJobPoints graph(pressure, temperature);
    graph.Clear();
    graph.Reserve(static_cast<size_t>(kChartBlocks) * kSampleRecordsPerBlock);
    c0 = CpuSeconds();
    for (int b = 0; b < kChartBlocks; ++b) {
      for (int i = 0; i < kSampleRecordsPerBlock; ++i) points.hours[i] = b + i / 3600.0;
      graph.Append(points.hours, points.pressure, points.temperature, points.count);
    }
    appendUs = (CpuSeconds() - c0) / kChartBlocks * 1e6;
  }
  return {convertUs, formatUs, writeUs, ptyUs, appendUs};
}

// The mean of the parts measured before and after the walks, as the machine's load changes.
BlockParts PrintParts(const BlockParts& a, const BlockParts& b) {
  const BlockParts m{(a.convert + b.convert) / 2, (a.format + b.format) / 2,
                     (a.write + b.write) / 2, (a.pty + b.pty) / 2, (a.append + b.append) / 2};
  std::printf(
      "What a block of the walk demands, each part alone (CPU per block, before and "
      "after the walks)\n");
  std::printf("  80-bit conversion    %.0f us (1023 samples)\n", m.convert);
  std::printf("  counts lines         %.0f us (formatting, into /dev/null)\n", m.format);
  std::printf("  one write            %.0f us (the block's text to the disk)\n", m.write);
  std::printf("  pseudo-terminal      %.0f us (request out, reply in, by poll and read)\n", m.pty);
  std::printf("  chart appends        %.0f us (both series, room reserved)\n", m.append);
  std::printf("  sum                  %.0f us\n", m.Sum());
  return m;
}

// Needs no tool: the form is never connected and its two series are filled directly.
void Readout() {
  StoppingPrompts prompts;
  downsight::QtLinkEnvironment env;
  downsight::QtSerialTransport port;
  downsight::FormContext context{prompts, env, &port, {QStringLiteral("/m")}};
  downsight::TForm1 form(context);
  form.Identity.SubID = 4;
  form.Downloaded.JobStartTime = 46371.34;
  // Three arrays of 4.2 million doubles take about 100 MB, besides what the chart stores.
  QVector<double> keys(kReadoutPoints), p(kReadoutPoints), t(kReadoutPoints);
  for (long i = 0; i < kReadoutPoints; ++i) {
    keys[i] = static_cast<double>(i) * 10 / 3600.0;
    p[i] = 3000 + std::sin(static_cast<double>(i) * 1e-5) * 1500;
    t[i] = 80 + std::cos(static_cast<double>(i) * 1e-5) * 20;
  }
  // The last argument tells the graph that the keys are already sorted, which holds because they
  // rise with i; it then skips its own sort.
  form.SeriesPress->setData(keys, p, true);
  form.SeriesTemp->setData(keys, t, true);
  form.Chart1->resize(1200, 800);
  form.Chart1->rescaleAxes();
  // Resizing, rescaling and replotting come before the clicks because coordToPixel works from the
  // axis range and the laid-out size of the plot.
  form.Chart1->replot();
  double total = 0, worst = 0;
  int changed = 0;
  // The step is 4200000 / 52 = 80769 points, so the clicks run from point 80769 to point 4038450
  // and stay clear of both ends of the axis.
  for (int c = 0; c < kClicks; ++c) {
    const QString before = form.LabelGraphSample->text();
    // Clicks spread over the job, each at a pixel of the chart's own mapping.
    const double hours = keys[static_cast<int>((c + 1) * (kReadoutPoints / (kClicks + 2)))];
    const QPoint at(static_cast<int>(std::lround(form.Chart1->xAxis->coordToPixel(hours))), 300);
    QElapsedTimer timer;
    timer.start();
    // The event is delivered before the call returns, so the time covers the handler up to the new
    // label text. The release below is left out of it.
    QTest::mousePress(form.Chart1, Qt::LeftButton, {}, at);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Adds 1 when the text differs. A total below kClicks means some clicks left the label as it
    // was, and their times say little about the read-out.
    changed += form.LabelGraphSample->text() != before;
    total += ms;
    worst = std::max(worst, ms);
    QTest::mouseRelease(form.Chart1, Qt::LeftButton, {}, at);
  }
  std::printf("Read-out clicks on %ld points per series\n", kReadoutPoints);
  std::printf(
      "  click to label       mean %.3f ms, worst %.3f ms over %d clicks, %d changed "
      "(goal <= 5)\n",
      total / kClicks, worst, kClicks, changed);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the program does: the application object took the C library's locale from the
  // environment.
  downsight::KeepCNumberFormat();
  const QString memoryId = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("4");
  int pacedBlocks = kDefaultPacedBlocks;
  if (argc > 2) pacedBlocks = std::clamp(std::atoi(argv[2]), 0, kMaxPacedBlocks);
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/downsight-bench-utilities-XXXXXX"));
  if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
  QLocale::setDefault(QLocale::c());

  const BlockParts before = PartsOfABlock(dir);
  double walkUs = 0;
  if (memoryId != QLatin1String("0") && FullMemory(dir, memoryId, walkUs) != 0) return 1;
  double shownWalkUs = 0;
  if (memoryId != QLatin1String("0") && FullMemory(dir, memoryId, shownWalkUs, true) != 0) return 1;
  const double partsUs = PrintParts(before, PartsOfABlock(dir)).Sum();
  if (walkUs > 0) {
    std::printf("  walk / sum of parts  %.2f (%.0f us against %.0f us; goal <= 1.2)\n",
                walkUs / partsUs, walkUs, partsUs);
    std::printf("  on screen / sum      %.2f (%.0f us, the log painted once a block)\n",
                shownWalkUs / partsUs, shownWalkUs);
  }
  if (pacedBlocks > 0 && Paced(dir, pacedBlocks) != 0) return 1;
  CoreDecode(dir);
  if (argc > 3) return 0;  // a third argument: the core's share alone (for a profiler)
  Writer(dir);
  Readout();
  return 0;
}
