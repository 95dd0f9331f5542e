// Replies that come after their command's time-out, from a tool that works through its input in
// order, and the kind of answer each command takes: a late reply or a retry's own answer is never
// taken for a later command, and an exchange that never timed out pays nothing for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LinkFrames.h"
#include "link/DeviceLink.h"

namespace downsight::test {
namespace {

constexpr uint32_t kAnswerMs = 3;

// 64 bytes that tell lines apart: page and line of the read in every byte, counting up.
Bytes LineOf(uint8_t page, uint8_t line) {
  Bytes b(64);
  for (int i = 0; i < 64; ++i) b[i] = static_cast<uint8_t>(page * 16 + line * 2 + i);
  return b;
}

// The answer a tool gives to a frame: a line read its line, a block read its block filled with
// the block number, anything else two acknowledgements.
Bytes AnswerTo(const Bytes& frame) {
  switch (frame[3]) {
    case CmdReadLine:
      return Concat({Ack(), DataReply(LineOf(frame[7], frame[8]), CmdReadLine)});
    case CmdReadBlock:
      return BlockFrame(Bytes(kBlockSize, frame[6]));
    default:
      return Concat({Ack(), Ack()});
  }
}

class LateReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    port.Open("COM1");
    link.SetComm1(&port);
    link.PortNumber = 1;
    // A tool that works through its input in order: frame k (from 0) is answered kAnswerMs after
    // it arrived, or held[k] ms when listed, and never before the answer ahead of it has gone.
    port.responder = [this](const Bytes& frame) {
      const size_t k = frames++;
      const uint64_t now = clock.NowMs();
      const auto h = held.find(k);
      const uint64_t due = std::max(now + (h == held.end() ? kAnswerMs : h->second), freeAtMs);
      freeAtMs = due;
      if (silent.count(k) != 0) return std::vector<Delivery>{};
      return std::vector<Delivery>{{static_cast<uint32_t>(due - now), AnswerTo(frame)}};
    };
  }
  std::vector<uint8_t> Data(int n) const {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(link.ReadData[i]));
    return out;
  }

  VirtualClock clock;
  MockSerialPort port{clock};
  DeviceLink link{clock};
  std::map<size_t, uint32_t> held;  // frame index -> ms its answer is held back
  std::map<size_t, bool> silent;    // frames never answered
  size_t frames = 0;
  uint64_t freeAtMs = 0;
};

TEST_F(LateReplies, ReplyArrivingWhileTheLineSettlesIsDropped) {
  held[0] = 1050;  // 50 ms after the read's time-out
  EXPECT_FALSE(link.ReadFlashLine(1, 5, 0, 1));
  EXPECT_EQ(clock.TickCount(), 1000u);
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 2));
  EXPECT_EQ(Data(64), LineOf(0, 2));
  // Sent once the line had been quiet for the settle time after the late reply.
  ASSERT_EQ(port.writeTimes.size(), 2u);
  EXPECT_EQ(port.writeTimes[1], 1050 + kSettleMs);
}

TEST_F(LateReplies, RetryTakenByTheLateReplyLeavesItsOwnAnswerToNoOne) {
  held[0] = 1500;  // after the read's time-out and the settle time, inside the retry's wait
  EXPECT_FALSE(link.ReadFlashLine(1, 5, 0, 1));
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 1));  // the retry, completed by the late reply
  EXPECT_EQ(Data(64), LineOf(0, 1));
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 2));  // not by the retry's own answer
  EXPECT_EQ(Data(64), LineOf(0, 2));
  ASSERT_EQ(port.writeTimes.size(), 3u);
  EXPECT_EQ(port.writeTimes[1], 1000 + kSettleMs);
  EXPECT_EQ(port.writeTimes[2], 1500 + kSettleMs);  // the retry's answer came right behind

  // Erase, block read and page write alike: the command after them gets its own answer.
  held[frames] = 6000;
  EXPECT_FALSE(link.EraseFlashBlock(1, 9));
  EXPECT_TRUE(link.EraseFlashBlock(1, 9));
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 3));
  EXPECT_EQ(Data(64), LineOf(0, 3));

  held[frames] = 6000;
  EXPECT_FALSE(link.ReadFlashBlock(1, 9));
  EXPECT_TRUE(link.ReadFlashBlock(1, 9));
  EXPECT_EQ(link.ReadData[kBlockSize - 1], 9);
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 4));
  EXPECT_EQ(Data(64), LineOf(0, 4));

  held[frames + 3] = 300;  // chunk 3 of the page, far past its 50 ms pause
  const size_t before = frames;
  EXPECT_TRUE(link.WriteFlashPage(1, 9, 2));
  // Chunks 0 to 3; chunk 0 again while the tool still held the answer; then the whole page.
  EXPECT_EQ(frames - before, 4u + 1u + 8u);
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 5));
  EXPECT_EQ(Data(64), LineOf(0, 5));
}

