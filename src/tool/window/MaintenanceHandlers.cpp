// Erase of the job data ("Erase Jobs", and a step of programming the tool), "Format Tool" and
// "Reset Tool".
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "app/MainForm.h"
#include "app/ProgressFrm.h"
#include "app/ScopeGuards.h"
#include "tool/ToolMaintenance.h"
#include "tool/window/ProgramPage.h"
#include "units/ProgressText.h"

namespace downsight {

namespace {

QString Text(const char* text) {
  return QString::fromLatin1(text);
}

// Newlines go between entries, with none after the last: {"a", "b"} gives "a\nb", and an empty
// list an empty text. The entries are read as UTF-8, whereas Text takes its constants as Latin-1.
QString Joined(const std::vector<std::string>& lines) {
  QString text;
  for (const std::string& line : lines) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QString::fromStdString(line);
  }
  return text;
}

}  // namespace

// False means either that the user declined or that the erase did not succeed, and callers cannot
// tell which. Both callers hold a ControlsDisabledScope around the call, since this method
// disables nothing itself.
bool TForm1::EraseDataFiles() {
  {
    NormalCursorScope arrow;
    if (!prompts().Question(MessageKind::Warning, QStringLiteral("Warning"), Text(kEraseQuestion)))
      return false;
  }
  SetGridCell(kStatusCol, kStatusRow, Text(kErasingStatus));
  auto progress = std::make_unique<TProgressForm>(this);
  progress->SetCaptions(Text(kEraseProgressTitle), Text(kEraseProgressMessage),
                        Text(kTimeRemainingCaption));
  progress->SetProgress(0, QStringLiteral(" "));
  progress->show();

  EraseHooks hooks;
  hooks.status = [this](int32_t n) { SetGridCell(kStatusCol, kStatusRow, QString::number(n)); };
  // The hook holds a reference to the local pointer, so progress has to stay filled until
  // EraseJobData has returned.
  hooks.progress = [&progress](int32_t percent, const std::string& timeText) {
    progress->SetProgress(percent, QString::fromStdString(timeText));
  };
  EraseOutcome outcome;
  // An exception becomes a false result with a message, so the caller goes on as after any other
  // failed erase.
  try {
    outcome = EraseJobData(Link, Identity.SectorCount, hooks);
  } catch (const std::exception& e) {
    outcome.result = false;
    outcome.messages.push_back(std::string("The erase was stopped: ") + e.what());
  }
  // The progress window goes before the message box comes up, so the two are not on screen
  // together.
  progress.reset();
  // Tested apart from the result: messages that come with a successful erase are shown too.
  if (!outcome.messages.empty()) {
    NormalCursorScope arrow;
    prompts().Message(MessageKind::Error, Text(kEraseMessageTitle), Joined(outcome.messages));
  }
  return outcome.result;
}

void TForm1::ButtonEraseClick() {
  ControlsDisabledScope controls(*this);
  EraseDataFiles();
}

void TForm1::ButtonFormatToolClick() {
  WaitCursorScope cursor;
  prompts().Beep();
  {
    // The arrow lasts for the question alone. Declining returns before the controls have been
    // disabled, so nothing has to be undone.
    NormalCursorScope arrow;
    if (!prompts().Question(MessageKind::Warning, QStringLiteral("Warning"), Text(kFormatQuestion)))
      return;
  }
  // The erases and the format command wait for the tool while events run: no second operation
  // may start meanwhile.
  ControlsDisabledScope controls(*this);
  const FormatOutcome outcome = FormatTool(Link, Identity.SectorCount, [this](int32_t n) {
    RichEdit1->setPlainText(QString::number(n));
  });
  // A started format leaves its text in RichEdit1 in place of the last count, and a closed outcome
  // ends silently. What remains is a failure, and it is reported in a box.
  if (outcome.formatStarted) {
    RichEdit1->setPlainText(Text(kFormattingText));
    return;
  }
  if (outcome.closed) return;
  NormalCursorScope arrow;
  prompts().Message(MessageKind::Error, Text(kFormatMessageTitle),
                    QString::fromStdString(outcome.message));
}

void TForm1::ButtonResetToolClick() {
  ControlsDisabledScope controls(*this);
  ResetTool(Link);
}

}  // namespace downsight
