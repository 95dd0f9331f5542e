#pragma once
// The main window: its pages and controls, start-up and close, control enabling, the settings
// file, the views, languages and units. Each control is a public member with its layout name and
// the same objectName, as the other subsystems read and write one another's controls.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FormPrompts.h"
#include "app/Prompts.h"
#include "calibration/CalibrationData.h"
#include "calibration/LiveCalibration.h"
#include "calibration/PolynomialCalibrator_unit.h"
#include "download/JobDownload.h"
#include "link/DeviceLink.h"
#include "link/LinkEnvironment.h"
#include "link/SerialPort.h"
#include "tool/SaveWrites.h"
#include "tool/ToolIdentification.h"

class QCheckBox;
class QComboBox;
class QCPGraph;
class QCustomPlot;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace downsight {

class RadioGroup;
class TKRVSplash;

// What the main window is given: the dialogs, the clock and event pump of every wait, the serial
// component, and the command-line arguments without the program name.
struct FormContext {
  Prompts& prompts;
  LinkEnvironment& environment;
  SerialPort* port = nullptr;
  QStringList arguments;
};

// ViewMode values.
namespace ViewModes {
constexpr uint8_t Full = 0;         // kept over restarts by the settings file
constexpr uint8_t FullUnsaved = 1;  // for this run only
constexpr uint8_t Restricted = 2;
}  // namespace ViewModes

// Page indexes of PageControl1.
enum PageIndex {
  kPageGeneral = 0,
  kPageProgram = 1,
  kPageUtilities = 2,
  kPageGraph = 3,
  kPageCalibrate = 4,
  kPageTool = 5,
  kPageToolTrim = 6,
};

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(const FormContext& context, QWidget* parent = nullptr);
  ~TForm1() override;

  // Start-up and close.
  void FormCreate();
  void FormClose();
  void SetControlsEnabled(bool Enabled);

  // Settings file and views.
  void SaveSettings();
  void SetViewMode(uint8_t Mode);
  // The main window previews every key; returns without consuming it.
  void FormKeyDown(int Key, Qt::KeyboardModifiers Shift, bool autoRepeat = false);
  void EditWorkingDirExit();
  void EditDefaultSampleRate2Exit();
  void EditDefaultDuration2Exit();
  void EditBatteryTotal2Exit();

  // Languages and units.
  void ApplyLanguage();
  void ApplyUnits();
  void RadioGroupLanguageClick();
  void RadioGroupPressureUnitsClick();
  void RadioGroupTempUnitsClick();

  // Tool identification and configuration.
  bool FindToolPort();
  // ToolAnswered: the tool has just answered its pings, so each read gets all its tries even
  // before the first reply of the read.
  void ReadToolInformation(bool ToolAnswered = false);
  void ReadToolAndRadioInfo(bool ToolAnswered = false);
  void ButtonConnectToToolClick();
  void ButtonReadToolInfoClick();
  void ButtonReadSNProgramClick();
  void ButtonReadSNUtilitiesClick();
  void ButtonReadSNCalibrateClick();
  void ConfigureRadioControls(bool Is24GHz, bool Is915MHz, bool IsLoRa);
  bool ReadRadioConfig(uint8_t Mode);
  // The edit that shows a read-out of the radio module.
  QLineEdit* RadioReadoutEdit(RadioReadout field) const;
  // Both writers return false when they refused the controls' values and wrote nothing.
  bool WriteToolInformation();
  bool WriteToolSettings();
  void ButtonSaveCalInfoClick();
  void ButtonSaveCalInfo2Click();
  void ButtonSaveDefaultLoggingClick();
  // ToolAnswered as for the tool read; the read that follows the tool read or a battery write
  // has it.
  void ReadBatteryInfo(bool ToolAnswered = true);
  void ButtonBatteryReadClick();
  void ButtonBatterySaveClick();
  // "Set BAT" of the restricted page: the page's total taken over, then ButtonBatterySaveClick.
  void ButtonBatterySave2Click();
  // The decoded settings record, valid after the first tool read.
  TToolSettings ToolSettings;
  // Whether the last tool read got an answer to its identity request.
  bool IdentityAnswered = false;
  // The last tool read decoded the settings record, so ToolSettings holds this tool's values.
  bool SettingsRecordKnown = false;
  // The writes of the save under way that the tool did not confirm; a save starts it empty and
  // reports it after its refresh.
  std::vector<UnconfirmedWrite> UnconfirmedWrites;
  void ReportUnconfirmedWrites();

