#pragma once
// The real dialogs: QMessageBox, QInputDialog and QFileDialog.
#include <QPointer>
#include <QWidget>

#include "app/Prompts.h"

namespace downsight {

class QtPrompts : public Prompts {
 public:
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
  bool PrintPage(std::optional<QPageLayout::Orientation> orientation, const PagePainter& paint,
                 QString& error) override;
  void Beep() override;

 private:
  // The window the boxes are centred on; none (the screen) while it is not shown yet, as at
  // start-up, when a hidden window would place them at the screen's corner.
  QWidget* Owner() const;

  // Not owned. The pointer turns null by itself when the window is destroyed, so a later prompt
  // opens without a parent instead of reaching a deleted widget.
  QPointer<QWidget> parent_;
};

}  // namespace downsight
