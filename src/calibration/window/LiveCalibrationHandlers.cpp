// The Calibrate page's readings: "Start" asks the tool for its raw counts again and again until a
// stop request, and shows each reading with its running averages; "Stop" ends the wait at once.
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "calibration/CalibrationData.h"

namespace downsight {

namespace {

// The filter box as a whole number; false after telling the user why it is none.
bool ReadFilter(TForm1& form, int& filter) {
  const QString text = form.SpinEditCalibrateFilter->text();
  if (ParseFilterText(text.toStdString(), filter)) return true;
  form.prompts().Error(
      QStringLiteral("'%1' is not a valid integer value. The filter must be a whole number; "
                     "no reading was taken.")
          .arg(text));
  return false;
}

bool UsesFilter(uint32_t subId) {
  return subId != kSensorQuartzPressure;
}

}  // namespace

void TForm1::ButtonCalibrateStartClick() {
  int filter = 0;
  if (UsesFilter(Identity.SubID) && !ReadFilter(*this, filter)) return;
  ControlsDisabledScope controls(*this);
  // A failed load is reported by the load itself; the readings use what the calibrator holds.
  LoadCoefficientsFromTool();
  // A stop or the close of the window during the load ends the run before its first reading.
  const bool stopped = LastCalibrationLoad == CalibrationLoadResult::Stopped;
  Link.ClearStopRequest();
  if (stopped || !Link.PortInUse()) return;
  // Runs until a stop request: the Stop buttons or the close of the window.
  bool first = true;
  do {
    ReadCalibrationSample(first);
    first = false;
  } while (!Link.StopWasRequested() && Link.PortInUse());
  Link.ClearStopRequest();
}

void TForm1::ButtonCalibrateStopClick() {
  Link.RequestStopNow();
}

void TForm1::ReadCalibrationSample(bool First) {
  int filter = 0;
  if (UsesFilter(Identity.SubID) && !ReadFilter(*this, filter)) {
    Link.RequestStop();  // the run ends; nothing was sent
    return;
  }
  const LiveSample sample = RequestLiveCounts(Link, Identity.SubID, filter);
  if (sample.outcome == LiveSampleOutcome::Reading) {
    const char separator = UserDecimalSeparator();
    const LiveReadout r = TakeLiveReading(PressureCountHistory, TemperatureCountHistory,
                                          sample.reply, First, Identity.SubID, *Calibrator,
                                          PressureUnitCode, TemperatureIsCelsius, separator);
    const auto show = [](QLineEdit* edit, const std::string& text) {
      edit->setText(QString::fromStdString(text));
    };
    show(EditCalibrateTime, r.onTime);
    show(EditCalibratePDiff, r.pressureDifference);
    show(EditCalibrateTDiff, r.temperatureDifference);
    show(EditCalibratePCounts, r.pressureCounts);
    show(EditCalibrateTCounts, r.temperatureCounts);
    show(EditCalibratePAvg, r.pressureAverage);
    show(EditCalibrateTAvg, r.temperatureAverage);
    show(EditCalibratePVar, r.pressureSpread);
    show(EditCalibrateTVar, r.temperatureSpread);
    show(EditCalibrateP, r.pressure);
    show(EditCalibrateT, r.temperature);
  } else if (sample.outcome == LiveSampleOutcome::NoReply) {
    EditCalibrateP->setText(QString::fromLatin1(kBadReplyText));
    EditCalibrateT->setText(QString::fromLatin1(kBadReplyText));
  }
  CalibrationBeep();
}

}  // namespace downsight
