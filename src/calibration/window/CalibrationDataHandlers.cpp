// The main window's side of the tool's calibration data: the load that every conversion of counts
// starts with, "Get Cal Data" on the Tool page and "Save Dat To Tool" on the Utilities page.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "calibration/CalibrationData.h"

namespace downsight {

namespace {

const char* const kDatFilter = "Cal Data files (*.dat);;any files (*.*)";
const char* const kDatDefaultExtension = "dat";
const char* const kDatDefaultName = "test.dat";
const char* const kOpenDialogTitle = "Open";
// The save fits the file with this degree in both counts, whatever the tool reported.
constexpr int kSaveDegree = 4;
const char* const kSensorTypeUnknownMessage =
    "The tool's settings could not be read, so its sensor type is not known and the calibration "
    "data was not saved. Read the tool again (Read Tool Info) and save once its settings are "
    "shown.";

// A name typed without an extension stands for the .dat file of that name.
QString WithDefaultExtension(const QString& path) {
  const QFileInfo info(path);
  if (!info.suffix().isEmpty() || info.exists()) return path;
  const QString withExtension = path + QLatin1Char('.') + QLatin1String(kDatDefaultExtension);
  return QFileInfo::exists(withExtension) ? withExtension : path;
}

void AppendToLastLine(QPlainTextEdit* edit, const QString& text) {
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
}

// The calibrator's own message boxes go through the prompts, and it reads numbers with the user's
// decimal separator.
void PrepareCalibrator(TForm1& form) {
  if (!form.Calibrator) form.Calibrator = std::make_unique<TPolynomialCalibrator>();
  form.Calibrator->DecimalSeparator = UserDecimalSeparator();
  Prompts* prompts = &form.prompts();
  form.Calibrator->ShowMessage = [prompts](const std::string& text) {
    prompts->Message(MessageKind::Plain, QString(), FromTool8(text));
  };
}

}  // namespace

void TForm1::CalibrationBeep() {
  prompts().Beep();
}

bool TForm1::LoadCoefficientsFromTool() {
  PrepareCalibrator(*this);
  WaitCursorScope cursor;
  const int order = Identity.PolynomialOrder != 0 ? Identity.PolynomialOrder : kPolynomialOrder;
  const CalibrationLoad load = LoadCalibrationFromTool(Link, *Calibrator, kToolDatFileName, order);
  LastCalibrationLoad = load.result;
  switch (load.result) {
    case CalibrationLoadResult::CommunicationsError:
      RichEdit1->appendPlainText(QString::fromLatin1(kCommunicationsErrorLine));
      return false;
    case CalibrationLoadResult::Stopped:
      return false;
    case CalibrationLoadResult::FileNotWritten:
      prompts().Error(QString::fromLocal8Bit(load.message.c_str()));
      return false;
    default:
      break;
  }
  CalDate = load.summary.CalDate;
  switch (load.result) {
    case CalibrationLoadResult::Loaded:
      MaxCalPressure = load.summary.MaxCalPressure;
      MaxCalTemperature = load.summary.MaxCalTemperature;
      return true;
    case CalibrationLoadResult::BadNumber:
      prompts().Error(FromTool8(load.message));
      return false;
    default:
      prompts().Message(MessageKind::Plain, QString(),
                        QString::fromLatin1(kLoadPolynomialErrorMessage));
      return false;
  }
}

void TForm1::ButtonReadCalInfoClick() {
  ControlsDisabledScope controls(*this);
  const QString blank = QStringLiteral(" ");
  EditMaxCalP->setText(blank);
  EditMaxCalT->setText(blank);
  EditCalDate->setText(blank);
  LoadCoefficientsFromTool();
  const char separator = UserDecimalSeparator();
  EditCalDate->setText(FromTool8(CalDate));
  EditMaxCalT->setText(FromTool8(GeneralFloatText(MaxCalTemperature, separator)));
  EditMaxCalP->setText(FromTool8(GeneralFloatText(MaxCalPressure, separator)));
}

void TForm1::SaveDatFileToTool() {
  // The polynomial for the EEPROM follows the sensor type of the tool's settings record; without
  // that record an RTD tool would get the pressure polynomial, so nothing is erased or written.
  if (!SettingsRecordKnown) {
    prompts().Error(QString::fromLatin1(kSensorTypeUnknownMessage));
    return;
  }
  PrepareCalibrator(*this);
  const std::optional<QString> chosen =
      prompts().OpenFile(QString::fromLatin1(kOpenDialogTitle), WorkingDirectory,
                         QString::fromLatin1(kDatFilter), QString::fromLatin1(kDatDefaultName));
  if (!chosen || chosen->isEmpty()) return;
  const QString fullName = QFileInfo(WithDefaultExtension(*chosen)).absoluteFilePath();
  WaitCursorScope cursor;

  // Everything that could leave the tool without usable calibration data is checked before the
  // block is erased.
  std::string bytes, error;
  long long fileSize = 0;
  if (!ReadCalibrationFile(FileName8(fullName), bytes, fileSize, error)) {
    prompts().Error(QString::fromLocal8Bit(error.c_str()));
    return;
  }
  if (!CheckCalibrationFileForTool(bytes, fileSize, Calibrator->DecimalSeparator, error)) {
    prompts().Error(FromTool8(error));
    return;
  }
  if (!Calibrator->SetUpFromDatFile(FileName8(fullName), kSaveDegree, kSaveDegree, kSaveDegree,
                                    kSaveDegree)) {
    prompts().Message(MessageKind::Plain, QString(),
                      QString::fromLatin1(kLoadPolynomialErrorMessage));
    return;
  }

  CalibrationSaveLog log;
  log.AddLine = [this](const std::string& line) {
    RichEdit1->appendPlainText(QString::fromStdString(line));
  };
  log.AppendToLastLine = [this](const std::string& text) {
    AppendToLastLine(RichEdit1, QString::fromStdString(text));
  };
  log.Beep = [this] { CalibrationBeep(); };
  WriteCalibrationToTool(Link, fullName.toStdString(), bytes, static_cast<long long>(bytes.size()),
                         Calibrator->CalInfo, ToolSettings.SensorType, log);
}

void TForm1::ButtonSaveDatClick() {
  ControlsDisabledScope controls(*this);
  SaveDatFileToTool();
}

}  // namespace downsight
