// The Tool pages without widgets: number texts, the settings record from typed texts, what a
// tool read shows, comments, the battery total and the radio reply's length.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tool/ToolPageView.h"

namespace downsight {
namespace {

TEST(NumberTexts, Integers) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"70000", 70000},
      {" 12 ", 12},
      {"-5", -5},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"99999999999999999999", {}},
      {"12a", {}},
      {"", {}},
      {"-", {}},
      {"1.5", {}},
      {"1 2", {}},
      {"0x10", {}},
  };
  // Blanks around the number and a sign are accepted. A value outside the 32-bit range gives no
  // value at all; it is neither wrapped nor clamped.
  for (const auto& c : cases) EXPECT_EQ(ParseIntegerText(c.text), c.value) << c.text;
}

TEST(NumberTexts, Hexadecimal) {
  const struct {
    const char* text;
    std::optional<uint32_t> value;
  } cases[] = {
      {"7FFF", 0x7FFF},
      {"1985", 0x1985},
      {"ff", 0xFF},
      {" 12 ", 0x12},
      {"000000000012", 0x12},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"123456789", {}},
      {"G1", {}},
      {"", {}},
      {"-1", {}},
      {"$7F", {}},
  };
  // Leading zeros do not count against the 32-bit limit, so twelve digits can pass while
  // "123456789" is too large. A sign or a "$" prefix is refused.
  for (const auto& c : cases) EXPECT_EQ(ParseHexText(c.text), c.value) << c.text;
}

TEST(NumberTexts, DecimalsWithTheUsersSeparator) {
  const struct {
    const char* text;
    char separator;
    std::optional<double> value;
  } cases[] = {
      {"14.7", '.', 14.7}, {"14,7", ',', 14.7}, {"14.7", ',', {}},  {"1,000", ',', 1.0},
      {"1.000", ',', {}},  {" 2,9 ", ',', 2.9}, {"1e3", '.', 1000}, {"-0.5", '.', -0.5},
      {".5", '.', 0.5},    {"5.", '.', 5.0},    {"+3", '.', 3.0},   {"1E-2", '.', 0.01},
      {"1e", '.', {}},     {"nan", '.', {}},    {"inf", '.', {}},   {"1e400", '.', {}},
      {"", '.', {}},       {".", '.', {}},      {"1.5.", '.', {}},  {"12a", '.', {}},
  };
  // The separator given is the only one accepted, and there is no grouping: with ',' the text
  // "1,000" is one, and "1.000" is refused. Texts that would give an infinity or a NaN have no
  // value either.
  for (const auto& c : cases) {
    const auto v = ParseDecimalText(c.text, c.separator);
    // Fatal on purpose of the next lines: when both sides agree on having a value, c.value can be
    // dereferenced as well.
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
    }
  }
}

// Valid texts of a tool of the XBee915/LoRa900 layout.
ToolSettingsInput WideInput() {
  // Each test changes a single member of this input, so a failing conversion can be traced to that
  // member. The decimal texts use '.', and a test that passes ',' has to replace the atmospheric
  // pressure.
  ToolSettingsInput in;
  in.serialNumber = "1234";
  in.sensorTypeIndex = 3;
  in.sensorUnitIndex = 0;
  in.atmospheric = "14.7";
  in.wakeUpPeriod = "60";
  in.transmitInterval = "1000";
  in.preambleId = 3;
  // Read as hexadecimal, unlike networkId of the ZigBee24 layout, which is decimal.
  in.xbeeNetworkId = "7FFF";
  in.defaultDuration = "24";
  in.defaultSampleRate = "10";
  in.loraModeIndex = 0;
  in.loraPowerIndex = 0;
  in.xbeePowerLevel = 2;
  in.encryptionChecked = false;
  in.encryptionKey = "KEY";
  return in;
}

// Adds the three texts that the ZigBee24 layout reads to the wide input. The texts of the other
// layout can stay, since a conversion does not look at them.
ToolSettingsInput ZigBeeInput() {
  ToolSettingsInput in = WideInput();
  in.sampleRate = "30";
  in.networkId = "1234";
  in.radioChannel = "12";
  return in;
}

