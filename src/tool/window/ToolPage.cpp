// The full Tool page: tool information, sensor and radio settings, module read-outs, battery.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/FormBuilder.h"
#include "app/MainForm.h"

namespace downsight {

namespace {

// A caption and the member that receives the field built for it.
struct FieldSpec {
  const char* labelName;  // empty for a caption without a layout name
  const char* caption;
  // The address of the form's member, not its value: the edit does not exist yet when the list is
  // written, and AddEdits stores it through this pointer.
  QLineEdit** edit;
  const char* editName;
};

// Builds one caption and edit per entry, on consecutive rows from firstRow. When labels is given,
// it must have room for as many pointers as there are fields.
void AddEdits(QWidget* parent, QGridLayout* grid, int firstRow,
              std::initializer_list<FieldSpec> fields, bool readOnly, QLabel** labels = nullptr) {
  int row = firstRow;
  for (const FieldSpec& field : fields) {
    *field.edit = ui::Edit(parent, field.editName, readOnly);
    QLabel* label = ui::AddField(grid, row, 0, field.labelName, QString::fromLatin1(field.caption),
                                 *field.edit);
    // Labels are stored from index 0 whatever the first row is: with firstRow 10, the field on row
    // 11 would go to labels[1].
    if (labels != nullptr) labels[row - firstRow] = label;
    ++row;
  }
}

}  // namespace

void TForm1::BuildPageTool(QWidget* page) {
  QWidget* content = ui::ScrollingContent(page);
  auto* pageLayout = new QHBoxLayout(content);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  pageLayout->addLayout(left, 1);
  pageLayout->addLayout(right, 1);

  // Tool information.
  LabelToolInfo = ui::Label(content, "LabelToolInfo", QStringLiteral("Tool Information"));
  QFont titleFont = LabelToolInfo->font();
  titleFont.setBold(true);
  LabelToolInfo->setFont(titleFont);
  left->addWidget(LabelToolInfo);
  auto* info = new QGridLayout;
  left->addLayout(info);
  QLabel* infoLabels[10] = {};
  AddEdits(content, info, 0,
           {{"LabelSN", "Serial Number:", &EditSN, "EditSN"},
            {"LabelPrRating", "Pressure Rating:", &EditPrRating, "EditPrRating"},
            {"LabelTpRating", "Temperature Rating:", &EditTpRating, "EditTpRating"},
            {"LabelMemCapacity", "Memory Capacity:", &EditLabelMemCapacity, "EditLabelMemCapacity"},
            {"LabelHousing", "Housing Material:", &EditHousing, "EditHousing"},
            {"LabelTranny", "Transducer Material:", &EditTranny, "EditTranny"},
            {"LabelMaxCalP", "Maximum Cal. Pressure:", &EditMaxCalP, "EditMaxCalP"},
            {"LabelMaxCalT", "Maximum Cal. Temperature:", &EditMaxCalT, "EditMaxCalT"},
            {"LabelCalDate", "Calibration Date:", &EditCalDate, "EditCalDate"},
            {"LabelFrequency", "Frequency Band:", &EditFrequency, "EditFrequency"}},
           false, infoLabels);
  LabelSN = infoLabels[0];
  LabelPrRating = infoLabels[1];
  LabelTpRating = infoLabels[2];
  LabelMemCapacity = infoLabels[3];
  LabelHousing = infoLabels[4];
  LabelTranny = infoLabels[5];
  LabelMaxCalP = infoLabels[6];
  LabelMaxCalT = infoLabels[7];
  LabelCalDate = infoLabels[8];
  LabelFrequency = infoLabels[9];
  AddEdits(
      content, info, 10,
      {{"LabelFirmwareVersion", "Firmware Version:", &EditFirmwareVersion, "EditFirmwareVersion"},
       {"LabelDeviceID", "Device ID:", &EditDeviceID, "EditDeviceID"},
       {"LabelDevID", "Device Type:", &EditDevID, "EditDevID"},
       {"LabelMemID", "Memory ID:", &EditMemID, "EditMemID"},
       {"LabelSubID", "Sensor ID:", &EditSubID, "EditSubID"},
       {"LabelSensorType", "Sensor Type:", &EditSensorType, "EditSensorType"}},
      true);

  MemoUserComments = ui::Memo(content, "MemoUserComments", QStringLiteral("User comments"));
  QLabel* commentsLabel = ui::Label(content, "LabelUserComments", QStringLiteral("User Comments:"));
  commentsLabel->setBuddy(MemoUserComments);
  left->addWidget(commentsLabel);
  left->addWidget(MemoUserComments, 1);

  auto* encryption = new QHBoxLayout;
  left->addLayout(encryption);
  CheckBoxEncryption =
      ui::CheckBox(content, "CheckBoxEncryption", QStringLiteral("Encryption Key:"));
  CheckBoxEncryption->setEnabled(false);
  EditEncryptionKey = ui::Edit(content, "EditEncryptionKey");
  EditEncryptionKey->setAccessibleName(QStringLiteral("Encryption key"));
  EditEncryptionKey->setMaxLength(16);
  // The key is a secret: the edit shows it masked.
  EditEncryptionKey->setEchoMode(QLineEdit::Password);
  EditEncryptionKey->setEnabled(false);
  encryption->addWidget(CheckBoxEncryption);
  encryption->addWidget(EditEncryptionKey, 1);

  auto* infoButtons = new QHBoxLayout;
  left->addLayout(infoButtons);
  ButtonReadToolInfo = ui::Button(content, "ButtonReadToolInfo", QStringLiteral("Read Tool Info"));
  ButtonReadCalInfo = ui::Button(content, "ButtonReadCalInfo", QStringLiteral("Get Cal Data"));
  ButtonSaveCalInfo = ui::Button(content, "ButtonSaveCalInfo", QStringLiteral("Save Tool Info"));
  infoButtons->addWidget(ButtonReadToolInfo);
  infoButtons->addWidget(ButtonReadCalInfo);
  infoButtons->addWidget(ButtonSaveCalInfo);

  // Sensor configuration: the common fields, then one panel per radio family.
  GroupBoxSensorConfig =
      ui::GroupBox(content, "GroupBoxSensorConfig", QStringLiteral("Sensor Configuration"));
  right->addWidget(GroupBoxSensorConfig);
  auto* sensor = new QVBoxLayout(GroupBoxSensorConfig);
  auto* common = new QGridLayout;
  sensor->addLayout(common);
  ComboBoxSensorType = ui::ComboBox(
      GroupBoxSensorConfig, "ComboBoxSensorType",
      {QStringLiteral("Pressure"), QStringLiteral("Temperature"), QStringLiteral("Flow Meter"),
       QStringLiteral("P+T"), QStringLiteral("Pressure (Quartz)")});
  ui::AddField(common, 0, 0, "LabelSensorTypeCombo", QStringLiteral("Sensor Type:"),
               ComboBoxSensorType);
  ComboBoxSensorUnits =
      ui::ComboBox(GroupBoxSensorConfig, "ComboBoxSensorUnits",
                   {QStringLiteral("psi"), QStringLiteral("degC"), QStringLiteral("Pulse")});
  ComboBoxSensorUnits->setAccessibleName(QStringLiteral("Sensor units"));
  ComboBoxSensorUnits->hide();
  common->addWidget(ComboBoxSensorUnits, 1, 1);
  AddEdits(GroupBoxSensorConfig, common, 2,
           {{"LabelAtmospheric", "Atmospheric Pressure:", &EditAtmospheric, "EditAtmospheric"},
            {"LabelWakeUpPeriod", "Wake Up Period:", &EditWakeUpPeriod, "EditWakeUpPeriod"},
            {"LabelTransmitInterval", "Transmit Interval:", &EditTransmitInterval,
             "EditTransmitInterval"}},
           false);
  ui::AddUnit(common, 2, 0, QStringLiteral("psi"));
  ui::AddUnit(common, 3, 0, QStringLiteral("sec"));
  ui::AddUnit(common, 4, 0, QStringLiteral("msec"));

  PanelSensor24Settings = new QWidget(GroupBoxSensorConfig);
  PanelSensor24Settings->setObjectName(QStringLiteral("PanelSensor24Settings"));
  sensor->addWidget(PanelSensor24Settings);
  auto* zigbee = new QGridLayout(PanelSensor24Settings);
  zigbee->setContentsMargins(0, 0, 0, 0);
  AddEdits(PanelSensor24Settings, zigbee, 0,
           {{"LabelSampleRate", "Sample Rate:", &EditSampleRate, "EditSampleRate"},
            {"LabelNetworkID", "Network ID:", &EditNetworkID, "EditNetworkID"},
            {"LabelSensorPANID", "PAN ID:", &EditSensorPANID, "EditSensorPANID"},
            {"LabelCoordAddr", "Coordinator Address:", &EditCoordAddr, "EditCoordAddr"},
            {"LabelRadioCh", "Radio Channel:", &EditRadioCh, "EditRadioCh"}},
           false);

  PanelSensor25Settings = new QWidget(GroupBoxSensorConfig);
  PanelSensor25Settings->setObjectName(QStringLiteral("PanelSensor25Settings"));
  sensor->addWidget(PanelSensor25Settings);
  radioSettingsGrid_ = new QGridLayout(PanelSensor25Settings);
  radioSettingsGrid_->setContentsMargins(0, 0, 0, 0);
  SpinEditXBEEPreambleID = ui::SpinEdit(PanelSensor25Settings, "SpinEditXBEEPreambleID", 0, 7, 1);
  LabelXBEEPreambleID =
      ui::Label(PanelSensor25Settings, "LabelXBEEPreambleID", QStringLiteral("XBEE Preamble ID:"));
  ui::AddField(radioSettingsGrid_, 0, 0, LabelXBEEPreambleID, SpinEditXBEEPreambleID);
  EditXBEENetworkID = ui::Edit(PanelSensor25Settings, "EditXBEENetworkID");
  LabelXBEENetworkID =
      ui::Label(PanelSensor25Settings, "LabelXBEENetworkID", QStringLiteral("XBEE Network ID:"));
  ui::AddField(radioSettingsGrid_, 1, 0, LabelXBEENetworkID, EditXBEENetworkID);
  SpinEditXBEEPowerLevel = ui::SpinEdit(PanelSensor25Settings, "SpinEditXBEEPowerLevel", 0, 4, 1);
  LabelXBEEPowerLevel =
      ui::Label(PanelSensor25Settings, "LabelXBEEPowerLevel", QStringLiteral("XBEE Power Level:"));
  ui::AddField(radioSettingsGrid_, 2, 0, LabelXBEEPowerLevel, SpinEditXBEEPowerLevel);
  // Takes the spin edit's place at start-up; only one of the two is shown.
  ComboBoxLoraPowerLevel = ui::ComboBox(
      PanelSensor25Settings, "ComboBoxLoraPowerLevel",
      {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  ComboBoxLoraPowerLevel->setAccessibleName(QStringLiteral("LoRa power level"));
  ComboBoxLoraMode = ui::ComboBox(PanelSensor25Settings, "ComboBoxLoraMode",
                                  {QStringLiteral("Standard"), QStringLiteral("Long Range")});
  ComboBoxLoraMode->setCurrentIndex(0);
  LabelLoraMode = ui::Label(PanelSensor25Settings, "LabelLoraMode", QStringLiteral("LoRa Mode:"));
  ui::AddField(radioSettingsGrid_, 3, 0, LabelLoraMode, ComboBoxLoraMode);
  AddEdits(
      PanelSensor25Settings, radioSettingsGrid_, 4,
      {{"LabelDefaultSampleRate", "Default Sample Rate:", &EditDefaultSampleRate,
        "EditDefaultSampleRate"},
       {"LabelDefaultDuration", "Default Duration:", &EditDefaultDuration, "EditDefaultDuration"}},
      false);
  ui::AddUnit(radioSettingsGrid_, 4, 0, QStringLiteral("sec"));
  ui::AddUnit(radioSettingsGrid_, 5, 0, QStringLiteral("hours"));

  // Module information: the three boxes share one place; at most one is shown.
  toolModuleGrid_ = new QGridLayout;
  right->addLayout(toolModuleGrid_);
  GroupBoxXBeeModuleConfig24 = ui::GroupBox(content, "GroupBoxXBeeModuleConfig24",
                                            QStringLiteral("ZigBee Module Information:"));
  toolModuleGrid_->addWidget(GroupBoxXBeeModuleConfig24, 0, 0);
  auto* zigbeeInfo = new QGridLayout(GroupBoxXBeeModuleConfig24);
  AddEdits(GroupBoxXBeeModuleConfig24, zigbeeInfo, 0,
           {{"", "Channel:", &EditZigBeeChannel, "EditZigBeeChannel"},
            {"", "PAN ID:", &EditPAN_ID, "EditPAN_ID"},
            {"", "Source Address:", &EditSourceAddress, "EditSourceAddress"},
            {"", "Coordinator:", &EditCoordinatorEnable, "EditCoordinatorEnable"},
            {"", "Encryption:", &EditEncryptionEnable, "EditEncryptionEnable"},
            {"", "MAC Mode:", &EditMACMode, "EditMACMode"},
            {"", "Random Delay Slots:", &EditRandomDelay, "EditRandomDelay"},
            {"", "Sleep Mode:", &EditSleepMode, "EditSleepMode"},
            {"", "Time before Sleep:", &EditTimebeforeSleep, "EditTimebeforeSleep"},
            {"", "Sleep Period:", &EditSleepPeriod, "EditSleepPeriod"},
            {"", "API:", &EditAPIEnable, "EditAPIEnable"},
            {"", "Baud Rate:", &BaudRate, "BaudRate"}},
           true);

  GroupBoxXBeeModuleConfig25 = ui::GroupBox(content, "GroupBoxXBeeModuleConfig25",
                                            QStringLiteral("XBee Module Information:"));
  auto* xbeeInfo = new QGridLayout(GroupBoxXBeeModuleConfig25);
  AddEdits(GroupBoxXBeeModuleConfig25, xbeeInfo, 0,
           {{"", "Preamble ID:", &EditXBEEPreambleIDRead, "EditXBEEPreambleIDRead"},
            {"", "Network ID:", &EditXBEENetworkIDRead, "EditXBEENetworkIDRead"},
            {"", "Broadcast Multi-Transmits:", &EditBroadcastMultiTransmitsRead,
             "EditBroadcastMultiTransmitsRead"},
            {"", "Power Level:", &EditXBEEPowerLevelRead, "EditXBEEPowerLevelRead"},
            {"", "Unicast Retries:", &EditUnicaseRetriesRead, "EditUnicaseRetriesRead"},
            {"", "Network Hops:", &EditNetworkHopsRead, "EditNetworkHopsRead"},
            {"", "Serial Number:", &EditSerialNumberRead, "EditSerialNumberRead"},
            {"", "Transmit Options:", &EditTransmitOptionsRead, "EditTransmitOptionsRead"},
            {"", "Node Identifier:", &EditNodeIdentifierRead, "EditNodeIdentifierRead"},
            {"", "Sleep Mode:", &EditSleepModeRead, "EditSleepModeRead"},
            {"", "API:", &EditAPIEnabledRead, "EditAPIEnabledRead"},
            {"", "Baud Rate:", &EditBaudRateRead, "EditBaudRateRead"},
            {"", "Device Type Identifier:", &EditDeviceTypeIdentifierRead,
             "EditDeviceTypeIdentifierRead"}},
           true);

  GroupBoxLoraModuleConfig =
      ui::GroupBox(content, "GroupBoxLoraModuleConfig", QStringLiteral("LoRa Module Information"));
  auto* loraInfo = new QGridLayout(GroupBoxLoraModuleConfig);
  AddEdits(GroupBoxLoraModuleConfig, loraInfo, 0,
           {{"", "Radio Channel:", &EditLoraInfoRadioChannel, "EditLoraInfoRadioChannel"},
            {"", "LoRa Mode:", &EditLoraInfoLoraMode, "EditLoraInfoLoraMode"},
            {"", "Sync Word:", &EditLoraInfoSyncword, "EditLoraInfoSyncword"},
            {"", "Power Level:", &EditLoraInfoPowerLevel, "EditLoraInfoPowerLevel"}},
           true);

  // Battery.
  GroupBoxBatteryInfo =
      ui::GroupBox(content, "GroupBoxBatteryInfo", QStringLiteral("Battery Information"));
  right->addWidget(GroupBoxBatteryInfo);
  auto* battery = new QGridLayout(GroupBoxBatteryInfo);
  AddEdits(GroupBoxBatteryInfo, battery, 0,
           {{"LabelBatteryTotal", "Total:", &EditBatteryTotal, "EditBatteryTotal"},
            {"LabelBatteryUsed", "Used:", &EditBatteryUsed, "EditBatteryUsed"},
            {"LabelBatteryLeft", "Remaining:", &EditBatteryLeft, "EditBatteryLeft"},
            {"LabelBatteryVolt", "Voltage:", &EditBatteryVolt, "EditBatteryVolt"},
            {"LabelBatteryTemp", "Temperature:", &EditBatteryTemp, "EditBatteryTemp"}},
           false);
  const char* units[] = {"Ahr", "Ahr", "Ahr", "V", "C"};
  for (int row = 0; row < 5; ++row) ui::AddUnit(battery, row, 0, QString::fromLatin1(units[row]));
  ButtonBatteryRead =
      ui::Button(GroupBoxBatteryInfo, "ButtonBatteryRead", QStringLiteral("Read BAT"));
  ButtonBatterySave =
      ui::Button(GroupBoxBatteryInfo, "ButtonBatterySave", QStringLiteral("SET BAT"));
  battery->addWidget(ButtonBatteryRead, 5, 0);
  battery->addWidget(ButtonBatterySave, 5, 1);
  right->addStretch(1);
}

// Must run once the controls of both Tool pages sit in their grids, because it copies positions
// from there. It only sets places; ConfigureRadioControls decides which of the controls sharing a
// cell is visible.
void TForm1::PlaceRadioModuleControls() {
  // The three module boxes take the place of the ZigBee box, and each LoRa power combo box the
  // place of its XBee power spin edit.
  int row = 0, col = 0, rowSpan = 1, colSpan = 1;
  // Reads the cell from the layout instead of repeating it, so moving the ZigBee box in
  // BuildPageTool moves all three. At present this gives row 0, column 0 and a span of one each
  // way.
  toolModuleGrid_->getItemPosition(toolModuleGrid_->indexOf(GroupBoxXBeeModuleConfig24), &row, &col,
                                   &rowSpan, &colSpan);
  toolModuleGrid_->addWidget(GroupBoxXBeeModuleConfig25, row, col, rowSpan, colSpan);
  // QGridLayout accepts several widgets in one cell and would draw them over each other. Hidden
  // widgets take no space, so the cell fits the one box that is shown.
  toolModuleGrid_->addWidget(GroupBoxLoraModuleConfig, row, col, rowSpan, colSpan);

  // Each entry holds a grid, the spin edit that already has a place in it and the combo box that
  // is to share that place. The second entry belongs to the restricted page.
  const std::pair<QGridLayout*, std::pair<QWidget*, QWidget*>> powerPlaces[] = {
      {radioSettingsGrid_, {SpinEditXBEEPowerLevel, ComboBoxLoraPowerLevel}},
      {trimRadioGrid_, {SpinEditXBEEPowerLevel2, ComboBoxLoraPowerLevel2}},
  };
  for (const auto& [grid, controls] : powerPlaces) {
    // The variables from the module boxes are reused and overwritten for each grid. On the full
    // page the spin edit is found on row 2, in the column that AddField gave it.
    grid->getItemPosition(grid->indexOf(controls.first), &row, &col, &rowSpan, &colSpan);
    grid->addWidget(controls.second, row, col, rowSpan, colSpan);
  }
}

}  // namespace downsight
