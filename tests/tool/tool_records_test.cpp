// Byte layouts and texts of the tool's own records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tool/ToolRecords.h"

namespace downsight {
namespace {

// Pads with zeros up to size, because the decoders are given a bare pointer without a length.
// bytes must not be longer than size, since std::copy does not grow the target.
std::vector<uint8_t> AsReadData(const std::vector<uint8_t>& bytes, size_t size = 8193) {
  std::vector<uint8_t> d(size, 0);
  std::copy(bytes.begin(), bytes.end(), d.begin());
  return d;
}

TEST(ToolSettingsRecord, XBeeLayoutBytes) {
  TToolSettings s;
  s.SerialNumber = static_cast<uint16_t>(70000);  // low 16 bits: 4464 = 0x1170
  s.SensorType = 4;
  s.SensorUnit = 1;
  s.AtmosphericPressure = 14.7f;
  s.LoraModeCode = 0;
  s.WakeUpPeriod = -5;
  s.TransmitInterval = 1000;
  s.PreambleId = 3;
  s.XBeeNetworkId = 0x7FFF;
  s.PowerLevel = 2;
  // 1.3 hours are 5.2 quarter hours, cut to 5; the 2.9 s of the next line are cut to 2.
  s.DefaultDuration = DefaultDurationQuarterHours(1.3);
  s.DefaultSampleRate = DefaultSampleRateSeconds(2.9);
  s.EncryptionEnabled = 0;
  s.EncryptionKey = EncryptionKeyBytes("ABC");
  const auto r = EncodeToolSettings(s, kDeviceXBee915);
  // Offsets in this layout: serial number 0, atmospheric pressure 13, LoRa mode 17, wake-up period
  // 19, transmit interval 23, preamble 25, network ID 26, power 28, duration 29, sample rate 31,
  // encryption switch 34 and 16 key bytes from 35. Numbers are stored low byte first, and a short
  // key is filled up with zeros.
  const std::vector<uint8_t> head = {0x70, 0x11, 4,    1,    0,    0,    0, 0, 0, 0, 0,
                                     0,    0,    0x33, 0x33, 0x6B, 0x41,  // 14.7f little-endian
                                     0x00, 0x00, 0xFB, 0x00, 0x00, 0x00,  // -5 byte by byte
                                     0xE8, 0x03, 3,    0xFF, 0x7F, 2,    5, 0, 2, 0, 0,
                                     0,  // encryption off, key written all the same
                                     'A',  'B',  'C',  0,    0,    0,    0, 0, 0, 0, 0,
                                     0,    0,    0,    0,    0};
  EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 51), head);
  // The record uses 51 of its 64 bytes, and the rest holds FF.
  for (int i = 51; i < 64; ++i) EXPECT_EQ(r[i], 0xFF) << i;
}

TEST(ToolSettingsRecord, ZigBeeLayoutBytes) {
  TToolSettings s;
  s.SampleRate = 30;
  s.WakeUpPeriod = 600;
  s.TransmitInterval = 500;
  s.NetworkId = 1234;
  s.PanId = kZigBeePanId;
  s.CoordinatorAddress = 0;
  s.RadioChannel = static_cast<uint8_t>(300);  // low 8 bits
  const auto r = EncodeToolSettings(s, kDeviceZigBee24);
  // From offset 19 on this layout differs from the XBee one: a two-byte sample rate comes first
  // and moves the wake-up period to 21 and the transmit interval to 25. The network ID follows at
  // 27, the PAN ID at 29 (10 20 is 0x2010), the coordinator address at 31 and the channel at 33,
  // where 300 has become 0x2C = 44.
  const std::vector<uint8_t> layout = {30,   0,    0x58, 0x02, 0,    0,    0xF4, 0x01,
                                       0xD2, 0x04, 0x10, 0x20, 0x00, 0x00, 0x2C};
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 19, r.begin() + 34), layout);
}