// Converts and encodes in one go, giving the 64 bytes as stored. A failed conversion is reported
// with the number of its field, but the record is encoded all the same, so byte mismatches may
// follow from that first failure.
std::array<uint8_t, 64> Record(const ToolSettingsInput& in, uint32_t type,
                               const TToolSettings& previous = {}) {
  const SettingsConversion c = ConvertToolSettings(in, type, previous, '.');
  EXPECT_TRUE(c.ok) << static_cast<int>(c.failedField);
  return EncodeToolSettings(c.settings, type);
}

TEST(SettingsFromTexts, BytesOfTheTypedValues) {
  using Edit = void (*)(ToolSettingsInput&);
  const struct {
    const char* what;
    uint32_t type;
    Edit edit;
    // Multi-byte values are stored low byte first: 70000 is 0x11170, its low 16 bits are 0x1170,
    // and the record holds 70 11. The same offset can mean different things by layout; 29 and 30
    // hold the default duration in quarter hours for XBee915 and LoRa900, but the PAN ID for
    // ZigBee24.
    std::vector<std::pair<int, uint8_t>> bytes;  // offset, value
  } cases[] = {
      {"serial 70000 keeps its low 16 bits",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.serialNumber = "70000"; },
       {{0, 0x70}, {1, 0x11}}},
      {"no sensor type selected",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.sensorTypeIndex = -1; },
       {{2, 0}}},
      {"P+T", kDeviceXBee915, [](ToolSettingsInput&) {}, {{2, 4}, {3, 1}}},
      {"network ID 7FFF", kDeviceXBee915, [](ToolSettingsInput&) {}, {{26, 0xFF}, {27, 0x7F}}},
      {"sync word 1985",
       kDeviceLoRa900,
       [](ToolSettingsInput& in) { in.xbeeNetworkId = "1985"; },
       {{26, 0x85}, {27, 0x19}}},
      {"wake-up -5 byte by byte",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.wakeUpPeriod = "-5"; },
       {{19, 0xFB}, {20, 0}, {21, 0}, {22, 0}}},
      {"0 hours store 4 quarter hours",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.defaultDuration = "0"; },
       {{29, 4}, {30, 0}}},
      {"3000 hours store 11520",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.defaultDuration = "3000"; },
       {{29, 0x00}, {30, 0x2D}}},
      {"1.3 hours store 5",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.defaultDuration = "1.3"; },
       {{29, 5}}},
      {"0.5 s store 1",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.defaultSampleRate = "0.5"; },
       {{31, 1}}},
      {"100 s store 60",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.defaultSampleRate = "100"; },
       {{31, 60}}},
      {"2.9 s store 2",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.defaultSampleRate = "2.9"; },
       {{31, 2}}},
      {"XBee power from the spin edit, no LoRa mode",
       kDeviceXBee915,
       [](ToolSettingsInput& in) { in.loraModeIndex = 1; },
       {{28, 2}, {17, 0}, {18, 0}}},
      {"LoRa long range, power level 2",
       kDeviceLoRa900,
       [](ToolSettingsInput& in) {
         // Item 1 of the mode list is stored as code 3 at offset 17.
         in.loraModeIndex = 1;
         // Item 2 of the power list is stored as 20 at offset 28, where an XBee915 tool keeps the
         // spin edit's value.
         in.loraPowerIndex = 2;
       },
       {{17, 3}, {18, 0}, {28, 20}}},
      {"LoRa without selections",
       kDeviceLoRa900,
       [](ToolSettingsInput& in) {
         // With no item selected the mode falls back to code 1.
         in.loraModeIndex = -1;
         // With no item selected the power falls back to 22.
         in.loraPowerIndex = -1;
       },
       {{17, 1}, {28, 22}}},
      {"encryption off, key written all the same",
       kDeviceXBee915,
       [](ToolSettingsInput&) {},
       {{34, 0}, {35, 'K'}, {36, 'E'}, {37, 'Y'}, {38, 0}, {50, 0}, {51, 0xFF}}},
      {"encryption on",
       kDeviceLoRa900,
       [](ToolSettingsInput& in) { in.encryptionChecked = true; },
       {{34, 1}}},
      {"ZigBee PAN ID and coordinator fixed",
       kDeviceZigBee24,
       [](ToolSettingsInput&) {},
       {{29, 0x10}, {30, 0x20}, {31, 0x00}, {32, 0x00}}},
      {"ZigBee channel 300 keeps its low 8 bits",
       kDeviceZigBee24,
       [](ToolSettingsInput& in) { in.radioChannel = "300"; },
       {{33, 0x2C}}},
      {"ZigBee network ID decimal",
       kDeviceZigBee24,
       [](ToolSettingsInput&) {},
       {{27, 0xD2}, {28, 0x04}, {19, 30}, {20, 0}}},
      {"an unknown type takes the ZigBee layout",
       0x30,
       [](ToolSettingsInput&) {},
       {{29, 0x10}, {30, 0x20}, {33, 12}}},
  };
  // Durations are clamped to 4 through 11520 quarter hours: 3000 hours would be 12000 and become
  // 11520, or 0x2D00. Sample rates lose their fraction and are clamped to 1 through 60, so 2.9
  // gives 2 and 0.5 gives 1. A list index is stored plus one for the sensor type, which makes "no
  // selection" a 0.
  for (const auto& c : cases) {
    // The base input has to match the layout, because the texts of that layout must all convert.
    // Type 0x30 is not an XBee layout and so gets the ZigBee24 texts.
    ToolSettingsInput in = UsesXBeeLayout(c.type) ? WideInput() : ZigBeeInput();
    c.edit(in);
    const auto r = Record(in, c.type);
    // Just the listed offsets are compared; a change elsewhere in the record goes unnoticed by
    // this test.
    for (const auto& [offset, value] : c.bytes)
      EXPECT_EQ(r[offset], value) << c.what << " @" << offset;
  }
}

