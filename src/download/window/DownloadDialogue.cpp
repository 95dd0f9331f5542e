/*
 * Lays out a fixed-size dialog, collects job lines in a list and reports which row was picked. The
 * caller sets the serial number and adds the jobs before running the dialog, then asks for the
 * selection once it was accepted. OK follows the list's selection, but a double-click, caught by
 * an event filter on the list's viewport, accepts directly, so even an accepted dialog can report
 * -1.
 */
#include "download/window/DownloadDialogue.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "app/FormBuilder.h"
#include "app/RadioGroup.h"
#include "download/JobDirectory.h"

namespace downsight {

namespace {

constexpr int kClientWidth = 269;
constexpr int kClientHeight = 283;
constexpr int kFontPixels = 11;
constexpr int kSerialFontPixels = 13;
constexpr int kTotalRightEdge = 265;
constexpr int kTotalTop = 5;
constexpr int kSerialCaptionWidth = 63;
// 54 + 63 = 117, which leaves a gap of 4 pixels before the serial number at 121.
constexpr int kSerialCaptionRightEdge = 54 + kSerialCaptionWidth;
constexpr int kButtonTop = 237;  // moved up into the room of the hidden version group

QPushButton* PlacedButton(QWidget* parent, const char* name, int left, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // The top of 253 is provisional: FormCreate moves both buttons up to kButtonTop.
  button->setGeometry(left, 253, 75, 24);
  return button;
}

}  // namespace

TDownloadDlg::TDownloadDlg(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("DownloadDlg"));
  setWindowTitle(QStringLiteral("Data Download"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(ui::DialogFont(kFontPixels));

  OKBtn = PlacedButton(this, "OKBtn", 42, QStringLiteral("OK"));
  OKBtn->setDefault(true);
  // The list starts empty, so OK waits until lstJobsClick finds a selection.
  OKBtn->setEnabled(false);
  CancelBtn = PlacedButton(this, "CancelBtn", 153, QStringLiteral("Cancel"));

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(27, 38, 210, 155);

  lstJobs = new QListWidget(this);
  lstJobs->setObjectName(QStringLiteral("lstJobs"));
  lstJobs->setAccessibleName(QStringLiteral("Jobs"));
  lstJobs->setGeometry(33, 43, 197, 144);
  lstJobs->setSelectionMode(QAbstractItemView::SingleSelection);
  // Fixed pitch, so the full stops of the job numbers line up.
  lstJobs->setFont(ui::FixedPitchFont(kFontPixels));
  // An item view receives its mouse events on the viewport, so a filter on the list itself would
  // miss the double-clicks.
  lstJobs->viewport()->installEventFilter(this);

  Label3 = ui::PlacedLabel(this, "Label3", 54, 5, QStringLiteral("Tool Serial #:"));
  Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Right-aligned up to the serial number; as wide as its caption needs, at least the layout's.
  Label3->setFixedSize(std::max(kSerialCaptionWidth, Label3->sizeHint().width()), 13);
  // Extra width grows to the left: 63 pixels put the left edge at 54, 70 pixels at 47, and the
  // right edge stays at 117.
  Label3->move(kSerialCaptionRightEdge - Label3->width(), Label3->y());
  lblSerialNo = ui::PlacedLabel(this, "lblSerialNo", 121, 4, QStringLiteral("..."));
  QFont serialFont = ui::DialogFont(kSerialFontPixels);
  serialFont.setBold(true);
  lblSerialNo->setFont(serialFont);
  lblSerialNo->adjustSize();
  Label2 = ui::PlacedLabel(this, "Label2", kTotalRightEdge, kTotalTop, QString());
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1 = ui::PlacedLabel(this, "Label1", 29, 25, QStringLiteral("Select A Job To Download..."));

  rgJobVersion = new RadioGroup(QStringLiteral("rgJobVersion"), QStringLiteral("Job Version"),
                                {QStringLiteral("Standard"), QStringLiteral("Redundant 1"),
                                 QStringLiteral("Redundant 2"), QStringLiteral("Redundant 3")},
                                2, this);
  rgJobVersion->setGeometry(7, 197, 255, 50);
  rgJobVersion->setCurrentIndex(0);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Bound to the selection rather than to clicks, so that keyboard changes update OK as well.
  connect(lstJobs, &QListWidget::itemSelectionChanged, this, [this] { lstJobsClick(); });

  // Moves and hides widgets, so it has to run after all of them exist.
  FormCreate();
  CancelBtn->setText(QStringLiteral("Cancel"));
  OKBtn->setText(QStringLiteral("OK"));
}

void TDownloadDlg::FormCreate() {
  CancelBtn->move(CancelBtn->x(), kButtonTop);
  OKBtn->move(OKBtn->x(), kButtonTop);
  rgJobVersion->hide();
  rgJobVersion->setCurrentIndex(0);
}

void TDownloadDlg::SetSerialNumber(const QString& S) {
  lblSerialNo->setText(S);
  lblSerialNo->adjustSize();
}

void TDownloadDlg::AddJob(const QString& Line) {
  lstJobs->addItem(Line);
  Label2->setText(QString::fromStdString(JobTotalText(lstJobs->count())));
  // The label must take its new width before the move, because its left edge is derived from it: a
  // width of 60 gives 265 - 60 = 205.
  Label2->adjustSize();
  Label2->move(kTotalRightEdge - Label2->width(), kTotalTop);
}

int TDownloadDlg::GetSelection(int& Version) const {
  // Set even when no line is selected and -1 is returned; with the group hidden at index 0 this
  // gives 0.
  Version = rgJobVersion->currentIndex();
  const QList<QListWidgetItem*> selected = lstJobs->selectedItems();
  return selected.isEmpty() ? -1 : lstJobs->row(selected.front());
}

void TDownloadDlg::lstJobsClick() {
  OKBtn->setEnabled(!lstJobs->selectedItems().isEmpty());
}

void TDownloadDlg::lstJobsDblClick() {
  // As a click of OK, which it performs even while OK is disabled.
  accept();
}

bool TDownloadDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstJobs->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    lstJobsDblClick();
    // Consumes the event, so the list does not go on to handle a double-click that has already
    // closed the dialog.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace downsight
