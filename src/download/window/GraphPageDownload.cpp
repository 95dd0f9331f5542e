// The Graph page's downloads: "Download" and "Download All", the job directory scan with its
// waiting window and job dialog, and the window's side of one job's download (progress window,
// calibration data, record file name and header, closing messages, the graph).
#include <qcustomplot.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/ProgressFrm.h"
#include "app/RadioGroup.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "app/WaitingInformationFrm.h"
#include "download/LinkFlashReader.h"
#include "download/PolynomialCalibratorAdapter.h"
#include "download/RecordFileNames.h"
#include "download/window/DownloadDialogue.h"
#include "download/window/JobGraph.h"
#include "download/window/RecordFileDialog.h"

namespace downsight {

namespace {

constexpr int kMonths = 12;

// Date and time are taken from a single reading of the clock, since two readings could fall on
// either side of midnight. Seconds are not filled in.
LocalDateTime Now() {
  const QDateTime now = QDateTime::currentDateTime();
  LocalDateTime t;
  t.year = now.date().year();
  t.month = now.date().month();
  t.day = now.date().day();
  t.hour = now.time().hour();
  t.minute = now.time().minute();
  return t;
}

MonthNames LocaleMonthNames() {
  const QLocale locale = UserLocale();
  MonthNames names;
  // QLocale counts months from 1 and the array from 0, so January (m = 1) goes to names[0].
  for (int m = 1; m <= kMonths; ++m) {
    names[static_cast<size_t>(m - 1)] = ToUtf8(locale.monthName(m, QLocale::ShortFormat));
  }
  return names;
}

// Lets the job's download put its points into the graphs for the scope.
class PointsIntoGraphs {
 public:
  PointsIntoGraphs(DownloadedJob& job, QCPGraph* pressure, QCPGraph* temperature)
      : job_(job), graphs_(pressure, temperature) {
    // The job keeps a bare pointer to a member of this object, so the guard has to outlive the
    // download that writes through it.
    job_.points = &graphs_;
  }
  ~PointsIntoGraphs() { job_.points = nullptr; }
  // A copy's destructor would clear the job's pointer while the first guard is still in use.
  PointsIntoGraphs(const PointsIntoGraphs&) = delete;
  PointsIntoGraphs& operator=(const PointsIntoGraphs&) = delete;

