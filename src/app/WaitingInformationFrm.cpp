/*
 * Builds a small window of fixed size, without a close button of its own asking, that centres
 * itself over its owner's window whenever it is shown. showMessage repaints directly instead of
 * queueing a paint, because a caller that goes straight on to long work would not return to the
 * event loop to have it drawn.
 */
#include "app/WaitingInformationFrm.h"

#include <QCloseEvent>
#include <QLabel>

#include "app/FormBuilder.h"

namespace downsight {

namespace {

constexpr int kClientWidth = 411;
constexpr int kClientHeight = 68;
constexpr int kFontPixels = 11;
constexpr int kLabelFontPixels = 15;

}  // namespace

TWaitingInformationForm::TWaitingInformationForm(QWidget* Owner)
    : QWidget(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("WaitingInformationForm"));
  setWindowTitle(QStringLiteral("Information"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(ui::DialogFont(kFontPixels));

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setFont(ui::DialogFont(kLabelFontPixels));
  Label1->move(20, 16);
  Label1->adjustSize();
}

void TWaitingInformationForm::showMessage(const QString& text) {
  Label1->setText(text);
  Label1->adjustSize();
  show();
  repaint();
}

void TWaitingInformationForm::showEvent(QShowEvent* e) {
  if (QWidget* owner = parentWidget()) {
    const QRect area = owner->window()->frameGeometry();
    // Half the window's own size is taken off the owner's centre: 411 x 68 puts the top left
    // corner 205 pixels left of it and 34 above.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(e);
}

void TWaitingInformationForm::closeEvent(QCloseEvent* e) {
  // The scan that shows it frees it.
  if (e->spontaneous()) {
    // A spontaneous close comes from the window system, so it is refused; a close() made by the
    // program passes on to QWidget.
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

}  // namespace downsight