TEST(SettingsFromTexts, OtherLayoutKeepsItsMembers) {
  // The two members set here belong to the ZigBee24 layout. Converting for an XBee915 tool must
  // hand them through from the previous record rather than reset them.
  TToolSettings previous;
  previous.SampleRate = 77;
  previous.RadioChannel = 9;
  const SettingsConversion c = ConvertToolSettings(WideInput(), kDeviceXBee915, previous, '.');
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.settings.SampleRate, 77);
  EXPECT_EQ(c.settings.RadioChannel, 9);
  EXPECT_FLOAT_EQ(c.settings.AtmosphericPressure, 14.7f);
  // The same pressure typed with a comma must give the identical float, hence the exact
  // comparison.
  EXPECT_EQ(ConvertToolSettings(
                [] {
                  ToolSettingsInput in = WideInput();
                  in.atmospheric = "14,7";
                  return in;
                }(),
                kDeviceXBee915, previous, ',')
                .settings.AtmosphericPressure,
            14.7f);
}

TEST(SettingsFromTexts, OneBadTextIsNamedAndKeepsThePreviousValuesFromThere) {
  // The previous record: every member differs from what the valid texts give.
  TToolSettings previous;
  // Values that equalled the new ones would hide whether a member was overwritten or kept, so a
  // changed WideInput must be checked against this list.
  previous.SerialNumber = 4321;
  previous.SensorType = 9;
  previous.SensorUnit = 9;
  previous.AtmosphericPressure = 12.5f;
  previous.LoraModeCode = 3;
  previous.WakeUpPeriod = 99;
  previous.TransmitInterval = 99;
  previous.PreambleId = 6;
  previous.XBeeNetworkId = 0x1111;
  previous.DefaultDuration = 8;
  previous.DefaultSampleRate = 5;
  previous.PowerLevel = 20;
  previous.SampleRate = 99;
  previous.NetworkId = 99;
  previous.PanId = 0x5555;
  previous.CoordinatorAddress = 7;
  previous.RadioChannel = 99;
  previous.EncryptionEnabled = 0;

  using Edit = void (*)(ToolSettingsInput&);
  // How many members of the record's order took their new value before the failing text.
  enum Reached {
    // The order of these stages matters, since the checks below compare them with >=. A new stage
    // belongs at the place where the conversion reaches it.
    kNone,
    kSensor,         // serial number, sensor type and unit
    kWakeUp,         // and the atmospheric pressure and the cleared LoRa mode
    kTransmit,       // and the wake-up period
    kAfterTransmit,  // and the transmit interval
    kNetwork,        // and the preamble id (XBee915/LoRa900) or the sample rate (ZigBee24)
    kDuration,       // and the network id
    kSampleRate,     // and the default duration
  };
  const struct {
    // Selects both the input texts and the branch of layout-specific checks below.
    uint32_t type;
    Edit edit;
    // The field that the conversion must name as the first one it could not read.
    SettingsField control;
    // The last stage completed before that field. "1e39" is a valid double but beyond the range of
    // a float, so it stops at the pressure just as "x" does.
    Reached reached;
  } cases[] = {
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.serialNumber = "12A"; },
       SettingsField::SerialNumber, kNone},
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.serialNumber = ""; },
       SettingsField::SerialNumber, kNone},
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.atmospheric = "x"; },
       SettingsField::Atmospheric, kSensor},
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.atmospheric = "1e39"; },
       SettingsField::Atmospheric, kSensor},
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.wakeUpPeriod = "1.5"; },
       SettingsField::WakeUpPeriod, kWakeUp},
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.transmitInterval = " "; },
       SettingsField::TransmitInterval, kTransmit},
      {kDeviceLoRa900, [](ToolSettingsInput& in) { in.xbeeNetworkId = "XYZ"; },
       SettingsField::XBeeNetworkId, kNetwork},
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.defaultDuration = ""; },
       SettingsField::DefaultDuration, kDuration},
      {kDeviceXBee915, [](ToolSettingsInput& in) { in.defaultSampleRate = "fast"; },
       SettingsField::DefaultSampleRate, kSampleRate},
      {kDeviceZigBee24, [](ToolSettingsInput& in) { in.sampleRate = "1,5"; },
       SettingsField::SampleRate, kAfterTransmit},
      {kDeviceZigBee24, [](ToolSettingsInput& in) { in.networkId = "7FFF"; },
       SettingsField::NetworkId, kNetwork},
      {kDeviceZigBee24, [](ToolSettingsInput& in) { in.radioChannel = ""; },
       SettingsField::RadioChannel, kDuration},
  };
  for (const auto& c : cases) {
    ToolSettingsInput in = UsesXBeeLayout(c.type) ? WideInput() : ZigBeeInput();
    // The previous record has encryption off, so a 1 in the result can only come from this
    // control.
    in.encryptionChecked = true;
    c.edit(in);
    // The conversion works through the members in a fixed order and stops at the first bad text.
    // The result then mixes new values before that point with previous ones after it, and ok and
    // failedField tell the caller so.
    const SettingsConversion r = ConvertToolSettings(in, c.type, previous, '.');
    EXPECT_FALSE(r.ok) << static_cast<int>(c.control);
    EXPECT_EQ(r.failedField, c.control);
    const TToolSettings& s = r.settings;
    EXPECT_EQ(s.SerialNumber, c.reached >= kSensor ? 1234 : 4321) << static_cast<int>(c.control);
    // The selected index 3 is stored as 4 and unit index 0 as 1, as in the byte test.
    EXPECT_EQ(s.SensorType, c.reached >= kSensor ? 4 : 9) << static_cast<int>(c.control);
    EXPECT_EQ(s.SensorUnit, c.reached >= kSensor ? 1 : 9) << static_cast<int>(c.control);
    EXPECT_FLOAT_EQ(s.AtmosphericPressure, c.reached >= kWakeUp ? 14.7f : 12.5f)
        << static_cast<int>(c.control);
    // The mode is cleared together with the pressure step. It is still 0 in the LoRa900 case that
    // fails later, at the network ID.
    EXPECT_EQ(s.LoraModeCode, c.reached >= kWakeUp ? 0 : 3) << static_cast<int>(c.control);
    EXPECT_EQ(s.WakeUpPeriod, c.reached >= kTransmit ? 60 : 99) << static_cast<int>(c.control);
    EXPECT_EQ(s.TransmitInterval, c.reached >= kAfterTransmit ? 1000 : 99)
        << static_cast<int>(c.control);
    if (UsesXBeeLayout(c.type)) {
      EXPECT_EQ(s.PreambleId, c.reached >= kNetwork ? 3 : 6) << static_cast<int>(c.control);
      EXPECT_EQ(s.XBeeNetworkId, c.reached >= kDuration ? 0x7FFF : 0x1111)
          << static_cast<int>(c.control);
      // 24 hours are 96 quarter hours.
      EXPECT_EQ(s.DefaultDuration, c.reached >= kSampleRate ? 96 : 8)
          << static_cast<int>(c.control);
      // The default sample rate is the last text that fails in the XBee layout cases, so neither
      // it nor the power level after it can have been replaced in any of them.
      EXPECT_EQ(s.DefaultSampleRate, 5) << static_cast<int>(c.control);
      EXPECT_EQ(s.PowerLevel, 20) << static_cast<int>(c.control);
    } else {
      EXPECT_EQ(s.SampleRate, c.reached >= kNetwork ? 30 : 99) << static_cast<int>(c.control);
      EXPECT_EQ(s.NetworkId, c.reached >= kDuration ? 1234 : 99) << static_cast<int>(c.control);
      // The fixed PAN ID and coordinator address are set once the network ID has been read, so
      // they are already new when the radio channel fails.
      EXPECT_EQ(s.PanId, c.reached >= kDuration ? 0x2010 : 0x5555) << static_cast<int>(c.control);
      EXPECT_EQ(s.CoordinatorAddress, c.reached >= kDuration ? 0 : 7)
          << static_cast<int>(c.control);
      // The channel is the last ZigBee24 text to fail here, so it keeps the previous value in all
      // these cases.
      EXPECT_EQ(s.RadioChannel, 99) << static_cast<int>(c.control);
    }
    // The encryption flag and key are taken from their controls whatever failed.
    EXPECT_EQ(s.EncryptionEnabled, 1) << static_cast<int>(c.control);
    EXPECT_EQ(s.EncryptionKey[0], 'K') << static_cast<int>(c.control);
  }
  // The texts of the other layout are not looked at.
  ToolSettingsInput in = WideInput();
  // This text would fail in a ZigBee24 conversion.
  in.sampleRate = "not read";
  EXPECT_TRUE(ConvertToolSettings(in, kDeviceXBee915, {}, '.').ok);
}

