// The virtual tool at the byte level: recognition of the application's frames, the shape of each
// answer, timing of the reply bytes, and the memory image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "SimRig.h"

namespace downsight::sim::test {
namespace {

// Each pass skips white space and reads at most two hex digits. %n gives the characters used,
// blanks included, so text moves on by exactly that much: 3 for " A1". The loop ends at the end of
// the text or at the first character that is not hex.
Bytes Hex(const char* text) {
  Bytes out;
  unsigned v = 0;
  int n = 0;
  while (std::sscanf(text, " %2x%n", &v, &n) == 1) {
    out.push_back(static_cast<uint8_t>(v));
    text += n;
  }
  return out;
}

// A command frame as the application builds it: FF FF 37 code length params A8 55 checksum.
Bytes Command(uint8_t code, const Bytes& params) {
  // The length byte counts the parameters and the two marker bytes, not the checksum: a ping with
  // one parameter carries 3.
  Bytes f{0xFF, 0xFF, 0x37, code, static_cast<uint8_t>(params.size() + 2)};
  f.insert(f.end(), params.begin(), params.end());
  f.push_back(0xA8);
  f.push_back(0x55);
  // The two leading FF bytes stay out of the sum, though they would cancel each other anyway. For
  // the ping, 37^01^03^00^A8^55 gives C8.
  f.push_back(XorOf(f.data() + 2, f.size() - 2));
  return f;
}

// Builds a frame whose data block follows the A8 55 marker. The length byte is the data size plus
// 6, for four parameters and two marker bytes, so params must hold exactly four bytes; 64 data
// bytes give 70. It is a single byte, so data can be at most 249 bytes long.
Bytes DataCommand(uint8_t code, const Bytes& params, const Bytes& data) {
  Bytes f{0xFF, 0xFF, 0x37, code, static_cast<uint8_t>(data.size() + 6)};
  f.insert(f.end(), params.begin(), params.end());
  f.push_back(0xA8);
  f.push_back(0x55);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(XorOf(f.data(), f.size()));
  return f;
}

// Hands the frame over in one call and joins all output the tool has queued by then. The start
// times in ToolOutput are dropped, so tests of timing call Receive and TakeOutput themselves.
Bytes Send(VirtualTool& tool, const Bytes& frame, uint64_t nowUs = 0) {
  tool.Receive(frame.data(), frame.size(), nowUs);
  Bytes out;
  for (const ToolOutput& o : tool.TakeOutput())
    out.insert(out.end(), o.bytes.begin(), o.bytes.end());
  return out;
}

// The count byte, fourth in an answer, includes the checksum, so an answer without data carries 1.
// The last byte makes the XOR of the whole answer zero: 37^A1^00^01 is 97.
const Bytes kAck = Hex("37 A1 00 01 97");
const Bytes kReject = Hex("37 A8 00 01 9E");

TEST(SimTool, IdentityRequestGetsAcknowledgementAndIdentityReply) {
  ToolConfig config;
  config.deviceType = 0x24;
  config.memoryId = 4;
  config.sensorType = 1;
  VirtualTool tool(config);
  const Bytes out = Send(tool, Hex("FF FF 37 00 06 00 00 00 00 A8 55 CC"));
  // Five bytes of acknowledgement, then nine of reply: four of header, four of data and the
  // checksum. This has to be an ASSERT, since the iterator arithmetic below relies on the size.
  ASSERT_EQ(out.size(), 5u + 9u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), kAck);
  const Bytes reply(out.begin() + 5, out.end());
  EXPECT_EQ(reply[0], 0x37);
  EXPECT_EQ(reply[3], 5);  // four data bytes
  EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 7), Hex("24 04 01"));
  EXPECT_EQ(XorOf(reply.data(), reply.size()), 0);
}

TEST(SimTool, FrameArrivingInPiecesIsAnsweredOnceWhole) {
  VirtualTool whole;
  const Bytes ping = Hex("FF FF 37 01 03 00 A8 55 C8");
  const Bytes expected = Send(whole, ping);
  EXPECT_EQ(expected, Hex("37 A1 00 01 97 37 A1 00 01 97"));

  VirtualTool pieces;
  Bytes out;
  for (size_t i = 0; i < ping.size(); ++i) {
    // The braces make a vector holding this one byte; parentheses would make a vector of ping[i]
    // zeros. The bytes come 1 ms apart, a gap the tool must accept as part of the same frame.
    const Bytes got = Send(pieces, Bytes{ping[i]}, i * 1000);
    if (i + 1 < ping.size()) {
      EXPECT_TRUE(got.empty()) << i;
    }
    out.insert(out.end(), got.begin(), got.end());
  }
  EXPECT_EQ(out, expected);
}