TEST(ToolSettingsRecord, LoraSyncWordAndModeRoundTrip) {
  TToolSettings s;
  // LoRa tools use the XBee layout, with the sync word in the network ID's place at offset 26.
  s.XBeeNetworkId = 0x1985;
  s.LoraModeCode = IndexToLoraMode(1);
  s.PowerLevel = static_cast<uint8_t>(IndexToLoraPower(2));
  s.DefaultDuration = DefaultDurationQuarterHours(7.0 / 4);
  s.EncryptionEnabled = 1;
  s.EncryptionKey = EncryptionKeyBytes("0123456789ABCDEFXYZ");
  const auto r = EncodeToolSettings(s, kDeviceLoRa900);
  EXPECT_EQ(r[26], 0x85);
  EXPECT_EQ(r[27], 0x19);
  // The record holds codes and not indexes: mode index 1 is code 3, and power index 2 is code 20.
  EXPECT_EQ(r[17], 3);
  EXPECT_EQ(r[28], 20);
  EXPECT_EQ(r[50], 'F');  // only the first 16 characters

  TToolSettings back;
  back.SampleRate = 77;  // a member of the other layout keeps its value
  const auto data = AsReadData(std::vector<uint8_t>(r.begin(), r.end()));
  EXPECT_EQ(DecodeToolSettings(data.data(), kDeviceLoRa900, back), 0);
  EXPECT_EQ(back.XBeeNetworkId, 0x1985);
  EXPECT_EQ(back.LoraModeCode, 3);
  EXPECT_EQ(back.PowerLevel, 20);
  EXPECT_EQ(back.DefaultDuration / 4, 1);  // 7 quarter hours show as 1 hour
  EXPECT_EQ(back.SampleRate, 77);
  EXPECT_EQ(EncryptionKeyText(back.EncryptionKey), "0123456789ABCDEF");
}

TEST(ToolSettingsRecord, ClampsOfDurationAndRate) {
  const struct {
    // Hours are cut to whole quarters and held between 4 and 11520, that is 1 and 2880 hours; 3000
    // hours would be 12000 quarters.
    double in;
    uint16_t quarters;
  } durations[] = {{0, 4}, {1.3, 5}, {3000, 11520}, {2880, 11520}, {-2, 4}};
  for (const auto& c : durations) EXPECT_EQ(DefaultDurationQuarterHours(c.in), c.quarters) << c.in;
  // Seconds are cut to whole numbers and held between 1 and 60, so 0.5 becomes 1 and not 0.
  const struct {
    double in;
    uint16_t seconds;
  } rates[] = {{0.5, 1}, {2.9, 2}, {100, 60}, {60, 60}, {1, 1}};
  for (const auto& c : rates) EXPECT_EQ(DefaultSampleRateSeconds(c.in), c.seconds) << c.in;
}

TEST(ToolSettingsRecord, AtmosphericText) {
  EXPECT_EQ(AtmosphericText(14.7f), "14.70");
  // The value is brought to three significant digits and then written with two decimals: 14.734
  // becomes 14.7 and so "14.70", 101.325 becomes 101 and so "101.00".
  EXPECT_EQ(AtmosphericText(14.734f), "14.70");
  EXPECT_EQ(AtmosphericText(101.325f), "101.00");
  EXPECT_EQ(AtmosphericText(0.0f), "0.00");
  EXPECT_EQ(AtmosphericText(14.7f, ','), "14,70");
}

TEST(ToolInfoPage, FieldsTrimmedAndZeroPadded) {
  // Field i begins at byte 20 + 20 x i: field 0 at 20, field 4 at 100, field 9 at 200. The last
  // entry has exactly 20 characters, the most a field holds.
  std::array<std::string, kInfoFieldCount> f = {
      "  1234 ",     "10000 psi", "150 C", "500,000",    "Inconel 718 ",
      "Hastalloy C", "10000",     "150",   "12/15/2026", "12345678901234567890"};
  std::array<uint8_t, 512> page;
  // A filling other than zero proves that the builder writes the zero padding itself.
  page.fill(0xAA);
  ASSERT_TRUE(BuildToolInfoPage(f, page).ok);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(page[i], 0);
  EXPECT_EQ(std::string(page.begin() + 20, page.begin() + 24), "1234");
  EXPECT_EQ(page[24], 0);
  EXPECT_EQ(std::string(page.begin() + 100, page.begin() + 111), "Inconel 718");
  EXPECT_EQ(page[111], 0);
  // A full field has no closing zero of its own; the zero at 220 belongs to the unused rest of the
  // page.
  EXPECT_EQ(std::string(page.begin() + 200, page.begin() + 220), "12345678901234567890");
  for (int i = 220; i < 512; ++i) EXPECT_EQ(page[i], 0);

  const auto data = AsReadData(std::vector<uint8_t>(page.begin(), page.end()));
  EXPECT_EQ(DecodeInfoField(data.data(), 9), "12345678901234567890");
  EXPECT_EQ(DecodeInfoField(data.data(), 4), "Inconel 718");
}

