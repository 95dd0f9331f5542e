// The port search and the tool read shown on both Tool pages, against virtual tools.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <optional>
#include <set>

#include "ToolFault.h"
#include "ToolWindow.h"

namespace downsight::test {
namespace {

using Shown = std::vector<std::pair<const char*, QString>>;

// Command codes as they stand in the second byte of a frame, which is the byte the helpers below
// compare.
constexpr uint8_t kCodePing = 0x01;
constexpr uint8_t kCodeFirmware = 0x46;
constexpr uint8_t kCodeIdentify = 0x00;
constexpr uint8_t kCodeBlock = 0x40;
constexpr uint8_t kCodeEepromRead = 0x54;
constexpr uint8_t kCodeEepromWrite = 0x52;
constexpr uint8_t kCodeRadio = 0x74;

// Each read of the tool read has three tries before it counts as unanswered.
constexpr int kReadTries = 3;

// Leaves frames nth to nth + times - 1 of the code unanswered, counted from the moment the fault
// is added. With times at kReadTries a read fails for good; with kReadTries - 1 its last try gets
// through.
sim::FaultSpec NoReply(uint8_t code, int nth = 1, int times = 1) {
  return ToolFault(sim::FaultKind::NoReply, code, nth, times);
}

// A fault on every frame of the code from now on, so that no try of the read gets through.
sim::FaultSpec Always(sim::FaultKind kind, uint8_t code, std::optional<int> param = {}) {
  sim::FaultSpec f;
  f.kind = kind;
  f.code = code;
  // 0 means no limit on the number of faulted frames. Tests that want a single fault set times to
  // 1 afterwards.
  f.times = 0;
  f.param = param;
  return f;
}

// Milliseconds from the last frame of `code` since `from` to the first frame of `next` after it,
// or -1 when either is missing.
int64_t MsBetween(const VirtualTool& tool, size_t from, uint8_t code, uint8_t next) {
  const auto& log = tool.FrameLog();
  // log.size() stands for not found: the second loop then has nothing to visit, and -1 is
  // returned.
  size_t last = log.size();
  // Keeping the last match measures from the final try when a read was repeated. A frame of fewer
  // than two bytes has no code and is passed over.
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].bytes.size() > 1 && log[i].bytes[1] == code) last = i;
  for (size_t i = last + 1; i < log.size(); ++i) {
    if (log[i].bytes.size() > 1 && log[i].bytes[1] == next)
      return static_cast<int64_t>((log[i].timeUs - log[last].timeUs) / 1000);
  }
  return -1;
}

// Repeated tries count too, because the tool logs a frame whether or not it answers it.
size_t FramesOf(const VirtualTool& tool, size_t from, uint8_t code) {
  size_t n = 0;
  const auto& log = tool.FrameLog();
  for (size_t i = from; i < log.size(); ++i)
    n += log[i].bytes.size() > 1 && log[i].bytes[1] == code;
  return n;
}

// The fields stand in the order of the information page; index 6 is the one shown as EditMaxCalP.
sim::ToolInformation Information(const char* serial, const char* band) {
  sim::ToolInformation info;
  info.fields = {serial,        "10000 psi", "150 C", "500,000",    "Inconel 718",
                 "Hastalloy C", "10000",     "150",   "03/14/2025", band};
  info.comments = "Line one\r\nLine two";
  return info;
}

// What both pages show of Information(). EditMaxCalP is left out because the LoRa case puts
// another text in that field, so a case that checks it lists it itself. The CR LF in the comments
// comes back from the memo as a single line feed.
Shown InformationShown(const char* serialCaption, const char* band) {
  return {{"EditPrRating", "10000 psi"},
          {"EditTpRating", "150 C"},
          {"EditLabelMemCapacity", "500,000"},
          {"EditHousing", "Inconel 718"},
          {"EditTranny", "Hastalloy C"},
          {"EditMaxCalT", "150"},
          {"EditCalDate", "03/14/2025"},
          {"EditFrequency", band},
          {"MemoUserComments", "Line one\nLine two"},
          {"ButtonReadSNProgram", serialCaption},
          {"ButtonReadSNUtilities", serialCaption},
          {"ButtonReadSNCalibrate", serialCaption},
          {"EditPrRating2", "10000 psi"},
          {"EditTpRating2", "150 C"},
          {"EditLabelMemCapacity2", "500,000"},
          {"EditHousing2", "Inconel 718"},
          {"EditTranny2", "Hastalloy C"},
          {"EditMaxCalT2", "150"},
          {"EditCalDate2", "03/14/2025"},
          {"EditFrequency2", band}};
}

// One tool as it comes to the start-up: what it holds and what both pages then show.
struct ReadCase {
  const char* name;
  ToolConfig config;
  // Written to the tool before the start, in the settings layout of its module.
  sim::Record64 record;
  // A plain function pointer, so the lambdas assigned to it cannot capture anything.
  void (*prepare)(VirtualTool&);
  Shown shown;
};

