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

void TForm1::ConfigureRadioControls(bool Is24GHz, bool Is915MHz, bool IsLoRa) {
  // The module boxes belong to the full view, whose sign is the Utilities tab.
  const bool full = PageControl1->isTabVisible(kPageUtilities);
  GroupBoxXBeeModuleConfig24->setVisible(Is24GHz && full);
  GroupBoxXBeeModuleConfig25->setVisible(Is915MHz && !IsLoRa && full);
  GroupBoxLoraModuleConfig->setVisible(IsLoRa && full);
  PanelSensor24Settings->setVisible(Is24GHz);
  PanelSensor25Settings->setVisible(Is915MHz || IsLoRa);
  for (QWidget* control :
       {static_cast<QWidget*>(LabelLoraMode), static_cast<QWidget*>(LabelLoraMode2),
        static_cast<QWidget*>(ComboBoxLoraMode), static_cast<QWidget*>(ComboBoxLoraMode2),
        static_cast<QWidget*>(ComboBoxLoraPowerLevel),
        static_cast<QWidget*>(ComboBoxLoraPowerLevel2)}) {
    control->setVisible(IsLoRa);
  }
  SpinEditXBEEPowerLevel->setVisible(!IsLoRa);
  SpinEditXBEEPowerLevel2->setVisible(!IsLoRa);
  LabelXBEEPowerLevel->setBuddy(IsLoRa ? static_cast<QWidget*>(ComboBoxLoraPowerLevel)
                                       : static_cast<QWidget*>(SpinEditXBEEPowerLevel));
  LabelXBEEPowerLevel2->setBuddy(IsLoRa ? static_cast<QWidget*>(ComboBoxLoraPowerLevel2)
                                        : static_cast<QWidget*>(SpinEditXBEEPowerLevel2));

  for (QLineEdit* edit :
       {EditWakeUpPeriod, EditTransmitInterval, EditXBEENetworkID, EditXBEENetworkID2}) {
    edit->setReadOnly(IsLoRa);
    // Read-only edits take the button face as their background.
    QPalette palette = QApplication::palette(edit);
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
  const QString networkId = IsLoRa ? QStringLiteral("1985") : QStringLiteral("7FFF");
  EditXBEENetworkID->setText(networkId);
  EditXBEENetworkID2->setText(networkId);
}

bool TForm1::ReadRadioConfig(uint8_t Mode) {
  const uint32_t type = Identity.DeviceType;
  if (!IsKnownDeviceType(type)) return false;
  for (const std::string& name : RadioReadoutEditNames()) {
    if (auto* edit = findChild<QLineEdit*>(QString::fromStdString(name))) edit->clear();
  }
  const bool answered = SendRadioConfigRequest(Link, type, Mode);
  // A reply shorter than the module's layout would show bytes of earlier frames: it shows nothing.
  if (answered && RadioReplyComplete(type, Link.ReceiveBuffer.data())) {
    for (const auto& [name, text] : RadioConfigTexts(type, Link.ReceiveBuffer.data())) {
      if (auto* edit = findChild<QLineEdit*>(QString::fromStdString(name)))
        edit->setText(FromTool8(text));
    }
  }
  Link.AckReceived = 0;
  Link.ReplyReady = 0;
  return answered;
}

}  // namespace downsight