// A read in which each request was answered, as the base for tests that then switch off single
// answers. The presence argument says whether the tool holds information fields; 0 means it does.
ToolReadResult AnsweredRead(uint16_t presence = 0) {
  ToolReadResult r;
  r.firmware = "V1";
  r.identityAnswered = true;
  r.presence = presence;
  r.infoBlockAnswered = true;
  r.settingsAnswered = true;
  r.settingsDecoded = true;
  r.serialNumber = 1234;
  return r;
}

ToolIdentity IdentityOf(uint32_t type, uint32_t memId, uint32_t subId) {
  ToolIdentity id;
  id.DeviceType = type;
  id.MemID = memId;
  id.SubID = subId;
  // Derived from the memory id, so that a test cannot combine an id with a sector count that does
  // not belong to it.
  id.SectorCount = SectorCountForMemId(memId);
  id.PolynomialOrder = 4;
  return id;
}

TEST(ToolPageViewOfARead, SensorTypeFollowsTheIdentity) {
  const struct {
    uint32_t subId;
    const char* text;
    int index;
    const char* text2;
    bool ptEnabled, ptChecked;
  } cases[] = {
      {0, "N/A", -1, "N/A", false, false},        {1, "Pressure", 0, "Pressure", true, false},
      {2, "RTD", 1, "RTD", false, false},         {3, "Flow", 2, "Flow", false, false},
      {4, "P+T", 3, "Pressure", true, true},      {5, "P Quartz", 4, "P Quartz", false, false},
      {9, "Unknown", 4, "Unknown", false, false},
  };
  TToolSettings s;
  // A pressure type in the record would show as a wrong item in most rows below if the view took
  // it from there.
  s.SensorType = 1;  // the record's own type does not choose the item
  for (const auto& c : cases) {
    const ToolPageView v =
        MakeToolPageView(AnsweredRead(), IdentityOf(kDeviceXBee915, 2, c.subId), s, {});
    // SubID 1 to 5 selects item SubID - 1, and 0 selects none. An unknown id such as 9 is clamped
    // to the last item, 4, while its text says "Unknown".
    EXPECT_EQ(v.sensorType, c.text) << c.subId;
    EXPECT_EQ(v.sensorTypeIndex, c.index) << c.subId;
    // The second text splits P+T into "Pressure" and a checked P+T box. That box is enabled for
    // the two types it can switch between, 1 and 4.
    EXPECT_EQ(v.sensorType2, c.text2) << c.subId;
    EXPECT_EQ(v.sensorTypePTEnabled, c.ptEnabled) << c.subId;
    EXPECT_EQ(v.sensorTypePTChecked, c.ptChecked) << c.subId;
    EXPECT_EQ(v.subId, Hex2(c.subId));
  }
}

