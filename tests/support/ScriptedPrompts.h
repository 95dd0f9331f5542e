#pragma once
// Prompts for tests: answers come from a queue, and every prompt shown is recorded in order.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "app/Prompts.h"

namespace downsight {

enum class PromptType { Message, Question, Input, OpenFile, SaveFile, Modal, Print };

struct PromptRecord {
  PromptType Type = PromptType::Message;
  MessageKind Kind = MessageKind::Plain;
  QString Title;
  QString Text;               // message, question, input prompt; empty for file dialogs
  QString DefaultText;        // input default, or the file dialogs' default name
  QString Directory;          // file dialogs
  QString Filter;             // file dialogs
  QWidget* Parent = nullptr;  // the window the prompt belongs to
};

class ScriptedPrompts : public Prompts {
 public:
  // Queue the answer of the next question.
  void AnswerQuestion(bool yes);
  // Queue the answer of the next input box or file dialog; nullopt cancels.
  void AnswerText(std::optional<QString> text);
  // Queue the run of the next modal dialog: the function may work the dialog and returns the
  // result code.
  void AnswerModal(std::function<int(QDialog&)> run);

  void SetParent(QWidget* parent) override { parent_ = parent; }
  void Message(MessageKind kind, const QString& title, const QString& text) override;
  bool Question(MessageKind kind, const QString& title, const QString& text) override;
  std::optional<QString> InputBox(const QString& title, const QString& prompt,
                                  const QString& defaultText) override;
  std::optional<QString> OpenFile(const QString& title, const QString& directory,
                                  const QString& filter, const QString& defaultName) override;
  std::optional<QString> SaveFile(const QString& title, const QString& directory,
                                  const QString& filter, const QString& defaultName) override;
  int RunModal(QDialog& dialog) override;
  // Paints the page into an image of the printable area of a Letter page (8.5 x 11 in less
  // 0.25 in margins, in the orientation asked for or else PrinterOrientation) at PrinterDpi and
  // keeps it in Printed; fails with NoPrinterError when HasPrinter is false.
  bool PrintPage(std::optional<QPageLayout::Orientation> orientation, const PagePainter& paint,
                 QString& error) override;
  // Counts the beeps in Beeps.
  void Beep() override { ++Beeps; }

  // The texts of all prompts shown, in order.
  std::vector<QString> Texts() const;
  // Answers still waiting in the queue.
  size_t Pending() const { return answers_.size(); }

  std::vector<PromptRecord> Shown;
  int Beeps = 0;
  // Prompts that found no fitting answer at the head of the queue; they got No, cancel or
  // Rejected.
  int Unanswered = 0;
  // Called for every prompt as it is shown, before it is answered.
  std::function<void(const PromptRecord&)> OnShown;
  // When set, each message and question also shows a modal window that takes the activation
  // and gives it back when answered, as a real message box does, so that the focus changes a
  // box causes reach the controls.
  bool ShowsWindows = false;

  // The stand-in printer.
  struct PrintedPage {
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QRect PageRect;  // the printable area handed to the painter
    QImage Image;    // that area, white where nothing was painted
  };
  bool HasPrinter = true;
  int PrinterDpi = 150;
  // The printer's own orientation, taken when a page asks for none.
  QPageLayout::Orientation PrinterOrientation = QPageLayout::Portrait;
  QString NoPrinterError = QStringLiteral("No printer is set up on this computer.");
  std::vector<PrintedPage> Printed;

 private:
  enum class AnswerKind { Question, Text, Modal };
  struct Answer {
    AnswerKind Kind = AnswerKind::Question;
    bool Yes = false;
    std::optional<QString> Text;
    std::function<int(QDialog&)> Run;
  };

  void Record(const PromptRecord& record);
  // The modal window of ShowsWindows, closed once it holds the activation.
  void ShowWindow(const QString& title);
  // Records an open or save dialog and answers it from the queue.
  std::optional<QString> FileDialog(PromptType type, const QString& title, const QString& directory,
                                    const QString& filter, const QString& defaultName);
  // Pops the head of the queue when it is of the kind asked for.
  std::optional<Answer> Take(AnswerKind kind);
  std::optional<QString> TakeText();

  std::deque<Answer> answers_;
  QPointer<QWidget> parent_;
};

}  // namespace downsight
