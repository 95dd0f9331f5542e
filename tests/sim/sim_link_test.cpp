// The application's primitives against the virtual tool in-process: what is written comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "SimRig.h"

namespace downsight::sim::test {
namespace {

// Expected content of memory that has been erased or never written, for flash and EEPROM alike.
std::vector<uint8_t> Erased(size_t n) {
  return std::vector<uint8_t>(n, 0xFF);
}

TEST(SimLink, ErasedWrittenPageReadsBackAndNeighboursStayErased) {
  SimRig rig;
  const std::vector<uint8_t> page = Pattern(kPageBytes, 0x11);
  std::copy(page.begin(), page.end(), rig.link.PageData.begin());
  // Erasing comes first because programming can only turn ones into zeros; over old data the page
  // would read back as a mixture.
  ASSERT_TRUE(rig.link.EraseFlashBlock(1, 7));
  ASSERT_TRUE(rig.link.WriteFlashPage(1, 7, 3));
  EXPECT_EQ(rig.tool.CommandCount(CmdWriteChunk), 8u);  // one pass, all chunks answered

  // Wipes the buffer, so the bytes compared next must have come from the tool and not from an
  // earlier exchange.
  for (int i = 0; i < kPageBytes; ++i) rig.link.ReadData[i] = 0;
  ASSERT_TRUE(rig.link.ReadFlashPage(1, 7, 3));
  EXPECT_EQ(rig.ReadBytes(0, kPageBytes), page);
  ASSERT_TRUE(rig.link.ReadFlashPage(1, 7, 4));
  // Page 4 follows the written page directly, so a chunk sent to a wrong address beyond page 3
  // would show here.
  EXPECT_EQ(rig.ReadBytes(0, kPageBytes), Erased(kPageBytes));
}

TEST(SimLink, ProgrammingWithoutEraseOnlyClearsBitsAndEraseSetsThemAgain) {
  SimRig rig;
  std::fill(rig.link.PageData.begin(), rig.link.PageData.end(), 0xF0);
  ASSERT_TRUE(rig.link.WriteFlashPage(1, 20, 0));
  std::fill(rig.link.PageData.begin(), rig.link.PageData.end(), 0x3C);
  ASSERT_TRUE(rig.link.WriteFlashPage(1, 20, 0));
  ASSERT_TRUE(rig.link.ReadFlashLine(1, 20, 0, 0));
  // Programming combines old and new bytes with AND: 0xF0 & 0x3C = 0x30.
  EXPECT_EQ(rig.ReadBytes(0, kLineBytes), std::vector<uint8_t>(kLineBytes, 0x30));
  ASSERT_TRUE(rig.link.EraseFlashBlock(1, 20));
  ASSERT_TRUE(rig.link.ReadFlashLine(1, 20, 0, 0));
  EXPECT_EQ(rig.ReadBytes(0, kLineBytes), Erased(kLineBytes));
}

TEST(SimLink, BlockReadReturnsTheWholeBlockWithPagesWrittenThroughTheLink) {
  SimRig rig;
  const std::vector<uint8_t> block = Pattern(kBlockBytes, 0x5A);
  // Fills the flash directly, past the link, so that this part tests the block read alone.
  std::copy(block.begin(), block.end(), rig.tool.Flash().Block(1, 200));
  ASSERT_TRUE(rig.link.ReadFlashBlock(1, 200));
  EXPECT_EQ(rig.ReadBytes(0, kBlockBytes), block);
  // Bulk mode must be off again after the read, since the erase and page write below go through
  // the same link.
  EXPECT_EQ(rig.link.BulkReceive, 0);

  // The last page of another block, written through the link, lies at bytes 7680..8191.
  const std::vector<uint8_t> page = Pattern(kPageBytes, 0x01);
  std::copy(page.begin(), page.end(), rig.link.PageData.begin());
  ASSERT_TRUE(rig.link.EraseFlashBlock(0, 9));
  ASSERT_TRUE(rig.link.WriteFlashPage(0, 9, 15));
  ASSERT_TRUE(rig.link.ReadFlashBlock(0, 9));
  EXPECT_EQ(rig.ReadBytes(15 * kPageBytes, kPageBytes), page);
  EXPECT_EQ(rig.ReadBytes(0, kPageBytes), Erased(kPageBytes));
}

TEST(SimLink, LinesAddressPagesThroughTheLineNumber) {
  SimRig rig;
  uint8_t* block = rig.tool.Flash().Block(1, 30);
  // Each of the 128 lines holds its own number, so the bytes read name the line that the tool
  // really addressed.
  for (int line = 0; line < 128; ++line) std::memset(block + line * kLineBytes, line, kLineBytes);
  // Line 16 of page 0 is line 0 of page 2; line 1 of page 0 is line 1.
  ASSERT_TRUE(rig.link.ReadFlashLine(1, 30, 0, 16));
  EXPECT_EQ(rig.ReadBytes(0, kLineBytes), std::vector<uint8_t>(kLineBytes, 16));
  ASSERT_TRUE(rig.link.ReadFlashLine(1, 30, 0, 1));
  EXPECT_EQ(rig.ReadBytes(0, kLineBytes), std::vector<uint8_t>(kLineBytes, 1));
  // The address is page × 8 + line: 3 × 8 + 7 = 31. A line number above 7 is therefore not refused
  // but reaches into later pages, as 16 does above.
  ASSERT_TRUE(rig.link.ReadFlashLine(1, 30, 3, 7));
  EXPECT_EQ(rig.ReadBytes(0, kLineBytes), std::vector<uint8_t>(kLineBytes, 31));
}

TEST(SimLink, BadBlockTableMarksTheConfiguredBlocks) {
  ToolConfig config;
  config.memoryId = 1;  // four sectors
  config.badBlocks = {{1, 8}, {3, 0}, {3, 255}};
  SimRig rig(config);
  // Line S + 1 of sector 0, block 0 is the bitmap of sector S, bit k of byte i = block 8i + k.
  ASSERT_TRUE(rig.link.ReadFlashLine(0, 0, 0, 2));
  std::vector<uint8_t> sector1(kBadBlockBitmapBytes, 0xFF);
  // Block 8 is bit 0 of byte 1, so 0xFF becomes 0xFE.
  sector1[1] = 0xFE;
  EXPECT_EQ(rig.ReadBytes(0, kBadBlockBitmapBytes), sector1);
  ASSERT_TRUE(rig.link.ReadFlashLine(0, 0, 0, 4));
  std::vector<uint8_t> sector3(kBadBlockBitmapBytes, 0xFF);
  sector3[0] = 0xFE;
  sector3[31] = 0x7F;
  EXPECT_EQ(rig.ReadBytes(0, kBadBlockBitmapBytes), sector3);
  ASSERT_TRUE(rig.link.ReadFlashLine(0, 0, 0, 1));
  // Sector 0 has no bad blocks, so its bitmap has every bit set.
  EXPECT_EQ(rig.ReadBytes(0, kBadBlockBitmapBytes), Erased(kBadBlockBitmapBytes));
}

TEST(SimLink, EepromChunksRoundTripIndependently) {
  SimRig rig;
  // All four chunks are written before any is read, each with its own pattern. If two addresses
  // fell on the same place, the later write would show up in the earlier chunk.
  const std::pair<int, int> chunks[] = {{0, 0}, {1, 2}, {3, 3}, {2, 0}};
  uint8_t seed = 1;
  for (const auto& [a, b] : chunks) {
    const std::vector<uint8_t> data = Pattern(kLineBytes, seed++);
    std::copy(data.begin(), data.end(), rig.link.PageData.begin());
    EXPECT_TRUE(rig.link.WriteEepromChunk(a, b));
    EXPECT_EQ(rig.link.ReplyReady, 1) << a << "," << b;  // the write was answered
  }
  seed = 1;
  for (const auto& [a, b] : chunks) {
    ASSERT_TRUE(rig.link.ReadEepromChunk(a, b));
    EXPECT_EQ(rig.ReadBytes(0, kLineBytes), Pattern(kLineBytes, seed++)) << a << "," << b;
  }
  ASSERT_TRUE(rig.link.ReadEepromChunk(0, 1));
  // A chunk nobody wrote reads as erased and has not been touched by its neighbours.
  EXPECT_EQ(rig.ReadBytes(0, kLineBytes), Erased(kLineBytes));
}

TEST(SimLink, BatteryTotalSetIsReadBack) {
  SimRig rig;
  ASSERT_TRUE(rig.link.ReadBatteryRecord());
  // Values are hundredths of an ampere-hour, low byte first: total 0x03E8 = 10.00, used 0x012C =
  // 3.00, remaining 0x02BC = 7.00.
  EXPECT_EQ(rig.ReadBytes(0, 9),
            (std::vector<uint8_t>{0xE8, 0x03, 0x2C, 0x01, 0xBC, 0x02, 0x68, 0x01, 0x19}));
  ASSERT_TRUE(rig.link.SetBatteryTotal(12.5f));
  ASSERT_TRUE(rig.link.ReadBatteryRecord());
  // 12.50 Ah travel as E2 04; the used capacity stays, the remaining follows the new total.
  EXPECT_EQ(rig.ReadBytes(0, 9),
            (std::vector<uint8_t>{0xE2, 0x04, 0x2C, 0x01, 0xB6, 0x03, 0x68, 0x01, 0x19}));
}

TEST(SimLink, IdentityCarriesTheConfiguredTypes) {
  struct Case {
    uint8_t deviceType;
    int memoryId;
    uint8_t sensorType;
  };
  for (const Case& c : {Case{0x24, 1, 1}, Case{0x25, 2, 4}, Case{0x29, 4, 5}}) {
    ToolConfig config;
    config.deviceType = c.deviceType;
    config.memoryId = c.memoryId;
    config.sensorType = c.sensorType;
    SimRig rig(config);
    ASSERT_TRUE(rig.link.ReadDeviceIdentity());
    // The data of a reply starts at byte 4 of the receive buffer, behind the count byte at 3.
    EXPECT_EQ(rig.Received(4, 3),
              (std::vector<uint8_t>{c.deviceType, static_cast<uint8_t>(c.memoryId), c.sensorType}));
  }
}

TEST(SimLink, PingIsCompletedEveryTime) {
  SimRig rig;
  EXPECT_TRUE(rig.link.PingTool());
  EXPECT_TRUE(rig.link.PingTool());
  // The count shows that both pings reached the tool, so the second true is not a leftover of the
  // first answer.
  EXPECT_EQ(rig.tool.CommandCount(CmdPing), 2u);
}

TEST(SimLink, InfoStatusFollowsTheToolInformationPage) {
  SimRig rig;
  ASSERT_TRUE(rig.link.ReadInfoStatus(1));
  // Without a configured value the status follows sector 0, block 3: erased memory gives FF FF,
  // and the zero page written below gives 00 00.
  EXPECT_EQ(rig.ReadBytes(0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  std::fill(rig.link.PageData.begin(), rig.link.PageData.end(), 0x00);
  ASSERT_TRUE(rig.link.EraseFlashBlock(0, 3));
  ASSERT_TRUE(rig.link.WriteFlashPage(0, 3, 0));
  ASSERT_TRUE(rig.link.ReadInfoStatus(1));
  EXPECT_EQ(rig.ReadBytes(0, 2), (std::vector<uint8_t>{0x00, 0x00}));

  ToolConfig fixed;
  // A configured status takes precedence over the flash, which is still erased in this new rig,
  // and is sent low byte first.
  fixed.infoStatus = 0x1234;
  SimRig other(fixed);
  ASSERT_TRUE(other.link.ReadInfoStatus(1));
  EXPECT_EQ(other.ReadBytes(0, 2), (std::vector<uint8_t>{0x34, 0x12}));
}

TEST(SimLink, FirmwareTextIsSentWithZeroFill) {
  ToolConfig config;
  config.firmware = "FW 3.1";
  SimRig rig(config);
  // Sent as a bare frame followed by a wait for the reply flag, so the test sees the raw reply in
  // the receive buffer.
  rig.link.SendFrame(rig.link.BuildCommandFrame(CmdReadFirmwareVersion, {0, 0, 0, 0}));
  ASSERT_EQ(rig.link.WaitForFlag(rig.link.ReplyReady, kTimeoutShort), 1);
  // The count byte includes the checksum: 64 data bytes and one more.
  EXPECT_EQ(rig.link.ReceiveBuffer[3], 65);
  std::vector<uint8_t> expected(kLineBytes, 0);
  std::memcpy(expected.data(), "FW 3.1", 6);
  EXPECT_EQ(rig.Received(4, kLineBytes), expected);
}

// Radio fields of a settings record, by layout.
std::vector<uint8_t> SettingsWithRadio(uint8_t deviceType) {
  // The same radio values sit at different offsets depending on the device type. Fields that are
  // not set stay zero, and bytes 51 to 63 are filled with 0xFF.
  std::vector<uint8_t> r(kLineBytes, 0);
  if (deviceType == kDeviceZigBee24) {
    r[29] = 0x11;  // PAN ID 0x2211
    r[30] = 0x22;
    r[33] = 15;  // radio channel
  } else {
    r[17] = 3;     // LoRa mode: long range
    r[25] = 5;     // preamble ID / LoRa radio channel
    r[26] = 0x34;  // network ID / sync word 0x1234
    r[27] = 0x12;
    r[28] = deviceType == kDeviceLoRa900 ? 18 : 1;  // power level
  }
  std::fill(r.begin() + 51, r.end(), 0xFF);
  return r;
}

// The mode travels as the last parameter. Returns 1 once the reply is complete; the data is then
// left in the receive buffer for the caller.
uint8_t RadioRead(SimRig& rig, uint8_t mode) {
  rig.link.SendFrame(rig.link.BuildCommandFrame(CmdReadRadioConfig, {0, 0, 0, mode}));
  return rig.link.WaitForFlag(rig.link.ReplyReady, kTimeoutRadio);
}

TEST(SimLink, RadioConfigurationReflectsTheSavedSettings) {
  struct Case {
    uint8_t deviceType;
    uint8_t mode;                // the read that follows the save
    int count;                   // reply count byte
    std::vector<uint8_t> field;  // ReceiveBuffer[4..] after the save
  };
  // The reply orders its fields differently from the record. For LoRa it is channel, mode, sync
  // word, power, taken from record bytes 25, 17, 26, 27 and 28. XBee and ZigBee need a read with
  // mode 1 to take the settings over, while LoRa shows them with mode 0.
  const Case cases[] = {
      {kDeviceXBee915, 1, 29, {0x05, 0x34, 0x12}},
      {kDeviceLoRa900, 0, 6, {5, 3, 0x34, 0x12, 18}},
      {kDeviceZigBee24, 1, 17, {15, 0x11, 0x22}},
  };
  for (const Case& c : cases) {
    ToolConfig config;
    config.deviceType = c.deviceType;
    SimRig rig(config);
    ASSERT_EQ(RadioRead(rig, 0), 1);
    EXPECT_EQ(rig.link.ReceiveBuffer[3], c.count);
    // Makes sure that the module starts out with other values; otherwise the match after the save
    // would prove nothing.
    EXPECT_NE(rig.Received(4, static_cast<int>(c.field.size())), c.field);

    const std::vector<uint8_t> record = SettingsWithRadio(c.deviceType);
    std::copy(record.begin(), record.end(), rig.link.PageData.begin());
    rig.link.WriteEepromChunk(0, 0);
    ASSERT_EQ(RadioRead(rig, c.mode), 1);
    EXPECT_EQ(rig.Received(4, static_cast<int>(c.field.size())), c.field) << int(c.deviceType);
    if (c.deviceType == kDeviceXBee915) {
      // For XBee the power level is not next to the three compared bytes but at offset 8, so it is
      // checked separately.
      EXPECT_EQ(rig.link.ReceiveBuffer[8], 1);  // power level
    }
    // A plain read afterwards reports what the module now holds.
    ASSERT_EQ(RadioRead(rig, 0), 1);
    EXPECT_EQ(rig.Received(4, static_cast<int>(c.field.size())), c.field);
  }
}

TEST(SimLink, XBeeSettingsReachTheModuleOnlyWithTheReconfiguringRead) {
  SimRig rig;
  const std::vector<uint8_t> record = SettingsWithRadio(kDeviceXBee915);
  std::copy(record.begin(), record.end(), rig.link.PageData.begin());
  rig.link.WriteEepromChunk(0, 0);
  ASSERT_EQ(RadioRead(rig, 0), 1);
  // The saved record would give 05 34 12. A read with mode 0 alone leaves the XBee module at its
  // old values, although the EEPROM already holds the new ones.
  EXPECT_EQ(rig.Received(4, 3), (std::vector<uint8_t>{0x00, 0xFF, 0x7F}));  // module defaults
}

TEST(SimLink, FormatKeepsBadBlockTableAndReservedBlocksAndErasesJobData) {
  ToolConfig config;
  config.badBlocks = {{1, 9}};
  SimRig rig(config);
  // Marks a reserved block and one data block in each sector, to tell what the format keeps from
  // what it erases.
  std::memset(rig.tool.Flash().Block(0, 1), 0x42, kBlockBytes);
  std::memset(rig.tool.Flash().Block(1, 10), 0x43, kBlockBytes);
  std::memset(rig.tool.Flash().Block(0, 4), 0x44, kBlockBytes);
  // The application erases every block, the table included, before the tool's own format.
  ASSERT_TRUE(rig.link.EraseFlashBlock(0, 0));
  EXPECT_TRUE(rig.link.StartFormat());
  ASSERT_TRUE(rig.link.ReadFlashLine(0, 0, 0, 2));
  // The table was erased just before, so the cleared bit for block 9, bit 1 of byte 1, must have
  // been written anew from the configuration.
  EXPECT_EQ(rig.link.ReadData[1], 0xFD);
  ASSERT_TRUE(rig.link.ReadFlashLine(0, 1, 0, 0));
  EXPECT_EQ(rig.ReadBytes(0, kLineBytes), std::vector<uint8_t>(kLineBytes, 0x42));
  for (const auto& [s, b] : {std::pair{1, 10}, std::pair{0, 4}}) {
    ASSERT_TRUE(rig.link.ReadFlashBlock(s, b));
    EXPECT_EQ(rig.ReadBytes(0, kBlockBytes), Erased(kBlockBytes)) << s << "," << b;
  }
}

TEST(SimLink, FormatAnswersWithOneAcknowledgementAndThenStaysBusy) {
  ToolConfig config;
  config.formatBusyMs = 120000;
  SimRig rig(config);
  rig.link.SendFrame(rig.link.BuildCommandFrame(CmdFormat, {0}));
  EXPECT_EQ(rig.link.WaitForFlag(rig.link.AckReceived, kTimeoutLong), 1);
  // The acknowledgement is all there is; code that waited for a reply after it would run into its
  // time-out.
  EXPECT_EQ(rig.link.ReplyReady, 0);
  // While formatting the tool leaves other commands unanswered. The ping already uses up some
  // simulated time, so advancing by the full 120000 ms surely goes past the end.
  EXPECT_FALSE(rig.link.PingTool());
  rig.env.Advance(120000);
  EXPECT_TRUE(rig.link.PingTool());
}

TEST(SimLink, LiveCountsCycleThroughTheSequenceWithTheOnTime) {
  ToolConfig config;
  config.liveCounts = {{0x010203, 0x0A0B0C}, {0x111213, 0x1A1B1C}};
  SimRig rig(config);
  ASSERT_TRUE(rig.link.PingTool());  // the tool is powered from its first frame
  // 300000 ms are 300 s or 0x012C, the last bytes of each expected reply. The time runs from the
  // first frame, so the ping above has to come first.
  rig.env.Advance(300000);
  const std::vector<std::vector<uint8_t>> expected = {
      {0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x01, 0x2C},
      {0x11, 0x12, 0x13, 0x1A, 0x1B, 0x1C, 0x00, 0x01, 0x2C},
      {0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x01, 0x2C},
  };
  for (const auto& e : expected) {
    rig.link.SendFrame(rig.link.BuildCommandFrame(CmdReadLiveCounts, {0x1A, 0, 0, 0, 0, 0}));
    ASSERT_EQ(rig.link.WaitForFlag(rig.link.ReplyReady, kTimeoutLong), 1);
    EXPECT_EQ(rig.Received(4, 9), e);
  }
}

TEST(SimLink, CoefficientWriteIsCompletedAndStored) {
  SimRig rig;
  const std::vector<uint8_t> packed = Pattern(kCoefficientSetBytes, 0x77);
  const uint8_t parameters[4] = {0, 0, 0, 0};
  rig.link.SendFrame(rig.link.BuildDataFrame(CmdWriteCoefficients, parameters, packed.data(),
                                             kCoefficientSetBytes));
  // There is no wait for a flag here: the reply is taken in while the pause runs, and the flag is
  // looked at afterwards.
  rig.link.Pause(kCoefficientPauseMs);
  EXPECT_EQ(rig.link.ReplyReady, 1);
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), rig.tool.CoefficientSet().begin()));
}

TEST(SimLink, ResetIsCompleted) {
  SimRig rig;
  rig.link.SendFrame(rig.link.BuildCommandFrame(CmdResetTool, {0, 0, 0}));
  EXPECT_EQ(rig.link.WaitForFlag(rig.link.ReplyReady, kTimeoutLong), 1);
}

TEST(SimLink, PacedBlockReplyTakesItsLineTime) {
  SimRig unpaced;
  ASSERT_TRUE(unpaced.link.ReadFlashBlock(1, 1));
  // Without pacing a reply costs no simulated time at all, so the clocks in other tests show
  // nothing but waits and scripted delays.
  EXPECT_EQ(unpaced.env.NowMs(), 0u);

  ToolConfig config;
  config.pace = true;
  SimRig paced(config);
  ASSERT_TRUE(paced.link.ReadFlashBlock(1, 1));
  // 8198 bytes of 10 bits at 115200 baud: 711.6 ms.
  EXPECT_EQ(paced.env.NowMs(), 712u);
}

TEST(SimLink, FrameLogRecordsEveryFrameWithItsTime) {
  SimRig rig;
  rig.env.Advance(25);
  ASSERT_TRUE(rig.link.PingTool());
  // One ping makes one entry: the log holds what the tool receives, not what it answers.
  ASSERT_EQ(rig.tool.FrameLog().size(), 1u);
  const ReceivedFrame& f = rig.tool.FrameLog().front();
  EXPECT_EQ(f.bytes, (std::vector<uint8_t>{0x37, 0x01, 0x03, 0x00, 0xA8, 0x55, 0xC8}));
  // The log counts in microseconds while the clock is advanced in milliseconds, so 25 becomes
  // 25000.
  EXPECT_EQ(f.timeUs, 25000u);
  EXPECT_EQ(f.error, FrameError::None);
}

}  // namespace
}  // namespace downsight::sim::test