 private:
  DownloadedJob& job_;
  GraphJobPoints graphs_;
};

}  // namespace

// Leaves its result in JobTable and SelectedJob. With the dialog, SelectedJob is the row the user
// picked; without it, the last job's index, which "Download All" uses as its upper bound.
void TForm1::ScanJobDirectory(bool ShowDialog) {
  // Reset first, so that a failed scan or a cancelled dialog leaves -1, which both callers test
  // for.
  SelectedJob = -1;
  JobScanResult scan;
  {
    // The inner block destroys the waiting window before an error message or the job dialog opens.
    auto waiting = std::make_unique<TWaitingInformationForm>(this);
    waiting->showMessage(QString::fromLatin1(kScanWaitingText));
    LinkFlashReader reader(Link);
    scan = WalkJobDirectory(reader, Identity.SectorCount, Identity.DeviceType);
  }
  // Stored before the status check, so a failed scan replaces the previous table too. DownloadJob
  // later takes its row range from here.
  JobTable = scan.table;
  if (scan.status != ScanStatus::Complete) {
    NormalCursorScope cursor;
    prompts().Message(MessageKind::Error, QString::fromLatin1(kScanFailedCaption),
                      FromUtf8(ScanFailedText(scan)));
    return;
  }
  if (!ShowDialog) {
    SelectedJob = scan.LastJobIndex();
    return;
  }
  TDownloadDlg dialog(this);
  dialog.SetSerialNumber(EditSN->text());
  for (const std::string& line : scan.jobLines) dialog.AddJob(FromUtf8(line));
  NormalCursorScope cursor;
  if (prompts().RunModal(dialog) != QDialog::Accepted) return;
  int version = 0;
  // Still -1 when a double-click accepted the dialog with no line selected; the caller then stops
  // as after a cancel.
  SelectedJob = dialog.GetSelection(version);
}

// Downloads the job with this index, counted from 0, into RecordFileName. A scan must have filled
// JobTable and the caller must have set the file name. The graph's series may be left hidden, so
// ShowDownloadedSeries has to follow.
bool TForm1::DownloadJob(int32_t JobIndex) {
  // Has to come before the calibration load: it drops a request left from earlier, whereas
  // clearing after the load would lose a stop made during it.
  Link.ClearStopRequest();
  auto progress = std::make_unique<TProgressForm>(this);
  progress->SetCaptions(QString::fromLatin1(kDownloadCaptionPrefix) + QString::number(JobIndex + 1),
                        QString::fromLatin1(kDownloadingMessage),
                        QString::fromLatin1(kTimeRemainingCaption));

  JobDownloadSetup setup;
  JobTable.JobRange(JobIndex, setup.startRow, setup.endRow);
  setup.sectorCount = Identity.SectorCount;
  setup.subId = Identity.SubID;
  setup.deviceType = Identity.DeviceType;
  setup.atmosphericFloor = ToolSettings.AtmosphericPressure;
  setup.floorFromTool = SettingsRecordKnown;
  setup.clearStopRequest = false;  // a stop during the calibration load still counts
  setup.coefficientsLoaded = LoadCoefficientsFromTool();
  // After a failed load the series are not hidden here, but DownloadJobToFile is still called and
  // gets the flag.
  if (setup.coefficientsLoaded) {
    // The job's points replace the graph's (the walk clears them); both series stay hidden
    // until they are complete.
    SeriesPress->setVisible(false);
    SeriesTemp->setVisible(false);
  }

  JobRecordHeader header;
  header.serialNumber = ToUtf8(EditSN->text());
  header.calibrationDate = ToUtf8(EditCalDate->text());
  header.pressureUnitText = ToUtf8(RadioGroupPressureUnits->SelectedText());
  header.temperatureUnitText = ToUtf8(RadioGroupTempUnits->SelectedText());
  header.pressureRating = ToUtf8(EditPrRating->text());
  RecordUnits units;
  units.PressureUnitCode = PressureUnitCode;
  units.TemperatureIsCelsius = TemperatureIsCelsius;
  units.decimalSeparator = UserDecimalSeparator();

  const auto onBlock = [&progress](const DownloadProgress& p) {
    progress->SetProgress(p.percent, FromUtf8(p.timeText));
    // The window stays unseen until a block reports a sector start; its values are set first, so
    // it opens with current figures.
    if (p.sectorStart) progress->show();
  };
  RecordFileHooks hooks;
  // The same window serves the saving stage, with new captions and the bar back at 0.
  hooks.onOpened = [&progress] {
    progress->SetCaptions(QString::fromLatin1(kSavingCaption), QString::fromLatin1(kSavingMessage),
                          QString::fromLatin1(kTimeRemainingCaption));
    progress->SetProgress(0, QString());
    progress->show();
  };
  hooks.setProgress = [this, &progress](int32_t percent, const std::string& timeText) {
    progress->SetProgress(percent, FromUtf8(timeText));
    Link.ProcessMessages();
  };
  hooks.tickCount = [this] { return environment().TickCount(); };

  LinkFlashReader reader(Link);
  const PolynomialCalibratorAdapter calibration(*Calibrator);
  // The points go straight into the two series.
  const PointsIntoGraphs intoGraphs(Downloaded, SeriesPress, SeriesTemp);
  const DownloadOutcome outcome =
      DownloadJobToFile(reader, setup, calibration, Downloaded, onBlock, FileName8(RecordFileName),
                        header, units, hooks);
  // The callbacks hold references to this pointer, so the window can go only after the download
  // has returned; it goes before the messages so as not to stand beside them.
  progress.reset();

  NormalCursorScope cursor;
  for (const std::string& message : outcome.messages) {
    prompts().Message(MessageKind::Error, QString::fromLatin1(kJobDownloadCaption),
                      FromUtf8(message));
  }
  return outcome.result;
}

void TForm1::ShowDownloadedSeries() {
  const uint32_t subId = Identity.SubID;
  // Visibility depends on the sub ID and on the number of points, and must be settled before the
  // rescale, which takes only visible series into account.
  SeriesPress->setVisible(PressureSeriesVisible(subId, SeriesPress->dataCount()));
  SeriesTemp->setVisible(TemperatureSeriesVisible(subId, SeriesTemp->dataCount()));
  if (SeriesPress->visible() || SeriesTemp->visible()) Chart1->rescaleAxes(true);
  // Replots even when both series are hidden, so that curves drawn earlier disappear; the axes
  // then keep their ranges.
  Chart1->replot();
}

void TForm1::ButtonDownloadClick() {
  WaitCursorScope cursor;
  ControlsDisabledScope controls(*this);
  ScanJobDirectory(true);
  if (SelectedJob < 0) return;
  const QString proposed = FromUtf8(
      DefaultJobFileName(ToUtf8(EditSN->text()), SelectedJob + 1, Now(), LocaleMonthNames()));
  const std::optional<QString> chosen = ChooseRecordFile(prompts(), proposed);
  if (!chosen) return;
  // DownloadJob takes its target from this member, so it is set before the call.
  RecordFileName = *chosen;
  DownloadJob(SelectedJob);
  // Runs whatever DownloadJob returned, because that call may have hidden the series and nothing
  // else here shows them again.
  ShowDownloadedSeries();
}

void TForm1::ButtonDownloadAllClick() {
  WaitCursorScope cursor;
  ControlsDisabledScope controls(*this);
  ScanJobDirectory(false);
  if (SelectedJob < 0) return;
  const QString proposed =
      FromUtf8(DefaultAllJobsFileName(ToUtf8(EditSN->text()), Now(), LocaleMonthNames()));
  const std::optional<ChosenName> chosen = AskRecordFileName(prompts(), proposed);
  if (!chosen) return;
  // Every job gets a file of its own; one question covers all that exist already.
  const std::vector<std::string> names = JobFileNames(FileName8(chosen->path), SelectedJob);
  // Asked before the first download, so a refusal leaves with no job read.
  if (!MayReplace(prompts(), names)) return;
  // SelectedJob is the last index, not a count, so the bound is inclusive: 2 means three jobs,
  // with names[0] to names[2].
  for (int32_t i = 0; i <= SelectedJob; ++i) {
    RecordFileName = FromFileName8(names[static_cast<size_t>(i)]);
    DownloadJob(i);
  }
  // Called once after the loop: a job's points replace those of the job before, so the graph does
  // not accumulate all the jobs.
  ShowDownloadedSeries();
}

}  // namespace downsight