Shown Join(Shown a, const Shown& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const ReadCase& XBeeCase() {
  // Built once, at the first call, so that the reference handed out stays valid from test to test.
  static const ReadCase c = [] {
    ReadCase r;
    r.name = "XBee915";
    r.config.deviceType = 0x25;
    r.config.memoryId = 2;
    r.config.sensorType = 4;
    r.config.firmware = "XB-FW 3.1";
    // E1 10 is 4321, 33 33 6B 41 is 14.7, 3C is 60, F4 01 is 500 and 34 12 is network ID 0x1234.
    // 60 00 is 96 quarter hours, shown as 24 hours, and 0A a sample rate of 10 s. The 1 in front
    // of the key turns encryption on, so the key is shown.
    r.record =
        SettingsRecord({0xE1, 0x10, 4,    1,    0,    0,    0,    0,   0,   0,   0,    0,    0,
                        0x33, 0x33, 0x6B, 0x41, 0,    0,    0x3C, 0,   0,   0,   0xF4, 0x01, 2,
                        0x34, 0x12, 3,    0x60, 0x00, 0x0A, 0,    0,   1,   'A', 'B',  'C',  'D',
                        'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L', 'M', 'N', 'O',  'P'});
    r.prepare = [](VirtualTool& tool) {
      // These values come from the module itself with the radio reply and fill the read-outs; the
      // record above fills the settings controls. Where both hold the same quantity, the two are
      // checked separately.
      sim::XBeeModuleConfig& x = tool.Radio().xbee;
      x.preambleId = 2;
      x.networkId = 0x1234;
      x.broadcastMultiTransmits = 3;
      x.powerLevel = 3;
      x.unicastRetries = 10;
      x.networkHops = 7;
      x.serialNumber = 0x0013A20041B2C3D4ULL;
      x.transmitOptions = 0xC0;
      x.nodeIdentifier = {{'D', 'S', '0', '0', '1'}};
      x.sleepMode = 0;
      x.apiEnable = 1;
      x.baudRateCode = 7;
      x.deviceTypeIdentifier = 0x00120000;
      // Total, used, remaining and voltage in hundredths, then the temperature: 360 is shown as
      // 3.60.
      tool.Battery() = {1000, 300, 700, 360, 25};
      sim::LayToolInformation(tool, Information("SN-4321", "915MHz"));
    };
    // ComboBoxSensorType shows the sensor type less one, here 3 for type 4. The second page shows
    // P+T as "Pressure" with the P+T box checked. The LoRa power box has no selection, -1, and the
    // LoRa sync word read-out is empty for this module.
    r.shown = Join(
        {
            {"EditDeviceID", "0x25"},
            {"EditDevID", "25"},
            {"EditMemID", "02"},
            {"EditSubID", "04"},
            {"EditSensorType", "P+T"},
            {"EditFirmwareVersion", "XB-FW 3.1"},
            {"EditSN", "4321"},
            {"EditMaxCalP", "10000"},
            {"EditAtmospheric", "14.70"},
            {"EditWakeUpPeriod", "60"},
            {"EditTransmitInterval", "500"},
            {"SpinEditXBEEPreambleID", "2"},
            {"EditXBEENetworkID", "1234"},
            {"SpinEditXBEEPowerLevel", "3"},
            {"ComboBoxLoraPowerLevel", "-1"},
            {"EditDefaultDuration", "24"},
            {"EditDefaultSampleRate", "10"},
            {"ComboBoxSensorType", "3"},
            {"ComboBoxSensorUnits", "0"},
            {"CheckBoxEncryption", "checked"},
            {"EditEncryptionKey", "ABCDEFGHIJKLMNOP"},
            {"EditSN2", "4321"},
            {"EditFirmwareVersion2", "XB-FW 3.1"},
            {"EditDevID2", "25"},
            {"EditMemID2", "02"},
            {"EditSubID2", "04"},
            {"EditSensorType2", "Pressure"},
            {"CheckBoxSensorTypePT", "checked"},
            {"EditDefaultSampleRate2", "10"},
            {"EditDefaultDuration2", "24"},
            {"SpinEditXBEEPreambleID2", "2"},
            {"EditXBEENetworkID2", "1234"},
            {"SpinEditXBEEPowerLevel2", "3"},
            {"EditXBEEPreambleIDRead", "02"},
            {"EditXBEENetworkIDRead", "1234"},
            {"EditBroadcastMultiTransmitsRead", "03"},
            {"EditXBEEPowerLevelRead", "03"},
            {"EditUnicaseRetriesRead", "0A"},
            {"EditNetworkHopsRead", "07"},
            {"EditSerialNumberRead", "0013A20041B2C3D4"},
            {"EditTransmitOptionsRead", "C0"},
            {"EditNodeIdentifierRead", "DS001"},
            {"EditSleepModeRead", "00"},
            {"EditAPIEnabledRead", "enabled"},
            {"EditBaudRateRead", "115200"},
            {"EditDeviceTypeIdentifierRead", "00120000"},
            {"EditLoraInfoSyncword", ""},
            {"EditBatteryTotal", "10.00"},
            {"EditBatteryUsed", "3.00"},
            {"EditBatteryLeft", "7.00"},
            {"EditBatteryVolt", "3.60"},
            {"EditBatteryTemp", "25"},
            {"EditBatteryTotal2", "10.00"},
            {"EditBatteryUsed2", "3.00"},
            {"EditBatteryLeft2", "7.00"},
            {"EditBatteryVolt2", "3.60"},
            {"EditBatteryTemp2", "25"},
        },
        InformationShown("Serial: SN-4321", "915MHz"));
    return r;
  }();
  return c;
}

const ReadCase& LoraCase() {
  static const ReadCase c = [] {
    ReadCase r;
    r.name = "LoRa900";
    r.config.deviceType = 0x29;
    r.config.memoryId = 4;
    r.config.sensorType = 5;
    // The length is given because a string built from the bare literal would end at the zero byte.
    // What the pages show leaves the zero out: "LR-2".
    r.config.firmware = std::string("LR\0-2", 5);  // a zero byte between the characters
    // 02 01 is 258, 00 00 20 41 is 10.0 and D0 07 is 2000. Mode code 3 shows as index 1, power
    // 0x12 = 18 also as index 1, and 8 quarter hours as 2 hours. The byte in front of the key is
    // 0, so the key edit stays empty although the record holds a key.
    r.record =
        SettingsRecord({0x02, 0x01, 5,    1,    0,    0,    0,    0,   0,   0,   0,    0,    0,
                        0,    0,    0x20, 0x41, 3,    0,    0x1E, 0,   0,   0,   0xD0, 0x07, 5,
                        0x85, 0x19, 0x12, 0x08, 0x00, 0x1E, 0,    0,   0,   '0', '1',  '2',  '3',
                        '4',  '5',  '6',  '7',  '8',  '9',  'A',  'B', 'C', 'D', 'E',  'F'});
    r.prepare = [](VirtualTool& tool) {
      tool.Radio().lora = {5, 3, 0x1985, 18};
      tool.Battery() = {2000, 150, 1850, 355, -5};
      sim::ToolInformation info = Information("LR-258", "900MHz LoRa");
      // With no closing zero, the decoder must stop after 20 bytes or it would run on into the
      // "150" of the next field.
      info.fields[6] = "12345678901234567890";  // fills its 20 bytes
      sim::LayToolInformation(tool, info);
    };
    Shown info = InformationShown("Serial: LR-258", "900MHz LoRa");
    r.shown = Join(
        {
            {"EditDeviceID", "0x29"},
            {"EditDevID", "29"},
            {"EditMemID", "04"},
            {"EditSubID", "05"},
            {"EditSensorType", "P Quartz"},
            {"EditFirmwareVersion", "LR-2"},
            {"EditSN", "258"},
            {"EditMaxCalP", "12345678901234567890"},
            {"EditAtmospheric", "10.00"},
            {"EditWakeUpPeriod", "30"},
            {"EditTransmitInterval", "2000"},
            {"SpinEditXBEEPreambleID", "5"},
            {"EditXBEENetworkID", "1985"},
            {"ComboBoxLoraPowerLevel", "1"},
            {"ComboBoxLoraMode", "1"},
            {"SpinEditXBEEPowerLevel", "1"},
            {"EditDefaultDuration", "2"},
            {"EditDefaultSampleRate", "30"},
            {"ComboBoxSensorType", "4"},
            {"CheckBoxEncryption", "unchecked"},
            {"EditEncryptionKey", ""},
            {"EditSensorType2", "P Quartz"},
            {"CheckBoxSensorTypePT", "unchecked"},
            {"EditXBEENetworkID2", "1985"},
            {"SpinEditXBEEPreambleID2", "5"},
            {"ComboBoxLoraPowerLevel2", "1"},
            {"ComboBoxLoraMode2", "1"},
            {"EditDefaultDuration2", "2"},
            {"EditLoraInfoRadioChannel", "5"},
            {"EditLoraInfoLoraMode", "3"},
            {"EditLoraInfoSyncword", "1985"},
            {"EditLoraInfoPowerLevel", "18"},
            {"EditXBEENetworkIDRead", ""},
            {"EditBatteryTotal2", "20.00"},
            {"EditBatteryLeft2", "18.50"},
            {"EditBatteryVolt2", "3.55"},
            {"EditBatteryTemp2", "-5"},
        },
        info);
    return r;
  }();
  return c;
}

const ReadCase& ZigBeeCase() {
  static const ReadCase c = [] {
    ReadCase r;
    r.name = "ZigBee24";
    r.config.deviceType = 0x24;
    r.config.memoryId = 1;
    r.config.sensorType = 1;
    r.config.firmware = "ZB 1.0";
    // In the ZigBee layout 0F is the sample rate, 78 a wake-up period of 120, FA an interval of
    // 250, 07 the network ID, 10 20 the PAN ID 8208 and 0E channel 14.
    r.record = SettingsRecord({0x07, 0x00, 1,    1,    0,    0,    0,    0,    0, 0,    0, 0,
                               0,    0x33, 0x33, 0x6B, 0x41, 0,    0,    0x0F, 0, 0x78, 0, 0,
                               0,    0xFA, 0,    0x07, 0,    0x10, 0x20, 0,    0, 0x0E, 0});
    r.prepare = [](VirtualTool& tool) {
      // Some values are chosen for their texts: coordinator 0 reads "disabled", while encryption 2
      // and baud rate code 3 have no text and leave their edits empty.
      tool.Radio().zigbee = {14, 0x2010, 1, 0, 2, 0, 4, 0, 100, 1000, 1, 3};
      tool.Battery() = {1000, 300, 700, 360, 25};
      sim::LayToolInformation(tool, Information("ZB-7", "2.4GHz"));
    };
    // Controls without a value in this layout show a fallback: the XBee network ID "7FFF" and the
    // default duration an empty text.
    r.shown = Join(
        {
            {"EditDeviceID", "0x24"},
            {"EditDevID", "24"},
            {"EditMemID", "01"},
            {"EditSubID", "01"},
            {"EditSensorType", "Pressure"},
            {"EditSN", "7"},
            {"EditAtmospheric", "14.70"},
            {"EditSampleRate", "15"},
            {"EditWakeUpPeriod", "120"},
            {"EditTransmitInterval", "250"},
            {"EditNetworkID", "7"},
            {"EditSensorPANID", "8208"},
            {"EditCoordAddr", "0"},
            {"EditRadioCh", "14"},
            {"EditXBEENetworkID", "7FFF"},
            {"EditDefaultDuration", ""},
            {"ComboBoxSensorType", "0"},
            {"CheckBoxEncryption", "unchecked"},
            {"EditSensorType2", "Pressure"},
            {"CheckBoxSensorTypePT", "unchecked"},
            {"EditZigBeeChannel", "14"},
            {"EditPAN_ID", "8208"},
            {"EditSourceAddress", "1"},
            {"EditCoordinatorEnable", "disabled"},
            {"EditEncryptionEnable", ""},
            {"EditMACMode", "0"},
            {"EditRandomDelay", "4"},
            {"EditSleepMode", "0"},
            {"EditTimebeforeSleep", "100"},
            {"EditSleepPeriod", "1000"},
            {"EditAPIEnable", "enabled"},
            {"BaudRate", ""},
            {"EditBatteryTotal", "10.00"},
        },
        InformationShown("Serial: ZB-7", "2.4GHz"));
    return r;
  }();
  return c;
}

// The test parameter is an index into the array in Case(). ModuleName lists its names in the same
// order, so the two must be changed together.
class StartupRead : public ToolWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  const ReadCase& Case() const {
    const ReadCase* cases[] = {&XBeeCase(), &LoraCase(), &ZigBeeCase()};
    return *cases[GetParam()];
  }
  // The case's tool on port 1, filled as it says.
  VirtualTool& AddCaseTool() {
    VirtualTool& tool = AddTool(Case().config);
    // Record, module values and battery have to be in place before Start(), which searches and
    // reads straight away.
    tool.EepromChunk(0, 0) = Case().record;
    Case().prepare(tool);
    return tool;
  }
};

