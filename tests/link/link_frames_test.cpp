// Frames sent by every primitive, byte for byte, and the time each one waits for its answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LinkFrames.h"
#include "link/DeviceLink.h"

namespace downsight::test {
namespace {

// A link on a virtual clock with a mock port opened as port 1. The clock is declared first because
// the port and the link are constructed from it. The port number must be set as well, since the
// receive handler reads nothing while it is 0.
struct Fixture {
  VirtualClock clock;
  MockSerialPort port{clock};
  DeviceLink link{clock};
  Fixture() {
    port.Open("COM1");
    link.SetComm1(&port);
    link.PortNumber = 1;
  }
};

struct FrameCase {
  const char* name;
  std::function<bool(DeviceLink&)> call;
  const char* frame;      // the first frame written
  uint32_t silentWaitMs;  // how long the primitive waits when the tool never answers
  bool silentResult;
};

// One instance runs per FrameCase, named after the case, so a failure names the primitive.
class PrimitiveFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PrimitiveFrames, SendsExactFrameAndWaitsItsTimeOut) {
  const FrameCase& c = GetParam();
  Fixture f;
  f.clock.SetTickCount(0xFFFFFF00u);  // the tick count wraps during the wait
  const bool result = c.call(f.link);
  // Stops the test here when nothing was written, because front() on an empty list is undefined.
  ASSERT_FALSE(f.port.written.empty());
  EXPECT_EQ(f.port.written.front(), Hex(c.frame));
  EXPECT_EQ(result, c.silentResult);
  // The unsigned difference survives the wrap. A 1000 ms wait from 0xFFFFFF00 ends at tick 0x2E8
  // (744), and the subtraction still gives 1000.
  EXPECT_EQ(f.clock.TickCount() - 0xFFFFFF00u, c.silentWaitMs);
}

INSTANTIATE_TEST_SUITE_P(
    AllPrimitives, PrimitiveFrames,
    ::testing::Values(
        FrameCase{"ReadFlashLineCarriesLineIntoPage",
                  [](DeviceLink& l) { return l.ReadFlashLine(0, 0, 0, 16); },
                  "FF FF 37 10 06 00 00 02 00 A8 55 DE", 1000, false},
        FrameCase{"ReadFlashLinePage0Line1",
                  [](DeviceLink& l) { return l.ReadFlashLine(0, 0, 0, 1); },
                  "FF FF 37 10 06 00 00 00 01 A8 55 DD", 1000, false},
        FrameCase{"ReadFlashLineHigh", [](DeviceLink& l) { return l.ReadFlashLine(1, 200, 3, 13); },
                  "FF FF 37 10 06 01 C8 04 05 A8 55 14", 1000, false},
        FrameCase{"ReadFlashPageFirstLine", [](DeviceLink& l) { return l.ReadFlashPage(0, 0, 2); },
                  "FF FF 37 10 06 00 00 02 00 A8 55 DE", 5000, false},
        FrameCase{"ReadFlashBlock", [](DeviceLink& l) { return l.ReadFlashBlock(1, 7); },
                  "FF FF 37 40 06 01 07 00 00 A8 55 8A", 5000, false},
        FrameCase{"EraseFlashBlock", [](DeviceLink& l) { return l.EraseFlashBlock(1, 7); },
                  "FF FF 37 04 05 01 07 00 A8 55 CD", 5000, false},
        FrameCase{"StartFormatIsAlwaysTrue", [](DeviceLink& l) { return l.StartFormat(); },
                  "FF FF 37 08 03 00 A8 55 C1", 5000, true},
        FrameCase{"ReadDeviceIdentity", [](DeviceLink& l) { return l.ReadDeviceIdentity(); },
                  "FF FF 37 00 06 00 00 00 00 A8 55 CC", 1000, false},
        FrameCase{"ReadInfoStatus", [](DeviceLink& l) { return l.ReadInfoStatus(1); },
                  "FF FF 37 47 06 01 00 00 00 A8 55 8A", 1000, false},
        FrameCase{"ReadEepromChunk", [](DeviceLink& l) { return l.ReadEepromChunk(2, 3); },
                  "FF FF 37 54 06 00 00 02 03 A8 55 99", 1000, false},
        FrameCase{"ReadBatteryRecord", [](DeviceLink& l) { return l.ReadBatteryRecord(); },
                  "FF FF 37 5D 06 00 00 00 00 A8 55 91", 5000, false},
        FrameCase{"PingTool", [](DeviceLink& l) { return l.PingTool(); },
                  "FF FF 37 01 03 00 A8 55 C8", 1000, false},
        FrameCase{
            "SetBatteryTotal", [](DeviceLink& l) { return l.SetBatteryTotal(12.5f); },
            "FF FF 37 5E 46 00 00 00 00 A8 55 E2 04 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
            "FF "
            "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
            "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 34",
            5000, false},
        FrameCase{"WriteEepromChunkIsAlwaysTrue",
                  [](DeviceLink& l) {
                    // The values 0 to 63 XOR to zero, so the checksum DD comes from the header
                    // alone. A missing or doubled data byte with a nonzero value would change it.
                    for (int i = 0; i < 64; ++i) l.PageData[i] = static_cast<uint8_t>(i);
                    l.PageData[64] = 0xEE;  // beyond the chunk: never sent
                    return l.WriteEepromChunk(1, 2);
                  },
                  "FF FF 37 52 46 00 00 01 02 A8 55 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E "
                  "0F 10 11 12 "
                  "13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C "
                  "2D 2E 2F "
                  "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F DD",
                  5000, true}),
    [](const ::testing::TestParamInfo<FrameCase>& p) { return std::string(p.param.name); });

// Lays the frame bodies straight into the transmit buffer to test the two finishing calls apart
// from the primitives and the port.
TEST(FinishFrames, CompleteTheIdentityRequestAndDataFrames) {
  VirtualClock clock;
  DeviceLink link(clock);
  const Bytes head = Hex("FF FF 37 00 06 00 00 00 00");
  std::copy(head.begin(), head.end(), link.TransmitBuffer.begin());
  // Leaves nonzero receive state behind, as an earlier exchange could, so that the checks below
  // can see the finishing call reset it.
  link.AckReceived = 1;
  link.ReplyReady = 1;
  link.ReceiveLength = 9;
  link.ReceiveChecksum = 0x44;
  // The argument is the length so far and the result the full length: 9 bytes plus A8, 55 and the
  // checksum make 12.
  EXPECT_EQ(link.FinishCommandFrame(9), 12);
  EXPECT_EQ(Bytes(link.TransmitBuffer.begin(), link.TransmitBuffer.begin() + 12),
            Hex("FF FF 37 00 06 00 00 00 00 A8 55 CC"));
  EXPECT_EQ(link.AckReceived, 0);
  EXPECT_EQ(link.ReplyReady, 0);
  EXPECT_EQ(link.ReceiveLength, 0);
  EXPECT_EQ(link.ReceiveChecksum, 0);

  const Bytes ping = Hex("FF FF 37 01 03 00");
  std::copy(ping.begin(), ping.end(), link.TransmitBuffer.begin());
  // The shorter ping overwrites the start of the identity frame. Bytes 9 to 11 still hold the old
  // ending, so a checksum running past the given length would be wrong.
  EXPECT_EQ(link.FinishCommandFrame(6), 9);
  EXPECT_EQ(Bytes(link.TransmitBuffer.begin(), link.TransmitBuffer.begin() + 9),
            Hex("FF FF 37 01 03 00 A8 55 C8"));

  link.ReplyReady = 1;
  link.ReceiveLength = 3;
  // A data frame gets the checksum alone, without a second A8 55: 75 bytes become 76. What the
  // buffer holds does not matter here, as the check below relies on the XOR alone.
  EXPECT_EQ(link.FinishDataFrame(75), 76);
  EXPECT_EQ(link.ReplyReady, 0);
  EXPECT_EQ(link.ReceiveLength, 0);
  uint8_t x = 0;
  for (int i = 0; i < 76; ++i) x ^= link.TransmitBuffer[i];
  EXPECT_EQ(x, 0);  // the checksum makes the XOR of the whole frame zero
}

}  // namespace
}  // namespace downsight::test
