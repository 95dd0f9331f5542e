// Scripted faults of the virtual tool as the application's primitives see them.
#include <gtest/gtest.h>

#include <cstring>

#include "SimRig.h"

namespace downsight::sim::test {
namespace {

// The block holds one value throughout, so a changed byte shows wherever it falls. ReadData keeps
// what arrived although the read failed, so callers must go by the result.
TEST(SimFaults, CorruptBlockReplyFailsTheReadButLeavesTheBytes) {
  SimRig rig;
  std::memset(rig.tool.Flash().Block(1, 3), 0x66, kBlockBytes);
  rig.tool.AddFault(Fault(FaultKind::CorruptByte, CmdReadBlock));
  EXPECT_FALSE(rig.link.ReadFlashBlock(1, 3));
  int differing = 0;
  for (int i = 0; i < kBlockBytes; ++i) differing += rig.link.ReadData[i] != 0x66;
  EXPECT_EQ(differing, 1);
  EXPECT_TRUE(rig.link.ReadFlashBlock(1, 3));  // only the first read was struck
}

// Each case runs one command twice on its own rig. The first run meets the fault and must fail;
// the second must succeed, which shows that the fault is spent and that the failed exchange leaves
// nothing behind that spoils the next.
TEST(SimFaults, CorruptOrLostAnswersFailEveryKindOfCommand) {
  struct Case {
    FaultKind kind;
    uint8_t code;
    bool (*run)(DeviceLink&);
  };
  const Case cases[] = {
      {FaultKind::CorruptByte, CmdReadLine,
       [](DeviceLink& l) { return l.ReadFlashLine(1, 1, 0, 0); }},
      {FaultKind::CorruptByte, CmdPing, [](DeviceLink& l) { return l.PingTool(); }},
      {FaultKind::NoReply, CmdEraseBlock, [](DeviceLink& l) { return l.EraseFlashBlock(1, 1); }},
      {FaultKind::NoReply, CmdReadBattery, [](DeviceLink& l) { return l.ReadBatteryRecord(); }},
      {FaultKind::Reject, CmdReadEeprom, [](DeviceLink& l) { return l.ReadEepromChunk(0, 0); }},
      {FaultKind::Reject, CmdIdentify, [](DeviceLink& l) { return l.ReadDeviceIdentity(); }},
      {FaultKind::DataBeforeAck, CmdReadLine,
       [](DeviceLink& l) { return l.ReadFlashLine(1, 1, 0, 0); }},
      {FaultKind::DataBeforeAck, CmdReadBattery,
       [](DeviceLink& l) { return l.ReadBatteryRecord(); }},
  };
  for (const Case& c : cases) {
    SimRig rig;
    rig.tool.AddFault(Fault(c.kind, c.code));
    EXPECT_FALSE(c.run(rig.link)) << FaultKindName(c.kind) << " " << int(c.code);
    EXPECT_TRUE(c.run(rig.link)) << FaultKindName(c.kind) << " " << int(c.code);
  }
}

TEST(SimFaults, ShortReplyKeepsItsFirstDataBytesInAGoodFrame) {
  SimRig rig;
  FaultSpec f = Fault(FaultKind::ShortReply, CmdReadBattery);
  f.param = 3;
  rig.tool.AddFault(f);
  const int32_t n = rig.link.BuildCommandFrame(CmdReadBattery, {0, 0, 0, 0});
  rig.tool.Receive(rig.link.TransmitBuffer.data(), static_cast<size_t>(n), 0);
  const std::vector<ToolOutput> out = rig.tool.TakeOutput();
  ASSERT_EQ(out.size(), 1u);
  Bytes expected = AckFrame();
  // The expected reply is framed for three data bytes, the first three of the encoded battery
  // record, so it is a complete frame of its own and not a longer one cut off.
  const Bytes reply = DataReplyFrame(CmdReadBattery, rig.tool.Battery().Encode().data(), 3);
  expected.insert(expected.end(), reply.begin(), reply.end());
  EXPECT_EQ(out[0].bytes, expected);  // the acknowledgement, then three data bytes
  // Too short for the record the read takes: not its answer.
  rig.tool.AddFault(f);
  EXPECT_FALSE(rig.link.ReadBatteryRecord());
  FaultSpec parsed;
  std::string error;
  ASSERT_TRUE(ParseFaultSpec("kind=short,code=0x74,param=2", &parsed, &error)) << error;
  EXPECT_EQ(parsed.kind, FaultKind::ShortReply);
  EXPECT_EQ(parsed.param, 2);
}

TEST(SimFaults, RejectedLineReadLeavesZerosAndTheCommandUndone) {
  SimRig rig;
  std::memset(rig.tool.Flash().Block(1, 2), 0x12, kBlockBytes);
  rig.tool.AddFault(Fault(FaultKind::Reject, CmdReadLine));
  EXPECT_FALSE(rig.link.ReadFlashLine(1, 2, 0, 0));
  for (int i = 0; i < kLineBytes; ++i) ASSERT_EQ(rig.link.ReadData[i], 0);

  rig.tool.AddFault(Fault(FaultKind::Reject, CmdEraseBlock));
  EXPECT_FALSE(rig.link.EraseFlashBlock(1, 2));
  EXPECT_EQ(rig.tool.Flash().Block(1, 2)[100], 0x12);
}

TEST(SimFaults, LostEraseLeavesTheBlockAndTheRetryErasesIt) {
  SimRig rig;
  std::memset(rig.tool.Flash().Block(1, 2), 0x12, kBlockBytes);
  rig.tool.AddFault(Fault(FaultKind::NoReply, CmdEraseBlock));
  EXPECT_FALSE(rig.link.EraseFlashBlock(1, 2));
  // The clock is virtual and starts at zero, so this equality says that the link waited the whole
  // long time-out for the missing answer. It also did not retry by itself: the fault strikes once,
  // so a retry would have erased the block.
  EXPECT_EQ(rig.env.NowMs(), kTimeoutLong);
  EXPECT_EQ(rig.tool.Flash().Block(1, 2)[0], 0x12);
  EXPECT_TRUE(rig.link.EraseFlashBlock(1, 2));
  EXPECT_EQ(rig.tool.Flash().Block(1, 2)[0], 0xFF);
}

TEST(SimFaults, SplitAndNoisyRepliesStillComplete) {
  for (FaultKind kind : {FaultKind::SplitReply, FaultKind::NoiseBefore}) {
    SimRig rig;
    std::memset(rig.tool.Flash().Block(1, 4), 0x21, kBlockBytes);
    FaultSpec f = Fault(kind, CmdReadLine);
    // A page is fetched as eight line reads, so a fault that struck once would leave seven of them
    // untouched.
    f.times = 0;  // every line of the page
    rig.tool.AddFault(f);
    ASSERT_TRUE(rig.link.ReadFlashPage(1, 4, 0)) << FaultKindName(kind);
    for (int i = 0; i < kPageBytes; ++i) ASSERT_EQ(rig.link.ReadData[i], 0x21);
    if (kind == FaultKind::SplitReply) {
      // Eight answers of an acknowledgement (5 bytes) and a data reply (69 bytes), byte by byte.
      EXPECT_EQ(rig.port.ReceivedEvents(), 8u * (5 + 69));
    }
  }
  SimRig rig;
  rig.tool.AddFault(Fault(FaultKind::SplitReply, CmdReadBlock));
  EXPECT_TRUE(rig.link.ReadFlashBlock(1, 4));
  EXPECT_EQ(rig.port.ReceivedEvents(), static_cast<uint64_t>(kBlockReplyLength));
}

TEST(SimFaults, DelayBeyondTheTimeOutFailsAndWithinItSucceeds) {
  struct Case {
    int delayMs;
    bool answered;
  };
  // The first two delays sit 1 ms either side of 1000 ms, so even a small shift of the line read's
  // time-out fails the test; exactly 1000 ms is left open.
  for (const Case& c : {Case{999, true}, Case{1001, false}, Case{3000, false}}) {
    SimRig rig;
    FaultSpec f = Fault(FaultKind::Delay, CmdReadLine);
    f.param = c.delayMs;
    rig.tool.AddFault(f);
    EXPECT_EQ(rig.link.ReadFlashLine(1, 1, 0, 0), c.answered) << c.delayMs;
  }
  // The block read waits 5000 ms.
  SimRig rig;
  FaultSpec f = Fault(FaultKind::Delay, CmdReadBlock);
  f.param = 4500;
  rig.tool.AddFault(f);
  EXPECT_TRUE(rig.link.ReadFlashBlock(1, 1));
  // The clock stands at the moment of the answer: the read returns once its reply is there and
  // does not sit out the 5000 ms.
  EXPECT_EQ(rig.env.NowMs(), 4500u);
}

// A tool held up on one command answers it late, then what came meanwhile in order, each answer
// a turnaround after the one ahead; afterwards it answers at once again.
TEST(SimFaults, HeldUpToolAnswersWhatCameMeanwhileInOrder) {
  SimRig rig;
  std::memset(rig.tool.Flash().Block(1, 1), 0x11, kBlockBytes);
  std::memset(rig.tool.Flash().Block(1, 2), 0x22, kBlockBytes);
  FaultSpec f;
  std::string error;
  ASSERT_TRUE(ParseFaultSpec("kind=hold,code=0x10,param=1500", &f, &error)) << error;
  EXPECT_EQ(f.kind, FaultKind::Hold);
  rig.tool.AddFault(f);
  // Hands frames straight to the tool with a chosen arrival time, because the link would wait for
  // the held answer before sending the next command. Times come in milliseconds and the tool takes
  // microseconds. TakeOutput yields the answer at once, with startUs telling when it goes out.
  const auto send = [&rig](uint8_t code, std::initializer_list<uint8_t> parameters, uint64_t ms) {
    const int32_t n = rig.link.BuildCommandFrame(code, parameters);
    rig.tool.Receive(rig.link.TransmitBuffer.data(), static_cast<size_t>(n), ms * 1000);
    std::vector<ToolOutput> out = rig.tool.TakeOutput();
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? ToolOutput{} : out.front();
  };
  // The hold runs from 0 to 1500 ms: the commands at 1000 and 1100 ms arrive within it and have to
  // wait, while the ping at 2000 ms arrives after it.
  const ToolOutput held = send(CmdReadLine, {1, 1, 0, 0}, 0);
  const ToolOutput second = send(CmdReadLine, {1, 2, 0, 0}, 1000);
  const ToolOutput third = send(CmdEraseBlock, {1, 3, 0}, 1100);
  const ToolOutput later = send(CmdPing, {0}, 2000);
  EXPECT_EQ(held.startUs, 1500000u);
  // The data lie behind the five bytes of the acknowledgement and the reply's four-byte head.
  EXPECT_EQ(held.bytes[5 + 4], 0x11);
  // The second answer is chained to the end of the first, not to its own arrival at 1000 ms; the
  // third follows the second likewise.
  EXPECT_EQ(second.startUs, held.EndUs() + kTurnaroundUs);
  EXPECT_EQ(second.bytes[5 + 4], 0x22);
  EXPECT_EQ(third.startUs, second.EndUs() + kTurnaroundUs);
  const Bytes ack = AckFrame();
  Bytes twoAcks = ack;
  twoAcks.insert(twoAcks.end(), ack.begin(), ack.end());
  EXPECT_EQ(third.bytes, twoAcks);
  // 2000 ms * 1000: with nothing left ahead of it, the ping is answered at its arrival with no
  // turnaround added.
  EXPECT_EQ(later.startUs, 2000000u);
}

TEST(SimFaults, DataBeforeAcknowledgementRunsIntoTheTimeOut) {
  SimRig rig;
  rig.tool.AddFault(Fault(FaultKind::DataBeforeAck, CmdReadLine));
  EXPECT_FALSE(rig.link.ReadFlashLine(1, 1, 0, 0));
  // The clock stands at the full short time-out, so data in the wrong order neither end the wait
  // early nor count as the answer.
  EXPECT_EQ(rig.env.NowMs(), kTimeoutShort);
}

TEST(SimFaults, DisconnectClosesThePortUntilReconnected) {
  SimRig rig;
  rig.tool.AddFault(Fault(FaultKind::Disconnect, CmdPing, 2));
  EXPECT_TRUE(rig.link.PingTool());
  EXPECT_FALSE(rig.link.PingTool());
  EXPECT_FALSE(rig.port.IsOpen());
  EXPECT_FALSE(rig.link.ReadFlashLine(1, 1, 0, 0));
  EXPECT_FALSE(rig.port.Open("virtual"));
  // Reconnect has to come before Open, which was refused while the tool was off the line.
  rig.tool.Reconnect();
  EXPECT_TRUE(rig.port.Open("virtual"));
  EXPECT_TRUE(rig.link.PingTool());
}

// Occurrences are counted only among commands that match the address. If the reads of (1, 6) or
// (0, 5) counted, the strike would fall on one of them and the next read of (1, 5) would pass.
TEST(SimFaults, AddressedFaultStrikesOnlyItsBlockAndOccurrence) {
  SimRig rig;
  FaultSpec f = Fault(FaultKind::CorruptByte, CmdReadBlock, 2);
  f.sector = 1;
  f.block = 5;
  rig.tool.AddFault(f);
  EXPECT_TRUE(rig.link.ReadFlashBlock(1, 5));   // first read of (1, 5)
  EXPECT_TRUE(rig.link.ReadFlashBlock(1, 6));   // another block is not counted
  EXPECT_TRUE(rig.link.ReadFlashBlock(0, 5));   // nor the same block of another sector
  EXPECT_FALSE(rig.link.ReadFlashBlock(1, 5));  // second read of (1, 5)
  EXPECT_TRUE(rig.link.ReadFlashBlock(1, 5));
}

// The strikes run on from nth: with nth 2, times 1 strikes ping 2, times 2 strikes pings 2 and 3,
// and times 0 strikes every ping from the second on.
TEST(SimFaults, TimesCountsTheStruckOccurrences) {
  struct Case {
    int times;
    std::vector<bool> answered;  // pings 1..5, struck from the second
  };
  for (const Case& c :
       {Case{1, {true, false, true, true, true}}, Case{2, {true, false, false, true, true}},
        Case{0, {true, false, false, false, false}}}) {
    SimRig rig;
    FaultSpec f = Fault(FaultKind::NoReply, CmdPing, 2);
    f.times = c.times;
    rig.tool.AddFault(f);
    std::vector<bool> got;
    for (int i = 0; i < 5; ++i) got.push_back(rig.link.PingTool());
    EXPECT_EQ(got, c.answered) << c.times;
  }
}

TEST(SimFaults, PageWriteWhoseChunkIsLostIsSentAgainFromChunkZero) {
  SimRig rig;
  std::vector<std::string> errors;
  rig.link.FlashWriteErrorLog = [&](const std::string& line) { errors.push_back(line); };
  rig.tool.AddFault(Fault(FaultKind::NoReply, CmdWriteChunk, 3));
  const std::vector<uint8_t> page = Pattern(kPageBytes, 0x31);
  std::copy(page.begin(), page.end(), rig.link.PageData.begin());
  ASSERT_TRUE(rig.link.WriteFlashPage(1, 8, 2));
  EXPECT_EQ(errors, std::vector<std::string>{"Error: 8, 2, 2"});
  // Three chunks go out up to the lost one, then the page starts over with all eight: 11 commands,
  // where resuming at the lost chunk would give 3 + 6 = 9.
  EXPECT_EQ(rig.tool.CommandCount(CmdWriteChunk), 3u + 8u);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), rig.tool.Flash().Block(1, 8) + 2 * kPageBytes));
}

