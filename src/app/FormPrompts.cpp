/*
 * Forwards the window's prompts to the wrapped object, with Before() called ahead of the forward.
 * The order matters because a modal prompt returns after the user has answered, too late for the
 * hook to clear the screen. Arguments and results pass through unchanged.
 */
#include "app/FormPrompts.h"

namespace downsight {

void FormPrompts::Message(MessageKind kind, const QString& title, const QString& text) {
  Before();
  inner_.Message(kind, title, text);
}

bool FormPrompts::Question(MessageKind kind, const QString& title, const QString& text) {
  Before();
  return inner_.Question(kind, title, text);
}

std::optional<QString> FormPrompts::InputBox(const QString& title, const QString& prompt,
                                             const QString& defaultText) {
  Before();
  return inner_.InputBox(title, prompt, defaultText);
}

std::optional<QString> FormPrompts::OpenFile(const QString& title, const QString& directory,
                                             const QString& filter, const QString& defaultName) {
  Before();
  return inner_.OpenFile(title, directory, filter, defaultName);
}

std::optional<QString> FormPrompts::SaveFile(const QString& title, const QString& directory,
                                             const QString& filter, const QString& defaultName) {
  Before();
  return inner_.SaveFile(title, directory, filter, defaultName);
}

int FormPrompts::RunModal(QDialog& dialog) {
  // If the hook throws, the dialog is not run and the exception reaches the caller.
  Before();
  return inner_.RunModal(dialog);
}

bool FormPrompts::PrintPage(std::optional<QPageLayout::Orientation> orientation,
                            const PagePainter& paint, QString& error) {
  // The hook runs even when printing then fails; error is handed on by reference and not touched
  // here.
  Before();
  return inner_.PrintPage(orientation, paint, error);
}

}  // namespace downsight