TEST(ToolPageViewOfARead, DefaultsOfAToolWithoutInformation) {
  const struct {
    uint32_t type, memId;
    const char* capacity;
    const char* band;
    int sectorMaximum;
  } cases[] = {
      {kDeviceLoRa900, 1, "1,000,000", "900MHz LoRa", 3},
      {kDeviceXBee915, 4, "500,000", "915MHz", 15},
      {kDeviceZigBee24, 7, "500,000", "2.4GHz", 1},
      {0x30, 2, "500,000", "", 1},
  };
  for (const auto& c : cases) {
    // The flag in presence makes the view fill in defaults, even though the information block
    // itself was answered.
    ToolReadResult read = AnsweredRead(kNoToolInformation);
    read.infoFields[1] = "stale";  // not shown for a tool without information
    ViewFormat format;
    format.today = "3/14/26";
    const ToolPageView v = MakeToolPageView(read, IdentityOf(c.type, c.memId, 4), {}, format);
    // Position matters: field 3 is the capacity chosen by memory id, field 8 is today's date from
    // the format and field 9 the band chosen by device type, which is blank for an unknown type.
    // Several defaults are a single space and not empty, and the comparison is exact.
    const std::array<std::string, kInfoFieldCount> expected = {
        "", " ", " ", c.capacity, "Inconel 718 ", "Hastalloy C", " ", " ", "3/14/26", c.band};
    EXPECT_EQ(v.infoFields, expected) << c.memId;
    EXPECT_EQ(v.comments, "Enter user information here: ");
    // The caption uses information field 0, which is empty by default, and not the serial number
    // of the settings record.
    EXPECT_EQ(v.serialCaption, "Serial: None");
    EXPECT_EQ(v.serialNumber, "1234");  // from the settings record all the same
    EXPECT_EQ(v.sectorMaximum, c.sectorMaximum);
  }
}