TEST_P(StartupRead, SendsTheFramesInOrderAndShowsWhatTheToolHolds) {
  const ReadCase& c = Case();
  VirtualTool& tool = AddCaseTool();
  TForm1& f = Start();

  // Two pings belong to the search; firmware, identity, information status, block and settings are
  // the tool read; radio and battery come last. The radio request has to follow the identity
  // reply, since it goes out for a known device type and its reply is decoded by that type.
  const std::vector<std::string> expected = {
      kPingFrame,      kPingFrame,         kFirmwareFrame,   kIdentityFrame,   kInfoStatusFrame,
      kInfoBlockFrame, kSettingsReadFrame, kRadioMode0Frame, kBatteryReadFrame};
  EXPECT_EQ(Frames(tool), expected);
  EXPECT_TRUE(prompts.Shown.empty());
  EXPECT_EQ(f.Link.PortNumber, 1);
  EXPECT_EQ(bank.OpenDevice(), devicePaths[0]);
  ExpectShown(c.shown);
  // Sectors are numbered from 0, so a tool with 4 sectors allows 0 to 3.
  EXPECT_EQ(f.SpinEditReadSector->maximum(), f.Identity.SectorCount - 1);
  EXPECT_EQ(f.Identity.SectorCount, c.config.memoryId == 1 ? 4 : c.config.memoryId == 4 ? 16 : 2);
  EXPECT_EQ(f.Identity.PolynomialOrder, 4);
  // The P+T box can be changed for types 1 and 4, plain pressure and P+T; for the quartz sensor,
  // type 5, it is disabled.
  EXPECT_EQ(f.CheckBoxSensorTypePT->isEnabled(),
            c.config.sensorType == 1 || c.config.sensorType == 4);
  ExpectIdle();
}

