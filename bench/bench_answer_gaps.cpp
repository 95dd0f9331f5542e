// The gaps between the bytes of answers the paced virtual tool (115200 baud) sends back to back,
// as the application's serial transport sees them over a pseudo-terminal: inside a block reply,
// between answers to frames written at once, and behind a reply the tool holds back past its
// command before it answers what came meanwhile. The link's settle time after a time-out
// (kSettleMs) must be far longer than the longest of them.
//
//   downsight_bench_answer_gaps [rounds]      (default 3)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/e2e/ToolSimProcess.h"
#include "link/DeviceLink.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"

namespace {

using namespace downsight;

constexpr int kDefaultRounds = 3;
constexpr int kLineAnswerBytes = 5 + 69;
constexpr int kTwoAcksBytes = 10;
constexpr int64_t kBurstTimeoutMs = 20000;

struct Burst {
  const char* name;
  std::vector<std::vector<uint8_t>> frames;
  int64_t answerBytes;
};

std::vector<uint8_t> Frame(DeviceLink& builder, uint8_t code, std::initializer_list<uint8_t> p) {
  const int32_t n = builder.BuildCommandFrame(code, p);
  return std::vector<uint8_t>(builder.TransmitBuffer.begin(), builder.TransmitBuffer.begin() + n);
}

// Writes the frames at once and notes when each received-bytes event came; the longest and the
// mean gap between events from the first byte to the last, in milliseconds.
void Measure(QtSerialTransport& port, QtLinkEnvironment& env, const Burst& burst, double* longest) {
  std::vector<int64_t> stamps;
  int64_t received = 0;
  QElapsedTimer clock;
  clock.start();
  port.SetReceivedHandler([&](int64_t) {
    uint8_t sink[4096];
    int64_t n = 0;
    while ((n = port.Read(sink, sizeof sink)) > 0) received += n;
    stamps.push_back(clock.nsecsElapsed());
  });
  for (const auto& f : burst.frames) port.Write(f.data(), f.size());
  while (received < burst.answerBytes && clock.elapsed() < kBurstTimeoutMs) env.ProcessMessages(50);
  port.SetReceivedHandler(nullptr);
  double maxGap = 0, sum = 0;
  for (size_t i = 1; i < stamps.size(); ++i) {
    const double gap = static_cast<double>(stamps[i] - stamps[i - 1]) / 1e6;
    maxGap = std::max(maxGap, gap);
    sum += gap;
  }
  const double mean = stamps.size() > 1 ? sum / static_cast<double>(stamps.size() - 1) : 0;
  std::printf("  %-34s %6lld bytes %5zu events  longest gap %6.2f ms  mean %5.2f ms\n", burst.name,
              static_cast<long long>(received), stamps.size(), maxGap, mean);
  *longest = std::max(*longest, maxGap);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100) : kDefaultRounds;
  test::ToolSimProcess sim(QStringLiteral(DOWNSIGHT_TOOLSIM_PATH));
  if (!sim.Start({"--pace", "--jobs", "1", "--fault", "kind=hold,code=0x10,nth=1,param=1500"},
                 QStringLiteral("600"))) {
    std::fprintf(stderr, "downsight-toolsim did not start: %s\n", sim.Errors().constData());
    return 1;
  }
  QtLinkEnvironment env;
  QtSerialTransport port;
  if (!port.Open(sim.Slave())) {
    std::fprintf(stderr, "cannot open %s: %s\n", sim.Slave().c_str(), port.ErrorString().c_str());
    return 1;
  }
  DeviceLink builder(env);
  const auto line = Frame(builder, CmdReadLine, {0, 4, 0, 0});
  const auto block4 = Frame(builder, CmdReadBlock, {0, 4, 0, 0});
  const auto block5 = Frame(builder, CmdReadBlock, {0, 5, 0, 0});
  const auto erase = Frame(builder, CmdEraseBlock, {1, 200, 0});
  const auto ping = Frame(builder, CmdPing, {0});

  std::vector<Burst> bursts;
  bursts.push_back({"held line reply, then four answers",
                    {line, line, block4, erase, ping},
                    2 * kLineAnswerBytes + kBlockFrameLength + 2 * kTwoAcksBytes});
  Burst lines{"twenty line reads", {}, 20 * kLineAnswerBytes};
  for (int i = 0; i < 20; ++i) lines.frames.push_back(line);
  Burst acks{"twenty erases, twenty pings", {}, 40 * kTwoAcksBytes};
  for (int i = 0; i < 20; ++i) acks.frames.push_back(erase);
  for (int i = 0; i < 20; ++i) acks.frames.push_back(ping);
  Burst blocks{"two block reads", {block4, block5}, 2 * kBlockFrameLength};

  std::printf("Gaps between answers sent back to back, paced virtual tool over a pty\n");
  double longest = 0;
  Measure(port, env, bursts[0], &longest);
  for (int r = 0; r < rounds; ++r)
    for (const Burst* b : {&lines, &acks, &blocks}) Measure(port, env, *b, &longest);
  std::printf("  longest gap seen     %.2f ms; settle time after a time-out %u ms (%.0fx)\n",
              longest, kSettleMs, longest > 0 ? kSettleMs / longest : 0.0);
  port.Close();
  return 0;
}
