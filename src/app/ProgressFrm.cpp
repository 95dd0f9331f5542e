/*
 * Shows a long operation's progress in a fixed-size window and mirrors it on the launcher entry.
 * The constructor places the bar and labels and starts the entry; the operation then calls
 * SetCaptions for the texts and SetProgress for each step, which moves bar, labels and entry
 * together. The destructor ends the entry through FormDestroy. The entry's object belongs to the
 * whole file, not to one window.
 */
#include "app/ProgressFrm.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <memory>

#include "app/FormBuilder.h"
#include "app/TaskBarProgress.h"

namespace downsight {

namespace {

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 118;
constexpr int kFontPixels = 13;
constexpr int kTimeLabelGap = 2;
constexpr int kPercentMaximum = 100;

// The launcher entry of the progress window now open; there is never more than one.
std::unique_ptr<TTaskBarProgress> TaskBar;

}  // namespace

TProgressForm::TProgressForm(QWidget* Owner)
    : QWidget(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("ProgressForm"));
  setWindowTitle(QStringLiteral("Progress"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(ui::DialogFont(kFontPixels));

  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setGeometry(12, 57, 357, 23);
  pbProgress->setRange(0, kPercentMaximum);
  pbProgress->setValue(kPercentMaximum);
  pbProgress->setTextVisible(false);

  lblCaption = ui::PlacedLabel(this, "lblCaption", 13, 9, QString());
  lblCaption->setFixedSize(326, 18);
  lblTimeRemainingCaption = ui::PlacedLabel(this, "lblTimeRemainingCaption", 13, 90, QString());
  lblTimeRemaining = ui::PlacedLabel(this, "lblTimeRemaining", 241, 90, QString());
  Label1 = ui::PlacedLabel(this, "Label1", 13, 34, QStringLiteral("Percent Finished: "));
  lblPercent = ui::PlacedLabel(this, "lblPercent", 131, 34, QStringLiteral("0 %"));

  // The entry sends no progress until Start has got hold of the bus.
  TaskBar = std::make_unique<TTaskBarProgress>();
  TaskBar->Start();
}

TProgressForm::~TProgressForm() {
  FormDestroy();
}

void TProgressForm::SetCaptions(const QString& Title, const QString& Message,
                                const QString& TimeCaption) {
  lblCaption->setText(Message);
  lblTimeRemainingCaption->setText(TimeCaption);
  lblTimeRemainingCaption->adjustSize();
  // The caption must already have its new width here: at x 13 and 150 wide, it puts the time at 13
  // + 150 + 2 = 165.
  lblTimeRemaining->move(
      lblTimeRemainingCaption->x() + lblTimeRemainingCaption->width() + kTimeLabelGap,
      lblTimeRemaining->y());
  setWindowTitle(Title);
}

void TProgressForm::SetProgress(int32_t Percent, const QString& TimeText) {
  // The bar takes its range's end for a position beyond it, as a full bar.
  pbProgress->setValue(std::clamp(Percent, pbProgress->minimum(), pbProgress->maximum()));
  lblTimeRemaining->setText(TimeText);
  lblTimeRemaining->adjustSize();
  // Widened to 64 bits so that the product cannot overflow; a Percent of 150 gives 150 * 100 / 100
  // = 150 and is shown as 100.
  const int64_t percent =
      std::min<int64_t>(int64_t{Percent} * kPercentMaximum / pbProgress->maximum(), 100);
  lblPercent->setText(QString::number(percent) + QStringLiteral(" %"));
  lblPercent->adjustSize();
  if (TaskBar) TaskBar->SetProgress(Percent, kPercentMaximum);
}

bool TProgressForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(e);
}

void TProgressForm::showEvent(QShowEvent* e) {
  if (QWidget* owner = parentWidget()) {
    const QRect area = owner->window()->frameGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(e);
}

// A spontaneous event comes from the window system, as when the user closes the window; a close()
// called by the program is not spontaneous and goes through.
void TProgressForm::closeEvent(QCloseEvent* e) {
  // Only the operation that owns the window ends it.
  if (e->spontaneous()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void TProgressForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TProgressForm::FormDeactivate() {
  if (isVisible()) raise();
}

void TProgressForm::FormDestroy() {
  // Finish comes first, as it hides the entry's progress; after the reset a second call does
  // nothing.
  if (TaskBar) TaskBar->Finish();
  TaskBar.reset();
}

}  // namespace downsight
