// The Program page's operations: "Program Tool" (the sampling program built from the step table,
// logged, written and read back, with its estimates), "Get Program" and "Print Screen".
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTime>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "link/LinkConstants.h"
#include "tool/SamplingProgram.h"
#include "tool/ToolCodes.h"
#include "tool/window/ProgramPage.h"

namespace downsight {

namespace {

// A lost or corrupt reply to the program's read is asked for once more.
constexpr int kProgramReadTries = 2;
constexpr const char* kPrintTitle = "Print Screen";

// The user's long time format (the time zone has no place in the log or on the page) and short
// date.
QString LongTimeText(const QTime& time) {
  return UserLongTimeText(time);
}

QString ShortDateText(const QDate& date) {
  return UserShortDateText(date);
}

// "Vessa.log" in the current directory, appended to; every line ends with CR LF and is handed to
// the system at once, so a failure is seen at the line that met it.
class ProgrammingLogFile {
 public:
  ProgrammingLogFile()
      : file_(QDir::current().absoluteFilePath(QString::fromLatin1(kProgrammingLogName))) {}

  bool Open() {
    if (file_.open(QIODevice::WriteOnly | QIODevice::Append)) return true;
    Fail(QStringLiteral("could not be opened"));
    return false;
  }
  bool Write(const QString& line) {
    if (!error_.isEmpty()) return false;
    const QByteArray bytes = line.toLatin1() + "\r\n";
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
      Fail(QStringLiteral("could not be written"));
      return false;
    }
    return true;
  }
  const QString& Error() const { return error_; }

 private:
  void Fail(const QString& what) {
    error_ = QStringLiteral("The programming log %1 %2: %3")
                 .arg(QDir::toNativeSeparators(file_.fileName()), what, file_.errorString());
  }

  QFile file_;
  QString error_;
};

}  // namespace

void TForm1::ButtonProgramToolClick() {
  // A step still being typed belongs to the program.
  CommitGridEdit();
  if (SerialPort* port = Link.Comm1()) port->DiscardInput();
  Link.ClearStopRequest();
  WaitCursorScope cursor;
  ControlsDisabledScope controls(*this);
  const char separator = UserDecimalSeparator();
  const auto report = [this](const QString& text) {
    NormalCursorScope arrow;
    prompts().Message(MessageKind::Error, QString::fromLatin1(kProgramMessageTitle), text);
  };

  // Every entry is checked before anything is logged, erased or written.
  std::vector<StepCells> rows;
  for (int row = kFirstStepRow; row <= kLastStepRow; ++row)
    rows.push_back({ToUtf8(GridCell(kRateCol, row)), ToUtf8(GridCell(kHoursCol, row))});
  std::vector<ProgramStep> steps;
  if (const std::optional<StepEntryError> error = ReadProgramSteps(rows, separator, steps)) {
    report(FromUtf8(error->message));
    return;
  }
  const SamplingProgram program =
      BuildSamplingProgram(steps, Identity.SubID == kSensorQuartzPressure);

  ProgrammingLogFile log;
  bool logged = log.Open() &&
                log.Write(EditSN->text() + QLatin1Char(' ') + ShortDateText(QDate::currentDate()) +
                          QStringLiteral("   ") + LongTimeText(QTime::currentTime()));
  for (const std::string& line : ProgramStepLogLines(steps, separator))
    logged = logged && log.Write(FromUtf8(line));
  if (!logged) {
    // Without its record in the log the tool is left as it is.
    report(log.Error());
    return;
  }

  // After a close of the window nothing more is sent, shown or logged: the wait it cut short
  // took whatever the buffer held.
  const auto closed = [this] { return Link.ProgramClosing() || !Link.PortInUse(); };
  if (EraseDataFiles()) log.Write(QString::fromLatin1(kDataErasedLine));
  if (closed()) return;
  const bool erased = Link.EraseFlashBlock(kProgramSector, kProgramBlock);
  if (closed()) return;
  if (erased) {
    SetGridCell(kStatusCol, kStatusRow, QString::fromLatin1(kStatusWriting));
    Link.WriteFlashPage(kProgramSector, kProgramBlock, kProgramPage, program.page);
    if (closed()) return;
    SetGridCell(kStatusCol, kStatusRow, QString::fromLatin1(kStatusVerifying));
    ReadProgramFromTool();
    if (closed()) return;
    SelectGridCorner();
    LabelProgramNumSamples->setText(FromUtf8(SamplesText(program.samples)));
    LabelProgramDate->setText(ShortDateText(QDate::currentDate()));
    LabelProgramTime->setText(LongTimeText(QTime::currentTime()));
    LabelProgramHours->setText(FromUtf8(DurationText(program.totalSeconds, separator)));
    LabelProgrammAhrs->setText(FromUtf8(ChargeText(program.charge, separator)));
    for (const QLabel* label : {LabelProgramNumSamples, LabelProgramHours, LabelProgrammAhrs})
      log.Write(label->text());
    log.Write(QString());
  } else {
    // The tool may have erased the block all the same: it holds no program now.
    report(QString::fromLatin1(kProgramNotWrittenText));
  }
  // A log that failed on the way is reported all the same.
  if (!log.Error().isEmpty()) report(log.Error());
}