// A lost or corrupt reply to any read of the tool read, twice in a row, is read again: the
// search finds the tool, the pages show what it holds (every read empties its controls first),
// and nothing is reported.
TEST_P(StartupRead, TwoFailedRepliesToAReadAreReadAgain) {
  const ReadCase& c = Case();
  VirtualTool& tool = AddCaseTool();
  TForm1& f = Start();
  constexpr uint8_t kCodeInfoStatus = 0x47, kCodeBattery = 0x5D;
  for (const uint8_t code : {kCodeFirmware, kCodeIdentify, kCodeInfoStatus, kCodeBlock,
                             kCodeEepromRead, kCodeRadio, kCodeBattery}) {
    for (const sim::FaultKind kind : {sim::FaultKind::CorruptByte, sim::FaultKind::NoReply}) {
      SCOPED_TRACE(std::string(sim::FaultKindName(kind)) + " to code " + std::to_string(code));
      // Two failures leave the third try to get through, so the code goes out exactly three times.
      // Silence is retried here because the tool has already answered the pings; a tool that has
      // answered nothing is asked once.
      sim::FaultSpec fault = NoReply(code, 1, kReadTries - 1);
      fault.kind = kind;
      // Clearing first keeps the fault of the previous pass from adding to this one, so one code
      // fails at a time.
      tool.ClearFaults();
      tool.AddFault(fault);
      prompts.Shown.clear();
      const uint64_t before = tool.CommandCount(code);
      Click("ButtonConnectToTool");
      EXPECT_TRUE(prompts.Shown.empty());
      EXPECT_EQ(f.Link.PortNumber, 1);
      EXPECT_EQ(tool.CommandCount(code) - before, static_cast<uint64_t>(kReadTries));
      ExpectShown(c.shown);
      ExpectIdle();
    }
  }
}

// One reply of the search and read held back past its command's time-out, the tool answering
// what queued meanwhile after it: "Connect to Sensor" finds the tool and shows what it holds.
TEST_P(StartupRead, OneReplyHeldBackPastItsTimeOutChangesNothing) {
  const ReadCase& c = Case();
  VirtualTool& tool = AddCaseTool();
  TForm1& f = Start();
  // The hold times are chosen to pass the time-outs: 1500 ms against 1000 ms for the short reads,
  // 2500 against 2000 for the radio, and 5500 against 5000 for the block and the battery.
  const struct {
    uint8_t code;
    int nth;
    int ms;
  } held[] = {{kCodePing, 1, 1500},  {kCodeFirmware, 1, 1500}, {kCodeIdentify, 1, 1500},
              {0x47, 1, 1500},       {kCodeBlock, 1, 5500},    {kCodeEepromRead, 1, 1500},
              {kCodeRadio, 1, 2500}, {0x5D, 1, 5500}};
  for (const auto& h : held) {
    SCOPED_TRACE("code " + std::to_string(h.code));
    tool.ClearFaults();
    sim::FaultSpec fault = Always(sim::FaultKind::Hold, h.code, h.ms);
    fault.nth = h.nth;
    fault.times = 1;
    tool.AddFault(fault);
    prompts.Shown.clear();
    Click("ButtonConnectToTool");
    EXPECT_TRUE(prompts.Shown.empty());
    EXPECT_EQ(f.Link.PortNumber, 1);
    ExpectShown(c.shown);
    ExpectIdle();
  }
}

// gtest appends this to the test's name, so it has to be made of letters, digits or underscores.
std::string ModuleName(const ::testing::TestParamInfo<int>& param) {
  const char* const names[] = {"XBee915", "LoRa900", "ZigBee24"};
  return names[param.param];
}

INSTANTIATE_TEST_SUITE_P(ThreeModules, StartupRead, ::testing::Values(0, 1, 2), ModuleName);

TEST_F(ToolWindowTest, ToolWithoutInformationShowsTheDefaults) {
  ToolConfig config;
  config.deviceType = 0x29;
  config.memoryId = 1;
  config.serialNumber = 4711;  // the fresh tool's settings record holds it
  VirtualTool& tool = AddTool(config);
  // 0xFFFF marks a tool that has no information stored. The pages then show default texts and the
  // serial captions read "None".
  ASSERT_EQ(tool.InfoStatusWord(), 0xFFFF);
  Start();
  // Today's date in the C locale's short form, "d MMM yyyy".
  const QDate date = QDate::currentDate();
  // The month names are written out so that the expected text does not change with the locale of
  // the machine.
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QString today = QStringLiteral("%1 %2 %3")
                            .arg(date.day())
                            .arg(QLatin1String(months[date.month() - 1]))
                            .arg(date.year());
  // The serial number 4711 comes from the settings record, so it is shown although the information
  // part has none. The blanks in " " and "Inconel 718 " belong to the defaults.
  ExpectShown({{"EditSN", "4711"},
               {"EditPrRating", " "},
               {"EditTpRating", " "},
               {"EditLabelMemCapacity", "1,000,000"},
               {"EditHousing", "Inconel 718 "},
               {"EditTranny", "Hastalloy C"},
               {"EditMaxCalP", " "},
               {"EditMaxCalT", " "},
               {"EditCalDate", today},
               {"EditFrequency", "900MHz LoRa"},
               {"MemoUserComments", "Enter user information here: "},
               {"ButtonReadSNProgram", "Serial: None"},
               {"ButtonReadSNUtilities", "Serial: None"},
               {"ButtonReadSNCalibrate", "Serial: None"},
               {"EditSN2", "4711"},
               {"EditHousing2", "Inconel 718 "},
               {"EditCalDate2", today},
               {"EditFrequency2", "900MHz LoRa"}});
}