TEST(ToolPageViewOfARead, InformationReadOrNotRead) {
  ToolReadResult read = AnsweredRead(0);
  read.infoFields[0] = "SN-77";
  read.infoFields[9] = "915MHz";
  read.comments = "one\r\ntwo";
  ToolPageView v = MakeToolPageView(read, IdentityOf(kDeviceXBee915, 2, 4), {}, {});
  EXPECT_EQ(v.infoFields[9], "915MHz");
  EXPECT_EQ(v.comments, "one\ntwo");
  EXPECT_EQ(v.serialCaption, "Serial: SN-77");

  // The fields and comments in the read result stay filled from above, so this flag alone has to
  // blank them. The caption then says "unknown", which is distinct from the "None" of a tool
  // without information.
  read.infoBlockAnswered = false;
  v = MakeToolPageView(read, IdentityOf(kDeviceXBee915, 2, 4), {}, {});
  for (const std::string& field : v.infoFields) EXPECT_EQ(field, "");
  EXPECT_EQ(v.comments, "");
  EXPECT_EQ(v.serialCaption, "Serial: unknown");
}

TEST(ToolPageViewOfARead, SettingsShownByLayout) {
  TToolSettings s;
  s.AtmosphericPressure = 14.7f;
  s.TransmitInterval = 1000;
  s.WakeUpPeriod = -5;
  s.PreambleId = 3;
  s.XBeeNetworkId = 0x7FFF;
  s.PowerLevel = 17;  // not a LoRa power code: the last item
  s.LoraModeCode = 3;
  s.DefaultDuration = 7;
  s.DefaultSampleRate = 10;
  s.SensorUnit = 9;
  s.SampleRate = 30;
  s.NetworkId = 1234;
  s.PanId = 0x2010;
  s.CoordinatorAddress = 0;
  s.RadioChannel = 12;
  s.EncryptionEnabled = 2;
  s.EncryptionKey = EncryptionKeyBytes("SECRET");

  // The members of both layouts are filled, and the same record is shown three times under
  // different device types. What differs between the views therefore comes from the type and from
  // the few members changed in between.
  ToolPageView v = MakeToolPageView(AnsweredRead(), IdentityOf(kDeviceLoRa900, 2, 4), s, {',', ""});
  EXPECT_EQ(v.atmospheric, "14,70");
  EXPECT_EQ(v.transmitInterval, "1000");
  EXPECT_EQ(v.wakeUpPeriod, "-5");
  EXPECT_EQ(v.preambleId, 3);
  EXPECT_EQ(v.xbeeNetworkId, "7FFF");
  EXPECT_EQ(v.loraPowerIndex, 3);
  EXPECT_EQ(v.loraModeIndex, 1);
  EXPECT_EQ(v.xbeePowerLevel, 1);  // the LoRa tool leaves the spin edit cleared
  // 7 quarter hours are 1.75 hours, shown as whole hours with the fraction cut off.
  EXPECT_EQ(v.defaultDuration, "1");
  EXPECT_EQ(v.defaultSampleRate, "10");
  // The record holds 30 here, but that member belongs to the ZigBee24 layout and is left blank for
  // a LoRa900 tool.
  EXPECT_EQ(v.sampleRate, "");
  // A unit beyond the list is clamped to the last item, index 2; further down, unit 0 selects no
  // item.
  EXPECT_EQ(v.sensorUnitIndex, 2);
  EXPECT_FALSE(v.encryptionChecked);  // only 1 means enabled
  // No value means that the view does not supply a key, which differs from supplying an empty one.
  EXPECT_FALSE(v.encryptionKey.has_value());

  s.PowerLevel = 4;
  s.EncryptionEnabled = 1;
  s.SensorUnit = 0;
  v = MakeToolPageView(AnsweredRead(), IdentityOf(kDeviceXBee915, 2, 4), s, {});
  EXPECT_EQ(v.atmospheric, "14.70");
  EXPECT_EQ(v.xbeePowerLevel, 4);
  // On an XBee915 tool the power goes to the spin edit and the LoRa list has no selection, the
  // reverse of the view above.
  EXPECT_EQ(v.loraPowerIndex, -1);
  EXPECT_EQ(v.sensorUnitIndex, -1);
  EXPECT_TRUE(v.encryptionChecked);
  EXPECT_EQ(v.encryptionKey, "SECRET");

  v = MakeToolPageView(AnsweredRead(), IdentityOf(kDeviceZigBee24, 2, 4), s, {});
  EXPECT_EQ(v.sampleRate, "30");
  EXPECT_EQ(v.networkId, "1234");
  // PAN ID 0x2010 is shown in decimal, while the XBee network ID is shown in hexadecimal.
  EXPECT_EQ(v.panId, "8208");
  EXPECT_EQ(v.coordinatorAddress, "0");
  EXPECT_EQ(v.radioChannel, "12");
  EXPECT_EQ(v.defaultDuration, "");
  EXPECT_FALSE(v.xbeeNetworkId.has_value());  // the layout's default stays
}