TEST(SimFaults, ParsesTheTextForm) {
  FaultSpec f;
  std::string error;
  ASSERT_TRUE(
      ParseFaultSpec("kind=delay,code=0x40,nth=2,times=0,sector=1,block=5,param=6000", &f, &error))
      << error;
  EXPECT_EQ(f.kind, FaultKind::Delay);
  EXPECT_EQ(f.code, 0x40);
  EXPECT_EQ(f.nth, 2);
  EXPECT_EQ(f.times, 0);
  EXPECT_EQ(f.sector, 1);
  EXPECT_EQ(f.block, 5);
  EXPECT_EQ(f.param, 6000);
  // The same f is parsed into again, so the checks of nth, times and sector also show that values
  // of the spec before do not carry over. Code 16 is decimal for 0x10.
  ASSERT_TRUE(ParseFaultSpec("kind=databeforeack,code=16", &f, &error)) << error;
  EXPECT_EQ(f.kind, FaultKind::DataBeforeAck);
  EXPECT_EQ(f.code, 0x10);
  EXPECT_EQ(f.nth, 1);
  EXPECT_EQ(f.times, 1);
  EXPECT_FALSE(f.sector.has_value());

  // In order: nothing at all, no code, no kind, an unknown kind, a code beyond one byte, an
  // occurrence below 1, a sector without its block, an unknown key, a number with trailing
  // characters, and a wrong separator.
  for (const char* bad :
       {"", "kind=delay", "code=0x40", "kind=slow,code=1", "kind=reject,code=256",
        "kind=reject,code=1,nth=0", "kind=reject,code=1,sector=1", "kind=reject,code=1,colour=red",
        "kind=reject,code=1x", "kind=reject;code=1"}) {
    EXPECT_FALSE(ParseFaultSpec(bad, &f, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    // Cleared so that the message for one text cannot pass for the next one's.
    error.clear();
  }
}

}  // namespace
}  // namespace downsight::sim::test