  // Runs a handler body; an exception ends it with an error box instead of reaching the event
  // loop. Scope guards inside the body restore the cursor and the controls on the way out.
  template <typename Body>
  void Guarded(Body&& body) {
    try {
      body();
    } catch (const std::exception& e) {
      ReportHandlerError(e.what());
    } catch (...) {
      ReportHandlerError(nullptr);
    }
  }

  // The cells of StringGrid1 addressed as column, row.
  QString GridCell(int col, int row) const;
  void SetGridCell(int col, int row, const QString& text);

  Prompts& prompts() const { return prompts_; }
  LinkEnvironment& environment() const { return environment_; }

  // Program state that lives for the run.
  DeviceLink Link;
  std::unique_ptr<TPolynomialCalibrator> Calibrator;
  ToolIdentity Identity;
  QString WorkingDirectory;
  uint8_t ViewMode = ViewModes::Restricted;
  uint8_t PressureUnitCode = 1;
  uint8_t TemperatureIsCelsius = 1;
  QStringList Arguments;

  // Calibration: the tool's calibration data and the live readings.
  bool LoadCoefficientsFromTool();
  void ButtonReadCalInfoClick();
  void SaveDatFileToTool();
  void ButtonSaveDatClick();
  void ButtonCalibrateStartClick();
  void ButtonCalibrateStopClick();
  void ReadCalibrationSample(bool First);
  // The message beep of a page written or a reading taken.
  void CalibrationBeep();
  // Kept by the last load of the tool's calibration data (8-bit text, psi, degrees Celsius).
  std::string CalDate;
  double MaxCalPressure = 0;
  double MaxCalTemperature = 0;
  CountHistory PressureCountHistory;
  CountHistory TemperatureCountHistory;
  CalibrationLoadResult LastCalibrationLoad = CalibrationLoadResult::Loaded;

  // Sampling program.
  void ButtonProgramToolClick();
  void ButtonGetProgramClick();
  void ReadProgramFromTool();
  void ButtonPrintProgramClick();

  // Memory views of the Utilities page.
  void ButtonReadBlockClick();
  void ButtonReadPageClick();
  void ButtonReadLineClick();
  void ButtonReadEEClick();
  void ButtonBadBlockTableClick();
  void ShowBlockHex();
  void ShowPageHex();
  void ShowLineHex();

  // Maintenance: erase of the job data, format and reset.
  // True when the user confirmed and every sector's job data were erased.
  bool EraseDataFiles();
  void ButtonEraseClick();
  void ButtonFormatToolClick();
  void ButtonResetToolClick();

  // Job download: the job directory, the Graph page's downloads and the job on the graph.
  void ScanJobDirectory(bool ShowDialog);
  bool DownloadJob(int32_t JobIndex);
  void ButtonDownloadClick();
  void ButtonDownloadAllClick();
  // Shows the series by sensor type and redraws the graph once.
  void ShowDownloadedSeries();
  downsight::JobTable JobTable;
  int32_t SelectedJob = -1;
  // The last download's start time (JobStartTime); its points are on the graph.
  DownloadedJob Downloaded;
  // The save dialog's file name: the last record file written.
  QString RecordFileName;

  // The Utilities page's download with raw counts, and "View File".
  void ButtonDownloadJobClick();
  void ListJobsToLog();
  void DownloadJobByNumber();
  void ButtonViewFileClick();
  // The Utilities page's Stop: the link's stop request.
  void ButtonStopClick();
  // Jobs of the last Utilities listing; job numbers beyond them are refused.
  int32_t UtilitiesJobsListed = 0;