TEST(ToolPageViewOfARead, UnansweredRequestsShowNoStaleValues) {
  ToolReadResult read = AnsweredRead();
  // The identity and the decoded settings are both missing, while the other answers remain.
  read.identityAnswered = false;
  read.settingsDecoded = false;
  TToolSettings s;
  // A value that would be visible if the view used the settings record without checking that it
  // was decoded.
  s.TransmitInterval = 1000;
  const ToolPageView v = MakeToolPageView(read, ToolIdentity{0, 0, 0, 2, 4}, s, {});
  EXPECT_EQ(v.devId, "unknown");
  EXPECT_EQ(v.memId, "unknown");
  EXPECT_EQ(v.subId, "unknown");
  EXPECT_EQ(v.sensorType, "Unknown");
  EXPECT_EQ(v.sensorTypeIndex, -1);
  EXPECT_EQ(v.serialNumber, "");
  EXPECT_EQ(v.transmitInterval, "");
  // Compared with a string, an optional without a value would not be equal, so the view has to
  // supply an empty text here. The ZigBee24 view in the test above leaves the same member without
  // a value.
  EXPECT_EQ(v.xbeeNetworkId, "");
  EXPECT_EQ(DeviceIdText(false, 0), "unknown");
  EXPECT_EQ(DeviceIdText(true, 0x29), "0x29");
  EXPECT_EQ(DeviceIdText(true, 0x0A), "0x0A");
}