TEST_F(LateReplies, ReadTakenByTheLateReplyToAnotherCommandCountsAsUnanswered) {
  held[0] = 1500;  // the late line 1 comes inside the wait of the read of line 2
  EXPECT_FALSE(link.ReadFlashLine(1, 5, 0, 1));
  // Line 1's late reply and line 2's own answer right behind it: neither is taken for line 2.
  EXPECT_FALSE(link.ReadFlashLine(1, 5, 0, 2));
  EXPECT_EQ(Data(64), std::vector<uint8_t>(64, 0));
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 2));
  EXPECT_EQ(Data(64), LineOf(0, 2));

  // A block read after a different one alike; an erase is completed by any completion.
  held[frames] = 6000;
  EXPECT_FALSE(link.ReadFlashBlock(1, 7));
  EXPECT_FALSE(link.ReadFlashBlock(1, 8));
  EXPECT_TRUE(link.ReadFlashBlock(1, 8));
  EXPECT_EQ(link.ReadData[0], 8);
  held[frames] = 6000;
  EXPECT_FALSE(link.EraseFlashBlock(1, 7));
  EXPECT_TRUE(link.EraseFlashBlock(1, 8));
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 3));
  EXPECT_EQ(Data(64), LineOf(0, 3));
}

TEST_F(LateReplies, BlockReplyStillArrivingIsNotQuiet) {
  // The late block reply trickles in over 540 ms, 60 ms between its pieces.
  const Bytes block = BlockFrame(Bytes(kBlockSize, 0x5A));
  port.responder = [&](const Bytes&) {
    std::vector<Delivery> pieces;
    if (frames++ > 0) return std::vector<Delivery>{{kAnswerMs, Concat({Ack(), Ack()})}};
    const size_t piece = (block.size() + 9) / 10;
    for (size_t i = 0; i < 10; ++i) {
      const size_t from = i * piece, to = std::min(block.size(), from + piece);
      pieces.push_back({static_cast<uint32_t>(5050 + 60 * i),
                        Bytes(block.begin() + static_cast<std::ptrdiff_t>(from),
                              block.begin() + static_cast<std::ptrdiff_t>(to))});
    }
    return pieces;
  };
  EXPECT_FALSE(link.ReadFlashBlock(0, 4));
  EXPECT_TRUE(link.EraseFlashBlock(0, 4));
  ASSERT_EQ(port.writeTimes.size(), 2u);
  EXPECT_EQ(port.writeTimes[1], 5050 + 540 + kSettleMs);
}

TEST_F(LateReplies, FaultlessRoadSendsNoExtraFrameAndWaitsNoLonger) {
  // Each frame leaves the moment the exchange before it completed.
  const auto run = [this] {
    EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 1));
    EXPECT_TRUE(link.ReadFlashBlock(1, 5));
    EXPECT_TRUE(link.EraseFlashBlock(1, 6));
    EXPECT_TRUE(link.WriteFlashPage(1, 6, 0));  // eight chunks of a 50 ms pause each
    EXPECT_TRUE(link.PingTool());
  };
  run();
  std::vector<uint32_t> expected = {0, 3, 6, 9};
  for (uint32_t c = 1; c < 8; ++c) expected.push_back(9 + 50 * c);
  expected.push_back(9 + 50 * 8);
  EXPECT_EQ(port.writeTimes, expected);
  EXPECT_EQ(clock.TickCount(), 9u + 50 * 8 + kAnswerMs);

  // After one time-out the line is settled once, and the road is as fast again.
  port.writeTimes.clear();
  silent[frames] = true;
  const uint32_t start = clock.TickCount();
  EXPECT_FALSE(link.PingTool());
  EXPECT_TRUE(link.PingTool());
  const uint32_t settled = clock.TickCount();
  EXPECT_EQ(settled - start, 1000 + kSettleMs + kAnswerMs + kSettleMs);
  run();
  EXPECT_EQ(port.writeTimes.size(), 2u + expected.size());
  EXPECT_EQ(port.writeTimes[2], settled);
  EXPECT_EQ(clock.TickCount() - settled, 9u + 50 * 8 + kAnswerMs);
}

TEST_F(LateReplies, DeadToolPaysTheSettleTimeBeforeEachFurtherFrame) {
  port.responder = nullptr;
  EXPECT_FALSE(link.ReadFlashLine(0, 0, 0, 1));
  EXPECT_FALSE(link.ReadFlashLine(0, 0, 0, 1));
  EXPECT_FALSE(link.EraseFlashBlock(0, 4));
  EXPECT_EQ(port.writeTimes, (std::vector<uint32_t>{0, 1000 + kSettleMs, 2000 + 2 * kSettleMs}));
  EXPECT_EQ(clock.TickCount(), 7000 + 2 * kSettleMs);
}

// What each command takes as its answer, through the primitives and the direct senders.
struct KindCase {
  const char* name;
  std::function<bool(DeviceLink&)> command;
  int dataBytes;  // the data bytes the read takes; 0 for a command a completion ends
  uint32_t timeoutMs;
};

bool Sent(DeviceLink& l, uint8_t code, uint32_t timeoutMs, std::optional<int> dataBytes = {}) {
  l.SendFrame(l.BuildCommandFrame(code, {0, 0, 0, 0}), dataBytes);
  return l.WaitForFlag(l.ReplyReady, timeoutMs) == 1;
}