TEST(SimTool, BadFramesAreRejectedAndLogged) {
  struct Case {
    const char* frame;
    FrameError error;
  };
  // Apart from the first row, each checksum is right for its bytes, so the error logged is the one
  // the row is about and not BadChecksum. The unknown code is rejected too, but its frame is well
  // formed and is logged with None.
  const Case cases[] = {
      {"FF FF 37 01 03 00 A8 55 C9", FrameError::BadChecksum},
      {"FF FF 37 01 04 00 00 A8 55 CF", FrameError::BadLength},  // ping with two parameters
      {"FF FF 37 01 03 00 A8 54 C9", FrameError::BadMarker},
      {"FF FF 37 33 03 00 A8 55 FA", FrameError::None},  // unknown code
  };
  for (const Case& c : cases) {
    VirtualTool tool;
    EXPECT_EQ(Send(tool, Hex(c.frame)), kReject) << c.frame;
    ASSERT_EQ(tool.FrameLog().size(), 1u);
    EXPECT_EQ(tool.FrameLog().back().error, c.error) << c.frame;
  }
}

TEST(SimTool, PauseInsideAFrameAbandonsItAndTheNextFrameIsAnswered) {
  VirtualTool tool;
  const Bytes ping = Hex("FF FF 37 01 03 00 A8 55 C8");
  // Only the first five bytes arrive, and the rest of that frame never does. One second later a
  // whole ping must be read from its own start instead of filling up the old frame. The abandoned
  // part gets no answer, not even a rejection, but takes the first place in the log.
  EXPECT_TRUE(Send(tool, Bytes(ping.begin(), ping.begin() + 5), 0).empty());
  EXPECT_EQ(Send(tool, ping, 1000000), Hex("37 A1 00 01 97 37 A1 00 01 97"));
  ASSERT_EQ(tool.FrameLog().size(), 2u);
  EXPECT_EQ(tool.FrameLog().front().error, FrameError::Incomplete);
}

TEST(SimTool, EveryCommandIsAnsweredAsTheCommandTableSays) {
  // Answer is an acknowledgement followed by a data reply, Completion is two acknowledgements in a
  // row, AckOnly is a single one, and Block is one long reply checked as a whole.
  enum Shape { Answer, Completion, AckOnly, Block };
  struct Case {
    Bytes frame;
    Shape shape;
    int count;  // count byte of the data reply
  };
  const Bytes line(64, 0x00);
  const Case cases[] = {
      {Command(0x00, {0, 0, 0, 0}), Answer, 5},
      {Command(0x01, {0}), Completion, 0},
      {Command(0x02, {0x1A, 0, 0, 0, 0, 0}), Answer, 10},
      {Command(0x04, {1, 9, 0}), Completion, 0},
      {Command(0x10, {1, 9, 15, 7}), Answer, 65},
      {DataCommand(0x20, {1, 9, 0, 7}, line), Completion, 0},
      {Command(0x40, {1, 9, 0, 0}), Block, 0},
      {Command(0x46, {0, 0, 0, 0}), Answer, 65},
      {Command(0x47, {1, 0, 0, 0}), Answer, 65},
      {DataCommand(0x52, {0, 0, 3, 3}, line), Completion, 0},
      {Command(0x54, {0, 0, 3, 3}), Answer, 65},
      {DataCommand(0x5A, {0, 0, 0, 0}, Bytes(232, 0x01)), Completion, 0},
      {Command(0x5D, {0, 0, 0, 0}), Answer, 65},
      {DataCommand(0x5E, {0, 0, 0, 0}, line), Completion, 0},
      {Command(0x6E, {0, 0, 0}), Completion, 0},
      {Command(0x74, {0, 0, 0, 0}), Answer, 29},
      {Command(0x08, {0}), AckOnly, 0},
  };
  // One tool serves all the rows, so what an earlier command changes is still there for the later
  // ones.
  VirtualTool tool;
  for (const Case& c : cases) {
    const Bytes out = Send(tool, c.frame);
    // The code follows FF FF 37. It only labels failures, and is an int so that it prints as a
    // number and not as a character.
    const int code = c.frame[3];
    switch (c.shape) {
      case Answer: {
        ASSERT_GT(out.size(), 5u) << code;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), kAck) << code;
        const Bytes reply(out.begin() + 5, out.end());
        EXPECT_EQ(reply[0], 0x37) << code;
        // The second byte tells the kinds of answer apart: A1 acknowledges and A8 rejects, so a
        // data reply must carry neither.
        EXPECT_TRUE(reply[1] != 0xA1 && reply[1] != 0xA8) << code;
        EXPECT_EQ(reply[3], c.count) << code;
        // The count covers data and checksum but not the four header bytes: a count of 5 makes a
        // reply of 9 bytes.
        EXPECT_EQ(reply.size(), static_cast<size_t>(c.count) + 4) << code;
        EXPECT_EQ(XorOf(reply.data(), reply.size()), 0) << code;
        break;
      }
      case Completion:
        EXPECT_EQ(out, Hex("37 A1 00 01 97 37 A1 00 01 97")) << code;
        break;
      case AckOnly:
        EXPECT_EQ(out, kAck) << code;
        break;
      case Block:
        ASSERT_EQ(out.size(), 8198u) << code;
        EXPECT_EQ(out[0], 0x37);
        EXPECT_EQ(XorOf(out.data(), out.size()), 0);
        break;
    }
  }
}