  // The Graph page: the sample read-out, print and copy.
  void Chart1MouseDown(const QPoint& position);
  void ButtonPrintGraphClick();
  void ButtonCopyGraphClick();

  // Window.
  QTabWidget* PageControl1 = nullptr;
  QPushButton* ButtonConnectToTool = nullptr;
  QWidget* TabSheetGeneral = nullptr;
  QWidget* TabSheetProgram = nullptr;
  QWidget* TabSheetUtilities = nullptr;
  QWidget* TabSheetGraph = nullptr;
  QWidget* TabSheetCalibrate = nullptr;
  QWidget* TabSheetTool = nullptr;
  QWidget* TabSheetToolTrim = nullptr;

  // General page.
  QGroupBox* GroupBoxGeneralSetup = nullptr;
  RadioGroup* RadioGroupPressureUnits = nullptr;
  RadioGroup* RadioGroupTempUnits = nullptr;
  RadioGroup* RadioGroupLanguage = nullptr;
  QLabel* LabelWorkingDir = nullptr;
  QLineEdit* EditWorkingDir = nullptr;

  // Program page.
  QTableWidget* StringGrid1 = nullptr;
  QPushButton* ButtonReadSNProgram = nullptr;
  QPushButton* ButtonGetProgram = nullptr;
  QPushButton* ButtonProgramTool = nullptr;
  QPushButton* ButtonPrintProgram = nullptr;
  QLabel* LabelProgramNumSamples = nullptr;
  QLabel* LabelProgramHours = nullptr;
  QLabel* LabelProgrammAhrs = nullptr;
  QLabel* LabelProgramDate = nullptr;
  QLabel* LabelProgramTime = nullptr;

  // Utilities page.
  QPushButton* ButtonReadSNUtilities = nullptr;
  QPushButton* ButtonBadBlockTable = nullptr;
  QPushButton* ButtonSaveDat = nullptr;
  QPushButton* ButtonDownloadJob = nullptr;
  QPushButton* ButtonReadSector = nullptr;
  QPushButton* ButtonReadBlock = nullptr;
  QPushButton* ButtonReadPage = nullptr;
  QPushButton* ButtonReadLine = nullptr;
  QPushButton* ButtonFormatTool = nullptr;
  QPushButton* ButtonResetTool = nullptr;
  QPushButton* ButtonReadEE = nullptr;
  QPushButton* ButtonStop = nullptr;
  QPushButton* ButtonViewFile = nullptr;
  QCheckBox* CheckBoxSaveCountsFirst = nullptr;
  QSpinBox* SpinEditReadSector = nullptr;
  QSpinBox* SpinEditReadBlock = nullptr;
  QSpinBox* SpinEditReadPage = nullptr;
  QSpinBox* SpinEditReadLine = nullptr;
  QPlainTextEdit* RichEdit1 = nullptr;
  QPlainTextEdit* RichEdit2 = nullptr;  // hidden log of flash write errors

  // Graph page.
  QCustomPlot* Chart1 = nullptr;
  QCPGraph* SeriesPress = nullptr;
  QCPGraph* SeriesTemp = nullptr;
  QFrame* PanelGraphButtons = nullptr;
  QGroupBox* GroupBoxSampleInfo = nullptr;
  QLabel* LabelGraphSample = nullptr;
  QPushButton* ButtonDownload = nullptr;
  QPushButton* ButtonDownloadAll = nullptr;
  QPushButton* ButtonCopyGraph = nullptr;
  QPushButton* ButtonPrintGraph = nullptr;
  QPushButton* ButtonErase = nullptr;