const std::vector<KindCase>& KindCases() {
  static const std::vector<KindCase> cases = {
      {"line", [](DeviceLink& l) { return l.ReadFlashLine(0, 0, 0, 1); }, 64, 1000},
      {"page", [](DeviceLink& l) { return l.ReadFlashPage(0, 3, 0); }, 64, 5000},
      {"eeprom", [](DeviceLink& l) { return l.ReadEepromChunk(0, 0); }, 64, 1000},
      {"status", [](DeviceLink& l) { return l.ReadInfoStatus(1); }, 64, 1000},
      {"battery", [](DeviceLink& l) { return l.ReadBatteryRecord(); }, 64, 5000},
      {"identity", [](DeviceLink& l) { return l.ReadDeviceIdentity(); }, 4, 1000},
      {"firmware", [](DeviceLink& l) { return Sent(l, CmdReadFirmwareVersion, 1000); }, 64, 1000},
      {"live", [](DeviceLink& l) { return Sent(l, CmdReadLiveCounts, 5000); }, 9, 5000},
      {"radio", [](DeviceLink& l) { return Sent(l, CmdReadRadioConfig, 2000, 28); }, 28, 2000},
      {"radioShortest", [](DeviceLink& l) { return Sent(l, CmdReadRadioConfig, 2000); }, 5, 2000},
      {"erase", [](DeviceLink& l) { return l.EraseFlashBlock(0, 4); }, 0, 5000},
      {"ping", [](DeviceLink& l) { return l.PingTool(); }, 0, 1000},
      {"battery total", [](DeviceLink& l) { return l.SetBatteryTotal(1.0f); }, 0, 5000},
      {"eeprom write", [](DeviceLink& l) { return l.WriteEepromChunk(0, 0) && l.ReplyReady == 1; },
       0, 5000},
      {"reset", [](DeviceLink& l) { return Sent(l, CmdResetTool, 5000); }, 0, 5000},
  };
  return cases;
}

TEST(ReplyKinds, ReadsNeedTheirDataAndCompletionsTakeEitherForm) {
  struct Answer {
    const char* name;
    std::function<Bytes(int dataBytes)> bytes;
    bool completesRead;
    bool completesCompletion;
  };
  const auto data = [](int n, uint8_t seed) {
    Bytes b(static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seed + i);
    return b;
  };
  const Answer answers[] = {
      {"two acknowledgements",
       [](int) {
         return Concat({Ack(), Ack()});
       },
       false, true},
      {"a data reply too short",
       [&](int n) {
         return Concat({Ack(), DataReply(data(n - 1, 0x20))});
       },
       false, true},
      {"a data reply of the read's length",
       [&](int n) {
         return Concat({Ack(), DataReply(data(n, 0x30))});
       },
       true, true},
      // The stale answer of an erase, then the read's own, inside the wait.
      {"an erase's pair, then the answer",
       [&](int n) {
         return Concat({Ack(), Ack(), Ack(), DataReply(data(n, 0x40))});
       },
       true, true},
      {"a short reply, then the answer",
       [&](int n) {
         return Concat({Ack(), DataReply(data(n - 1, 0x20)), Ack(), DataReply(data(n, 0x50))});
       },
       true, true},
  };
  for (const KindCase& c : KindCases()) {
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::string(c.name) + ", " + a.name);
      VirtualClock clock;
      MockSerialPort port(clock);
      DeviceLink link(clock);
      port.Open("COM1");
      link.SetComm1(&port);
      link.PortNumber = 1;
      const Bytes reply = a.bytes(c.dataBytes);
      port.responder = [&](const Bytes&) { return std::vector<Delivery>{{kAnswerMs, reply}}; };
      const bool expected = c.dataBytes > 0 ? a.completesRead : a.completesCompletion;
      EXPECT_EQ(c.command(link), expected);
      if (!expected) {
        EXPECT_EQ(clock.TickCount(), c.timeoutMs);
      }
    }
  }
}

TEST_F(LateReplies, AnAnswerComingAfterAStopEndedItsWaitCompletesNoLaterCommand) {
  // The calibration Stop ends a read's wait at once; the tool answers that read afterwards. The
  // erase sent next must wait for its own acknowledgements, which never come.
  held[0] = 50;
  silent[1] = true;
  bool stopped = false;
  clock.onEvent = [&]() {
    if (stopped) return false;
    stopped = true;
    link.RequestStopNow();
    return true;
  };
  EXPECT_TRUE(link.ReadFlashLine(1, 5, 0, 1));  // the stop counts as an answer, as before
  clock.onEvent = nullptr;
  link.ClearStopRequest();
  EXPECT_FALSE(link.EraseFlashBlock(1, 6));
  // The erase went out once the late answer had come and the line had fallen quiet.
  ASSERT_EQ(port.writeTimes.size(), 2u);
  EXPECT_EQ(port.writeTimes[1], 50 + kSettleMs);
}

}  // namespace
}  // namespace downsight::test
