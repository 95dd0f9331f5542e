#pragma once
// Every message box, question, input box and file dialog goes through this interface, so that
// the handlers can run against scripted answers in tests.
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QPaintDevice;
class QWidget;

namespace downsight {

enum class MessageKind {
  Plain,  // no icon, the application's title
  Information,
  Warning,
  Error,
};

class Prompts {
 public:
  virtual ~Prompts() = default;

  // The window the prompts belong to: they are shown over it, centred on it.
  virtual void SetParent(QWidget* parent) = 0;

  virtual void Message(MessageKind kind, const QString& title, const QString& text) = 0;
  // Buttons Yes and No; true on Yes.
  virtual bool Question(MessageKind kind, const QString& title, const QString& text) = 0;
  // One-line input; nullopt when cancelled.
  virtual std::optional<QString> InputBox(const QString& title, const QString& prompt,
                                          const QString& defaultText) = 0;
  // File dialogs; the chosen path, or nullopt when cancelled. The save dialog asks before it
  // overwrites a file.
  virtual std::optional<QString> OpenFile(const QString& title, const QString& directory,
                                          const QString& filter, const QString& defaultName) = 0;
  virtual std::optional<QString> SaveFile(const QString& title, const QString& directory,
                                          const QString& filter, const QString& defaultName) = 0;
  // Runs a dialog modally; returns its result code (QDialog::Accepted or Rejected).
  virtual int RunModal(QDialog& dialog) = 0;

  // Paints one printed page on `device`; `pageRect` is the printable area in device pixels.
  // The device's logical resolution (logicalDpiX/Y) tells its dots per inch.
  using PagePainter = std::function<void(QPaintDevice& device, const QRect& pageRect)>;
  // Prints one page on the default printer, without a dialog, in the given orientation or, when
  // none is given, in the printer's own; the printer's own settings are left as they were. False
  // with the reason in `error` when no printer is set up or the printing failed.
  virtual bool PrintPage(std::optional<QPageLayout::Orientation> orientation,
                         const PagePainter& paint, QString& error) = 0;

  // The message beep.
  virtual void Beep() = 0;

  // The standard titles of the three kinds.
  void Information(const QString& text) {
    Message(MessageKind::Information, QStringLiteral("Information"), text);
  }
  void Warning(const QString& text) {
    Message(MessageKind::Warning, QStringLiteral("Warning"), text);
  }
  void Error(const QString& text) { Message(MessageKind::Error, QStringLiteral("Error"), text); }
};

}  // namespace downsight