  // Calibrate page.
  QPushButton* ButtonCalibrateStart = nullptr;
  QPushButton* ButtonCalibrateStop = nullptr;
  QPushButton* ButtonReadSNCalibrate = nullptr;
  QSpinBox* SpinEditCalibrateFilter = nullptr;
  QLineEdit* EditCalibrateTime = nullptr;
  QLineEdit* EditCalibratePCounts = nullptr;
  QLineEdit* EditCalibrateTCounts = nullptr;
  QLineEdit* EditCalibrateP = nullptr;
  QLineEdit* EditCalibrateT = nullptr;
  QLineEdit* EditCalibratePAvg = nullptr;
  QLineEdit* EditCalibrateTAvg = nullptr;
  QLineEdit* EditCalibratePVar = nullptr;
  QLineEdit* EditCalibrateTVar = nullptr;
  QLineEdit* EditCalibratePDiff = nullptr;
  QLineEdit* EditCalibrateTDiff = nullptr;

  // Tool page (full view): information.
  QLabel* LabelToolInfo = nullptr;
  QLabel* LabelSN = nullptr;
  QLineEdit* EditSN = nullptr;
  QLabel* LabelPrRating = nullptr;
  QLineEdit* EditPrRating = nullptr;
  QLabel* LabelTpRating = nullptr;
  QLineEdit* EditTpRating = nullptr;
  QLabel* LabelMemCapacity = nullptr;
  QLineEdit* EditLabelMemCapacity = nullptr;
  QLabel* LabelHousing = nullptr;
  QLineEdit* EditHousing = nullptr;
  QLabel* LabelTranny = nullptr;
  QLineEdit* EditTranny = nullptr;
  QLabel* LabelMaxCalP = nullptr;
  QLineEdit* EditMaxCalP = nullptr;
  QLabel* LabelMaxCalT = nullptr;
  QLineEdit* EditMaxCalT = nullptr;
  QLabel* LabelCalDate = nullptr;
  QLineEdit* EditCalDate = nullptr;
  QLabel* LabelFrequency = nullptr;
  QLineEdit* EditFrequency = nullptr;
  QLineEdit* EditFirmwareVersion = nullptr;
  QLineEdit* EditDeviceID = nullptr;
  QLineEdit* EditDevID = nullptr;
  QLineEdit* EditMemID = nullptr;
  QLineEdit* EditSubID = nullptr;
  QLineEdit* EditSensorType = nullptr;
  QPlainTextEdit* MemoUserComments = nullptr;
  QPushButton* ButtonReadToolInfo = nullptr;
  QPushButton* ButtonReadCalInfo = nullptr;
  QPushButton* ButtonSaveCalInfo = nullptr;
  QCheckBox* CheckBoxEncryption = nullptr;
  QLineEdit* EditEncryptionKey = nullptr;

  // Tool page: battery.
  QGroupBox* GroupBoxBatteryInfo = nullptr;
  QLineEdit* EditBatteryTotal = nullptr;
  QLineEdit* EditBatteryUsed = nullptr;
  QLineEdit* EditBatteryLeft = nullptr;
  QLineEdit* EditBatteryVolt = nullptr;
  QLineEdit* EditBatteryTemp = nullptr;
  QPushButton* ButtonBatteryRead = nullptr;
  QPushButton* ButtonBatterySave = nullptr;

  // Tool page: sensor configuration.
  QGroupBox* GroupBoxSensorConfig = nullptr;
  QComboBox* ComboBoxSensorType = nullptr;
  QComboBox* ComboBoxSensorUnits = nullptr;
  QLineEdit* EditAtmospheric = nullptr;
  QLineEdit* EditWakeUpPeriod = nullptr;
  QLineEdit* EditTransmitInterval = nullptr;
  QWidget* PanelSensor24Settings = nullptr;
  QLineEdit* EditSampleRate = nullptr;
  QLineEdit* EditNetworkID = nullptr;
  QLineEdit* EditSensorPANID = nullptr;
  QLineEdit* EditCoordAddr = nullptr;
  QLineEdit* EditRadioCh = nullptr;
  QWidget* PanelSensor25Settings = nullptr;
  QLabel* LabelXBEEPreambleID = nullptr;
  QSpinBox* SpinEditXBEEPreambleID = nullptr;
  QLabel* LabelXBEENetworkID = nullptr;
  QLineEdit* EditXBEENetworkID = nullptr;
  QLabel* LabelXBEEPowerLevel = nullptr;
  QSpinBox* SpinEditXBEEPowerLevel = nullptr;
  QComboBox* ComboBoxLoraPowerLevel = nullptr;
  QLabel* LabelLoraMode = nullptr;
  QComboBox* ComboBoxLoraMode = nullptr;
  QLineEdit* EditDefaultSampleRate = nullptr;
  QLineEdit* EditDefaultDuration = nullptr;