TEST(SimTool, AddressesOutsideTheMemoryAreRejected) {
  VirtualTool tool;  // two sectors
  const Bytes line(64, 0x00);
  // Most frames here go just past a limit: sector 2 of two, or 16 and 8 in the last two parameters
  // of code 0x10, where the command table test has 15 and 7 accepted. Likewise 0x54 and 0x52
  // accept 3 and refuse 4.
  for (const Bytes& frame :
       {Command(0x10, {2, 0, 0, 0}), Command(0x10, {0, 0, 16, 0}), Command(0x10, {0, 0, 0, 8}),
        Command(0x40, {2, 0, 0, 0}), Command(0x04, {5, 0, 0}), Command(0x54, {0, 0, 4, 0}),
        DataCommand(0x20, {0, 5, 0, 8}, line), DataCommand(0x52, {0, 0, 0, 4}, line)}) {
    EXPECT_EQ(Send(tool, frame), kReject) << HexText(frame);
  }
}

TEST(SimTool, MemoryIdChoosesTheSectorCount) {
  // Ids 1 and 4 select larger memories, and the other ids tried fall back to two sectors. Both
  // sides of the limit are probed: with 16 sectors, block 255 of sector 15 is sent and sector 16
  // is rejected.
  for (const auto& [memoryId, sectors] :
       {std::pair{1, 4}, std::pair{4, 16}, std::pair{0, 2}, std::pair{2, 2}, std::pair{7, 2}}) {
    ToolConfig config;
    config.memoryId = memoryId;
    VirtualTool tool(config);
    EXPECT_EQ(tool.SectorCount(), sectors) << memoryId;
    EXPECT_EQ(Send(tool, Command(0x40, {static_cast<uint8_t>(sectors - 1), 255, 0, 0})).size(),
              8198u);
    EXPECT_EQ(Send(tool, Command(0x40, {static_cast<uint8_t>(sectors), 0, 0, 0})), kReject);
  }
}

TEST(SimTool, PacedRepliesLeaveAtTheLineRate) {
  ToolConfig config;
  config.pace = true;
  VirtualTool tool(config);
  const Bytes ping = Command(0x01, {0});
  tool.Receive(ping.data(), ping.size(), 1000);
  std::vector<ToolOutput> out = tool.TakeOutput();
  // Both acknowledgements of the ping leave as one output of ten bytes, so EndUs below covers the
  // two together.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].startUs, 1000u);
  EXPECT_EQ(out[0].ByteDueUs(0), 1000u + 87u);  // 10 bits at 115200 baud: 86.8 us
  // Times are rounded up from the exact total, not added up from rounded bytes, which would give
  // 870.
  EXPECT_EQ(out[0].EndUs(), 1000u + 869u);      // ten bytes: 868.1 us
  // A frame answered while the line is busy queues behind the reply before it.
  tool.Receive(ping.data(), ping.size(), 1100);
  out = tool.TakeOutput();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].startUs, 1000u + 869u);
}

TEST(SimTool, NoiseNeverContainsTheStartByte) {
  VirtualTool tool;
  FaultSpec f = Fault(FaultKind::NoiseBefore, 0x01);
  // For this fault the parameter is the number of noise bytes put before the reply. A 0x37 among
  // them could be taken for the start of an answer.
  f.param = 40;
  tool.AddFault(f);
  const Bytes out = Send(tool, Command(0x01, {0}));
  ASSERT_EQ(out.size(), 40u + 10u);
  for (size_t i = 0; i < 40; ++i) EXPECT_NE(out[i], 0x37) << i;
  EXPECT_EQ(Bytes(out.begin() + 40, out.end()), Hex("37 A1 00 01 97 37 A1 00 01 97"));
}

class ImageFile : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path.c_str()); }
  // Each test runs in a process of its own, in parallel with the others and maybe with another
  // build's run of the same test: one file per test and process.
  std::string path = ::testing::TempDir() + "downsight_tool_image_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(getpid()) + ".bin";
};

