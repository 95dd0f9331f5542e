// The settings file, the two views, the view chord and the General page's working directory.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>

#include "app/MainForm.h"
#include "app/PageTabsAccessible.h"
#include "app/RadioGroup.h"
#include "app/SettingsFile.h"
#include "tool/ToolRecords.h"

namespace downsight {

namespace {

constexpr int kFullHeight = 700;
constexpr int kRestrictedHeight = 430;

// The view chord: these three modifiers held together with the key.
constexpr Qt::KeyboardModifiers kViewChordModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
constexpr int kViewChordKey = Qt::Key_V;

// The file is four short lines; anything past this is not read.
constexpr qint64 kSettingsReadLimit = 64 * 1024;
// Lines quoted in a message are cut to this length.
constexpr int kQuotedLineLimit = 40;

QString SettingsPath() {
  return QDir::toNativeSeparators(
      QFileInfo(QString::fromLatin1(kSettingsFileName)).absoluteFilePath());
}

QString Quoted(const std::string& text) {
  QString line = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  if (line.size() > kQuotedLineLimit) line = line.left(kQuotedLineLimit) + QStringLiteral("...");
  return QLatin1Char('"') + line + QLatin1Char('"');
}

int DefaultOfLine(int line) {
  switch (line) {
    case 1:
      return kDefaultLanguageIndex;
    case 2:
      return kDefaultPressureIndex;
    default:
      return kDefaultTemperatureIndex;
  }
}

}  // namespace

void TForm1::SaveSettings() {
  const std::string bytes = FormatSettingsFile(
      RadioGroupLanguage->currentIndex(), RadioGroupPressureUnits->currentIndex(),
      RadioGroupTempUnits->currentIndex(), ViewMode == ViewModes::Full);
  QFile file(QString::fromLatin1(kSettingsFileName));
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  ok = ok && file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                 static_cast<qint64>(bytes.size());
  ok = ok && file.flush();
  const QString error = file.errorString();
  file.close();
  ok = ok && file.error() == QFileDevice::NoError;
  if (!ok) {
    prompts_.Error(QStringLiteral("The settings file \"%1\" could not be written: %2\n"
                                  "The choice stays in effect for this run.")
                       .arg(SettingsPath(), error));
  }
}

void TForm1::ReadSettingsFile() {
  const QString name = QString::fromLatin1(kSettingsFileName);
  const QFileInfo info(name);
  if (!info.exists() || info.isDir()) {
    // A first start: the file gets the layout's choices and the restricted view.
    SaveSettings();
    ApplyLanguage();
    ApplyUnits();
    return;
  }

  SettingsValues values;
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    prompts_.Error(QStringLiteral("The settings file \"%1\" could not be read: %2\n"
                                  "The default settings are used for this run.")
                       .arg(SettingsPath(), file.errorString()));
  } else {
    const QByteArray content = file.read(kSettingsReadLimit);
    const ParsedSettings parsed =
        ParseSettingsFile(std::string(content.constData(), static_cast<size_t>(content.size())));
    values = parsed.Values;
    if (!parsed.Errors.empty()) {
      QString text =
          QStringLiteral("The settings file \"%1\" has lines that are not whole numbers:")
              .arg(SettingsPath());
      for (const SettingsLineError& error : parsed.Errors) {
        text += QLatin1Char('\n');
        if (error.Text.empty()) {
          text += QStringLiteral("line %1 is empty").arg(error.Line);
        } else {
          text += QStringLiteral("line %1 holds %2").arg(error.Line).arg(Quoted(error.Text));
        }
        text += QStringLiteral("; the default %1 is used.").arg(DefaultOfLine(error.Line));
      }
      prompts_.Error(text);
    }
  }

  // Selecting the stored items runs no click handler, so the file is not rewritten here.
  RadioGroupLanguage->setCurrentIndex(values.LanguageIndex);
  RadioGroupPressureUnits->setCurrentIndex(values.PressureIndex);
  RadioGroupTempUnits->setCurrentIndex(values.TemperatureIndex);
  if (values.FullView) SetViewMode(ViewModes::Full);
  ApplyLanguage();
  ApplyUnits();
}

void TForm1::SetViewMode(uint8_t Mode) {
  ViewMode = Mode;
  const bool full = Mode == ViewModes::Full || Mode == ViewModes::FullUnsaved;
  const bool restricted = !full;

  PageControl1->setTabVisible(kPageProgram, full);
  PageControl1->setTabVisible(kPageUtilities, full);
  PageControl1->setTabVisible(kPageCalibrate, full);
  PageControl1->setTabVisible(kPageToolTrim, restricted);
  PageControl1->setTabVisible(kPageTool, full);
  NotifyTabsChanged(PageControl1->tabBar());

  for (QPushButton* button : {ButtonReadToolInfo, ButtonSaveCalInfo, ButtonReadCalInfo,
                              ButtonBatteryRead, ButtonBatterySave}) {
    button->setVisible(full);
  }
  ComboBoxSensorType->setEnabled(full);
  ComboBoxSensorUnits->setEnabled(full);
  for (QGroupBox* box : {GroupBoxXBeeModuleConfig25, GroupBoxXBeeModuleConfig24,
                         GroupBoxLoraModuleConfig, GroupBoxSensorConfig}) {
    box->setVisible(full);
  }
  ConfigureRadioControls(Identity.DeviceType == kDeviceZigBee24,
                         Identity.DeviceType == kDeviceXBee915,
                         Identity.DeviceType == kDeviceLoRa900);

  if (restricted) {
    PageControl1->setCurrentIndex(kPageGraph);
    resize(width(), kRestrictedHeight);
  } else {
    PageControl1->setCurrentIndex(kPageGeneral);
    resize(width(), kFullHeight);
  }
}

void TForm1::FormKeyDown(int Key, Qt::KeyboardModifiers Shift, bool autoRepeat) {
  // A held chord toggles once, not at the key's repeat rate.
  if (autoRepeat || Key != kViewChordKey) return;
  if ((Shift & kViewChordModifiers) != kViewChordModifiers) return;
  Guarded([this] {
    if (ViewMode == ViewModes::Full || ViewMode == ViewModes::FullUnsaved) {
      SetViewMode(ViewModes::Restricted);
    } else {
      SetViewMode(ViewModes::FullUnsaved);
    }
    SaveSettings();
    // The controls of the pages just shown follow the port state, unless an operation that
    // disabled them is still running.
    SetControlsEnabled(controlsEnabled_);
  });
}

void TForm1::EditWorkingDirExit() {
  if (refusingWorkingDir_) return;
  const QString text = EditWorkingDir->text();
  if (!text.isEmpty() && QFileInfo(text).isDir()) {
    WorkingDirectory = text;
    return;
  }
  // The accepted directory itself may have gone since; there is nothing better to put back.
  if (text == WorkingDirectory) return;
  {
    refusingWorkingDir_ = true;
    const auto done = qScopeGuard([this] { refusingWorkingDir_ = false; });
    prompts_.Information(QStringLiteral("Path does not exist."));
  }
  // The accepted directory goes back without another check.
  const QSignalBlocker blocker(EditWorkingDir);
  EditWorkingDir->setText(WorkingDirectory);
}

void TForm1::EditDefaultSampleRate2Exit() {
  EditDefaultSampleRate->setText(EditDefaultSampleRate2->text());
}

void TForm1::EditDefaultDuration2Exit() {
  EditDefaultDuration->setText(EditDefaultDuration2->text());
}

void TForm1::EditBatteryTotal2Exit() {
  EditBatteryTotal->setText(EditBatteryTotal2->text());
}

}  // namespace downsight