void TForm1::ButtonGetProgramClick() {
  ControlsDisabledScope controls(*this);
  ReadProgramFromTool();
}

void TForm1::ReadProgramFromTool() {
  if (SerialPort* port = Link.Comm1()) port->DiscardInput();
  WaitCursorScope cursor;
  SetGridCell(kStatusCol, kStatusRow, QString::fromLatin1(kStatusReading));
  NumberProgramRows();
  for (int row = kFirstStepRow; row <= kLastStepRow; ++row) {
    SetGridCell(kRateCol, row, QString());
    SetGridCell(kHoursCol, row, QString());
  }
  bool read = false;
  for (int attempt = 0; attempt < kProgramReadTries && !read; ++attempt) {
    if (attempt > 0 && !Link.PortOpen()) break;
    read = Link.ReadFlashPage(kProgramSector, kProgramBlock, kProgramPage);
  }
  if (read) {
    std::array<uint8_t, kPageSize> page{};
    Link.CopyReadData(page.data(), kPageSize);
    const char separator = UserDecimalSeparator();
    const std::vector<ProgramStep> steps = DecodeSamplingProgram(page.data());
    for (size_t k = 0; k < steps.size(); ++k) {
      const int row = kFirstStepRow + static_cast<int>(k);
      SetGridCell(kHoursCol, row, FromUtf8(HoursText(steps[k].seconds, separator)));
      SetGridCell(kRateCol, row, QString::number(steps[k].rate));
    }
    SelectGridCorner();
  }
  SetGridCell(kStatusCol, kStatusRow, QString::fromLatin1(kStatusDone));
}

void TForm1::ButtonPrintProgramClick() {
  // The client area as it is on screen, drawn at the printer's resolution.
  const QPixmap shot = grab();
  const QImage image = shot.toImage();
  const QSizeF logicalSize = shot.deviceIndependentSize();
  const double screenDpiX = logicalDpiX();
  const double screenDpiY = logicalDpiY();
  const auto paint = [&](QPaintDevice& device, const QRect& pageRect) {
    QPainter painter(&device);
    const QSizeF printed(logicalSize.width() * device.logicalDpiX() / screenDpiX,
                         logicalSize.height() * device.logicalDpiY() / screenDpiY);
    painter.drawImage(QRectF(pageRect.topLeft(), printed), image);
  };
  QString error;
  // In the printer's own orientation.
  if (prompts().PrintPage(std::nullopt, paint, error)) return;
  prompts().Message(MessageKind::Error, QString::fromLatin1(kPrintTitle), error);
}

}  // namespace downsight
