// What each primitive leaves in ReadData and the flags, its result, and the page write's retries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkFrames.h"
#include "link/DeviceLink.h"

namespace downsight::test {
namespace {

// Each test gets a fresh clock, port and link. With no responder set, the port answers nothing, so
// a test that sets none exercises the time-outs.
class Primitives : public ::testing::Test {
 protected:
  void SetUp() override {
    port.Open("COM1");
    link.SetComm1(&port);
    link.PortNumber = 1;
    // Every line the link logs for a failed page write lands in `errors`, so tests can check both
    // how many passes failed and at which chunk.
    link.FlashWriteErrorLog = [this](const std::string& line) { errors.push_back(line); };
  }
  // The tool answers every frame with an acknowledgement and a data reply of `payload`.
  void AnswerWith(const Bytes& payload, uint32_t delay = 3) {
    // Payload and delay are captured by value because the responder runs after AnswerWith has
    // returned, when a temporary such as Line(0x40) is already gone.
    port.responder = [payload, delay](const Bytes&) {
      return std::vector<Delivery>{{delay, Concat({Ack(), DataReply(payload)})}};
    };
  }
  // Builds one 64-byte reply whose bytes count up from the seed modulo 256, so Line(0x40) runs
  // from 0x40 to 0x7F and a shifted copy shows up at once.
  static Bytes Line(uint8_t seed) {
    Bytes b(64);
    for (int i = 0; i < 64; ++i) b[i] = static_cast<uint8_t>(seed + i);
    return b;
  }

