// The byte machine of the receive handler, normal and bulk mode, as a table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkFrames.h"
#include "link/DeviceLink.h"

namespace downsight::test {
namespace {

// One scripted reception: the events are fed in order into a fresh link, then the two flags and
// the assembled length are compared.
struct RxCase {
  const char* name;
  std::vector<Bytes> events;  // bytes of each received-bytes event, in order
  bool bulk;
  int ack;     // AckReceived afterwards
  int ready;   // ReplyReady afterwards
  int length;  // ReceiveLength afterwards
};

// Counts up from the first value, so neighbouring payload bytes differ and a shifted one can be
// noticed.
Bytes Payload(int n, uint8_t first = 0x10) {
  Bytes p;
  for (int i = 0; i < n; ++i) p.push_back(static_cast<uint8_t>(first + i));
  return p;
}

// Makes one event per byte, so the assembly has to carry its state from one event to the next.
std::vector<Bytes> Singles(const Bytes& b) {
  std::vector<Bytes> out;
  for (uint8_t x : b) out.push_back({x});
  return out;
}

Bytes Corrupt(Bytes b, size_t at) {
  // Flipping a single bit changes the XOR of the frame, so the checksum test must fail whichever
  // byte is hit. Flipping byte 20 of the reply leaves its start byte and count as they were.
  b[at] ^= 0x40;
  return b;
}

// Zeros add nothing to the XOR, so the checksum depends on the start byte and the header alone.
Bytes ZeroBlock() {
  return Bytes(8192, 0x00);
}

// The range is half open: the byte at `to` is left out, so two slices sharing a bound join without
// a gap or a repeat.
Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + from, b.begin() + to);
}

class ReceiveHandler : public ::testing::TestWithParam<RxCase> {};

TEST_P(ReceiveHandler, SetsFlagsAsFramesComplete) {
  const RxCase& c = GetParam();
  VirtualClock clock;
  MockSerialPort port(clock);
  DeviceLink link(clock);
  port.Open("COM1");
  link.SetComm1(&port);
  link.PortNumber = 1;
  // The mode is chosen before the first byte arrives, because it decides whether a frame ends by
  // its count or by the block length.
  link.BulkReceive = c.bulk ? 1 : 0;
  for (const Bytes& e : c.events) port.Feed(e);
  EXPECT_EQ(link.AckReceived, c.ack);
  EXPECT_EQ(link.ReplyReady, c.ready);
  EXPECT_EQ(link.ReceiveLength, c.length);
}

// One start byte, the code, the zero, the count, 64 data bytes and the checksum make the 69 that
// the cases expect.
const Bytes kReply = DataReply(Payload(64));  // 69 bytes

// An acknowledgement is consumed and leaves length 0, while a data reply stays in the buffer, so
// later bytes are appended: 69 + 5 = 74. The reply makes ReplyReady 1 only when an acknowledgement
// came first. Codes A1 and A8 are special with count 1 alone; with two payload bytes the count is
// 3 and the 7-byte frame is data. A count of 0 ends the frame at its fourth byte, and 37^05^32^00
// = 0 makes it good. A bulk block is 1 + 4 + 8192 + 1 = 8198 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveHandler,
    ::testing::Values(
        RxCase{"AckThenReply", {Ack(), kReply}, false, 1, 1, 69},
        RxCase{"AckAloneSetsOnlyAck", {Ack()}, false, 1, 0, 0},
        RxCase{"TwoAcksComplete", {Ack(), Ack()}, false, 1, 1, 0},
        RxCase{"ReplyBeforeAckIsNotReady", {kReply}, false, 0, 0, 69},
        RxCase{"AckAfterKeptReplyIsNotRecognised", {kReply, Ack()}, false, 0, 0, 74},
        RxCase{"CorruptReplyClearsBoth", {Ack(), Corrupt(kReply, 20)}, false, 0, 0, 0},
        RxCase{"NextStartByteAfterCorruptFrame",
               {Ack(), Corrupt(kReply, 20), Ack(), kReply},
               false,
               1,
               1,
               69},
        RxCase{"LeadingBytesDropped", {Hex("FF FF 37 A1 00 01 97")}, false, 1, 0, 0},
        RxCase{"NoiseBeforeAckDropped", {Hex("00 12 FF A8 55"), Ack(), kReply}, false, 1, 1, 69},
        RxCase{"RejectAfterAckClearsBoth", {Ack(), Reject()}, false, 0, 0, 0},
        RxCase{"RejectThenAckAndReplyStillComplete",
               {Ack(), Reject(), Ack(), kReply},
               false,
               1,
               1,
               69},
        RxCase{"SplitIntoSingleBytes", Singles(Concat({Ack(), kReply})), false, 1, 1, 69},
        RxCase{
            "AckCodeWithLongerCountIsData", {Ack(), DataReply({0x01, 0x02}, 0xA1)}, false, 1, 1, 7},
        RxCase{"RejectCodeWithLongerCountIsData",
               {Ack(), DataReply({0x01, 0x02}, 0xA8)},
               false,
               1,
               1,
               7},
        RxCase{"CountZeroCompletesAtFourthByte", {Ack(), Hex("37 05 32 00")}, false, 1, 1, 4},
        RxCase{"BytesAfterKeptReplyAreAppended", {Ack(), kReply, Ack()}, false, 1, 1, 74},
        RxCase{"BulkGoodBlockNeedsNoAck", {BlockFrame(ZeroBlock())}, true, 0, 1, 8198},
        RxCase{"BulkBadBlockClearsAndRestarts", {BlockFrame(ZeroBlock(), false)}, true, 0, 0, 0},
        RxCase{"BulkAckIsTakenAsBlockBytes", {Ack()}, true, 0, 0, 5},
        RxCase{
            "BulkSplitAcrossEvents",
            {Slice(BlockFrame(ZeroBlock()), 0, 4000), Slice(BlockFrame(ZeroBlock()), 4000, 8198)},
            true,
            0,
            1,
            8198}),
    [](const ::testing::TestParamInfo<RxCase>& p) { return std::string(p.param.name); });