TEST(CommentsText, DisplayAndStorage) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"},   {"a\nb", "a\nb"},           {"a\r\n\r\nb", "a\n\nb"},
      {"x\ty", "x\ty"},   {"x\by\x01", "xy"}, {"\xE9t\xE9", "\xE9t\xE9"},
  };
  // CR LF, a lone CR and a lone LF each become one line break, and CR LF must be taken as a pair
  // or blank lines would appear. Tabs and bytes above 0x7F are kept; other control characters are
  // dropped.
  for (const auto& c : cases) EXPECT_EQ(CommentsForDisplay(c.stored), c.shown) << c.stored;
  // Storage turns each LF into CR LF, so a text gets longer by one byte per line break.
  EXPECT_EQ(CommentsForStorage("one\ntwo\n"), "one\r\ntwo\r\n");
  // A memo of 512 characters with a line break counted twice fills page 4 and starts page 5.
  EXPECT_EQ(CommentPages(CommentsForStorage(std::string(510, 'c') + "\nd")).size(), 2u);
}

TEST(BatteryTotalText, RangeOfTheRecord) {
  const struct {
    const char* text;
    char separator;
    std::optional<float> total;
  } cases[] = {
      {"12.5", '.', 12.5f}, {"12,5", ',', 12.5f}, {"0", '.', 0.0f},   {"655.35", '.', 655.35f},
      {"655.36", '.', {}},  {"700", '.', {}},     {"-0.01", '.', {}}, {"abc", '.', {}},
      {"", '.', {}},        {"12.5", ',', {}},
  };
  // The total is kept in 16 bits as hundredths: 655.35 is 65535, the largest value that fits, and
  // 655.36 would need 65536. Texts outside 0 to 655.35 have no value instead of being clamped.
  for (const auto& c : cases) EXPECT_EQ(ParseBatteryTotal(c.text, c.separator), c.total) << c.text;
  // The limit in the message is written with the user's own separator, so that it can be typed
  // back as shown.
  EXPECT_NE(BatteryTotalMessage(',').find("655,35"), std::string::npos);
  // 655.35 * 100 = 65535 = 0xFFFF. Cutting off the fraction of an inexact float product could give
  // 65534 instead, and the first byte or the second would then not be 0xFF.
  const auto bytes = BatteryTotalBytes(*ParseBatteryTotal("655.35", '.'));
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
}

TEST(RadioReply, LengthCoversTheModuleLayout) {
  const struct {
    uint32_t type;
    // The minimum depends on the type: 5 data bytes for LoRa900, 28 for XBee915 and 16 for
    // ZigBee24. Longer replies pass, as the count of 65 shows, but for the unknown type 0x30 even
    // that count is not complete.
    uint8_t count;  // data bytes + 1
    bool complete;
  } cases[] = {
      {kDeviceLoRa900, 6, true},    {kDeviceLoRa900, 5, false},  {kDeviceXBee915, 29, true},
      {kDeviceXBee915, 28, false},  {kDeviceZigBee24, 17, true}, {kDeviceZigBee24, 65, true},
      {kDeviceZigBee24, 16, false}, {0x30, 65, false},
  };
  for (const auto& c : cases) {
    // The count sits in byte 3. The array has 8 bytes although counts go up to 65, so the check
    // has to be decided from the header and must not read the announced data.
    uint8_t frame[8] = {0x37, 0x74, 0x00, c.count};
    EXPECT_EQ(RadioReplyComplete(c.type, frame), c.complete) << c.type << " " << int{c.count};
  }
}

}  // namespace
}  // namespace downsight