TEST(ToolInfoPage, Character0xFFSkippedOrStoredByField) {
  std::array<std::string, kInfoFieldCount> f;
  f.fill("x");
  // The literal is split because a hex escape takes in all hex digits that follow it, and B is
  // one.
  f[0] =
      "A\xFF"
      "B";  // serial number: skipped, B keeps its position
  f[4] =
      "A\xFF"
      "B";  // housing: stored
  std::array<uint8_t, 512> page;
  ASSERT_TRUE(BuildToolInfoPage(f, page).ok);
  EXPECT_EQ(page[20], 'A');
  EXPECT_EQ(page[21], 0);
  EXPECT_EQ(page[22], 'B');
  EXPECT_EQ(page[101], 0xFF);
}

TEST(ToolInfoPage, RefusesEmptyAndOverlongFields) {
  std::array<std::string, kInfoFieldCount> f;
  f.fill("ok");
  f[1] = " ";  // the default single blank is empty once trimmed
  std::array<uint8_t, 512> page;
  page.fill(0xAA);
  // Fields are checked before the first byte is written, so a refusal leaves the caller's page as
  // it was.
  InfoPageResult r = BuildToolInfoPage(f, page);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failedField, 1);
  EXPECT_FALSE(r.tooLong);
  EXPECT_EQ(page[0], 0xAA);  // nothing laid out

  f[1] = "ok";
  // 21 characters, one more than a field holds. tooLong tells this refusal from that of an empty
  // field.
  f[7] = "123456789012345678901";
  r = BuildToolInfoPage(f, page);
  EXPECT_EQ(r.failedField, 7);
  EXPECT_TRUE(r.tooLong);
}

TEST(ToolInfoComments, PagesAndReadBack) {
  EXPECT_TRUE(CommentPages("").empty());
  auto pages = CommentPages(std::string(512, 'c'));
  // Text that fills a page exactly gets no further page, and so no 0xFF to mark its end.
  ASSERT_EQ(pages.size(), 1u);
  // Page 4 begins at 4 x 512 = 2048, the offset at which DecodeComments starts to read.
  EXPECT_EQ(pages[0].first, 4);
  EXPECT_EQ(pages[0].second[511], 'c');

  pages = CommentPages("Hi\r\nthere");
  ASSERT_EQ(pages.size(), 1u);
  // CR and LF are kept as two bytes, so the nine characters fill positions 0 to 8.
  EXPECT_EQ(pages[0].second[8], 'e');
  EXPECT_EQ(pages[0].second[9], 0xFF);

  pages = CommentPages(std::string(7000, 'z'));
  // The comments have 12 pages, 4 to 15, which is 6144 bytes; the last 856 of the 7000 characters
  // are dropped.
  ASSERT_EQ(pages.size(), 12u);
  EXPECT_EQ(pages.back().first, 15);
  EXPECT_EQ(pages.back().second[511], 'z');

  std::vector<uint8_t> block(8193, 0xFF);
  for (int j = 0; j < 6144; ++j) block[2048 + j] = 'q';
  EXPECT_EQ(DecodeComments(block.data()).size(), 6144u);  // whole, without any 0xFF
  block[2048] = 0xFF;
  EXPECT_EQ(DecodeComments(block.data()), "");
}

