/*
 * Stands in for the user at the application's prompts: a test queues answers, the code under test
 * asks, and each prompt is recorded and answered without waiting for anyone. Questions, input
 * boxes, file dialogs and modal dialogs share one queue, so answers must be queued in the order
 * the prompts come. Record runs before the answer is taken, so an OnShown handler can still queue
 * the fitting one. Messages and printed pages take nothing from the queue. The optional window of
 * messages and questions only moves the activation; its result is not used.
 */
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace downsight {

void ScriptedPrompts::AnswerQuestion(bool yes) {
  Answer answer;
  answer.Kind = AnswerKind::Question;
  answer.Yes = yes;
  answers_.push_back(std::move(answer));
}

// A queued nullopt is an answer, the cancel. An empty queue gives nullopt to the caller too, but
// raises Unanswered.
void ScriptedPrompts::AnswerText(std::optional<QString> text) {
  Answer answer;
  answer.Kind = AnswerKind::Text;
  answer.Text = std::move(text);
  answers_.push_back(std::move(answer));
}

void ScriptedPrompts::AnswerModal(std::function<int(QDialog&)> run) {
  Answer answer;
  answer.Kind = AnswerKind::Modal;
  answer.Run = std::move(run);
  answers_.push_back(std::move(answer));
}

namespace {

// Answers the box as soon as it holds the activation, as a user does.
class AnswerWhenActive : public QObject {
 public:
  explicit AnswerWhenActive(QDialog& box) : box_(box) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // The accept is put off to the event loop so that the activation is fully delivered before the
    // box closes.
    if (event->type() == QEvent::WindowActivate) QTimer::singleShot(0, &box_, &QDialog::accept);
    return false;
  }

 private:
  QDialog& box_;
};

// A platform that never activates the box still gets it closed.
constexpr int kUnactivatedBoxMs = 2000;

}  // namespace

void ScriptedPrompts::ShowWindow(const QString& title) {
  if (!ShowsWindows) return;
  // exec runs the event loop, in which this window may be deleted; the QPointer then turns null.
  const QPointer<QWidget> previous = QApplication::activeWindow();
  QDialog box(parent_);
  box.setWindowTitle(title);
  box.setWindowModality(Qt::ApplicationModal);
  // Declared after the box and so destroyed before it, which keeps the filter's reference valid.
  AnswerWhenActive answer(box);
  box.installEventFilter(&answer);
  QTimer::singleShot(kUnactivatedBoxMs, &box, &QDialog::reject);
  box.exec();
  // A window manager gives the activation back to the window the box was shown over.
  if (previous) previous->activateWindow();
}

void ScriptedPrompts::Record(const PromptRecord& record) {
  Shown.push_back(record);
  Shown.back().Parent = parent_;
  if (OnShown) OnShown(record);
}

// A head of another kind stays in the queue: with a text queued, a question gets nothing and
// raises Unanswered, and the text still serves the next input box.
std::optional<ScriptedPrompts::Answer> ScriptedPrompts::Take(AnswerKind kind) {
  if (answers_.empty() || answers_.front().Kind != kind) {
    ++Unanswered;
    return std::nullopt;
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::optional<QString> ScriptedPrompts::TakeText() {
  std::optional<Answer> answer = Take(AnswerKind::Text);
  if (!answer) return std::nullopt;
  return answer->Text;
}

void ScriptedPrompts::Message(MessageKind kind, const QString& title, const QString& text) {
  PromptRecord record;
  record.Type = PromptType::Message;
  record.Kind = kind;
  record.Title = title;
  record.Text = text;
  Record(record);
  ShowWindow(title);
}

bool ScriptedPrompts::Question(MessageKind kind, const QString& title, const QString& text) {
  PromptRecord record;
  record.Type = PromptType::Question;
  record.Kind = kind;
  record.Title = title;
  record.Text = text;
  Record(record);
  ShowWindow(title);
  std::optional<Answer> answer = Take(AnswerKind::Question);
  return answer && answer->Yes;
}

std::optional<QString> ScriptedPrompts::InputBox(const QString& title, const QString& prompt,
                                                 const QString& defaultText) {
  PromptRecord record;
  record.Type = PromptType::Input;
  record.Title = title;
  record.Text = prompt;
  record.DefaultText = defaultText;
  Record(record);
  return TakeText();
}

std::optional<QString> ScriptedPrompts::FileDialog(PromptType type, const QString& title,
                                                   const QString& directory, const QString& filter,
                                                   const QString& defaultName) {
  PromptRecord record;
  record.Type = type;
  record.Title = title;
  record.DefaultText = defaultName;
  record.Directory = directory;
  record.Filter = filter;
  Record(record);
  return TakeText();
}

std::optional<QString> ScriptedPrompts::OpenFile(const QString& title, const QString& directory,
                                                 const QString& filter,
                                                 const QString& defaultName) {
  return FileDialog(PromptType::OpenFile, title, directory, filter, defaultName);
}

std::optional<QString> ScriptedPrompts::SaveFile(const QString& title, const QString& directory,
                                                 const QString& filter,
                                                 const QString& defaultName) {
  return FileDialog(PromptType::SaveFile, title, directory, filter, defaultName);
}

int ScriptedPrompts::RunModal(QDialog& dialog) {
  PromptRecord record;
  record.Type = PromptType::Modal;
  record.Title = dialog.windowTitle();
  Record(record);
  std::optional<Answer> answer = Take(AnswerKind::Modal);
  // Calling an empty function would throw, so it gives Rejected, as a missing answer does.
  if (!answer || !answer->Run) return QDialog::Rejected;
  return answer->Run(dialog);
}

bool ScriptedPrompts::PrintPage(std::optional<QPageLayout::Orientation> orientation,
                                const PagePainter& paint, QString& error) {
  PromptRecord record;
  record.Type = PromptType::Print;
  Record(record);
  if (!HasPrinter) {
    error = NoPrinterError;
    return false;
  }
  // Letter paper less 0.25 in on each side.
  QSize area(PrinterDpi * 8, PrinterDpi * 21 / 2);
  PrintedPage page;
  page.Orientation = orientation.value_or(PrinterOrientation);
  // At 150 dpi the 8 x 10.5 in area is 1200 x 1575 dots; landscape makes it 1575 x 1200.
  if (page.Orientation == QPageLayout::Landscape) area.transpose();
  page.PageRect = QRect(QPoint(0, 0), area);
  page.Image = QImage(area, QImage::Format_RGB32);
  // A painter on an image scales fonts given in points by this resolution, so it must be set
  // before paint runs.
  const int dotsPerMeter = qRound(PrinterDpi / 0.0254);
  page.Image.setDotsPerMeterX(dotsPerMeter);
  page.Image.setDotsPerMeterY(dotsPerMeter);
  // A new QImage has undefined pixels, so the white paper has to be laid down first.
  page.Image.fill(Qt::white);
  paint(page.Image, page.PageRect);
  Printed.push_back(page);
  return true;
}

// One entry for each record, empty where a prompt has no text, so positions match those in Shown.
std::vector<QString> ScriptedPrompts::Texts() const {
  std::vector<QString> texts;
  texts.reserve(Shown.size());
  for (const PromptRecord& record : Shown) texts.push_back(record.Text);
  return texts;
}

}  // namespace downsight
