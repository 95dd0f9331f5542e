// The Utilities page's "Download" with raw counts: the job listing in the log, the job-number
// prompts, the save dialog and start time of each job, the graph and the counts record file;
// and "View File".
#include <qcustomplot.h>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "download/JobRecordFile.h"
#include "download/LinkFlashReader.h"
#include "download/PolynomialCalibratorAdapter.h"
#include "download/UtilitiesDownload.h"
#include "download/window/JobGraph.h"
#include "download/window/RecordFileDialog.h"
#include "units/DateTime.h"

namespace downsight {

namespace {

constexpr const char* kOpenFailedText = "An error occurred while opening file.";
constexpr const char* kWriteFailedText = "An error occurred while writing file.";
// "View File" reads this much of the file between two looks at the window's events, and puts
// this many lines into one paragraph of the log.
constexpr qint64 kViewPieceBytes = qint64{1} << 18;
constexpr int kViewLinesPerParagraph = 32;
constexpr int32_t kMaxJobBlocks = kMaxSectorCount * (kLastDataBlock + 1);

// The log's lines as the download writes them.
class PlainTextLog : public DownloadLog {
 public:
  explicit PlainTextLog(QPlainTextEdit* edit)
      : edit_(edit), firstLineTaken_(!edit->document()->isEmpty()) {}
  // An empty document holds one empty block: the first line goes into it, so that an empty first
  // line stays a line of its own.
  void AddLine(const std::string& line) override {
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    if (firstLineTaken_) cursor.insertBlock();
    cursor.insertText(FromUtf8(line));
    firstLineTaken_ = true;
    edit_->moveCursor(QTextCursor::End);
    edit_->ensureCursorVisible();
  }
  // On screen the line changes character by character: an edit of one character lays out and
  // repaints that line alone, where the replacement of a longer run repaints the whole log. Off
  // screen, where nothing is painted, one edit costs less. The cursor is placed by position and
  // each edit is an edit block of its own: a cursor moved by line, or placed or written outside
  // an edit block, lays out the line at once to find its place on the screen, which this
  // cursor, dropped at the end, never needs.
  void SetLastLine(const std::string& line) override {
    const QString text = FromUtf8(line);
    QTextCursor cursor(edit_->document());
    const QTextBlock last = edit_->document()->lastBlock();
    const int start = last.position();
    if (!edit_->isVisible()) {
      cursor.beginEditBlock();
      cursor.setPosition(start);
      cursor.setPosition(start + last.length() - 1, QTextCursor::KeepAnchor);
      cursor.insertText(text);
      cursor.endEditBlock();
      return;
    }
    const QString old = last.text();
    // Replaces the characters from `from` to `to` with `with` (one character or none).
    auto edit = [&](qsizetype from, qsizetype to, const QString& with) {
      cursor.beginEditBlock();
      cursor.setPosition(start + static_cast<int>(from));
      cursor.setPosition(start + static_cast<int>(to), QTextCursor::KeepAnchor);
      if (with.isEmpty()) {
        cursor.removeSelectedText();
      } else {
        cursor.insertText(with);
      }
      cursor.endEditBlock();
    };
    const qsizetype common = std::min(old.size(), text.size());
    for (qsizetype i = 0; i < common; ++i) {
      if (old[i] != text[i]) edit(i, i + 1, QString(text[i]));
    }
    if (old.size() > common) edit(common, old.size(), QString());
    for (qsizetype i = common; i < text.size(); ++i) edit(i, i, QString(text[i]));
  }

