/*
 * Answers each prompt with a modal Qt dialog, so a call that asks something returns only once the
 * user has replied. Boxes and file choosers take their parent from Owner at the moment they open,
 * which lets SetParent come before the window is shown. Backing out of a choice reaches the caller
 * as nullopt or false. Printing shows no dialog: the caller's callback draws on a printer made for
 * that one page.
 */
#include "app/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>

namespace downsight {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information:
      return QMessageBox::Information;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Error:
      return QMessageBox::Critical;
    case MessageKind::Plain:
      break;
  }
  return QMessageBox::NoIcon;
}

// Joins folder and proposed name into the path a file dialog starts with; "data" and "new.dat"
// give "data/new.dat". If either part is empty the other is used alone.
QString InitialPath(const QString& directory, const QString& defaultName) {
  if (defaultName.isEmpty()) return directory;
  if (directory.isEmpty()) return defaultName;
  return QDir(directory).filePath(defaultName);
}

}  // namespace

// The QPointer turns null when the window is destroyed, so a box opened after that gets no parent
// instead of a dangling one.
QWidget* QtPrompts::Owner() const {
  return parent_ != nullptr && parent_->isVisible() ? parent_.data() : nullptr;
}

void QtPrompts::Message(MessageKind kind, const QString& title, const QString& text) {
  QMessageBox box(IconOf(kind), title.isEmpty() ? QApplication::applicationDisplayName() : title,
                  text, QMessageBox::Ok, Owner());
  box.exec();
}

bool QtPrompts::Question(MessageKind kind, const QString& title, const QString& text) {
  QMessageBox box(IconOf(kind), title.isEmpty() ? QApplication::applicationDisplayName() : title,
                  text, QMessageBox::Yes | QMessageBox::No, Owner());
  // Enter picks No, so a hasty key press does not confirm the action.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::InputBox(const QString& title, const QString& prompt,
                                           const QString& defaultText) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(Owner(), title, prompt, QLineEdit::Normal, defaultText, &ok);
  // Only the flag tells cancelling from accepting an empty line; the latter returns an empty
  // string, not nullopt.
  if (!ok) return std::nullopt;
  return text;
}

std::optional<QString> QtPrompts::OpenFile(const QString& title, const QString& directory,
                                           const QString& filter, const QString& defaultName) {
  const QString path =
      QFileDialog::getOpenFileName(Owner(), title, InitialPath(directory, defaultName), filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> QtPrompts::SaveFile(const QString& title, const QString& directory,
                                           const QString& filter, const QString& defaultName) {
  const QString path =
      QFileDialog::getSaveFileName(Owner(), title, InitialPath(directory, defaultName), filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

int QtPrompts::RunModal(QDialog& dialog) {
  // The dialog keeps the parent its creator gave it; Owner plays no part here.
  return dialog.exec();
}

void QtPrompts::Beep() {
  QApplication::beep();
}

bool QtPrompts::PrintPage(std::optional<QPageLayout::Orientation> orientation,
                          const PagePainter& paint, QString& error) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    error = QStringLiteral("No printer is set up on this computer.");
    return false;
  }
  // A printer object of our own: the orientation set here does not outlive this page.
  QPrinter printer(info, QPrinter::HighResolution);
  if (orientation) printer.setPageOrientation(*orientation);
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  // The painter's origin on the printer is already the corner of the printable area, so the
  // rectangle starts at 0,0 and keeps only the size; passing the margin offset too would shift the
  // drawing twice.
  paint(printer, QRect(QPoint(0, 0), area.size()));
  // The state is read after the callback returns, so the callback must end its QPainter before
  // then.
  if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
    error = QStringLiteral("The printer %1 could not print the page.").arg(info.printerName());
    return false;
  }
  return true;
}

}  // namespace downsight
