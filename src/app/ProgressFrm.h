#pragma once
// The progress window of long operations: a message, the percent finished, a bar and the time
// remaining. It cannot be closed by the user; the operation that creates it frees it. While it
// exists, its progress is mirrored on the application's launcher entry.
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace downsight {

class TProgressForm : public QWidget {
  Q_OBJECT
 public:
  // The window is created hidden; the launcher entry shows indeterminate progress from here on.
  explicit TProgressForm(QWidget* Owner);
  ~TProgressForm() override;

  void SetCaptions(const QString& Title, const QString& Message, const QString& TimeCaption);
  // Neither repaints nor processes events; the caller's waits do.
  void SetProgress(int32_t Percent, const QString& TimeText);

  QProgressBar* pbProgress;
  QLabel* lblCaption;
  QLabel* lblTimeRemainingCaption;
  QLabel* lblTimeRemaining;
  QLabel* Label1;
  QLabel* lblPercent;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Back to the front when the window loses activation.
  void FormDeactivate();
  // Ends the launcher entry's progress.
  void FormDestroy();
};

}  // namespace downsight
