#pragma once
// The main window's prompts: every prompt is handed on to the prompts the window was given,
// after a hook that runs first (the start-up closes its splash there, so that no message is
// shown under or behind it).
#include <functional>

#include "app/Prompts.h"

namespace downsight {

class FormPrompts : public Prompts {
 public:
  explicit FormPrompts(Prompts& inner) : inner_(inner) {}

  // Runs before each prompt is shown.
  std::function<void()> BeforeShow;

  void SetParent(QWidget* parent) override { inner_.SetParent(parent); }
  void Message(MessageKind kind, const QString& title, const QString& text) override;
  bool Question(MessageKind kind, const QString& title, const QString& text) override;
  std::optional<QString> InputBox(const QString& title, const QString& prompt,
                                  const QString& defaultText) override;
  std::optional<QString> OpenFile(const QString& title, const QString& directory,
                                  const QString& filter, const QString& defaultName) override;
  std::optional<QString> SaveFile(const QString& title, const QString& directory,
                                  const QString& filter, const QString& defaultName) override;
  int RunModal(QDialog& dialog) override;
  bool PrintPage(std::optional<QPageLayout::Orientation> orientation, const PagePainter& paint,
                 QString& error) override;
  // A beep is no window: it does not close the splash.
  void Beep() override { inner_.Beep(); }

 private:
  void Before() const {
    if (BeforeShow) BeforeShow();
  }

  Prompts& inner_;
};

}  // namespace downsight
