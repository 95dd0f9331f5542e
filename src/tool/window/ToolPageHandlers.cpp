// The full read of the tool into both Tool pages, the two writers of the tool information block
// and the settings record, and the three save buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <array>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "tool/ToolPageView.h"

namespace downsight {

namespace {

// The highest XBee level that is saved without a question: 3 passes, 4 asks.
constexpr int kSafePowerLevel = 3;
// Positions in the item list of ComboBoxSensorType, as filled in BuildPageTool.
constexpr int kSensorTypeItemPressure = 0;
constexpr int kSensorTypeItemPT = 3;

constexpr const char* kPowerLevelQuestion =
    "A power level greater than 3 will drastically decrease battery longevity.  Are you sure you "
    "want to continue?";

// The edits of the information page in field order, and whether the writer puts the trimmed
// text back into the edit (the memory capacity and the two materials keep theirs).
std::array<QLineEdit*, kInfoFieldCount> InfoEdits(const TForm1& f) {
  // This order is shared by the texts given to BuildToolInfoPage, the fields of the view,
  // kTrimmedTextPutBack and InfoLabels. Changing it in one place alone would put values into the
  // wrong fields.
  return {f.EditSN,     f.EditPrRating, f.EditTpRating, f.EditLabelMemCapacity, f.EditHousing,
          f.EditTranny, f.EditMaxCalP,  f.EditMaxCalT,  f.EditCalDate,          f.EditFrequency};
}
// Indexed like InfoEdits: the three false entries at 3, 4 and 5 are the memory capacity, the
// housing and the transducer material.
constexpr bool kTrimmedTextPutBack[kInfoFieldCount] = {true,  true, true, false, false,
                                                       false, true, true, true,  true};

// Same order as InfoEdits, so the index of a refused field picks its caption.
std::array<QLabel*, kInfoFieldCount> InfoLabels(const TForm1& f) {
  return {f.LabelSN,     f.LabelPrRating, f.LabelTpRating, f.LabelMemCapacity, f.LabelHousing,
          f.LabelTranny, f.LabelMaxCalP,  f.LabelMaxCalT,  f.LabelCalDate,     f.LabelFrequency};
}

// Step by step the read empties the controls it fills.
void ClearReadControls(TForm1& f) {
  for (QLineEdit* edit : {f.EditSN,
                          f.EditPrRating,
                          f.EditTpRating,
                          f.EditLabelMemCapacity,
                          f.EditHousing,
                          f.EditTranny,
                          f.EditMaxCalP,
                          f.EditMaxCalT,
                          f.EditCalDate,
                          f.EditFrequency,
                          f.EditFirmwareVersion,
                          f.EditDevID,
                          f.EditMemID,
                          f.EditSubID,
                          f.EditTransmitInterval,
                          f.EditAtmospheric,
                          f.EditSampleRate,
                          f.EditWakeUpPeriod,
                          f.EditNetworkID,
                          f.EditSensorPANID,
                          f.EditCoordAddr,
                          f.EditRadioCh,
                          f.EditXBEENetworkID,
                          f.EditDefaultSampleRate,
                          f.EditDefaultDuration}) {
    edit->clear();
  }
  // A spin box cannot be empty as an edit can, so a fixed value stands for the cleared state.
  f.SpinEditXBEEPreambleID->setValue(kSpinEditClearedValue);
  f.SpinEditXBEEPowerLevel->setValue(kSpinEditClearedValue);
  // The power level can be left without a selection, while the mode returns to its first item,
  // Standard.
  f.ComboBoxLoraPowerLevel->setCurrentIndex(kNoSelection);
  f.ComboBoxLoraMode->setCurrentIndex(0);
}

// Fills the full page first and the restricted page second, because the second part copies from
// the controls of the first.
void ShowToolPageView(TForm1& f, const ToolPageView& v) {
  f.EditFirmwareVersion->setText(FromTool8(v.firmware));
  f.EditDevID->setText(FromTool8(v.devId));
  f.EditMemID->setText(FromTool8(v.memId));
  f.EditSubID->setText(FromTool8(v.subId));
  f.EditSensorType->setText(FromTool8(v.sensorType));
  // The maximum comes from this tool, and the sector starts again at 0, which a smaller maximum
  // cannot rule out.
  f.SpinEditReadSector->setMaximum(v.sectorMaximum);
  f.SpinEditReadSector->setValue(0);

  const auto infoEdits = InfoEdits(f);
  for (int i = 0; i < kInfoFieldCount; ++i) infoEdits[i]->setText(FromTool8(v.infoFields[i]));
  f.MemoUserComments->setPlainText(FromTool8(v.comments));
  // The buttons on three other pages show the serial number as their caption, so they change with
  // each read as well.
  for (QPushButton* button :
       {f.ButtonReadSNUtilities, f.ButtonReadSNProgram, f.ButtonReadSNCalibrate}) {
    button->setText(FromTool8(v.serialCaption));
  }
  // The loop above has already put the first information field into this edit; the view's own
  // serial number replaces it, and the copy to the restricted page takes this later text.
  f.EditSN->setText(FromTool8(v.serialNumber));

  f.EditTransmitInterval->setText(FromTool8(v.transmitInterval));
  f.EditAtmospheric->setText(FromTool8(v.atmospheric));
  f.EditWakeUpPeriod->setText(FromTool8(v.wakeUpPeriod));
  f.SpinEditXBEEPreambleID->setValue(v.preambleId);
  // Without a value the edit keeps the default that ConfigureRadioControls has just put there,
  // "1985" for LoRa or "7FFF" otherwise.
  if (v.xbeeNetworkId) f.EditXBEENetworkID->setText(FromTool8(*v.xbeeNetworkId));
  f.ComboBoxLoraPowerLevel->setCurrentIndex(v.loraPowerIndex);
  f.ComboBoxLoraMode->setCurrentIndex(v.loraModeIndex);
  f.SpinEditXBEEPowerLevel->setValue(v.xbeePowerLevel);
  f.EditDefaultDuration->setText(FromTool8(v.defaultDuration));
  f.EditDefaultSampleRate->setText(FromTool8(v.defaultSampleRate));
  f.EditSampleRate->setText(FromTool8(v.sampleRate));
  f.EditNetworkID->setText(FromTool8(v.networkId));
  f.EditSensorPANID->setText(FromTool8(v.panId));
  f.EditCoordAddr->setText(FromTool8(v.coordinatorAddress));
  f.EditRadioCh->setText(FromTool8(v.radioChannel));

  f.ComboBoxSensorType->setCurrentIndex(v.sensorTypeIndex);
  f.ComboBoxSensorUnits->setCurrentIndex(v.sensorUnitIndex);
  f.CheckBoxEncryption->setChecked(v.encryptionChecked);
  // Without a key in the view, the text already in the edit stays.
  if (v.encryptionKey) f.EditEncryptionKey->setText(FromTool8(*v.encryptionKey));

  // The restricted page shows copies.
  const std::pair<QLineEdit*, QLineEdit*> twins[] = {
      {f.EditSN, f.EditSN2},
      {f.EditPrRating, f.EditPrRating2},
      {f.EditTpRating, f.EditTpRating2},
      {f.EditLabelMemCapacity, f.EditLabelMemCapacity2},
      {f.EditHousing, f.EditHousing2},
      {f.EditTranny, f.EditTranny2},
      {f.EditMaxCalP, f.EditMaxCalP2},
      {f.EditMaxCalT, f.EditMaxCalT2},
      {f.EditCalDate, f.EditCalDate2},
      {f.EditFirmwareVersion, f.EditFirmwareVersion2},
      {f.EditFrequency, f.EditFrequency2},
      {f.EditDefaultSampleRate, f.EditDefaultSampleRate2},
      {f.EditDefaultDuration, f.EditDefaultDuration2},
      {f.EditDevID, f.EditDevID2},
      {f.EditMemID, f.EditMemID2},
      {f.EditSubID, f.EditSubID2},
      {f.EditXBEENetworkID, f.EditXBEENetworkID2},
  };
  // Copied from the edits, not from the view, so a default network ID left in place above reaches
  // the restricted page too.
  for (const auto& [from, to] : twins) to->setText(from->text());
  // The restricted page has its own wording for the sensor type, so this field is not among the
  // twins.
  f.EditSensorType2->setText(FromTool8(v.sensorType2));
  f.CheckBoxSensorTypePT->setEnabled(v.sensorTypePTEnabled);
  f.CheckBoxSensorTypePT->setChecked(v.sensorTypePTChecked);
  // Takes the value that the first spin edit holds, which may differ from the view's because a
  // spin box keeps values within its range.
  f.SpinEditXBEEPreambleID2->setValue(f.SpinEditXBEEPreambleID->value());
  f.SpinEditXBEEPowerLevel2->setValue(f.SpinEditXBEEPowerLevel->value());
  f.ComboBoxLoraMode2->setCurrentIndex(f.ComboBoxLoraMode->currentIndex());
  f.ComboBoxLoraPowerLevel2->setCurrentIndex(f.ComboBoxLoraPowerLevel->currentIndex());
}

// Collects the raw control contents without checking them; ConvertToolSettings does the
// conversion. It reads the full page only, so a save from the restricted page must first copy its
// values over.
ToolSettingsInput SettingsInputOf(const TForm1& f) {
  ToolSettingsInput in;
  in.serialNumber = ToTool8(f.EditSN->text());
  in.sensorTypeIndex = f.ComboBoxSensorType->currentIndex();
  in.sensorUnitIndex = f.ComboBoxSensorUnits->currentIndex();
  in.atmospheric = ToTool8(f.EditAtmospheric->text());
  in.wakeUpPeriod = ToTool8(f.EditWakeUpPeriod->text());
  in.transmitInterval = ToTool8(f.EditTransmitInterval->text());
  in.preambleId = f.SpinEditXBEEPreambleID->value();
  in.xbeeNetworkId = ToTool8(f.EditXBEENetworkID->text());
  in.defaultDuration = ToTool8(f.EditDefaultDuration->text());
  in.defaultSampleRate = ToTool8(f.EditDefaultSampleRate->text());
  in.loraModeIndex = f.ComboBoxLoraMode->currentIndex();
  in.loraPowerIndex = f.ComboBoxLoraPowerLevel->currentIndex();
  in.xbeePowerLevel = f.SpinEditXBEEPowerLevel->value();
  in.sampleRate = ToTool8(f.EditSampleRate->text());
  in.networkId = ToTool8(f.EditNetworkID->text());
  in.radioChannel = ToTool8(f.EditRadioCh->text());
  in.encryptionChecked = f.CheckBoxEncryption->isChecked();
  in.encryptionKey = ToTool8(f.EditEncryptionKey->text());
  return in;
}

// The controls converted into the record; a text that is not a number is reported, and the
// record keeps the previous values from that member on.
SettingsConversion ConvertSettingsControls(TForm1& f) {
  // The current f.ToolSettings goes in as the source of previous values, and numbers are read with
  // the user's decimal separator, the same one the view was written with.
  const SettingsConversion c = ConvertToolSettings(SettingsInputOf(f), f.Identity.DeviceType,
                                                   f.ToolSettings, UserDecimalSeparator());
  if (!c.ok) {
    // Saves run under a wait cursor; the message needs the normal one until it is closed.
    NormalCursorScope cursor;
    f.prompts().Message(MessageKind::Plain, QString(), QString::fromLatin1(kAllBoxesMessage));
  }
  return c;
}

void WriteSettingsRecord(TForm1& f, const TToolSettings& settings) {
  f.ToolSettings = settings;
  const std::array<uint8_t, kSettingsRecordSize> record =
      EncodeToolSettings(settings, f.Identity.DeviceType);
  if (!f.Link.WriteEepromChunkAnswered(kSettingsChunkA, kSettingsChunkB, record))
    f.UnconfirmedWrites.push_back({ToolWrite::SettingsRecord, 0, f.Link.SentFrames()});
}

// True when the power level is harmless, or the user confirms it.
bool ConfirmPowerLevel(TForm1& f) {
  // A LoRa module uses the combo box for its power level; the spin edit is hidden then, and its
  // value must not raise the question.
  if (f.Identity.DeviceType == kDeviceLoRa900) return true;
  if (f.SpinEditXBEEPowerLevel->value() <= kSafePowerLevel) return true;
  // A refusal skips the write, but the calling handlers still refresh the pages from the tool.
  return f.prompts().Question(MessageKind::Warning, QStringLiteral("Warning"),
                              QString::fromLatin1(kPowerLevelQuestion));
}

}  // namespace

// Reads the tool and shows it in a fixed order: clear the controls, read the records, set up the
// radio controls for the module type, then fill both pages. ToolAnswered is passed on to the
// record read.
void TForm1::ReadToolInformation(bool ToolAnswered) {
  ClearReadControls(*this);
  const ToolReadResult read = ReadToolRecords(Link, Identity, ToolSettings, ToolAnswered);
  IdentityAnswered = read.identityAnswered;
  // WriteToolSettings relies on this flag when a text cannot be converted: previous values may be
  // sent only if they were decoded from this tool.
  SettingsRecordKnown = read.settingsDecoded;
  // Must come before the view is shown, because it writes default network IDs that would otherwise
  // overwrite the one just read.
  ConfigureRadioControls(Identity.DeviceType == kDeviceZigBee24,
                         Identity.DeviceType == kDeviceXBee915,
                         Identity.DeviceType == kDeviceLoRa900);
  const ViewFormat format{UserDecimalSeparator(), UserShortDateToday()};
  ShowToolPageView(*this, MakeToolPageView(read, Identity, ToolSettings, format));
}

bool TForm1::WriteToolInformation() {
  const auto edits = InfoEdits(*this);
  std::array<std::string, kInfoFieldCount> texts;
  for (int i = 0; i < kInfoFieldCount; ++i) texts[i] = ToTool8(edits[i]->text());
  std::array<uint8_t, kPageSize> page{};
  const InfoPageResult info = BuildToolInfoPage(texts, page);
  if (!info.ok) {
    NormalCursorScope cursor;
    if (info.tooLong) {
      QString caption = InfoLabels(*this)[info.failedField]->text();
      if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
      prompts().Error(FromTool8(InfoFieldTooLongMessage(ToTool8(caption))));
    } else {
      prompts().Message(MessageKind::Plain, QString(), QString::fromLatin1(kAllBoxesMessage));
    }
    return false;
  }
  for (int i = 0; i < kInfoFieldCount; ++i) {
    if (kTrimmedTextPutBack[i]) edits[i]->setText(FromTool8(TrimText(texts[i])));
  }
  // Every write is sent whatever the one before gave; the save names those the tool did not
  // confirm, and its refresh shows what the tool holds.
  if (!Link.EraseFlashBlock(kToolInfoSector, kToolInfoBlock))
    UnconfirmedWrites.push_back({ToolWrite::InfoBlockErase, 0, Link.SentFrames()});
  if (!Link.WriteFlashPage(kToolInfoSector, kToolInfoBlock, kToolInfoPage, page))
    UnconfirmedWrites.push_back({ToolWrite::InfoPage});
  WriteToolSettings();

  MemoUserComments->selectAll();
  const auto comments = CommentPages(CommentsForStorage(ToTool8(MemoUserComments->toPlainText())));
  for (const auto& [pageNumber, bytes] : comments) {
    if (!Link.WriteFlashPage(kToolInfoSector, kToolInfoBlock, pageNumber, bytes))
      UnconfirmedWrites.push_back({ToolWrite::CommentPage, pageNumber - kCommentFirstPage + 1});
  }
  return true;
}

bool TForm1::WriteToolSettings() {
  // Written also after a text that was not a number, with the previous values from there on;
  // but only over a record read from this tool: after a failed read those values would be
  // another tool's or zeros, and the tool would lose its settings.
  const SettingsConversion c = ConvertSettingsControls(*this);
  // Three cases follow. If all texts convert, the record is written and the result is true. If one
  // fails over a known record, it is written with previous values and the result is false. If one
  // fails without a known record, nothing is written and the result is false.
  if (!c.ok && !SettingsRecordKnown) return false;
  WriteSettingsRecord(*this, c.settings);
  return c.ok;
}

void TForm1::ReportUnconfirmedWrites() {
  // A write whose answer only came after its time-out was confirmed after all.
  UnconfirmedWrites.erase(std::remove_if(UnconfirmedWrites.begin(), UnconfirmedWrites.end(),
                                         [this](const UnconfirmedWrite& w) {
                                           return w.frame != 0 && Link.AnsweredLate(w.frame);
                                         }),
                          UnconfirmedWrites.end());
  const std::string message = UnconfirmedWritesMessage(UnconfirmedWrites);
  UnconfirmedWrites.clear();
  if (message.empty()) return;
  NormalCursorScope cursor;
  prompts().Error(FromTool8(message));
}

// Writes the information page, the settings and the comments, then reads the tool back so that the
// pages show what it really holds, and only then reports unconfirmed writes.
void TForm1::ButtonSaveCalInfoClick() {
  // Keeps the controls disabled until the handler returns, including while its messages are open.
  ControlsDisabledScope controls(*this);
  // Entries left from earlier writes must not show up in this save's report.
  UnconfirmedWrites.clear();
  if (ConfirmPowerLevel(*this)) {
    WaitCursorScope cursor;
    WriteToolInformation();
    // Sent also after a refusal: the tool takes its radio settings from the record it holds.
    if (Identity.DeviceType != kDeviceLoRa900) ReadRadioConfig(1);
  }
  {
    WaitCursorScope cursor;
    // Also runs after the power question was declined, so typed values give way to those of the
    // tool. The block ends the wait cursor before the report.
    ReadToolAndRadioInfo();
  }
  ReportUnconfirmedWrites();
}

// The save of the restricted page. It copies its values to the full page and writes only the
// settings record; the information block and the comments are not touched.
void TForm1::ButtonSaveCalInfo2Click() {
  ControlsDisabledScope controls(*this);
  UnconfirmedWrites.clear();
  // What was typed on this page reaches the full page's edits, which the writer reads.
  EditDefaultSampleRate2Exit();
  EditDefaultDuration2Exit();
  SpinEditXBEEPreambleID->setValue(SpinEditXBEEPreambleID2->value());
  EditXBEENetworkID->setText(EditXBEENetworkID2->text());
  SpinEditXBEEPowerLevel->setValue(SpinEditXBEEPowerLevel2->value());
  ComboBoxLoraPowerLevel->setCurrentIndex(ComboBoxLoraPowerLevel2->currentIndex());
  ComboBoxLoraMode->setCurrentIndex(ComboBoxLoraMode2->currentIndex());
  // Only these two sensors can be switched by the check box: ticked selects item 3, P+T, and
  // unticked item 0, Pressure. For other sensors the type shown on the full page is kept.
  if (Identity.SubID == kSensorPressure || Identity.SubID == kSensorPressureTemperature) {
    ComboBoxSensorType->setCurrentIndex(
        CheckBoxSensorTypePT->isChecked() ? kSensorTypeItemPT : kSensorTypeItemPressure);
  }
  // Must follow the copying above, because the question looks at the full page's spin edit.
  if (ConfirmPowerLevel(*this)) {
    WaitCursorScope cursor;
    WriteToolSettings();
    // Mode 1 sends the request once, without the repeated tries of a plain read. LoRa modules get
    // no such request.
    if (Identity.DeviceType != kDeviceLoRa900) ReadRadioConfig(1);
  }
  {
    WaitCursorScope cursor;
    ReadToolAndRadioInfo();
  }
  ReportUnconfirmedWrites();
}

// Brings over only the default sample rate and duration; the rest of the record is taken from the
// full page as it stands. There is no power question and no radio request after the write.
void TForm1::ButtonSaveDefaultLoggingClick() {
  ControlsDisabledScope controls(*this);
  EditDefaultSampleRate2Exit();
  EditDefaultDuration2Exit();
  UnconfirmedWrites.clear();
  {
    WaitCursorScope cursor;
    WriteToolSettings();
    // Reads back even if the settings were not written, so both pages return to the tool's values.
    ReadToolAndRadioInfo();
  }
  ReportUnconfirmedWrites();
}

}  // namespace downsight
