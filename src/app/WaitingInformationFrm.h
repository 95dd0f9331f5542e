#pragma once
// The "please wait" window of a scan of the tool: one message, on top of every window.
#include <QWidget>

class QLabel;

namespace downsight {

class TWaitingInformationForm : public QWidget {
  Q_OBJECT
 public:
  explicit TWaitingInformationForm(QWidget* Owner);

  // Empty at first; sized to its text by showMessage.
  QLabel* Label1;

  // Label1 := text, sized to it; shows the window and paints it at once, so the text is there
  // before the work starts.
  void showMessage(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace downsight