TEST(RadioModule, CodeConversions) {
  EXPECT_EQ(LoraModeToIndex(1), 0);
  EXPECT_EQ(LoraModeToIndex(3), 1);
  // Unknown values fall back instead of failing: modes to code 1 at index 0, powers to code 22 at
  // index 3. An index of -1 is what a QComboBox reports with nothing selected.
  EXPECT_EQ(LoraModeToIndex(2), 0);
  EXPECT_EQ(IndexToLoraMode(0), 1);
  EXPECT_EQ(IndexToLoraMode(1), 3);
  EXPECT_EQ(IndexToLoraMode(5), 1);
  EXPECT_EQ(IndexToLoraMode(-1), 1);
  const uint16_t codes[] = {16, 18, 20, 22};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(LoraPowerToIndex(codes[i]), i);
    EXPECT_EQ(IndexToLoraPower(i), codes[i]);
  }
  EXPECT_EQ(LoraPowerToIndex(17), 3);
  EXPECT_EQ(IndexToLoraPower(-1), 22);
}

std::string TextOf(const std::vector<std::pair<RadioReadout, std::string>>& t, RadioReadout field) {
  for (const auto& p : t)
    if (p.first == field) return p.second;
  // The failure is recorded here because the empty text returned could otherwise pass where an
  // empty read-out is expected.
  ADD_FAILURE() << "no read-out " << static_cast<int>(field);
  return {};
}

TEST(RadioModule, ReplyTexts) {
  uint8_t b[64] = {};
  // XBee915
  b[4] = 0x0A;
  // Numbers in the reply come low byte first: FF 7F reads 7FFF, and the serial bytes 01 to 08 read
  // 0807060504030201.
  b[5] = 0xFF;
  b[6] = 0x7F;
  for (int i = 0; i < 8; ++i) b[11 + i] = static_cast<uint8_t>(i + 1);
  // The zero in third place ends the identifier at "AB"; the two letters behind it are not shown.
  const uint8_t node[5] = {0x41, 0x42, 0x00, 0x43, 0x44};
  std::copy(node, node + 5, b + 20);
  // The module layouts treat odd codes differently. XBee shows API code 2 as disabled and baud
  // rate code 3 as an error with the code in hex, while ZigBee leaves its enable and baud rate
  // texts empty for the same codes.
  b[26] = 2;
  b[27] = 3;
  b[28] = 0x78;
  b[29] = 0x56;
  b[30] = 0x34;
  b[31] = 0x12;
  auto t = RadioConfigTexts(kDeviceXBee915, b);
  EXPECT_EQ(t.size(), 13u);
  EXPECT_EQ(TextOf(t, RadioReadout::XBEEPreambleIDRead), "0A");
  EXPECT_EQ(TextOf(t, RadioReadout::XBEENetworkIDRead), "7FFF");
  EXPECT_EQ(TextOf(t, RadioReadout::SerialNumberRead), "0807060504030201");
  EXPECT_EQ(TextOf(t, RadioReadout::NodeIdentifierRead), "AB");
  EXPECT_EQ(TextOf(t, RadioReadout::APIEnabledRead), "disabled");
  EXPECT_EQ(TextOf(t, RadioReadout::BaudRateRead), "ERROR:03");
  EXPECT_EQ(TextOf(t, RadioReadout::DeviceTypeIdentifierRead), "12345678");
  b[26] = 1;
  b[27] = 7;
  t = RadioConfigTexts(kDeviceXBee915, b);
  EXPECT_EQ(TextOf(t, RadioReadout::APIEnabledRead), "enabled");
  EXPECT_EQ(TextOf(t, RadioReadout::BaudRateRead), "115200");

  // LoRa900
  uint8_t l[64] = {};
  l[4] = 5;
  l[5] = 3;
  // The sync word is shown in hex, but channel, mode and power in decimal.
  l[6] = 0x34;
  l[7] = 0x12;
  l[8] = 22;
  t = RadioConfigTexts(kDeviceLoRa900, l);
  EXPECT_EQ(TextOf(t, RadioReadout::LoraInfoRadioChannel), "5");
  EXPECT_EQ(TextOf(t, RadioReadout::LoraInfoLoraMode), "3");
  EXPECT_EQ(TextOf(t, RadioReadout::LoraInfoSyncword), "1234");
  EXPECT_EQ(TextOf(t, RadioReadout::LoraInfoPowerLevel), "22");

  // ZigBee24
  uint8_t z[64] = {};
  z[4] = 11;
  // 10 20 is 0x2010, shown in decimal as 8208.
  z[5] = 0x10;
  z[6] = 0x20;
  z[9] = 2;
  z[10] = 1;
  z[14] = 0xE8;
  z[15] = 0x03;
  z[18] = 0;
  z[19] = 3;
  t = RadioConfigTexts(kDeviceZigBee24, z);
  EXPECT_EQ(t.size(), 12u);
  EXPECT_EQ(TextOf(t, RadioReadout::ZigBeeChannel), "11");
  EXPECT_EQ(TextOf(t, RadioReadout::PAN_ID), "8208");
  EXPECT_EQ(TextOf(t, RadioReadout::CoordinatorEnable), "");
  EXPECT_EQ(TextOf(t, RadioReadout::EncryptionEnable), "enabled");
  EXPECT_EQ(TextOf(t, RadioReadout::TimebeforeSleep), "1000");
  EXPECT_EQ(TextOf(t, RadioReadout::APIEnable), "disabled");
  EXPECT_EQ(TextOf(t, RadioReadout::ZigBeeBaudRate), "");
  z[19] = 7;
  EXPECT_EQ(TextOf(RadioConfigTexts(kDeviceZigBee24, z), RadioReadout::ZigBeeBaudRate), "115200");

  EXPECT_TRUE(RadioConfigTexts(0x30, z).empty());
  // 13 XBee, 12 ZigBee and the 4 LoRa read-outs checked above make 29.
  EXPECT_EQ(kRadioReadoutCount, 29);
}