  // Tool page: module information read-outs.
  QGroupBox* GroupBoxXBeeModuleConfig24 = nullptr;
  QLineEdit* EditZigBeeChannel = nullptr;
  QLineEdit* EditPAN_ID = nullptr;
  QLineEdit* EditSourceAddress = nullptr;
  QLineEdit* EditCoordinatorEnable = nullptr;
  QLineEdit* EditEncryptionEnable = nullptr;
  QLineEdit* EditMACMode = nullptr;
  QLineEdit* EditRandomDelay = nullptr;
  QLineEdit* EditSleepMode = nullptr;
  QLineEdit* EditTimebeforeSleep = nullptr;
  QLineEdit* EditSleepPeriod = nullptr;
  QLineEdit* EditAPIEnable = nullptr;
  QLineEdit* BaudRate = nullptr;
  QGroupBox* GroupBoxXBeeModuleConfig25 = nullptr;
  QLineEdit* EditXBEEPreambleIDRead = nullptr;
  QLineEdit* EditXBEENetworkIDRead = nullptr;
  QLineEdit* EditBroadcastMultiTransmitsRead = nullptr;
  QLineEdit* EditXBEEPowerLevelRead = nullptr;
  QLineEdit* EditUnicaseRetriesRead = nullptr;
  QLineEdit* EditNetworkHopsRead = nullptr;
  QLineEdit* EditSerialNumberRead = nullptr;
  QLineEdit* EditTransmitOptionsRead = nullptr;
  QLineEdit* EditNodeIdentifierRead = nullptr;
  QLineEdit* EditSleepModeRead = nullptr;
  QLineEdit* EditAPIEnabledRead = nullptr;
  QLineEdit* EditBaudRateRead = nullptr;
  QLineEdit* EditDeviceTypeIdentifierRead = nullptr;
  QGroupBox* GroupBoxLoraModuleConfig = nullptr;
  QLineEdit* EditLoraInfoRadioChannel = nullptr;
  QLineEdit* EditLoraInfoLoraMode = nullptr;
  QLineEdit* EditLoraInfoSyncword = nullptr;
  QLineEdit* EditLoraInfoPowerLevel = nullptr;