TEST_F(ToolWindowTest, SearchPassesOverPortsWithoutAKnownTool) {
  // The order of these calls fixes the port numbers 1 to 5. devicePaths counts from 0, so the tool
  // on port 5 is devicePaths[4].
  AddMissingPort();
  AddUnopenablePort();
  AddSilentPort();
  ToolConfig unknown;
  unknown.deviceType = 0x30;
  VirtualTool& stranger = AddTool(unknown);
  VirtualTool& tool = AddTool();
  TForm1& f = Start();

  // The stranger alone causes a message; missing, unopenable and silent ports are passed over
  // without one.
  EXPECT_EQ(prompts.Texts(), std::vector<QString>{QStringLiteral("Device type unrecognized!")});
  // devicePaths[0] does not occur, because no attempt is made to open the missing port.
  EXPECT_EQ(bank.OpenAttempts, (std::vector<std::string>{devicePaths[1], devicePaths[2],
                                                         devicePaths[3], devicePaths[4]}));
  EXPECT_EQ(f.Link.PortNumber, 5);
  EXPECT_EQ(bank.OpenDevice(), devicePaths[4]);
  // The stranger was read in full, but its radio and battery were not asked for.
  EXPECT_EQ(CodesOf(stranger), (std::vector<uint8_t>{0x01, 0x01, 0x46, 0x00, 0x47, 0x40, 0x54}));
  EXPECT_EQ(tool.CommandCount(kCodeRadio), 1u);
  ExpectShown({{"EditDeviceID", "0x25"}, {"EditDevID", "25"}});
  ExpectIdle();
}

TEST_F(ToolWindowTest, NotFoundMessageFollowsTheLanguage) {
  const struct {
    const char* language;
    // An empty list means that no prompt appears at all, as for language "3".
    std::vector<QString> texts;
  } cases[] = {
      {"0", {"Cannot find sensor connected to SERIAL port - is serial device connected?"}},
      {"1", {"No encuentra la Herranienta conectada al Puerto Serial"}},
      {"2", {"Cannot find sensor connected to comm port"}},
      {"3", {}},
  };
  AddSilentPort();
  for (const auto& c : cases) {
    // The first line of the settings file selects the language. It has to be written before
    // Start(), which creates the window that uses it.
    WriteSettings(QByteArray(c.language) + "\r\n0\r\n1\r\nSecurity=none\r\n");
    prompts.Shown.clear();
    TForm1& f = Start();
    EXPECT_EQ(prompts.Texts(), c.texts) << c.language;
    // Port number 0 stands for no tool found, and the silent port must have been closed again.
    EXPECT_EQ(f.Link.PortNumber, 0);
    EXPECT_FALSE(bank.IsOpen());
    ExpectIdle();
    // The window is destroyed before the next pass writes its settings and starts another one.
    form.reset();
  }
}

TEST_F(ToolWindowTest, SearchWhileAPortIsOpenClosesItFirst) {
  VirtualTool& tool = AddTool();
  TForm1& f = Start();
  ASSERT_EQ(f.Link.PortNumber, 1);
  std::vector<int32_t> portNumberAtClose;
  // Notes the port number at the moment of closing. It must be 0 by then, so that nothing running
  // during the close takes the old port for a connected one.
  bank.OnClose = [&] { portNumberAtClose.push_back(f.Link.PortNumber); };
  const size_t before = tool.FrameLog().size();
  Click("ButtonConnectToTool");
  // A single entry also shows that the port was closed exactly once.
  EXPECT_EQ(portNumberAtClose, std::vector<int32_t>{0});
  EXPECT_EQ(f.Link.PortNumber, 1);
  EXPECT_TRUE(bank.IsOpen());
  EXPECT_EQ(CodesOf(tool, before),
            (std::vector<uint8_t>{0x01, 0x01, 0x46, 0x00, 0x47, 0x40, 0x54, 0x74, 0x5D}));
  ExpectIdle();
}

TEST_F(ToolWindowTest, MissingIdentityReplyLeavesNoStaleIdentity) {
  ToolConfig lora;
  lora.deviceType = 0x29;
  VirtualTool& silentIdentity = AddTool(lora);
  // With all three tries unanswered, this tool replies to pings and firmware but never gives a
  // device type.
  silentIdentity.AddFault(NoReply(kCodeIdentify, 1, kReadTries));
  VirtualTool& tool = AddTool(lora);
  TForm1& f = Start();
  // The first tool is not identified: the search goes on and finds the second.
  EXPECT_EQ(prompts.Texts(), std::vector<QString>{QStringLiteral("Device type unrecognized!")});
  EXPECT_EQ(f.Link.PortNumber, 2);
  ExpectShown({{"EditDevID", "29"}, {"EditSN", "1234"}, {"EditLoraInfoSyncword", "1985"}});

  // Now the found tool misses its identity reply on a refresh.
  tool.AddFault(NoReply(kCodeIdentify, 1, kReadTries));
  const size_t before = tool.FrameLog().size();
  Click("ButtonReadToolInfo2");
  // The values of the read before must be dropped: keeping 0x29 would pair later data with a
  // device type that this read did not confirm.
  EXPECT_EQ(f.Identity.DeviceType, 0u);
  EXPECT_EQ(f.Identity.SubID, 0u);
  // The settings record is still requested, but its layout depends on the device type, so its
  // controls stay empty.
  ExpectShown({{"EditDevID", "unknown"},
               {"EditMemID", "unknown"},
               {"EditSubID", "unknown"},
               {"EditSensorType", "Unknown"},
               {"EditDevID2", "unknown"},
               {"EditSensorType2", "Unknown"},
               {"ComboBoxSensorType", "-1"},
               {"EditSN", ""},
               {"EditWakeUpPeriod", ""},
               {"EditXBEENetworkID", ""},
               {"EditDefaultDuration2", ""}});
  // Without a known module no radio request goes out.
  EXPECT_EQ(CodesOf(tool, before),
            (std::vector<uint8_t>{0x46, 0x00, 0x00, 0x00, 0x47, 0x40, 0x54}));
  ExpectIdle();
}