TEST(BatteryRecordTexts, DecodesHundredthsAndSignedTemperature) {
  // Four two-byte numbers in hundredths, low byte first, then one temperature byte: E8 03 is 1000
  // and shows as 10.00, 0x19 is 25 degrees.
  auto d = AsReadData({0xE8, 0x03, 0x2C, 0x01, 0xBC, 0x02, 0x68, 0x01, 0x19}, 64);
  BatteryTexts t = DecodeBatteryRecord(d.data());
  EXPECT_EQ(t.total, "10.00");
  EXPECT_EQ(t.used, "3.00");
  EXPECT_EQ(t.remaining, "7.00");
  EXPECT_EQ(t.voltage, "3.60");
  EXPECT_EQ(t.temperature, "25");
  // The temperature byte is signed: 0xFB is 251, and 251 - 256 = -5.
  const struct {
    uint8_t byte;
    const char* text;
  } temps[] = {{0x80, "-128"}, {0x7F, "127"}, {0xFB, "-5"}, {0x00, "0"}};
  for (const auto& c : temps) {
    d[8] = c.byte;
    EXPECT_EQ(DecodeBatteryRecord(d.data()).temperature, c.text);
  }
  EXPECT_EQ(HundredthsText(65535), "655.35");
  EXPECT_EQ(HundredthsText(0), "0.00");
  EXPECT_EQ(HundredthsText(1234, ','), "12,34");
}

TEST(Identity, SectorsTextsAndBands) {
  // IDs 1 and 4 have sector counts of their own; the others tried, 7 and 0, fall back to 2.
  EXPECT_EQ(SectorCountForMemId(1), 4);
  EXPECT_EQ(SectorCountForMemId(4), 16);
  EXPECT_EQ(SectorCountForMemId(7), 2);
  EXPECT_EQ(SectorCountForMemId(0), 2);
  EXPECT_EQ(SensorTypeText(0), "N/A");
  EXPECT_EQ(SensorTypeText(4), "P+T");
  EXPECT_EQ(SensorTypeText(5), "P Quartz");
  EXPECT_EQ(SensorTypeText(9), "Unknown");
  EXPECT_EQ(FrequencyBandText(0x29), "900MHz LoRa");
  EXPECT_EQ(FrequencyBandText(0x25), "915MHz");
  EXPECT_EQ(FrequencyBandText(0x24), "2.4GHz");
  EXPECT_EQ(FrequencyBandText(0x00), "");
  EXPECT_EQ(Hex2(0x29), "29");
}

}  // namespace
}  // namespace downsight