  // The clock must be declared before the port and the link: members are constructed in
  // declaration order and both are handed a reference to it.
  VirtualClock clock;
  MockSerialPort port{clock};
  DeviceLink link{clock};
  std::vector<std::string> errors;
};

TEST_F(Primitives, ReadFlashLineAnsweredCopiesDataAndClearsFlags) {
  AnswerWith(Line(0x40));
  EXPECT_TRUE(link.ReadFlashLine(0, 3, 0, 5));
  EXPECT_EQ(link.ReadData[0], 0x40);
  EXPECT_EQ(link.ReadData[63], 0x40 + 63);
  EXPECT_EQ(link.AckReceived, 0);
  EXPECT_EQ(link.ReplyReady, 0);
}

TEST_F(Primitives, UnansweredLineChunkStatusAndBatteryReadsLeaveZeros) {
  using Read = bool (*)(DeviceLink&);
  // The lambdas capture nothing, so they convert to plain function pointers and one loop can run
  // all four reads against the silent port.
  const std::vector<Read> reads = {
      [](DeviceLink& l) { return l.ReadFlashLine(0, 0, 0, 0); },
      [](DeviceLink& l) { return l.ReadEepromChunk(0, 0); },
      [](DeviceLink& l) { return l.ReadInfoStatus(1); },
      [](DeviceLink& l) { return l.ReadBatteryRecord(); },
  };
  for (Read read : reads) {
    // The refill is needed before every read, since the previous one left zeros. Filling past
    // entry 64 shows where the clearing stops.
    for (int i = 0; i < 100; ++i) link.ReadData[i] = 7;
    EXPECT_FALSE(read(link));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(link.ReadData[i], 0) << i;
    EXPECT_EQ(link.ReadData[64], 7);  // only the 64 entries of the reply
  }
}

TEST_F(Primitives, AnsweredReadsLeaveFlagsSetExceptLineRead) {
  AnswerWith(Line(1));
  EXPECT_TRUE(link.ReadEepromChunk(0, 0));
  EXPECT_EQ(link.ReadData[10], 11);
  EXPECT_EQ(link.ReplyReady, 1);
  EXPECT_TRUE(link.ReadBatteryRecord());
  EXPECT_EQ(link.AckReceived, 1);
  EXPECT_TRUE(link.ReadDeviceIdentity());
  EXPECT_EQ(link.ReceiveBuffer[4], 1);  // the identity stays in the receive buffer
  EXPECT_EQ(link.ReplyReady, 1);
}

TEST_F(Primitives, ReadFlashPageStopsAtTheFirstSilentLine) {
  int frames = 0;
  port.responder = [&](const Bytes& frame) {
    ++frames;
    // Byte 8 of the request holds the line number, which lets the responder choose its answer per
    // line.
    if (frame[8] == 2) return std::vector<Delivery>{};  // line 2 is never answered
    return std::vector<Delivery>{
        {2, Concat({Ack(), DataReply(Line(static_cast<uint8_t>(0x10 * frame[8])))})}};
  };
  // 0x99 occurs in neither answered line (0x00 to 0x3F and 0x10 to 0x4F), so finding it later
  // proves that the entry was not written.
  for (int i = 0; i < 512; ++i) link.ReadData[i] = 0x99;
  const uint32_t start = clock.TickCount();
  EXPECT_FALSE(link.ReadFlashPage(0, 4, 1));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(clock.TickCount() - start, 2u + 2u + 5000u);
  EXPECT_EQ(link.ReadData[0], 0x00);
  EXPECT_EQ(link.ReadData[64], 0x10);
  EXPECT_EQ(link.ReadData[127], 0x10 + 63);
  EXPECT_EQ(link.ReadData[128], 0x99);  // later lines keep their old values
}

TEST_F(Primitives, ReadFlashPageReadsEightLines) {
  port.responder = [&](const Bytes& frame) {
    return std::vector<Delivery>{
        {1, Concat({Ack(), DataReply(Line(static_cast<uint8_t>(frame[8] * 3)))})}};
  };
  EXPECT_TRUE(link.ReadFlashPage(0, 4, 1));
  ASSERT_EQ(port.written.size(), 8u);
  // Line l lands at entry 64 * l. For l = 7 the reply starts with 7 * 3 = 21, expected at entry
  // 448.
  for (int l = 0; l < 8; ++l) EXPECT_EQ(link.ReadData[64 * l], 3 * l);
  EXPECT_EQ(link.ReplyReady, 0);
}

TEST_F(Primitives, ReadFlashBlockGoodAndBadChecksum) {
  Bytes block(8192);
  for (int i = 0; i < 8192; ++i) block[i] = static_cast<uint8_t>(i * 7);
  bool good = true;
  // The responder holds `block` and `good` by reference, so changing them below alters the second
  // answer without installing a new responder.
  port.responder = [&](const Bytes&) {
    return std::vector<Delivery>{{40, BlockFrame(block, good)}};
  };
  EXPECT_TRUE(link.ReadFlashBlock(0, 9));
  EXPECT_EQ(link.ReadData[8191], static_cast<uint8_t>(8191 * 7));
  EXPECT_EQ(link.BulkReceive, 0);
  EXPECT_EQ(link.AckReceived, 0);
  EXPECT_EQ(link.ReplyReady, 1);

  good = false;
  // A new pattern separates fresh data from old: entry 100 held 700 mod 256 = 188 after the first
  // read and must now hold 500 mod 256 = 244.
  for (int i = 0; i < 8192; ++i) block[i] = static_cast<uint8_t>(i * 5);
  EXPECT_FALSE(link.ReadFlashBlock(0, 9));
  // The received bytes are copied anyway; only the result tells a good block.
  EXPECT_EQ(link.ReadData[100], static_cast<uint8_t>(500));
  // Bulk mode has to end after a bad block as well as after a good one.
  EXPECT_EQ(link.BulkReceive, 0);
}

TEST_F(Primitives, WriteFlashPageAgainstSilentToolRetriesForTwoSeconds) {
  const uint32_t start = clock.TickCount();
  EXPECT_FALSE(link.WriteFlashPage(1, 12, 3));
  EXPECT_EQ(clock.TickCount() - start, 2000u);
  // One pass per failed chunk 0: 50 ms, and before each further pass 100 ms of a quiet line.
  ASSERT_EQ(errors.size(), 14u);
  for (const std::string& e : errors) EXPECT_EQ(e, "Error: 12, 3, 0");
  ASSERT_EQ(port.written.size(), 14u);
  // Chunk 0 is never acknowledged, so no pass gets as far as chunk 1.
  for (const Bytes& f : port.written) EXPECT_EQ(f[8], 0);
}

TEST_F(Primitives, WriteFlashPageSendsEightChunksWhenAnswered) {
  port.responder = [](const Bytes&) { return std::vector<Delivery>{{5, Concat({Ack(), Ack()})}}; };
  // Chunk c is filled with 0xC0 + c, so the first data byte of a frame tells which part of the
  // page it carries.
  for (int i = 0; i < 512; ++i) link.PageData[i] = static_cast<uint8_t>(i / 64 + 0xC0);
  EXPECT_TRUE(link.WriteFlashPage(0, 5, 3));
  ASSERT_EQ(port.written.size(), 8u);
  for (int c = 0; c < 8; ++c) {
    const Bytes& f = port.written[c];
    ASSERT_EQ(f.size(), 76u);
    // Bytes 5 to 7 are the three arguments 0, 5 and 3. The 64 data bytes start at index 11, and
    // one more byte ends the 76-byte frame.
    Bytes head = Hex("FF FF 37 20 46 00 05 03 00 A8 55");
    head[8] = static_cast<uint8_t>(c);  // chunk number in parameter byte 4
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 11), head);
    EXPECT_EQ(f[11], 0xC0 + c);
    // The answer is in after 5 ms, yet chunk c goes out only at 50 * c ms: an early
    // acknowledgement does not shorten the pause.
    EXPECT_EQ(port.writeTimes[c], 50u * c);  // each chunk waits out its full pause
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(Primitives, WriteFlashPageResendsTheWholePageAfterAFailedChunk) {
  int frame = 0;
  port.responder = [&](const Bytes&) {
    ++frame;
    if (frame == 4) return std::vector<Delivery>{};  // chunk 3 of the first pass is lost
    return std::vector<Delivery>{{1, Concat({Ack(), Ack()})}};
  };
  EXPECT_TRUE(link.WriteFlashPage(0, 8, 15));
  // Four frames of the broken pass plus eight of the complete one make 12, so index 4 is the first
  // frame of the second pass.
  ASSERT_EQ(port.written.size(), 12u);
  EXPECT_EQ(port.written[4][8], 0);  // the second pass begins at chunk 0
  EXPECT_EQ(errors, std::vector<std::string>{"Error: 8, 15, 3"});
}

TEST_F(Primitives, StartFormatWaitsForTheAcknowledgementOnly) {
  // One acknowledgement with nothing after it is enough here, unlike the commands below that are
  // answered with two.
  port.responder = [](const Bytes&) { return std::vector<Delivery>{{30, Ack()}}; };
  EXPECT_TRUE(link.StartFormat());
  EXPECT_EQ(clock.TickCount(), 30u);
  EXPECT_EQ(link.AckReceived, 0);
  EXPECT_EQ(link.ReplyReady, 0);
}

TEST_F(Primitives, CompletionByTwoAcksAnswersPingAndErase) {
  port.responder = [](const Bytes&) { return std::vector<Delivery>{{4, Ack()}, {9, Ack()}}; };
  EXPECT_TRUE(link.PingTool());
  EXPECT_TRUE(link.EraseFlashBlock(0, 40));
  EXPECT_TRUE(link.SetBatteryTotal(3.0f));
}

TEST_F(Primitives, AReplyAfterTheTimeOutIsTooLate) {
  // The limit is inclusive: a reply 1001 ms after the request fails, one at exactly 1000 ms still
  // counts.
  AnswerWith(Line(0), 1001);
  EXPECT_FALSE(link.PingTool());
  AnswerWith(Line(0), 1000);
  EXPECT_TRUE(link.PingTool());
}

TEST_F(Primitives, AWaitEndedByTheCloseCountsAsAnswered) {
  // The close is an event the wait dispatches: it sets the flag and the wait returns at once.
  clock.onEvent = [&]() {
    if (clock.TickCount() < 100) return false;
    link.ReplyReady = 1;
    return true;
  };
  // The single 0x00 byte holds no data reply, so the true result below comes from the flag alone
  // and says nothing about the data read.
  port.responder = [](const Bytes&) { return std::vector<Delivery>{{100, Bytes{0x00}}}; };
  EXPECT_TRUE(link.ReadFlashLine(0, 0, 0, 0));
  EXPECT_EQ(clock.TickCount(), 100u);
}

TEST_F(Primitives, AWriteThePortRefusesIsARequestNeverAnswered) {
  // The tool would answer if asked, so the failure below can only come from the refused write.
  AnswerWith(Line(0x10));
  port.FailWrites = true;
  EXPECT_FALSE(link.ReadFlashLine(0, 3, 0, 5));
  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(link.ReplyReady, 0);
}

TEST_F(Primitives, StopButtonOnlyMarksTheRequest) {
  link.ButtonStopClick();
  EXPECT_EQ(link.StopRequested, 1);
  EXPECT_TRUE(port.written.empty());
}

struct TotalCase {
  float total;
  uint8_t low, high;
};

TEST(BatteryTotal, HundredthsLittleEndianRoundedHalfToEven) {
  // The first row shows the byte order: 12.5 gives 1250 = 0x04E2, stored as E2 04. 655.35 gives
  // 65535, the largest value that two bytes hold. Ties are tested with 0.125 and 0.375 because a
  // float holds both exactly.
  const TotalCase cases[] = {
      {12.5f, 0xE2, 0x04},  {0.0f, 0x00, 0x00},   {655.35f, 0xFF, 0xFF},
      {10.0f, 0xE8, 0x03},  {0.125f, 0x0C, 0x00},  // 12.5 hundredths round to the even 12
      {0.375f, 0x26, 0x00},                        // 37.5 hundredths round to the even 38
      {-1.0f, 0x9C, 0x00},                         // -100: low byte 9C, -100 div 256 truncates to 0
      {700.0f, 0x70, 0x11},  // 70000 does not fit: low 8 bits 0x70, 70000 div 256 = 273 -> 0x11
  };
  for (const TotalCase& c : cases) {
    const auto bytes = BatteryTotalBytes(c.total);
    EXPECT_EQ(bytes[0], c.low) << c.total;
    EXPECT_EQ(bytes[1], c.high) << c.total;
  }
}

}  // namespace
}  // namespace downsight::test