TEST_F(ImageFile, SavedImageRestoresMemoryEepromBatteryRadioAndCoefficients) {
  ToolConfig config;
  config.badBlocks = {{1, 77}};
  VirtualTool tool(config);
  std::memset(tool.Flash().Block(1, 100), 0x5C, kBlockBytes);
  tool.EepromChunk(2, 1).fill(0x21);
  tool.Battery().Voltage = 355;
  tool.Radio().xbee.networkId = 0x4242;
  Send(tool, DataCommand(0x5A, {0, 0, 0, 0}, Bytes(232, 0x3E)));
  std::string error;
  ASSERT_TRUE(tool.SaveImage(path, &error)) << error;

  // The copy starts from the default configuration, without bad blocks, so the pair 1, 77 can only
  // come from the image. Its sector count has to match that of the saved tool, or the load would
  // be refused.
  VirtualTool copy;
  ASSERT_TRUE(copy.LoadImage(path, &error)) << error;
  EXPECT_EQ(copy.Flash().bytes, tool.Flash().bytes);
  EXPECT_EQ(copy.EepromChunk(2, 1), tool.EepromChunk(2, 1));
  EXPECT_EQ(copy.EepromChunk(0, 0), tool.EepromChunk(0, 0));
  EXPECT_EQ(copy.Battery().Encode(), tool.Battery().Encode());
  EXPECT_EQ(copy.Radio().ReplyData(kDeviceXBee915), tool.Radio().ReplyData(kDeviceXBee915));
  EXPECT_EQ(copy.CoefficientSet(), tool.CoefficientSet());
  EXPECT_EQ(copy.BadBlocks(), (std::vector<std::pair<int, int>>{{1, 77}}));
}

TEST_F(ImageFile, ImagesOfAnotherSizeOrCutShortAreRefusedAndChangeNothing) {
  ToolConfig big;
  big.memoryId = 1;
  std::string error;
  ASSERT_TRUE(VirtualTool(big).SaveImage(path, &error)) << error;
  VirtualTool tool;
  // The pattern makes this memory differ from a fresh one, so a refused load that had already
  // overwritten it would show in the final comparison.
  std::memset(tool.Flash().Block(1, 1), 0x01, kBlockBytes);
  const Bytes before = tool.Flash().bytes;
  EXPECT_FALSE(tool.LoadImage(path, &error));
  EXPECT_NE(error.find("sectors"), std::string::npos) << error;

  ASSERT_TRUE(VirtualTool().SaveImage(path, &error));
  {
    std::ifstream in(path, std::ios::binary);
    Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file is in memory before the output stream truncates it. One missing byte must be
    // enough for a refusal, and the end of the scope flushes and closes the file before it is
    // loaded.
    all.resize(all.size() - 1);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
  }
  EXPECT_FALSE(tool.LoadImage(path, &error));
  EXPECT_FALSE(tool.LoadImage(path + ".missing", &error));
  EXPECT_EQ(tool.Flash().bytes, before);
}

}  // namespace
}  // namespace downsight::sim::test

namespace downsight::sim::test {
namespace {

// The port is built on the tool and the environment, so it is declared last: members are
// constructed in this order and destroyed in reverse.
struct PortBench {
  PortBench() : port(tool, env) { port.Open("virtual"); }
  void Write(const Bytes& frame) { port.Write(frame.data(), frame.size()); }
  VirtualLinkEnvironment env;
  VirtualTool tool;
  SimSerialPort port;
};

TEST(SimPort, SplitReplyBehindAWholeOneKeepsItsOwnEvents) {
  PortBench b;
  // The fault is aimed at the second ping, so the first reply comes as one event of ten bytes and
  // the second as ten events of one.
  b.tool.AddFault(Fault(FaultKind::SplitReply, 0x01, 2));
  std::vector<int64_t> events;
  b.port.SetReceivedHandler([&](int64_t n) {
    events.push_back(n);
    uint8_t sink[64];
    // Emptying the port at each event keeps unread bytes from one event out of the next.
    b.port.Read(sink, sizeof sink);
  });
  b.Write(Command(0x01, {0}));
  b.Write(Command(0x01, {0}));
  b.env.ProcessMessages(0);
  std::vector<int64_t> expected{10};
  expected.insert(expected.end(), 10, 1);
  EXPECT_EQ(events, expected);
}

TEST(SimPort, HandlerClosingThePortEndsTheDelivery) {
  PortBench b;
  b.tool.AddFault(Fault(FaultKind::SplitReply, 0x01));
  int events = 0;
  b.port.SetReceivedHandler([&](int64_t) {
    ++events;
    b.port.Close();
  });
  b.Write(Command(0x01, {0}));
  b.env.ProcessMessages(0);
  // The split reply would raise ten events. Closing in the first must drop the other nine, leaving
  // neither unread bytes nor a due time for the clock to wait on.
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(b.port.IsOpen());
  EXPECT_EQ(b.port.BytesAvailable(), 0);
  EXPECT_FALSE(b.port.NextDueUs().has_value());
}

}  // namespace
}  // namespace downsight::sim::test
