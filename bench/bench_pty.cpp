// Throughput of ReadFlashBlock over a pseudo-terminal against the unpaced virtual tool, beside
// the time the 8198 bytes of one block reply take on the real line at 115200 baud.
//
//   downsight_bench_pty [blocks]      (default 200)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/DeviceLink.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"
#include "units/UserFormat.h"

namespace {

constexpr int kDefaultBlocks = 200;
constexpr int kMaxBlocks = 100000;
constexpr int kStartTimeoutMs = 10000;
// Ten bits per byte on the line: a start bit, eight data bits and a stop bit. 8198 * 10 / 115200
// gives about 0.712 s a block, or 1.405 blocks/s.
constexpr double kLineSecondsPerBlock =
    static_cast<double>(downsight::kBlockFrameLength) * 10.0 / downsight::kBaudRate;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Must follow the construction of app, which takes the C library's locale from the environment.
  downsight::KeepCNumberFormat();
  int blocks = kDefaultBlocks;
  // Text that is not a number reads as 0 and so runs 1 block, not the default 200.
  if (argc > 1) blocks = std::max(1, std::min(kMaxBlocks, std::atoi(argv[1])));

  // On the early returns below, the QProcess destructor kills a tool that is still running.
  QProcess sim;
  sim.start(QStringLiteral(DOWNSIGHT_TOOLSIM_PATH), {"--lifetime", "600", "--memory-id", "4"});
  if (!sim.waitForStarted(kStartTimeoutMs) || !sim.waitForReadyRead(kStartTimeoutMs)) {
    std::fprintf(stderr, "downsight-toolsim did not start\n");
    return 1;
  }
  // trimmed() drops the line end, which would otherwise become part of the path opened below.
  const QByteArray line = sim.readLine().trimmed();
  const QByteArray prefix = "DOWNSIGHT_PORTS=";
  if (!line.startsWith(prefix)) {
    std::fprintf(stderr, "unexpected first line: %s\n", line.constData());
    return 1;
  }
  const std::string slave = line.mid(prefix.size()).toStdString();

  downsight::QtLinkEnvironment env;
  downsight::QtSerialTransport port;
  downsight::DeviceLink link(env);
  if (!port.Open(slave)) {
    std::fprintf(stderr, "cannot open %s: %s\n", slave.c_str(), port.ErrorString().c_str());
    return 1;
  }
  link.SetComm1(&port);
  link.PortNumber = 1;

  int good = 0;
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < blocks; ++i) {
    // Walks blocks 0 to 254 of each of 16 sectors: i = 300 reads sector 1, block 45, and i = 4080
    // starts again at sector 0, block 0.
    const int sector = (i / 255) % 16;
    good += link.ReadFlashBlock(sector, i % 255) ? 1 : 0;
  }
  // Taken before the port closes and the tool ends, so neither counts as reading time.
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  port.Close();
  sim.terminate();
  sim.waitForFinished(kStartTimeoutMs);

  // Counts attempts, failed reads included, so the figure means block throughput only when good
  // equals blocks.
  const double perSecond = blocks / seconds;
  const double linePerSecond = 1.0 / kLineSecondsPerBlock;
  std::printf("ReadFlashBlock over a pseudo-terminal, unpaced virtual tool\n");
  std::printf("  blocks read          %d (%d good)\n", blocks, good);
  std::printf("  elapsed              %.3f s\n", seconds);
  std::printf("  throughput           %.1f blocks/s (%.0f bytes/s of block replies)\n", perSecond,
              perSecond * downsight::kBlockFrameLength);
  std::printf("  line time per block  %.1f ms at %d baud (%.3f blocks/s)\n",
              kLineSecondsPerBlock * 1000.0, downsight::kBaudRate, linePerSecond);
  std::printf("  ratio to line rate   %.1f x\n", perSecond / linePerSecond);
  return 0;
}
