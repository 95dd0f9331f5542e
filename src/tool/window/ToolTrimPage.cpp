// The restricted Tool page: copies of the tool information, the logging defaults, the radio
// settings and the battery, with the twins of the full page's controls (names ending in 2).
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/FormBuilder.h"
#include "app/MainForm.h"

namespace downsight {

namespace {

// One row for AddTwins. The edit field points at the form's own pointer member rather than at a
// widget, so the table can be written before the widget exists and AddTwins stores the new widget
// through it.
struct TwinSpec {
  const char* caption;
  QLineEdit** edit;
  const char* editName;
};

// Creates one line edit per entry, in list order, on consecutive rows from firstRow, and stores
// each in the form member its entry points to. The number of rows used is not returned, so callers
// place what follows by fixed row numbers. The readOnly flag covers the whole list; a box that
// mixes editable and read-only values needs one call for each kind.
void AddTwins(QWidget* parent, QGridLayout* grid, int firstRow,
              std::initializer_list<TwinSpec> twins, bool readOnly) {
  int row = firstRow;
  for (const TwinSpec& twin : twins) {
    *twin.edit = ui::Edit(parent, twin.editName, readOnly);
    ui::AddField(grid, row, 0, "", QString::fromLatin1(twin.caption), *twin.edit);
    ++row;
  }
}

}  // namespace

void TForm1::BuildPageToolTrim(QWidget* page) {
  QWidget* content = ui::ScrollingContent(page);
  auto* pageLayout = new QHBoxLayout(content);

  auto* information =
      ui::GroupBox(content, "GroupBoxToolInfo2", QStringLiteral("Tool Information"));
  pageLayout->addWidget(information, 4);
  auto* infoGrid = new QGridLayout(information);
  AddTwins(information, infoGrid, 0,
           {{"Serial Number:", &EditSN2, "EditSN2"},
            {"Pressure Rating:", &EditPrRating2, "EditPrRating2"},
            {"Temperature Rating:", &EditTpRating2, "EditTpRating2"},
            {"Memory Capacity:", &EditLabelMemCapacity2, "EditLabelMemCapacity2"},
            {"Housing Material:", &EditHousing2, "EditHousing2"},
            {"Transducer Material:", &EditTranny2, "EditTranny2"},
            {"Maximum Cal. Pressure:", &EditMaxCalP2, "EditMaxCalP2"},
            {"Maximum Cal. Temperature:", &EditMaxCalT2, "EditMaxCalT2"},
            {"Calibration Date:", &EditCalDate2, "EditCalDate2"},
            {"Firmware Version:", &EditFirmwareVersion2, "EditFirmwareVersion2"},
            {"Frequency Band:", &EditFrequency2, "EditFrequency2"}},
           true);
  ButtonReadToolInfo2 =
      ui::Button(information, "ButtonReadToolInfo2", QStringLiteral("Read Tool Info"));
  infoGrid->addWidget(ButtonReadToolInfo2, 11, 0, 1, 2);

  auto* middle = new QVBoxLayout;
  pageLayout->addLayout(middle, 3);
  auto* identity = ui::GroupBox(content, "GroupBoxDeviceIdentity2", QStringLiteral("Device"));
  middle->addWidget(identity);
  auto* identityGrid = new QGridLayout(identity);
  AddTwins(identity, identityGrid, 0,
           {{"Device Type:", &EditDevID2, "EditDevID2"},
            {"Memory ID:", &EditMemID2, "EditMemID2"},
            {"Sensor ID:", &EditSubID2, "EditSubID2"},
            {"Sensor Type:", &EditSensorType2, "EditSensorType2"}},
           true);
  CheckBoxSensorTypePT = ui::CheckBox(identity, "CheckBoxSensorTypePT", QStringLiteral("P+T"));
  CheckBoxSensorTypePT->setEnabled(false);
  identityGrid->addWidget(CheckBoxSensorTypePT, 4, 1);

  auto* radio =
      ui::GroupBox(content, "GroupBoxSensorConfig2", QStringLiteral("Sensor Configuration"));
  middle->addWidget(radio);
  trimRadioGrid_ = new QGridLayout(radio);
  SpinEditXBEEPreambleID2 = ui::SpinEdit(radio, "SpinEditXBEEPreambleID2", 0, 7, 1);
  LabelXBEEPreambleID2 = ui::Label(radio, "LabelXBEEPreambleID2", QStringLiteral("Radio Channel:"));
  ui::AddField(trimRadioGrid_, 0, 0, LabelXBEEPreambleID2, SpinEditXBEEPreambleID2);
  EditXBEENetworkID2 = ui::Edit(radio, "EditXBEENetworkID2");
  LabelXBEENetworkID2 = ui::Label(radio, "LabelXBEENetworkID2", QStringLiteral("Network ID:"));
  ui::AddField(trimRadioGrid_, 1, 0, LabelXBEENetworkID2, EditXBEENetworkID2);
  SpinEditXBEEPowerLevel2 = ui::SpinEdit(radio, "SpinEditXBEEPowerLevel2", 0, 4, 1);
  LabelXBEEPowerLevel2 = ui::Label(radio, "LabelXBEEPowerLevel2", QStringLiteral("Power Level:"));
  ui::AddField(trimRadioGrid_, 2, 0, LabelXBEEPowerLevel2, SpinEditXBEEPowerLevel2);
  ComboBoxLoraPowerLevel2 = ui::ComboBox(
      radio, "ComboBoxLoraPowerLevel2",
      {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  ComboBoxLoraPowerLevel2->setAccessibleName(QStringLiteral("LoRa power level"));
  ComboBoxLoraMode2 = ui::ComboBox(radio, "ComboBoxLoraMode2",
                                   {QStringLiteral("Standard"), QStringLiteral("Long Range")});
  ComboBoxLoraMode2->setCurrentIndex(0);
  LabelLoraMode2 = ui::Label(radio, "LabelLoraMode2", QStringLiteral("LoRa Mode:"));
  // The mode under its caption, across the group: its longest item would widen the field column
  // beyond the page.
  LabelLoraMode2->setBuddy(ComboBoxLoraMode2);
  trimRadioGrid_->addWidget(LabelLoraMode2, 3, 0, 1, 2);
  trimRadioGrid_->addWidget(ComboBoxLoraMode2, 4, 0, 1, 2);
  ButtonSaveCalInfo2 = ui::Button(radio, "ButtonSaveCalInfo2", QStringLiteral("Save Tool Info"));
  trimRadioGrid_->addWidget(ButtonSaveCalInfo2, 5, 0, 1, 2);
  middle->addStretch(1);

  auto* right = new QVBoxLayout;
  pageLayout->addLayout(right, 3);
  auto* logging =
      ui::GroupBox(content, "GroupBoxDefaultLogging2", QStringLiteral("Default Logging"));
  right->addWidget(logging);
  auto* loggingGrid = new QGridLayout(logging);
  AddTwins(logging, loggingGrid, 0,
           {{"Sample Rate:", &EditDefaultSampleRate2, "EditDefaultSampleRate2"},
            {"Duration:", &EditDefaultDuration2, "EditDefaultDuration2"}},
           false);
  ui::AddUnit(loggingGrid, 0, 0, QStringLiteral("sec"));
  ui::AddUnit(loggingGrid, 1, 0, QStringLiteral("hours"));
  ButtonSaveDefaultLogging =
      ui::Button(logging, "ButtonSaveDefaultLogging", QStringLiteral("Save Logging info"));
  loggingGrid->addWidget(ButtonSaveDefaultLogging, 2, 0, 1, 3);

  GroupBoxBatteryInfo2 =
      ui::GroupBox(content, "GroupBoxBatteryInfo2", QStringLiteral("Battery Information"));
  right->addWidget(GroupBoxBatteryInfo2);
  auto* battery = new QGridLayout(GroupBoxBatteryInfo2);
  AddTwins(GroupBoxBatteryInfo2, battery, 0, {{"Total:", &EditBatteryTotal2, "EditBatteryTotal2"}},
           false);
  AddTwins(GroupBoxBatteryInfo2, battery, 1,
           {{"Used:", &EditBatteryUsed2, "EditBatteryUsed2"},
            {"Remaining:", &EditBatteryLeft2, "EditBatteryLeft2"},
            {"Voltage:", &EditBatteryVolt2, "EditBatteryVolt2"},
            {"Temperature:", &EditBatteryTemp2, "EditBatteryTemp2"}},
           true);
  const char* units[] = {"Ahr", "Ahr", "Ahr", "V", "C"};
  for (int row = 0; row < 5; ++row) ui::AddUnit(battery, row, 0, QString::fromLatin1(units[row]));
  ButtonBatteryRead2 =
      ui::Button(GroupBoxBatteryInfo2, "ButtonBatteryRead2", QStringLiteral("Read BAT"));
  ButtonBatterySave2 =
      ui::Button(GroupBoxBatteryInfo2, "ButtonBatterySave2", QStringLiteral("Set BAT"));
  // Side by side across the whole group, so the buttons do not widen the value column.
  auto* batteryButtons = new QHBoxLayout;
  batteryButtons->addWidget(ButtonBatteryRead2);
  batteryButtons->addWidget(ButtonBatterySave2);
  battery->addLayout(batteryButtons, 5, 0, 1, 3);
  right->addStretch(1);
}

}  // namespace downsight