TEST(ReceiveHandlerDetails, ReplyDataLieFromByteFour) {
  VirtualClock clock;
  MockSerialPort port(clock);
  DeviceLink link(clock);
  port.Open("COM1");
  link.SetComm1(&port);
  link.PortNumber = 1;
  // The acknowledgement in front takes no room in the buffer: it is dropped when complete, and the
  // reply is assembled from index 0.
  port.Feed(Concat({Ack(), DataReply({0xDE, 0xAD, 0xBE})}));
  EXPECT_EQ(link.ReceiveBuffer[4], 0xDE);
  EXPECT_EQ(link.ReceiveBuffer[6], 0xBE);
}

TEST(ReceiveHandlerDetails, PortNumberZeroReadsNothingAndProcessesNoMessages) {
  VirtualClock clock;
  MockSerialPort port(clock);
  DeviceLink link(clock);
  port.Open("COM1");
  link.SetComm1(&port);
  link.PortNumber = 0;
  port.Feed(Concat({Ack(), Ack()}));
  // Both acknowledgements, five bytes each, are still waiting in the port, so the handler returned
  // before reading.
  EXPECT_EQ(port.BytesAvailable(), 10);
  EXPECT_EQ(link.ReplyReady, 0);
  EXPECT_EQ(link.AckReceived, 0);
  EXPECT_EQ(clock.ProcessCalls(), 0);
}

TEST(ReceiveHandlerDetails, ProcessesMessagesOnceAfterAnEvent) {
  VirtualClock clock;
  MockSerialPort port(clock);
  DeviceLink link(clock);
  port.Open("COM1");
  link.SetComm1(&port);
  link.PortNumber = 1;
  port.Feed(Ack());
  // The five bytes came as one event, so messages are processed once, not once per byte.
  EXPECT_EQ(clock.ProcessCalls(), 1);
}

TEST(ReceiveHandlerDetails, FinishingRestartsAssemblyAfterHalfAFrame) {
  VirtualClock clock;
  MockSerialPort port(clock);
  DeviceLink link(clock);
  port.Open("COM1");
  link.SetComm1(&port);
  link.PortNumber = 1;
  port.Feed(Bytes(kReply.begin(), kReply.begin() + 30));  // time-out left half a frame
  // Building the next command restarts the assembly. Without that, the two acknowledgements would
  // be taken as payload of the unfinished 69-byte reply, and ReplyReady would stay 0.
  link.BuildCommandFrame(CmdPing, {0});
  port.Feed(Concat({Ack(), Ack()}));
  EXPECT_EQ(link.ReplyReady, 1);
}

TEST(ReceiveHandlerDetails, BytesBeyondTheBufferAreDropped) {
  VirtualClock clock;
  MockSerialPort port(clock);
  DeviceLink link(clock);
  port.Open("COM1");
  link.SetComm1(&port);
  link.PortNumber = 1;
  link.BulkReceive = 1;
  const Bytes block = BlockFrame(Bytes(8192, 0x5A));
  port.Feed(Concat({block, Bytes(100, 0x37)}));  // 10 bytes of room after a kept block
  EXPECT_EQ(link.ReplyReady, 1);
  // The buffer ends at 8208: the block takes 8198 bytes, 10 of the 100 extra bytes fit, and the
  // other 90 are dropped.
  EXPECT_EQ(link.ReceiveLength, 8208);
  EXPECT_EQ(link.ReceiveBuffer[8197], block[8197]);  // the kept block is intact
  EXPECT_EQ(link.ReceiveBuffer[5], 0x5A);
  port.Feed(Bytes(5000, 0x37));
  EXPECT_EQ(link.ReceiveLength, 8208);
  // Bytes without room are still taken from the port, so they cannot turn up later as the start of
  // the next answer.
  EXPECT_EQ(port.BytesAvailable(), 0);
}

// Bytes that arrive while the handler processes events raise no event of their own (the handler
// is never re-entered); the handler reads them before it returns.
TEST(ReceiveHandlerDetails, BytesArrivingWhileItProcessesEventsAreReadBeforeItReturns) {
  VirtualClock clock;
  MockSerialPort port(clock);
  DeviceLink link(clock);
  port.Open("COM1");
  link.SetComm1(&port);
  link.PortNumber = 1;
  const Bytes reply = DataReply({0x11, 0x22});
  int arrivals = 0;
  clock.onProcess = [&]() {
    // The second ACK, then the data reply, each arrive during the events of the one before.
    if (arrivals == 0) port.Feed(Ack());
    if (arrivals == 1) port.Feed(reply);
    // Counting after the feed works because the feed does not re-enter the handler. A nested call
    // would still see the old count and feed the same bytes again.
    ++arrivals;
  };
  port.Feed(Ack());
  // Two rounds feed something and the third finds nothing new, which ends the handler's loop.
  EXPECT_EQ(arrivals, 3);
  EXPECT_EQ(port.BytesAvailable(), 0);
  EXPECT_EQ(link.ReplyReady, 1);
  // ReplyReady was already set by the second acknowledgement, so this byte is what proves that the
  // data reply was read too.
  EXPECT_EQ(link.ReceiveBuffer[4], 0x11);
}

}  // namespace
}  // namespace downsight::test
