// The radio controls of both Tool pages adapted to the module type, and the module's own
// configuration read from the tool.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "app/MainForm.h"
#include "app/ShellText.h"

namespace downsight {

// The flags are not exclusive, and IsLoRa wins over Is915MHz: with both set, the LoRa box shows in
// place of GroupBoxXBeeModuleConfig25, while PanelSensor25Settings serves either. With all three
// false, the module boxes and both panels are hidden and the captions are the XBee ones.
void TForm1::ConfigureRadioControls(bool Is24GHz, bool Is915MHz, bool IsLoRa) {
  // The module boxes belong to the full view, whose sign is the Utilities tab.
  const bool full = PageControl1->isTabVisible(kPageUtilities);
  GroupBoxXBeeModuleConfig24->setVisible(Is24GHz && full);
  GroupBoxXBeeModuleConfig25->setVisible(Is915MHz && !IsLoRa && full);
  GroupBoxLoraModuleConfig->setVisible(IsLoRa && full);
  PanelSensor24Settings->setVisible(Is24GHz);
  PanelSensor25Settings->setVisible(Is915MHz || IsLoRa);
  // The casts give the list one element type; labels and combo boxes mixed would not let the
  // compiler deduce it.
  for (QWidget* control :
       {static_cast<QWidget*>(LabelLoraMode), static_cast<QWidget*>(LabelLoraMode2),
        static_cast<QWidget*>(ComboBoxLoraMode), static_cast<QWidget*>(ComboBoxLoraMode2),
        static_cast<QWidget*>(ComboBoxLoraPowerLevel),
        static_cast<QWidget*>(ComboBoxLoraPowerLevel2)}) {
    control->setVisible(IsLoRa);
  }
  // Spin edit and combo box stand for the same setting, so exactly one of the two is enabled for
  // view on either page.
  SpinEditXBEEPowerLevel->setVisible(!IsLoRa);
  SpinEditXBEEPowerLevel2->setVisible(!IsLoRa);
  // The label's buddy follows the control in use, so that it does not point at a hidden one.
  LabelXBEEPowerLevel->setBuddy(IsLoRa ? static_cast<QWidget*>(ComboBoxLoraPowerLevel)
                                       : static_cast<QWidget*>(SpinEditXBEEPowerLevel));
  LabelXBEEPowerLevel2->setBuddy(IsLoRa ? static_cast<QWidget*>(ComboBoxLoraPowerLevel2)
                                        : static_cast<QWidget*>(SpinEditXBEEPowerLevel2));

  for (QLineEdit* edit :
       {EditWakeUpPeriod, EditTransmitInterval, EditXBEENetworkID, EditXBEENetworkID2}) {
    edit->setReadOnly(IsLoRa);
    // Read-only edits take the button face as their background.
    QPalette palette = QApplication::palette(edit);
    // The palette was taken afresh from the application, not from the edit, so a later call
    // without LoRa brings the normal background back.
    if (IsLoRa) palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
  }

  LabelXBEEPreambleID->setText(IsLoRa ? QStringLiteral("Radio Channel:")
                                      : QStringLiteral("XBEE Preamble ID:"));
  LabelXBEEPreambleID2->setText(QStringLiteral("Radio Channel:"));
  LabelXBEENetworkID->setText(IsLoRa ? QStringLiteral("SYNCWORD:")
                                     : QStringLiteral("XBEE Network ID:"));
  LabelXBEENetworkID2->setText(IsLoRa ? QStringLiteral("SYNCWORD:")
                                      : QStringLiteral("Network ID:"));
  LabelXBEEPowerLevel->setText(IsLoRa ? QStringLiteral("LoRa Power Level:")
                                      : QStringLiteral("XBEE Power Level:"));
  LabelXBEEPowerLevel2->setText(QStringLiteral("Power Level:"));
  // Both network ID edits are overwritten on each call, whatever they held. Values of the user's
  // or the tool's that are to stay must be set after this method has run.
  const QString networkId = IsLoRa ? QStringLiteral("1985") : QStringLiteral("7FFF");
  EditXBEENetworkID->setText(networkId);
  EditXBEENetworkID2->setText(networkId);
}

// Maps a readout to its edit through a table of member pointers, which lets ReadRadioConfig clear
// and fill the edits in loops. The table is indexed by the enum's value, so a new readout needs
// its entry at the same position. An entry left out at the end would be a null member pointer,
// which must not be used.
QLineEdit* TForm1::RadioReadoutEdit(RadioReadout field) const {
  // In the order of RadioReadout.
  static constexpr QLineEdit* TForm1::*kEdits[kRadioReadoutCount] = {
      &TForm1::EditLoraInfoRadioChannel,
      &TForm1::EditLoraInfoLoraMode,
      &TForm1::EditLoraInfoSyncword,
      &TForm1::EditLoraInfoPowerLevel,
      &TForm1::EditXBEEPreambleIDRead,
      &TForm1::EditXBEENetworkIDRead,
      &TForm1::EditBroadcastMultiTransmitsRead,
      &TForm1::EditXBEEPowerLevelRead,
      &TForm1::EditUnicaseRetriesRead,
      &TForm1::EditNetworkHopsRead,
      &TForm1::EditSerialNumberRead,
      &TForm1::EditTransmitOptionsRead,
      &TForm1::EditNodeIdentifierRead,
      &TForm1::EditSleepModeRead,
      &TForm1::EditAPIEnabledRead,
      &TForm1::EditBaudRateRead,
      &TForm1::EditDeviceTypeIdentifierRead,
      &TForm1::EditZigBeeChannel,
      &TForm1::EditPAN_ID,
      &TForm1::EditSourceAddress,
      &TForm1::EditCoordinatorEnable,
      &TForm1::EditEncryptionEnable,
      &TForm1::EditMACMode,
      &TForm1::EditRandomDelay,
      &TForm1::EditSleepMode,
      &TForm1::EditTimebeforeSleep,
      &TForm1::EditSleepPeriod,
      &TForm1::EditAPIEnable,
      &TForm1::BaudRate,
  };
  // No range check: field has to be below kRadioReadoutCount. Value 0 gives
  // EditLoraInfoRadioChannel.
  return this->*kEdits[static_cast<int>(field)];
}

// Returns whether the read was answered. An unknown device type also gives false, but leaves
// before the edits are cleared, so they keep their earlier texts.
bool TForm1::ReadRadioConfig(uint8_t Mode) {
  const uint32_t type = Identity.DeviceType;
  if (!IsKnownDeviceType(type)) return false;
  // The edits of all module types are cleared, not just those of the present one. Fields that the
  // read brings no text for stay empty and do not show values from an earlier read.
  for (int field = 0; field < kRadioReadoutCount; ++field)
    RadioReadoutEdit(static_cast<RadioReadout>(field))->clear();
  const RadioConfigRead read = ReadRadioConfiguration(Link, type, Mode);
  // Texts that did arrive are shown even when the read as a whole counts as unanswered.
  for (const auto& [field, text] : read.texts) RadioReadoutEdit(field)->setText(FromTool8(text));
  return read.answered;
}

}  // namespace downsight