TEST_F(ToolWindowTest, FailedBlockOrSettingsReadIsNotShownAsData) {
  ToolConfig config;
  config.infoStatus = 0;
  VirtualTool& tool = AddTool(config);
  sim::LayToolInformation(tool, Information("SN-1", "915MHz"));
  Start();
  ExpectShown({{"EditPrRating", "10000 psi"}, {"ButtonReadSNProgram", "Serial: SN-1"}});

  tool.AddFault(NoReply(kCodeBlock, 1, kReadTries));
  Click("ButtonReadToolInfo");
  // "unknown" tells a failed read from a tool without information, whose caption is "None". EditSN
  // is unaffected because it comes from the settings record.
  ExpectShown({{"EditPrRating", ""},
               {"EditFrequency", ""},
               {"MemoUserComments", ""},
               {"EditPrRating2", ""},
               {"ButtonReadSNProgram", "Serial: unknown"},
               {"ButtonReadSNCalibrate", "Serial: unknown"},
               {"EditSN", "1234"}});

  // Makes sure that the earlier read left a nonzero value, so that the zeros checked below prove a
  // reset.
  ASSERT_NE(form->ToolSettings.AtmosphericPressure, 0.0f);
  tool.AddFault(NoReply(kCodeEepromRead, 1, kReadTries));
  Click("ButtonReadToolInfo");
  // Nothing of the record read before stands for this tool's settings.
  EXPECT_FALSE(form->SettingsRecordKnown);
  EXPECT_EQ(form->ToolSettings.AtmosphericPressure, 0.0f);
  EXPECT_EQ(form->ToolSettings.SensorType, 0);
  EXPECT_EQ(form->ToolSettings.SerialNumber, 0);
  EXPECT_EQ(form->ToolSettings.TransmitInterval, 0);
  EXPECT_EQ(form->ToolSettings.DefaultDuration, 0);
  // The block is answered again, so its fields return while the settings fields empty. One failed
  // read does not take the other's data with it.
  ExpectShown({{"EditPrRating", "10000 psi"},
               {"EditSN", ""},
               {"EditSN2", ""},
               {"EditAtmospheric", ""},
               {"EditTransmitInterval", ""},
               {"EditXBEENetworkID", ""},
               {"EditDefaultSampleRate", ""},
               {"CheckBoxEncryption", "unchecked"}});
  // A save from these controls reports the empty texts and writes nothing: after the failed
  // read there is no record of this tool whose values the empty fields could keep.
  const sim::Record64 before = tool.EepromChunk(0, 0);
  Click("ButtonSaveDefaultLogging");
  EXPECT_EQ(prompts.Texts(),
            std::vector<QString>{QStringLiteral("Error: All boxes must contain values")});
  EXPECT_EQ(tool.CommandCount(kCodeEepromWrite), 0u);
  EXPECT_EQ(tool.EepromChunk(0, 0), before);
  // The serial number is back because the refused save is followed by a new read, and the three
  // faulted requests are used up by then.
  ExpectShown({{"EditSN", "1234"}});
  ExpectIdle();
}

TEST_F(ToolWindowTest, FirmwareWithoutAReplyReadsUnknownAndTheReadGoesOn) {
  VirtualTool& tool = AddTool();
  // Without a limit, all tries of the firmware read fail, yet the reads behind it are sent and
  // shown.
  tool.AddFault(Always(sim::FaultKind::NoReply, kCodeFirmware));
  Start();
  ExpectShown({{"EditFirmwareVersion", "UNKNOWN"},
               {"EditFirmwareVersion2", "UNKNOWN"},
               {"EditDevID", "25"},
               {"EditSN", "1234"}});
  ExpectIdle();
}

// "Read Tool Info" sends no pings first: while nothing at all has answered in the read, each read
// is sent once, so with the tool gone the read costs its single time-outs (1000 ms each, 5000 ms
// for the block, each read after the first sent once the line has been quiet for kSettleMs, then
// the 200 ms settle wait) and no radio request; the battery button likewise one 5000 ms time-out
// after kSettleMs of quiet. A corrupt reply is an answer: that read gets its tries.
TEST_F(ToolWindowTest, ToolThatAnswersNothingIsNotAskedAgain) {
  constexpr uint8_t kCodeInfoStatus = 0x47, kCodeBattery = 0x5D;
  VirtualTool& tool = AddTool();
  TForm1& f = Start();
  // Kept for the comparison at the end, since the failed read in between replaces the text with
  // "UNKNOWN".
  const QString firmware = f.EditFirmwareVersion->text();
  ASSERT_FALSE(firmware.isEmpty());
  // Added after Start(), so that the search finds the tool first and it falls silent afterwards.
  for (const uint8_t code : {kCodeFirmware, kCodeIdentify, kCodeInfoStatus, kCodeBlock,
                             kCodeEepromRead, kCodeRadio, kCodeBattery})
    tool.AddFault(Always(sim::FaultKind::NoReply, code));

  size_t before = tool.FrameLog().size();
  uint64_t start = env.NowUs();
  Click("ButtonReadToolInfo");
  // One frame for each of the five reads. 0x74 is absent because the device type stayed unknown.
  EXPECT_EQ(CodesOf(tool, before), (std::vector<uint8_t>{0x46, 0x00, 0x47, 0x40, 0x54}));
  // Five reads have four gaps between them, hence 4 * kSettleMs. The time-outs add up to 4 x 1000
  // + 5000 = 9000 ms, and the settle wait brings the sum to 9200 ms plus the gaps.
  EXPECT_EQ((env.NowUs() - start) / 1000, 1000u + 1000 + 1000 + 5000 + 1000 + 4 * kSettleMs + 200);
  ExpectShown({{"EditFirmwareVersion", "UNKNOWN"}, {"EditDevID", "unknown"}});
  ExpectIdle();

  before = tool.FrameLog().size();
  start = env.NowUs();
  Click("ButtonBatteryRead");
  EXPECT_EQ(CodesOf(tool, before), std::vector<uint8_t>{kCodeBattery});
  EXPECT_EQ((env.NowUs() - start) / 1000, kSettleMs + 5000u);
  ExpectIdle();

  tool.ClearFaults();
  // Two corrupt replies and then a good one: three firmware frames, and the text from the start
  // comes back.
  sim::FaultSpec corrupt = NoReply(kCodeFirmware, 1, kReadTries - 1);
  corrupt.kind = sim::FaultKind::CorruptByte;
  tool.AddFault(corrupt);
  before = tool.FrameLog().size();
  Click("ButtonReadToolInfo");
  EXPECT_EQ(FramesOf(tool, before, kCodeFirmware), static_cast<size_t>(kReadTries));
  ExpectShown({{"EditFirmwareVersion", firmware}, {"EditDevID", "25"}, {"EditSN", "1234"}});
  ExpectIdle();
}