  // Restricted Tool page: the twins end in 2.
  QLineEdit* EditSN2 = nullptr;
  QLineEdit* EditPrRating2 = nullptr;
  QLineEdit* EditTpRating2 = nullptr;
  QLineEdit* EditLabelMemCapacity2 = nullptr;
  QLineEdit* EditHousing2 = nullptr;
  QLineEdit* EditTranny2 = nullptr;
  QLineEdit* EditMaxCalP2 = nullptr;
  QLineEdit* EditMaxCalT2 = nullptr;
  QLineEdit* EditCalDate2 = nullptr;
  QLineEdit* EditFirmwareVersion2 = nullptr;
  QLineEdit* EditFrequency2 = nullptr;
  QLineEdit* EditDefaultSampleRate2 = nullptr;
  QLineEdit* EditDefaultDuration2 = nullptr;
  QLineEdit* EditDevID2 = nullptr;
  QLineEdit* EditMemID2 = nullptr;
  QLineEdit* EditSubID2 = nullptr;
  QLineEdit* EditSensorType2 = nullptr;
  QCheckBox* CheckBoxSensorTypePT = nullptr;
  QLabel* LabelXBEEPreambleID2 = nullptr;
  QSpinBox* SpinEditXBEEPreambleID2 = nullptr;
  QLabel* LabelXBEENetworkID2 = nullptr;
  QLineEdit* EditXBEENetworkID2 = nullptr;
  QLabel* LabelXBEEPowerLevel2 = nullptr;
  QSpinBox* SpinEditXBEEPowerLevel2 = nullptr;
  QComboBox* ComboBoxLoraPowerLevel2 = nullptr;
  QLabel* LabelLoraMode2 = nullptr;
  QComboBox* ComboBoxLoraMode2 = nullptr;
  QGroupBox* GroupBoxBatteryInfo2 = nullptr;
  QLineEdit* EditBatteryTotal2 = nullptr;
  QLineEdit* EditBatteryUsed2 = nullptr;
  QLineEdit* EditBatteryLeft2 = nullptr;
  QLineEdit* EditBatteryVolt2 = nullptr;
  QLineEdit* EditBatteryTemp2 = nullptr;
  QPushButton* ButtonSaveDefaultLogging = nullptr;
  QPushButton* ButtonSaveCalInfo2 = nullptr;
  QPushButton* ButtonReadToolInfo2 = nullptr;
  QPushButton* ButtonBatteryRead2 = nullptr;
  QPushButton* ButtonBatterySave2 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One row of SetControlsEnabled.
  struct ControlRule {
    QWidget* control;
    bool needsOpenPort;
  };

  void BuildPages();
  void BuildPageGeneral(QWidget* page);
  void BuildPageProgram(QWidget* page);
  void BuildPageUtilities(QWidget* page);
  void BuildPageGraph(QWidget* page);
  void BuildPageCalibrate(QWidget* page);
  void BuildPageTool(QWidget* page);
  void BuildPageToolTrim(QWidget* page);
  void BuildControlTable();
  // The one wiring table of every control to its handler (MainFormHandlers.cpp).
  void ConnectHandlers();
  void PlaceRadioModuleControls();
  // The address of a memory view from the spin edits it uses (sector and block, with the page
  // and the line when asked); nothing after a conversion error or for a sector the identified
  // tool does not have.
  struct MemoryViewAddress {
    int sector = 0;
    int block = 0;
    int page = 0;
    int line = 0;
  };
  std::optional<MemoryViewAddress> MemoryViewAddressFromSpinEdits(bool withPage, bool withLine);
  // Types ReadData entries 0 .. count - 1 as hex at RichEdit1's insertion point.
  void TypeHex(int count);
  void NumberProgramRows();
  void SelectGridCorner();
  // A cell edit still open in the step table is taken into its cell and closed.
  void CommitGridEdit();
  void ReadSettingsFile();
  void WaitUntilSplashTime(uint32_t start);
  void ReportHandlerError(const char* what);

  // Closes and releases the splash, if it is still up.
  void CloseSplash();

  FormPrompts ownPrompts_;
  Prompts& prompts_;
  LinkEnvironment& environment_;
  std::vector<ControlRule> controlTable_;
  // The grid of the Tool page in which the module group boxes share one cell.
  QGridLayout* toolModuleGrid_ = nullptr;
  QGridLayout* radioSettingsGrid_ = nullptr;
  QGridLayout* trimRadioGrid_ = nullptr;
  TKRVSplash* splash_ = nullptr;
  // The argument of the last SetControlsEnabled: false while an operation runs.
  bool controlsEnabled_ = false;
  // Counts the loads of "View File": a load started meanwhile takes the log over.
  int viewFileLoads_ = 0;
  // The control of the table that had the focus when the controls were disabled; it gets the
  // focus back when they are enabled.
  QPointer<QWidget> focusBeforeDisabling_;
  // True while "Path does not exist." is up: the focus the box takes and gives back is not
  // the user leaving the edit.
  bool refusingWorkingDir_ = false;
};

}  // namespace downsight