 private:
  QPlainTextEdit* edit_;
  bool firstLineTaken_;
};

double ToDateTime(const QDateTime& t) {
  DateTimeParts p;
  p.year = t.date().year();
  p.month = t.date().month();
  p.day = t.date().day();
  p.hour = t.time().hour();
  p.minute = t.time().minute();
  p.second = t.time().second();
  p.millisecond = t.time().msec();
  return EncodeDateTime(p);
}

}  // namespace

void TForm1::ButtonDownloadJobClick() {
  ControlsDisabledScope controls(*this);
  Link.ClearStopRequest();
  if (EditSN->text() == QLatin1String(kNoneSerial)) return;
  // Without this tool's calibration the counts would be converted with whatever the calibrator
  // held before: the download ends here, the load's own report left in the log.
  if (!LoadCoefficientsFromTool()) {
    Link.ClearStopRequest();
    return;
  }
  RichEdit1->clear();
  ListJobsToLog();
  PlainTextLog log(RichEdit1);
  log.AddLine("");
  log.AddLine(kFileListTitle);
  while (!Link.StopWasRequested()) DownloadJobByNumber();
  Link.ClearStopRequest();
  log.AddLine(kFinishedDownloadingLine);
}

void TForm1::ListJobsToLog() {
  WaitCursorScope cursor;
  LinkFlashReader reader(Link);
  PlainTextLog log(RichEdit1);
  const ListingResult listing =
      WriteJobListing(reader, Identity.SectorCount, Identity.DeviceType, log, JobTable);
  UtilitiesJobsListed = listing.jobs;
}

void TForm1::DownloadJobByNumber() {
  Link.ClearStopRequest();
  const QString caption = QString::fromLatin1(kUtilitiesCaption);
  const std::optional<QString> answer =
      prompts().InputBox(caption, QString::fromLatin1(kJobNumberPrompt), QString());
  if (!answer || answer->isEmpty()) {
    Link.RequestStop();
    return;
  }
  const std::optional<int32_t> index = ParseJobNumber(ToUtf8(*answer), UtilitiesJobsListed);
  if (!index) {
    prompts().Message(MessageKind::Warning, caption,
                      FromUtf8(JobNumberOutOfRangeText(ToUtf8(*answer), UtilitiesJobsListed)));
    return;
  }
  GraphJobPoints graph(SeriesPress, SeriesTemp);
  graph.Clear();
  WaitCursorScope cursor;

  UtilitiesJobSetup setup;
  setup.start = JobTable[*index];
  setup.jobNumber = *index + 1;
  setup.sectorCount = Identity.SectorCount;
  setup.subId = Identity.SubID;
  setup.deviceType = Identity.DeviceType;
  setup.units.PressureUnitCode = PressureUnitCode;
  setup.units.TemperatureIsCelsius = TemperatureIsCelsius;
  setup.units.decimalSeparator = UserDecimalSeparator();

  UtilitiesJobHooks hooks;
  hooks.beep = [this] { CalibrationBeep(); };
  hooks.countsFirst = [this] { return CheckBoxSaveCountsFirst->isChecked(); };
  hooks.startJob = [&](const uint8_t* header) -> std::optional<CountsJobStart> {
    NormalCursorScope normal;
    const QString proposed = QStringLiteral("File") + *answer + QStringLiteral(".rec");
    const std::optional<QString> chosen = ChooseRecordFile(prompts(), proposed);
    if (!chosen) return std::nullopt;
    RecordFileName = *chosen;
    // Room for the points of every block up to the listing's next row, so the series never grow
    // by copying.
    JobTableRow first, next;
    if (JobTable.JobRange(*index, first, next)) {
      const int32_t blocks = std::clamp(TotalBlocks(first, next) + 1, 0, kMaxJobBlocks);
      graph.Reserve(static_cast<size_t>(blocks) * kSampleRecordsPerBlock);
    }
    if (Identity.DeviceType == kDeviceLoRa900) {
      Downloaded.JobStartTime = StartTimeToDateTime(BlockHeaderStartTime(header));
    } else {
      // Cancel takes the current date and time; a text that is no date and time is asked again.
      for (;;) {
        const QDateTime now = QDateTime::currentDateTime();
        const QString shown = UserDateTimeText(now);
        const std::optional<QString> typed =
            prompts().InputBox(caption, QString::fromLatin1(kStartTimePrompt), shown);
        // The default taken as it stands is the time shown, even in a locale whose own text the
        // date parser cannot read back.
        if (!typed || typed->trimmed() == shown.trimmed()) {
          Downloaded.JobStartTime = ToDateTime(now.addMSecs(-now.time().msec()));
          break;
        }
        if (const std::optional<DateTimeParts> t = ParseDateTimeText(*typed, UserLocale())) {
          Downloaded.JobStartTime = EncodeDateTime(*t);
          break;
        }
        prompts().Message(MessageKind::Error, caption,
                          QStringLiteral("'%1' is not a valid date and time.").arg(*typed));
      }
    }
    CountsJobStart start;
    start.path = FileName8(*chosen);
    start.logName = ToUtf8(*chosen);
    start.header.JobStartTime = Downloaded.JobStartTime;
    start.header.fileName = ToUtf8(*chosen);
    start.header.serialNumber = ToUtf8(EditSN->text());
    start.header.calibrationDate = ToUtf8(EditCalDate->text());
    start.header.timeSeparator = UserTimeSeparator();
    return start;
  };
  hooks.plot = [&graph](const CountsBlockPoints& points) {
    graph.Append(points.hours, points.pressure, points.temperature, points.count);
  };

  LinkFlashReader reader(Link);
  PlainTextLog log(RichEdit1);
  const PolynomialCalibratorAdapter calibration(*Calibrator);
  const UtilitiesJobResult result = DownloadCountsJob(reader, setup, calibration, hooks, log);
  if (SeriesPress->dataCount() > 0) Chart1->rescaleAxes(true);
  Chart1->replot(QCustomPlot::rpQueuedReplot);
  if (result.end == UtilitiesJobEnd::FileFailed) {
    // The samples written so far stay in the file; the download ends here.
    NormalCursorScope normal;
    const QString text =
        QString::fromLatin1(result.fileCreated ? kWriteFailedText : kOpenFailedText) +
        QLatin1Char('\n') + FromUtf8(result.fileName) + QLatin1Char('\n') +
        QString::fromLocal8Bit(result.reason.c_str());
    prompts().Message(MessageKind::Error, caption, text);
    Link.RequestStop();
  }
}

void TForm1::ButtonViewFileClick() {
  WaitCursorScope cursor;
  if (RecordFileName.isEmpty()) {
    NormalCursorScope normal;
    prompts().Message(MessageKind::Error, QString::fromLatin1(kUtilitiesCaption),
                      QStringLiteral("No record file has been written yet."));
    return;
  }
  QFile file(RecordFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    NormalCursorScope normal;
    prompts().Message(
        MessageKind::Error, QString::fromLatin1(kUtilitiesCaption),
        QStringLiteral("The file %1 cannot be opened: %2").arg(RecordFileName, file.errorString()));
    return;
  }
  // A file of hundreds of megabytes is loaded piece by piece with the window's events handled
  // between the pieces. The log holds many lines to a paragraph, which keeps its memory near
  // twice the file's size; it shows and copies them line by line all the same.
  const int load = ++viewFileLoads_;
  const bool wasEnabled = controlsEnabled_;
  if (wasEnabled) SetControlsEnabled(false);  // no operation writes the log meanwhile
  // A load started meanwhile has ended before this one goes on: this one, the first, restores.
  const auto restore = qScopeGuard([this, wasEnabled] {
    RichEdit1->setUndoRedoEnabled(true);
    if (wasEnabled) SetControlsEnabled(true);
  });
  // As a text set whole, the file's text is no step to undo.
  RichEdit1->clear();
  RichEdit1->setUndoRedoEnabled(false);
  RecordFileTextDecoder decoder(QChar::LineSeparator, u'\n', kViewLinesPerParagraph);
  QByteArray piece(kViewPieceBytes, Qt::Uninitialized);
  QString text;
  for (;;) {
    const qint64 n = file.read(piece.data(), piece.size());
    if (n < 0) {
      NormalCursorScope normal;
      prompts().Message(
          MessageKind::Error, QString::fromLatin1(kUtilitiesCaption),
          QStringLiteral("The file %1 cannot be read: %2").arg(RecordFileName, file.errorString()));
      return;
    }
    if (n == 0) break;
    text.resize(n + 1);
    text.resize(static_cast<qsizetype>(decoder.Decode(piece.constData(), static_cast<size_t>(n),
                                                      reinterpret_cast<char16_t*>(text.data()))));
    QTextDocument* document = RichEdit1->document();
    QTextBlock from = document->lastBlock();
    if (document->isEmpty()) {
      // As a text set whole: the caret stays at the start, ahead of the pieces that follow.
      RichEdit1->setPlainText(text);
      from = document->firstBlock();
    } else {
      QTextCursor end(document);
      end.movePosition(QTextCursor::End);
      end.insertText(text);
    }
    // A paragraph not laid out yet counts as one line; the scroll bar counts each of its lines.
    for (QTextBlock block = from; block.isValid(); block = block.next())
      block.setLineCount(static_cast<int>(block.text().count(QChar::LineSeparator)) + 1);
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    Link.ProcessMessages();
    // The window closed, or "View File" clicked again, meanwhile: this load ends here.
    if (Link.ProgramClosing() || load != viewFileLoads_) return;
  }
  // The last line is a paragraph of its own, as the lines the log writes after it: a download
  // running meanwhile rewrites only that line.
  const QTextBlock last = RichEdit1->document()->lastBlock();
  const int cut = last.text().lastIndexOf(QChar::LineSeparator);
  if (cut >= 0) {
    QTextCursor separator(last);
    separator.setPosition(last.position() + cut);
    separator.setPosition(last.position() + cut + 1, QTextCursor::KeepAnchor);
    separator.insertText(QStringLiteral("\n"));
  }
}

}  // namespace downsight