// The firmware's reply held back past its time-out, the tool answering the identity request
// behind it: the identity is not taken from the late firmware reply but read again.
TEST_F(ToolWindowTest, LateReplyIsNotTakenForTheNextRead) {
  VirtualTool& tool = AddTool();
  Start();
  // 1500 ms is past the 1000 ms time-out, so the firmware reply arrives when the identity is
  // already being asked for. Taken for the identity, it would put something other than 25 into
  // EditDevID.
  sim::FaultSpec held = Always(sim::FaultKind::Hold, kCodeFirmware, 1500);
  held.times = 1;
  tool.AddFault(held);
  Click("ButtonReadToolInfo");
  ExpectShown({{"EditDevID", "25"}, {"EditSN", "1234"}});
  ExpectIdle();
}

// The radio request follows the tool read at once when its last read was answered, and 200 ms
// after that read's 1000 ms time-out when it was not (and then once the line has been quiet for
// kSettleMs).
TEST_F(ToolWindowTest, RadioRequestWaitsToSettleOnlyAfterAnUnansweredRead) {
  VirtualTool& tool = AddTool();
  Start();
  size_t before = tool.FrameLog().size();
  Click("ButtonReadToolInfo2");
  const int64_t answered = MsBetween(tool, before, kCodeEepromRead, kCodeRadio);
  // MsBetween returns -1 when either frame is missing, which the upper bound alone would let pass.
  EXPECT_GE(answered, 0);
  EXPECT_LT(answered, 200);

  tool.AddFault(Always(sim::FaultKind::NoReply, kCodeEepromRead));
  before = tool.FrameLog().size();
  Click("ButtonReadToolInfo2");
  const int64_t unanswered = MsBetween(tool, before, kCodeEepromRead, kCodeRadio);
  // The time-out, the settle wait and the quiet time add up to the lower bound; the upper one
  // leaves a margin of 50 ms.
  EXPECT_GE(unanswered, 1000 + 200 + kSettleMs);
  EXPECT_LT(unanswered, 1000 + 200 + kSettleMs + 50);
  ExpectIdle();
}

// The radio request waits 2000 ms for its reply: one 1900 ms late is taken at the first request,
// one 2500 ms late is not waited for (the next request leaves once the line has been quiet for
// kSettleMs after the wait).
TEST_F(ToolWindowTest, RadioReplyIsAwaitedTwoSeconds) {
  VirtualTool& tool = AddTool();
  Start();
  QLineEdit* preamble = form->findChild<QLineEdit*>(QStringLiteral("EditXBEEPreambleIDRead"));
  ASSERT_NE(preamble, nullptr);
  const QString shown = preamble->text();
  ASSERT_FALSE(shown.isEmpty());

  tool.AddFault(Always(sim::FaultKind::Delay, kCodeRadio, 1900));
  size_t before = tool.FrameLog().size();
  Click("ButtonReadToolInfo2");
  // A read empties its controls first, so an unchanged text means that the late reply was decoded,
  // and a single frame means that no second try was needed.
  EXPECT_EQ(preamble->text(), shown);
  EXPECT_EQ(FramesOf(tool, before, kCodeRadio), 1u);

  tool.ClearFaults();
  tool.AddFault(Always(sim::FaultKind::Delay, kCodeRadio, 2500));
  before = tool.FrameLog().size();
  Click("ButtonReadToolInfo2");
  // The request's wait is over at 2000 ms, whatever follows it.
  const auto& log = tool.FrameLog();
  // Starts at before, so that radio frames of earlier clicks are not counted.
  size_t first = before;
  while (first < log.size() && log[first].bytes[1] != kCodeRadio) ++first;
  ASSERT_LT(first, log.size());
  // The next frame marks the end of the wait. If there is none, the clock after the click takes
  // its place.
  const uint64_t end = first + 1 < log.size() ? log[first + 1].timeUs : env.NowUs();
  // 2500 ms would appear here if the request waited for the late reply.
  EXPECT_EQ((end - log[first].timeUs) / 1000, 2000u + kSettleMs);
  tool.ClearFaults();
  ExpectIdle();
}

// A radio read that gets no reply, or one too short for the module's layout, shows nothing of
// the read before it.
TEST_F(ToolWindowTest, RadioReadOutsEmptyAfterAMissingOrShortReply) {
  for (const sim::FaultSpec& fault : {Always(sim::FaultKind::NoReply, kCodeRadio),
                                      Always(sim::FaultKind::ShortReply, kCodeRadio, 5)}) {
    SCOPED_TRACE(sim::FaultSpecText(fault));
    // Clearing ports, tools and paths makes the new tool port 1 again in each pass. By then the
    // window that used the old ones is gone, destroyed by form.reset() at the end of the pass
    // before.
    simPorts.clear();
    tools.clear();
    devicePaths.clear();
    bank.Reset();
    VirtualTool& tool = AddTool();
    Start();
    // The edits belong to the window, so these pointers are valid until form.reset() below.
    const QList<QLineEdit*> readOuts = form->GroupBoxXBeeModuleConfig25->findChildren<QLineEdit*>();
    ASSERT_FALSE(readOuts.isEmpty());
    int filled = 0;
    for (const QLineEdit* edit : readOuts) filled += !edit->text().isEmpty();
    // Without a filled edit beforehand, the emptiness checked after the click would prove nothing.
    EXPECT_GT(filled, 0);
    tool.AddFault(fault);
    Click("ButtonReadToolInfo2");
    for (const QLineEdit* edit : readOuts)
      EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    ExpectIdle();
    form.reset();
  }
}

