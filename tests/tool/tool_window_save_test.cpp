// Saves on both Tool pages and the battery, against virtual tools: what is typed reaches the
// tool and reads back, refused information writes nothing, a settings text that is not a number
// is reported while the record is still written, and no refusal leaves the window busy.
#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ostream>

#include "ToolWindow.h"

namespace downsight::test {
namespace {

using Typed = std::vector<std::pair<const char*, QString>>;

// These codes are compared with the second byte of a logged frame, bytes[1], or passed to
// CommandCount. The first byte is the start byte and the third a length that counts two bytes more
// than the parameters.
constexpr uint8_t kCodeErase = 0x04;
constexpr uint8_t kCodeWriteChunk = 0x20;
constexpr uint8_t kCodeFirmware = 0x46;
constexpr uint8_t kCodeEepromWrite = 0x52;
constexpr uint8_t kCodeBatteryRead = 0x5D;
constexpr uint8_t kCodeBatterySet = 0x5E;
// The whole frame as Frames renders it. Its length byte 05 less 2 leaves the three parameters 00
// 03 00.
constexpr const char* kEraseInfoBlockFrame = "37 04 05 00 03 00 A8 55 C8";
constexpr const char* kAllBoxes = "Error: All boxes must contain values";
constexpr const char* kPowerQuestion =
    "A power level greater than 3 will drastically decrease battery longevity.  Are you sure you "
    "want to continue?";

// Matches whole frames as text, so a frame that differs in one parameter, or in the spacing of its
// hex digits, is not counted.
size_t CountOf(const std::vector<std::string>& frames, const char* frame) {
  return static_cast<size_t>(std::count(frames.begin(), frames.end(), std::string(frame)));
}

ToolConfig ConfigOf(uint8_t deviceType) {
  ToolConfig c;
  c.deviceType = deviceType;
  return c;
}

// One radio module with the controls special to it. The controls common to the modules come from
// kInformationTyped, which FullPageSave types first.
struct SaveCase {
  const char* name;
  uint8_t deviceType;
  Typed typed;      // controls typed into, and what they show after the re-read
  Typed readOuts;   // the module's read-out after the save
  bool radioMode1;  // whether the save asks the module to take the new settings
};

// The same table is typed and later expected back, so each text has to be in the form the page
// itself shows after a read: 13.50 carries two decimals and has no more than the three significant
// digits the record keeps. The frequency is exactly 20 characters long, the most a text may have
// before the save is refused.
const Typed kInformationTyped = {
    {"EditSN", "4242"},
    {"EditPrRating", "5000 psi"},
    {"EditTpRating", "125 C"},
    {"EditLabelMemCapacity", "500,000"},
    {"EditHousing", "Inconel 718"},
    {"EditTranny", "Hastalloy C"},
    {"EditMaxCalP", "5000"},
    {"EditMaxCalT", "125"},
    {"EditCalDate", "01/02/2026"},
    {"EditFrequency", "12345678901234567890"},
    {"MemoUserComments", "First line\nSecond line"},
    {"EditAtmospheric", "13.50"},
    {"EditWakeUpPeriod", "30"},
    {"EditTransmitInterval", "750"},
    {"CheckBoxEncryption", "checked"},
    {"EditEncryptionKey", "K3Y"},
};

// The read-outs need not repeat what was typed. XBee shows 4 as 04, the LoRa combo boxes take an
// index (1 reads out as mode 3, 2 as power level 20), and ZigBee network ID 9 reads out as PAN ID
// 8208. The XBee power level stays at 2 because a level above 3 would raise a question and the
// test expects no prompt.
const SaveCase kSaveCases[] = {
    {"XBee915",
     0x25,
     {{"SpinEditXBEEPreambleID", "4"},
      {"EditXBEENetworkID", "2B3C"},
      {"SpinEditXBEEPowerLevel", "2"},
      {"EditDefaultDuration", "12"},
      {"EditDefaultSampleRate", "5"}},
     {{"EditXBEEPreambleIDRead", "04"},
      {"EditXBEENetworkIDRead", "2B3C"},
      {"EditXBEEPowerLevelRead", "02"}},
     true},
    {"LoRa900",
     0x29,
     {{"SpinEditXBEEPreambleID", "4"},
      {"EditXBEENetworkID", "1A2B"},
      {"ComboBoxLoraMode", "1"},
      {"ComboBoxLoraPowerLevel", "2"},
      {"EditDefaultDuration", "12"},
      {"EditDefaultSampleRate", "5"}},
     {{"EditLoraInfoRadioChannel", "4"},
      {"EditLoraInfoLoraMode", "3"},
      {"EditLoraInfoSyncword", "1A2B"},
      {"EditLoraInfoPowerLevel", "20"}},
     false},
    {"ZigBee24",
     0x24,
     {{"EditSampleRate", "20"}, {"EditNetworkID", "9"}, {"EditRadioCh", "15"}},
     {{"EditZigBeeChannel", "15"}, {"EditPAN_ID", "8208"}},
     true},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct. It has to stay in the namespace of SaveCase to be found.
void PrintTo(const SaveCase& c, std::ostream* out) {
  *out << c.name;
}

class FullPageSave : public ToolWindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(FullPageSave, WhatIsTypedReachesTheToolAndReadsBack) {
  const SaveCase& c = GetParam();
  VirtualTool& tool = AddTool(ConfigOf(c.deviceType));
  Start();
  for (const Typed* typed : {&kInformationTyped, &c.typed})
    for (const auto& [name, text] : *typed) SetText(name, text);
  // Taken after Start and the typing, so that the frames of the first read are left out and Frames
  // returns just those of the save and its refresh.
  const size_t before = tool.FrameLog().size();
  Click("ButtonSaveCalInfo");

  EXPECT_TRUE(prompts.Shown.empty());
  ExpectShown(kInformationTyped);
  ExpectShown(c.typed);
  ExpectShown(c.readOuts);
  ExpectShown({{"EditSN2", "4242"},
               {"EditFrequency2", "12345678901234567890"},
               {"ButtonReadSNUtilities", "Serial: 4242"}});

  const std::vector<std::string> frames = Frames(tool, before);
  EXPECT_EQ(CountOf(frames, kEraseInfoBlockFrame), 1u);
  // A page goes out as eight chunks, so two pages make 16. The two-line comment is short enough
  // for a single comment page.
  EXPECT_EQ(tool.CommandCount(kCodeWriteChunk), 16u);  // page 0 and one comment page
  EXPECT_EQ(CountOf(frames, kRadioMode1Frame), c.radioMode1 ? 1u : 0u);
  // Read from the virtual tool's own storage and not from the window, so a value that the page
  // merely kept on screen would not pass.
  const sim::ToolInformation stored = sim::ReadToolInformationBlock(tool);
  EXPECT_EQ(stored.fields[0], "4242");
  EXPECT_EQ(stored.fields[9], "12345678901234567890");
  // The line break typed as a bare line feed is stored as carriage return and line feed.
  EXPECT_EQ(stored.comments, "First line\r\nSecond line");
  // The record keeps the serial number low byte first: 4242 is 0x1092, so byte 0 holds 0x92 and
  // byte 1 holds 0x10.
  const sim::Record64& record = tool.EepromChunk(0, 0);
  EXPECT_EQ(record[0], 0x92);  // 4242
  EXPECT_EQ(record[1], 0x10);
  EXPECT_EQ(record[2], 4);  // P+T, as the identity selected it
  // The encryption check box. The key follows in bytes 35 to 50, sixteen in all, of which K3Y
  // fills three and leaves thirteen to pad.
  EXPECT_EQ(record[34], 1);
  EXPECT_EQ(std::string(record.begin() + 35, record.begin() + 38), "K3Y");
  for (int i = 38; i < 51; ++i) EXPECT_EQ(record[i], 0) << i;  // the short key padded with zeros
  // The bytes behind the key belong to no typed setting and have to stay 0xFF.
  for (int i = 51; i < 64; ++i) EXPECT_EQ(record[i], 0xFF) << i;
  ExpectIdle();
}

// GoogleTest appends this to the test name, so the names in kSaveCases must be unique and made of
// letters, digits or underscores.
std::string SaveCaseName(const ::testing::TestParamInfo<SaveCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(ThreeModules, FullPageSave, ::testing::ValuesIn(kSaveCases), SaveCaseName);

// A full save sends, in order: the erase of the information block, its page 0, the settings
// record, the comment pages from page 4 on, and the request that the module take the new
// settings; the refresh follows.
TEST_F(ToolWindowTest, FullSaveSendsItsFramesInOrder) {
  VirtualTool& tool = AddTool(ConfigOf(0x25));
  Start();
  for (const auto& [name, text] : kInformationTyped) SetText(name, text);
  SetText("SpinEditXBEEPowerLevel", "2");
  // Replaces the two-line comment typed by the loop above. A chunk frame has length 0x46, which is
  // 68 parameters: four for the address and 64 of data. Eight chunks therefore hold 512 bytes, and
  // 600 characters run over into a second comment page.
  SetText("MemoUserComments", QString(600, QLatin1Char('c')));  // pages 4 and 5
  const size_t before = tool.FrameLog().size();
  Click("ButtonSaveCalInfo");
  EXPECT_TRUE(prompts.Shown.empty());

  // Each frame as its code and parameters, up to the refresh's first read.
  std::vector<std::string> sent;
  const auto& log = tool.FrameLog();
  // Stops at the first firmware read, with which the refresh begins. Frames sent before the click
  // are skipped by starting at before.
  for (size_t i = before; i < log.size() && log[i].bytes[1] != kCodeFirmware; ++i) {
    const Bytes& f = log[i].bytes;
    // Four parameters are enough to tell the page and chunk of a write, while the data behind them
    // is dropped. The erase has fewer: 5 - 2 = 3, so its text ends after three.
    const size_t parameters = std::min<size_t>(f[2] - 2u, 4u);
    // Skips the start byte, then takes the code, the length and the chosen parameters.
    sent.push_back(sim::HexText(Bytes(f.begin() + 1, f.begin() + 1 + 2 + parameters)));
  }
  std::vector<std::string> expected = {"04 05 00 03 00"};
  // Appends the eight chunk writes of one page, in rising order, to expected. The calls below must
  // therefore stand in the order in which the frames are sent.
  const auto page = [&](int p) {
    for (int c = 0; c < 8; ++c) {
      char text[32];
      std::snprintf(text, sizeof text, "20 46 00 03 %02X %02X", p, c);
      expected.push_back(text);
    }
  };
  page(0);
  expected.push_back("52 46 00 00 00 00");
  page(4);
  page(5);
  expected.push_back("74 06 00 00 00 01");
  // Comparing the complete lists catches an extra, missing or repeated frame as well as a wrong
  // order.
  EXPECT_EQ(sent, expected);
  ExpectIdle();
}

// The parameter is the device type alone: 0x29 takes the LoRa controls, and the other value, 0x25,
// the XBee ones.
class RestrictedPageSave : public ToolWindowTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(RestrictedPageSave, RadioLoggingAndBatteryReadBack) {
  const bool lora = GetParam() == 0x29;
  VirtualTool& tool = AddTool(ConfigOf(GetParam()));
  Start();
  // Typed and later expected back, once after the radio save and once after the logging saves.
  // 0C0D also shows that the leading zero of a network ID survives.
  const Typed radio = lora ? Typed{{"SpinEditXBEEPreambleID2", "6"},
                                   {"EditXBEENetworkID2", "2C2D"},
                                   {"ComboBoxLoraPowerLevel2", "0"},
                                   {"ComboBoxLoraMode2", "1"}}
                           : Typed{{"SpinEditXBEEPreambleID2", "6"},
                                   {"EditXBEENetworkID2", "0C0D"},
                                   {"SpinEditXBEEPowerLevel2", "1"}};
  for (const auto& [name, text] : radio) SetText(name, text);
  // The box is cleared to make the stored selection differ from the identity's: the record takes
  // the 1, yet the refresh checks the box again.
  SetText("CheckBoxSensorTypePT", "unchecked");
  Click("ButtonSaveCalInfo2");
  EXPECT_TRUE(prompts.Shown.empty());
  ExpectShown(radio);
  EXPECT_EQ(tool.EepromChunk(0, 0)[2], 1);             // stored as "Pressure"
  ExpectShown({{"CheckBoxSensorTypePT", "checked"}});  // the identity's P+T shows again
  EXPECT_EQ(tool.CommandCount(kCodeErase), 0u);        // the information block is not written
  ExpectShown({{lora ? "EditLoraInfoSyncword" : "EditXBEENetworkIDRead", lora ? "2C2D" : "0C0D"}});

  // The second pair does not come back as typed: a rate of 100 is limited to 60, and a duration of
  // 1.3 hours shows as 1.
  const struct {
    const char* rate;
    const char* duration;
    const char* shownRate;
    const char* shownDuration;
  } logging[] = {{"15", "48", "15", "48"}, {"100", "1.3", "60", "1"}};
  // Each save must also show up in the sample rate box of the other page, which proves that the
  // refresh fills both pages.
  for (const auto& l : logging) {
    SetText("EditDefaultSampleRate2", l.rate);
    SetText("EditDefaultDuration2", l.duration);
    Click("ButtonSaveDefaultLogging");
    ExpectShown({{"EditDefaultSampleRate2", l.shownRate},
                 {"EditDefaultDuration2", l.shownDuration},
                 {"EditDefaultSampleRate", l.shownRate}});
  }
  ExpectShown(radio);  // the logging save kept the radio settings

  SetText("EditBatteryTotal2", "7.25");
  Click("ButtonBatterySave2");
  // The capacity is held in hundredths: 7.25 becomes 725.
  EXPECT_EQ(tool.Battery().TotalCapacity, 725);
  ExpectShown({{"EditBatteryTotal2", "7.25"}, {"EditBatteryTotal", "7.25"}});
  EXPECT_TRUE(prompts.Shown.empty());
  ExpectIdle();
}

std::string ModuleName(const ::testing::TestParamInfo<uint8_t>& param) {
  return param.param == 0x29 ? "LoRa900" : "XBee915";
}

INSTANTIATE_TEST_SUITE_P(TwoModules, RestrictedPageSave,
                         ::testing::Values(uint8_t{0x25}, uint8_t{0x29}), ModuleName);

TEST_F(ToolWindowTest, PowerLevelAboveThreeAsksFirst) {
  // asked tells whether the question must appear and yes is the answer given to it; where nothing
  // is asked, yes has no effect. Types 0x25 and 0x24 ask from level 4 on. Type 0x29 never asks
  // here, even at 4.
  const struct {
    uint8_t deviceType;
    const char* button;
    const char* spinEdit;
    int level;
    bool asked, yes;
  } cases[] = {
      {0x25, "ButtonSaveCalInfo", "SpinEditXBEEPowerLevel", 4, true, false},
      {0x25, "ButtonSaveCalInfo", "SpinEditXBEEPowerLevel", 4, true, true},
      {0x25, "ButtonSaveCalInfo", "SpinEditXBEEPowerLevel", 3, false, true},
      {0x24, "ButtonSaveCalInfo", "SpinEditXBEEPowerLevel", 4, true, false},
      {0x24, "ButtonSaveCalInfo", "SpinEditXBEEPowerLevel", 3, false, true},
      {0x29, "ButtonSaveCalInfo", "SpinEditXBEEPowerLevel", 4, false, true},
      {0x25, "ButtonSaveCalInfo2", "SpinEditXBEEPowerLevel2", 4, true, false},
      {0x25, "ButtonSaveCalInfo2", "SpinEditXBEEPowerLevel2", 3, false, true},
      {0x29, "ButtonSaveCalInfo2", "SpinEditXBEEPowerLevel2", 4, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " type " + std::to_string(c.deviceType) + " level " +
                 std::to_string(c.level) + (c.yes ? " yes" : " no"));
    // A fresh set of ports and tools for each case, so the counters start at zero and the write
    // count below can be compared with 1 or 0 directly. The record also starts again without the
    // level of the case before.
    simPorts.clear();
    tools.clear();
    devicePaths.clear();
    bank.Reset();
    VirtualTool& tool = AddTool(ConfigOf(c.deviceType));
    // Laid before Start so that the first read fills the text boxes; a save with a blank one would
    // be refused before anything is written.
    sim::LayToolInformation(tool, sim::SampleToolInformation(tool));
    Start();
    prompts.Shown.clear();
    // The answer has to be waiting before the click, because the question comes up while the click
    // is handled.
    if (c.asked) prompts.AnswerQuestion(c.yes);
    SetText(c.spinEdit, QString::number(c.level));
    const uint64_t reads = tool.CommandCount(kCodeFirmware);
    Click(c.button);
    if (c.asked) {
      ASSERT_EQ(prompts.Shown.size(), 1u);
      EXPECT_EQ(prompts.Shown[0].Type, PromptType::Question);
      EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Warning);
      EXPECT_EQ(prompts.Shown[0].Text, QString::fromLatin1(kPowerQuestion));
    } else {
      EXPECT_TRUE(prompts.Shown.empty());
    }
    // Only a question answered with no stops the write.
    const bool written = !c.asked || c.yes;
    EXPECT_EQ(tool.CommandCount(kCodeEepromWrite), written ? 1u : 0u);
    // Compares two truth values. Byte 28 must equal the level if the save went through on type
    // 0x25, and must differ from it otherwise: after a no, and on the other two types, which do
    // not store this spin box there.
    EXPECT_EQ(tool.EepromChunk(0, 0)[28] == c.level, written && c.deviceType == 0x25);
    EXPECT_EQ(tool.CommandCount(kCodeFirmware), reads + 1);  // refreshed in every case
    ExpectIdle();
    // The window is destroyed before the next pass clears the ports and tools it was started on.
    form.reset();
  }
}

TEST_F(ToolWindowTest, RefusedSavesWriteNothingAndLeaveTheWindowReady) {
  // A lone space counts as an empty box. The second text has 21 characters, one over the limit.
  // The third is still 26 long without its outer spaces, so trimming does not save it.
  const struct {
    const char* edit;
    const char* text;
    MessageKind kind;
    const char* message;
  } cases[] = {
      {"EditPrRating", " ", MessageKind::Plain, kAllBoxes},
      {"EditMaxCalT", "123456789012345678901", MessageKind::Error,
       "Error: The text of \"Maximum Cal. Temperature\" is longer than 20 characters; nothing "
       "was written to the tool."},
      {"EditHousing", "  Inconel 718 and more steel  ", MessageKind::Error,
       "Error: The text of \"Housing Material\" is longer than 20 characters; nothing was written "
       "to the tool."},
  };
  VirtualTool& tool = AddTool();
  const sim::ToolInformation sample = sim::SampleToolInformation(tool);
  sim::LayToolInformation(tool, sample);
  // A copy taken before the window starts, compared with the tool's record at the end to prove
  // that no byte changed.
  const sim::Record64 record = tool.EepromChunk(0, 0);
  Start();
  for (const auto& c : cases) {
    prompts.Shown.clear();
    SetText(c.edit, c.text);
    // Taken anew for each case, since the log keeps growing and the radio request is expected once
    // per save. The write counters below run over the whole test and must stay at zero throughout.
    const size_t before = tool.FrameLog().size();
    Click("ButtonSaveCalInfo");
    ASSERT_EQ(prompts.Shown.size(), 1u) << c.edit;
    EXPECT_EQ(prompts.Shown[0].Kind, c.kind) << c.edit;
    EXPECT_EQ(prompts.Shown[0].Text, QString::fromLatin1(c.message)) << c.edit;
    EXPECT_EQ(tool.CommandCount(kCodeErase), 0u) << c.edit;
    EXPECT_EQ(tool.CommandCount(kCodeWriteChunk), 0u) << c.edit;
    EXPECT_EQ(tool.CommandCount(kCodeEepromWrite), 0u) << c.edit;
    // The module is asked to take the record it holds, then the pages show the tool's values.
    EXPECT_EQ(CountOf(Frames(tool, before), kRadioMode1Frame), 1u) << c.edit;
    // The refresh puts the tool's values back into the boxes, so the refused text of one case does
    // not spoil the next.
    ExpectShown({{"EditPrRating", QString::fromStdString(sample.fields[1])}, {"EditSN", "1234"}});
    ExpectIdle();
  }
  EXPECT_EQ(sim::ReadToolInformationBlock(tool).fields, sample.fields);
  EXPECT_EQ(tool.EepromChunk(0, 0), record);
}

TEST_F(ToolWindowTest, SettingsTextThatIsNoNumberIsReportedAndTheRecordStillWritten) {
  // The ranges are where the record keeps each setting: serial number in bytes 0 and 1,
  // atmospheric pressure in 13 to 16, network ID in 26 and 27, duration from 29 on. An empty
  // duration is treated like any other text that is no number.
  const struct {
    const char* edit;
    const char* text;
    int firstKept;  // the first record byte that keeps the tool's value
    int lastKept;
  } cases[] = {
      {"EditSN", "12A", 0, 1},
      {"EditAtmospheric", "abc", 13, 16},
      {"EditXBEENetworkID", "XYZ", 26, 27},
      {"EditDefaultDuration", "", 29, 30},
  };
  VirtualTool& tool = AddTool(ConfigOf(0x25));
  sim::LayToolInformation(tool, sim::SampleToolInformation(tool));
  Start();
  for (const auto& c : cases) {
    // Read again in each pass, because the saves of this test do write the record and the
    // comparison is with its state just before the click.
    const sim::Record64 before = tool.EepromChunk(0, 0);
    const size_t erases = tool.CommandCount(kCodeErase);
    const size_t writes = tool.CommandCount(kCodeEepromWrite);
    prompts.Shown.clear();
    SetText(c.edit, c.text);
    Click("ButtonSaveCalInfo");
    ASSERT_EQ(prompts.Shown.size(), 1u) << c.edit;
    EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Plain) << c.edit;
    // The wording is that of a refused blank information box, but here it does not mean that the
    // save stopped.
    EXPECT_EQ(prompts.Shown[0].Text, QString::fromLatin1(kAllBoxes)) << c.edit;
    // The information block and the record are written all the same.
    EXPECT_EQ(tool.CommandCount(kCodeErase), erases + 1) << c.edit;
    EXPECT_EQ(tool.CommandCount(kCodeEepromWrite), writes + 1) << c.edit;
    const sim::Record64 after = tool.EepromChunk(0, 0);
    // Just the bytes of the faulty setting are compared: they keep the old value while the rest of
    // the record is written.
    for (int k = c.firstKept; k <= c.lastKept; ++k) EXPECT_EQ(after[k], before[k]) << c.edit << k;
    ExpectIdle();
  }
  // The serial text went into the information page as typed; the record kept the number.
  SetText("EditSN", "12A");
  Click("ButtonSaveCalInfo");
  ExpectShown({{"EditSN", "1234"},
               {"ButtonReadSNProgram", "Serial: 12A"},
               {"ButtonReadSNUtilities", "Serial: 12A"}});
}

TEST_F(ToolWindowTest, BatteryReadAndSetOnBothPages) {
  VirtualTool& tool = AddTool();
  // Total, used, left and voltage are in hundredths, the temperature in whole degrees: 0x03E8 is
  // 1000 and shows as 10.00, 0x0168 is 360 and shows as 3.60, 0x19 shows as 25.
  tool.Battery() = {0x03E8, 0x012C, 0x02BC, 0x0168, 0x19};
  Start();
  ExpectShown({{"EditBatteryTotal", "10.00"},
               {"EditBatteryUsed", "3.00"},
               {"EditBatteryLeft", "7.00"},
               {"EditBatteryVolt", "3.60"},
               {"EditBatteryTemp", "25"}});

  tool.Battery().Voltage = 333;
  // The lowest value of a signed byte, which must show with its sign. The read is started on one
  // page, and the checks look at boxes of both.
  tool.Battery().Temperature = -128;
  Click("ButtonBatteryRead2");
  ExpectShown({{"EditBatteryVolt", "3.33"}, {"EditBatteryTemp2", "-128"}});

  SetText("EditBatteryTotal", "12.5");
  const size_t before = tool.FrameLog().size();
  Click("ButtonBatterySave");
  // The entry at before is the first frame after the click, so the set has to go out ahead of the
  // read that refreshes the boxes.
  const auto& sent = tool.FrameLog()[before].bytes;
  ASSERT_EQ(sent.size(), 74u);  // from the start byte on
  EXPECT_EQ(sent[1], kCodeBatterySet);
  // 12.5 Ahr is 1250 hundredths or 0x04E2, sent low byte first. The byte behind it is 0xFF filler.
  EXPECT_EQ(sent[9], 0xE2);
  EXPECT_EQ(sent[10], 0x04);
  EXPECT_EQ(sent[11], 0xFF);
  EXPECT_EQ(tool.Battery().TotalCapacity, 1250);
  ExpectShown({{"EditBatteryTotal", "12.50"}, {"EditBatteryTotal2", "12.50"}});

  // 655.35 is 65535 hundredths, the most that two bytes hold, so 655.36 is the first value too
  // large. The comma in 12,5 is refused because the decimal separator is a point here; under a
  // German locale the same text is accepted.
  const char* const refused[] = {"abc", "-1", "655.36", "700", "", "12,5"};
  for (const char* text : refused) {
    prompts.Shown.clear();
    SetText("EditBatteryTotal", text);
    Click("ButtonBatterySave");
    EXPECT_EQ(prompts.Texts(), std::vector<QString>{QStringLiteral(
                                   "Error: The battery total must be a number from "
                                   "0 to 655.35 Ahr; nothing was sent to the tool.")})
        << text;
    ExpectIdle();
  }
  // The one set counted is that of 12.5 above; the refused texts added none and left the capacity
  // as it was.
  EXPECT_EQ(tool.CommandCount(kCodeBatterySet), 1u);
  EXPECT_EQ(tool.Battery().TotalCapacity, 1250);

  // A tool that does not answer any of the three tries shows zeros, not blanks.
  sim::FaultSpec silent;
  silent.code = kCodeBatteryRead;
  // With fewer than three, a later try would be answered and the boxes would show the real values.
  silent.times = 3;
  tool.AddFault(silent);
  Click("ButtonBatteryRead");
  ExpectShown({{"EditBatteryTotal", "0.00"},
               {"EditBatteryVolt", "0.00"},
               {"EditBatteryTemp", "0"},
               {"EditBatteryLeft2", "0.00"},
               {"EditBatteryTemp2", "0"}});
}

// An erase or write of a save that the tool leaves unanswered or refuses is named in a message
// after the refresh, which still reads the tool back.
TEST_F(ToolWindowTest, UnconfirmedWritesOfASaveAreNamed) {
  struct Case {
    const char* button;
    std::vector<std::pair<uint8_t, int>> lost;  // code and first frame struck; all after it
    bool reject;                                // rejected instead of lost
    const char* message;                        // nullptr: none
  };
  const char* const head = "Not written to the tool (no answer, or refused): ";
  // The information page takes chunk writes 1 to 8 and the comment page starts with the 9th.
  // Striking from the first names both, striking from the 9th just the comments. Several failures
  // are joined in one message in the order of writing. A failed erase does not stop the later
  // writes, which is why it is named alone when they succeed.
  const Case cases[] = {
      {"ButtonSaveCalInfo", {}, false, nullptr},
      {"ButtonSaveCalInfo", {{kCodeErase, 1}}, false, "the erase of the tool information block."},
      {"ButtonSaveCalInfo", {{kCodeErase, 1}}, true, "the erase of the tool information block."},
      {"ButtonSaveCalInfo",
       {{kCodeWriteChunk, 1}},
       true,
       "the tool information, page 1 of the user comments."},
      {"ButtonSaveCalInfo", {{kCodeWriteChunk, 9}}, false, "page 1 of the user comments."},
      {"ButtonSaveCalInfo", {{kCodeEepromWrite, 1}}, false, "the settings record."},
      {"ButtonSaveCalInfo",
       {{kCodeErase, 1}, {kCodeEepromWrite, 1}},
       false,
       "the erase of the tool information block, the settings record."},
      {"ButtonSaveCalInfo2", {{kCodeEepromWrite, 1}}, true, "the settings record."},
      {"ButtonSaveDefaultLogging", {{kCodeEepromWrite, 1}}, false, "the settings record."},
      {"ButtonBatterySave", {{kCodeBatterySet, 1}}, false, "the battery total capacity."},
  };
  VirtualTool& tool = AddTool(ConfigOf(0x25));
  Start();
  for (const Case& c : cases) {
    std::string trace = c.button;
    for (const auto& [code, nth] : c.lost) trace += " " + std::to_string(code);
    SCOPED_TRACE(trace + (c.reject ? " rejected" : " lost"));
    // Typed again in each pass, because the refresh has replaced the boxes with whatever the tool
    // held after the failed writes of the case before.
    for (const auto& [name, text] : kInformationTyped) SetText(name, text);
    SetText("EditBatteryTotal", QStringLiteral("12.5"));
    tool.ClearFaults();
    for (const auto& [code, nth] : c.lost) {
      sim::FaultSpec fault;
      fault.kind = c.reject ? sim::FaultKind::Reject : sim::FaultKind::NoReply;
      fault.code = code;
      fault.nth = nth;
      // Zero sets no limit, so the repeated tries fail as well and the write stays unconfirmed.
      fault.times = 0;
      tool.AddFault(fault);
    }
    prompts.Shown.clear();
    // The two counters are added because a battery save reads back just the battery record, while
    // the other saves start their refresh with the firmware read. Either way the sum grows by
    // exactly one.
    const uint64_t reads = tool.CommandCount(kCodeBatteryRead) + tool.CommandCount(kCodeFirmware);
    Click(c.button);
    tool.ClearFaults();

    if (c.message == nullptr) {
      EXPECT_TRUE(prompts.Shown.empty());
    } else {
      ASSERT_EQ(prompts.Shown.size(), 1u);
      EXPECT_EQ(prompts.Shown[0].Text, QString::fromLatin1(head) + QString::fromLatin1(c.message));
      EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Error);
    }
    // The refresh ran: the tool read, or for the battery its record.
    EXPECT_EQ(tool.CommandCount(kCodeBatteryRead) + tool.CommandCount(kCodeFirmware), reads + 1);
    ExpectIdle();
  }
}

// A chunk's answer held back far past its 50 ms pause, the tool answering the chunks sent again
// after it: the information block holds what a faultless save leaves and nothing is reported. A
// tool that holds every chunk's answer back past the page's two seconds of passes, and so all
// that comes after them: the save names what the tool did not confirm.
TEST_F(ToolWindowTest, HeldBackChunkAnswersOfASave) {
  VirtualTool& tool = AddTool(ConfigOf(0x25));
  Start();
  const auto save = [&](const std::vector<sim::FaultSpec>& faults) {
    for (const auto& [name, text] : kInformationTyped) SetText(name, text);
    tool.ClearFaults();
    for (const sim::FaultSpec& f : faults) tool.AddFault(f);
    prompts.Shown.clear();
    Click("ButtonSaveCalInfo");
    tool.ClearFaults();
    ExpectIdle();
    const uint8_t* block = tool.Flash().Block(0, 3);
    return std::vector<uint8_t>(block, block + 8192);
  };
  const auto held = [](int nth, int ms, int times = 1) {
    sim::FaultSpec f;
    f.kind = sim::FaultKind::Hold;
    f.code = kCodeWriteChunk;
    f.nth = nth;
    f.times = times;
    f.param = ms;
    return f;
  };
  const std::vector<uint8_t> faultless = save({});
  ASSERT_TRUE(prompts.Shown.empty());
  for (const auto& [nth, ms] : std::vector<std::pair<int, int>>{{4, 400}, {9, 1500}, {16, 300}}) {
    SCOPED_TRACE(nth);
    EXPECT_TRUE(save({held(nth, ms)}) == faultless);
    EXPECT_TRUE(prompts.Shown.empty());
  }
  // The settings record's answer, queued behind the chunks', comes too late as well.
  save({held(1, 30000, 0)});
  ASSERT_EQ(prompts.Shown.size(), 1u);
  EXPECT_EQ(prompts.Shown[0].Text,
            QStringLiteral("Not written to the tool (no answer, or refused): the tool information, "
                           "the settings record, page 1 of the user comments."));
}

TEST_F(ToolWindowTest, NumbersUseTheUsersDecimalSeparator) {
  // Sets the default locale for the length of the test. The destructor puts the C locale back on
  // any way out, since the default is shared by the whole process and other tests expect a decimal
  // point. It stands before Start so that the window already formats its first read with commas.
  struct LocaleScope {
    LocaleScope() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
  } german;
  VirtualTool& tool = AddTool();
  Start();
  ExpectShown({{"EditAtmospheric", "14,70"}, {"EditBatteryTotal", "10,00"}});

  SetText("EditBatteryTotal", "12,5");
  Click("ButtonBatterySave");
  EXPECT_EQ(tool.Battery().TotalCapacity, 1250);
  ExpectShown({{"EditBatteryTotal2", "12,50"}});

  // 13.26 is rounded to 13.3 and shown as 13,30. The logging button is the one clicked, so its
  // save carries the atmospheric pressure along with the duration.
  SetText("EditAtmospheric", "13,26");
  SetText("EditDefaultDuration2", "1,5");
  Click("ButtonSaveDefaultLogging");
  EXPECT_TRUE(prompts.Shown.empty());
  // Three significant digits, shown with two decimals.
  ExpectShown({{"EditAtmospheric", "13,30"}, {"EditDefaultDuration2", "1"}});
  // 1.5 * 4 = 6. The record keeps the half hour although the box shows just 1.
  EXPECT_EQ(tool.EepromChunk(0, 0)[29], 6);  // 1.5 hours as quarter hours
}

// The engineer scrolls down the full Tool page once: after "Save Tool Info" and "Get Cal Data"
// the page stays where it was and the button pressed has the focus again.
TEST_F(ToolWindowTest, ToolPageKeepsItsScrollAndTheFocusOfTheButtonPressed) {
  AddTool(ConfigOf(0x25));
  WriteSettings("0\r\n0\r\n1\r\nBwfnxgcz=#~#\r\n");
  TForm1& f = Start();
  prompts.ShowsWindows = true;
  f.PageControl1->setCurrentWidget(f.TabSheetTool);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  auto* scroll = f.findChild<QScrollArea*>(QStringLiteral("TabSheetToolScroll"));
  ASSERT_NE(scroll, nullptr);
  for (QPushButton* button : {f.ButtonSaveCalInfo, f.ButtonReadCalInfo}) {
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const int value = scroll->verticalScrollBar()->value();
    ASSERT_GT(value, 0) << "the page does not scroll at the default size";
    prompts.Shown.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The tool holds no information nor calibration: each shows a message box, which takes the
    // activation and gives it back.
    EXPECT_EQ(prompts.Shown.size(), 1u) << button->text().toStdString();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), value) << button->text().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), button) << button->text().toStdString();
  }
  ExpectIdle();
}

}  // namespace
}  // namespace downsight::test