// The Program and Utilities buttons ping twice and read only after the second answer; the
// Calibrate page's button reads at once.
TEST_F(ToolWindowTest, SerialNumberButtonsPingAsTheirPageSays) {
  // Unlike the search, these buttons end with the radio request and do not ask for the battery.
  const std::vector<uint8_t> read = {0x46, 0x00, 0x47, 0x40, 0x54, 0x74};
  const std::vector<uint8_t> pings = {0x01, 0x01};
  const struct {
    const char* button;
    bool pings;
  } cases[] = {{"ButtonReadSNProgram", true},
               {"ButtonReadSNUtilities", true},
               {"ButtonReadSNCalibrate", false}};
  VirtualTool& tool = AddTool();
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<uint8_t> expected = c.pings ? pings : std::vector<uint8_t>{};
    expected.insert(expected.end(), read.begin(), read.end());
    size_t before = tool.FrameLog().size();
    Click(c.button);
    EXPECT_EQ(CodesOf(tool, before), expected);
    // With the second ping of the next click unanswered, a pinging button reads nothing.
    tool.AddFault(NoReply(kCodePing, 2));
    before = tool.FrameLog().size();
    Click(c.button);
    // The Calibrate button sends no ping, so the fault does not strike and the read runs as
    // before. The unused fault is then cleared, or it would hit the pings of a later click.
    EXPECT_EQ(CodesOf(tool, before), c.pings ? pings : read);
    tool.ClearFaults();
    ExpectIdle();
  }
}

TEST_F(ToolWindowTest, RadioControlsFollowTheModuleAndTheView) {
  AddTool();
  TForm1& f = Start({QStringLiteral("/m")});
  // The first row, with all three off, is the state without a known module.
  const struct {
    bool zigbee, xbee, lora;
  } modules[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
  for (const uint8_t view : {ViewModes::Restricted, ViewModes::FullUnsaved}) {
    f.SetViewMode(view);
    const bool full = view == ViewModes::FullUnsaved;
    for (const auto& m : modules) {
      f.ConfigureRadioControls(m.zigbee, m.xbee, m.lora);
      // isHidden() tells whether the control itself was hidden, while isVisible() would also be
      // false on a page that is not in front. The module read-out boxes need the full view as well
      // as their module; the settings panels below follow the module alone.
      EXPECT_EQ(!f.GroupBoxXBeeModuleConfig24->isHidden(), m.zigbee && full);
      EXPECT_EQ(!f.GroupBoxXBeeModuleConfig25->isHidden(), m.xbee && full);
      EXPECT_EQ(!f.GroupBoxLoraModuleConfig->isHidden(), m.lora && full);
      EXPECT_EQ(!f.PanelSensor24Settings->isHidden(), m.zigbee);
      // XBee and LoRa share one settings panel, so captions, power control and read-only state
      // have to be switched within it.
      EXPECT_EQ(!f.PanelSensor25Settings->isHidden(), m.xbee || m.lora);
      EXPECT_EQ(!f.ComboBoxLoraPowerLevel2->isHidden(), m.lora);
      EXPECT_EQ(!f.LabelLoraMode->isHidden(), m.lora);
      // The spin box gives way to the combo box for LoRa and stays when no module is known.
      EXPECT_EQ(!f.SpinEditXBEEPowerLevel->isHidden(), !m.lora);
      // On LoRa the wake-up period and the sync word can be read but not edited.
      EXPECT_EQ(f.EditWakeUpPeriod->isReadOnly(), m.lora);
      EXPECT_EQ(f.EditXBEENetworkID2->isReadOnly(), m.lora);
      // No tool is read in this loop, so ConfigureRadioControls itself puts in the network ID:
      // 1985 for LoRa, 7FFF otherwise. The second page keeps "Radio Channel:" and "Power Level:"
      // for all modules.
      ExpectShown({{"LabelXBEEPreambleID", m.lora ? "Radio Channel:" : "XBEE Preamble ID:"},
                   {"LabelXBEENetworkID", m.lora ? "SYNCWORD:" : "XBEE Network ID:"},
                   {"LabelXBEENetworkID2", m.lora ? "SYNCWORD:" : "Network ID:"},
                   {"LabelXBEEPowerLevel", m.lora ? "LoRa Power Level:" : "XBEE Power Level:"},
                   {"LabelXBEEPowerLevel2", "Power Level:"},
                   {"LabelXBEEPreambleID2", "Radio Channel:"},
                   {"EditXBEENetworkID", m.lora ? "1985" : "7FFF"},
                   {"EditXBEENetworkID2", m.lora ? "1985" : "7FFF"}});
    }
  }
}

TEST_F(ToolWindowTest, ReadOutEditsAreReadOnlyAndTheKeyIsMasked) {
  AddTool();
  TForm1& f = Start({QStringLiteral("/m")});
  // Each read-out has an edit of its own.
  std::set<QLineEdit*> edits;
  // The cast relies on the read-outs being numbered from 0 without gaps.
  for (int field = 0; field < kRadioReadoutCount; ++field) {
    QLineEdit* edit = f.RadioReadoutEdit(static_cast<RadioReadout>(field));
    ASSERT_NE(edit, nullptr) << field;
    EXPECT_TRUE(edit->isReadOnly()) << field;
    edits.insert(edit);
  }
  // A set drops duplicates, so two read-outs sharing one edit would leave fewer than 29 entries.
  EXPECT_EQ(edits.size(), static_cast<size_t>(kRadioReadoutCount));
  // Password mode masks the display alone; text() still returns the key as entered.
  EXPECT_EQ(f.EditEncryptionKey->echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace downsight::test
