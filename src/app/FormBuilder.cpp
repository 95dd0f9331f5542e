/*
 * Creates the named Qt controls that pages and small windows are put together from, and places
 * them in grids or scrolling areas. A control belongs to the parent it is given, so callers keep
 * plain pointers and delete nothing. Line edits carry extra behaviour: a new text and a switch of
 * the read-only state both lead to the same width calculation. The grid helpers share one column
 * scheme counted from the caller's col.
 */
#include "app/FormBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QVBoxLayout>

namespace downsight::ui {

namespace {
constexpr const char* kDialogFontFamily = "Microsoft Sans Serif";
constexpr const char* kFixedPitchFontFamily = "Lucida Console";

// Draws the button's frame as the style does, then the caption word-wrapped and centred.
class WordWrapButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Copied before the option's text is cleared; otherwise the style would paint its one-line
    // caption beneath the wrapped one.
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(),
                         caption, QPalette::ButtonText);
  }
};

// Room QLineEdit keeps on each side of its text inside its contents.
constexpr int kLineEditTextMargin = 2;

// The width at which the edit shows `text` without scrolling, with room for the cursor.
int WidthForText(const QLineEdit& edit, const QString& text) {
  const QMargins margins = edit.textMargins();
  // A text 50 pixels wide with no text margins needs 50 + 2 * 2 + 0 + 0 + 1 = 55 pixels, before
  // the style adds the frame.
  const int textWidth = QFontMetrics(edit.font()).horizontalAdvance(text) +
                        2 * kLineEditTextMargin + margins.left() + margins.right() + 1;
  QStyleOptionFrame option;
  option.initFrom(&edit);
  // A frameless edit passes 0, so that no room is added for a border it does not draw.
  option.lineWidth =
      edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
  const QSize contents(textWidth, edit.sizeHint().height());
  const QMargins outer = edit.contentsMargins();
  return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width() +
         outer.left() + outer.right();
}

// Sizes a read-only edit to its text; an edit the user types into takes its usual size.
void FitReadOnlyText(QLineEdit& edit) {
  // An empty or editable edit gets minimum 0, which also lifts the minimum left by an earlier,
  // longer text.
  const bool fit = edit.isReadOnly() && !edit.text().isEmpty();
  edit.setMinimumWidth(fit ? WidthForText(edit, edit.text()) : 0);
  // An editable edit keeps its cursor: this also runs on textChanged, and moving the cursor there
  // would throw the user to the front while typing.
  if (edit.isReadOnly()) edit.setCursorPosition(0);
}

// Fits the edit again when it becomes read-only or editable.
class ReadOnlyChangeFilter : public QObject {
 public:
  // The edit is also the filter's parent, so the filter is deleted along with it and edit_ needs
  // no separate clean-up.
  explicit ReadOnlyChangeFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == edit_ && event->type() == QEvent::ReadOnlyChange) FitReadOnlyText(*edit_);
    // False passes the event on, so the edit still handles it itself.
    return false;
  }

 private:
  QLineEdit* edit_;
};

}  // namespace

QLabel* PlacedLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  // No layout sizes this label. The size follows the text and font in force now; a later change of
  // either needs another adjustSize().
  label->adjustSize();
  return label;
}

QFont DialogFont(int pixels) {
  QFont font(QString::fromLatin1(kDialogFontFamily));
  // Pixels rather than points keep the text in step with controls placed at pixel positions,
  // whatever the screen's logical DPI.
  font.setPixelSize(pixels);
  return font;
}

QFont FixedPitchFont(int pixels) {
  QFont font;
  // Families are tried in order; the style hint picks a fixed-pitch face when none is there.
  font.setFamilies({QString::fromLatin1(kFixedPitchFontFamily),
                    QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                    QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(pixels);
  return font;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QPushButton* WrappingButton(QWidget* parent, const char* name, const QString& caption) {
  // The class is local to this file, so callers receive the base type and can tell the button by
  // the property set below.
  auto* button = new WordWrapButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Tells a caption that may take more than one line.
  button->setProperty("wrapsCaption", true);
  return button;
}

QLineEdit* Edit(QWidget* parent, const char* name, bool readOnly) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // Set before the filter exists, so no fitting runs here; an empty edit needs none.
  edit->setReadOnly(readOnly);
  // A value the user cannot scroll through is shown whole: the edit is at least as wide as its
  // text, and a text set into it is shown from its start.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { FitReadOnlyText(*edit); });
  // Needed beside the connection above because a change of the read-only state alone does not emit
  // textChanged.
  edit->installEventFilter(new ReadOnlyChangeFilter(edit));
  return edit;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  // Null is tested first because name[0] reads through the pointer.
  if (name != nullptr && name[0] != '\0') label->setObjectName(QString::fromLatin1(name));
  return label;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  // The range must come before the value, which is clamped to the range in force: with QSpinBox's
  // default of 0 to 99, a value of 500 would end as 99.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

QComboBox* ComboBox(QWidget* parent, const char* name, const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->addItems(items);
  // Must follow addItems, since filling an empty combo box selects its first item; -1 leaves
  // nothing chosen until the caller or user picks.
  combo->setCurrentIndex(-1);
  return combo;
}

QGroupBox* GroupBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setAccessibleName(accessibleName);
  return memo;
}

void AddField(QGridLayout* grid, int row, int col, QLabel* label, QWidget* field) {
  label->setBuddy(field);
  grid->addWidget(label, row, col);
  grid->addWidget(field, row, col + 1);
  // Spare width goes to the field's column. With col 0, the label is in column 0, the field in 1
  // and a unit in 2.
  grid->setColumnStretch(col + 1, 1);
}

QLabel* AddField(QGridLayout* grid, int row, int col, const char* labelName, const QString& caption,
                 QWidget* field) {
  // The field should already have its parent, as the label is created in the same one.
  QLabel* label = Label(field->parentWidget(), labelName, caption);
  AddField(grid, row, col, label, field);
  return label;
}

void AddUnit(QGridLayout* grid, int row, int col, const QString& unit) {
  grid->addWidget(new QLabel(unit, grid->parentWidget()), row, col + 2);
}

QWidget* ScrollingContent(QWidget* tabSheet) {
  // The tab sheet must not have a layout yet, because Qt refuses a second one. Controls go on the
  // returned widget.
  auto* outer = new QVBoxLayout(tabSheet);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(tabSheet);
  // The sheet needs its object name beforehand: "TabSheetTool" gives "TabSheetToolScroll" here and
  // "TabSheetToolContent" below.
  scroll->setObjectName(tabSheet->objectName() + QStringLiteral("Scroll"));
  // Lets the content widget grow with the view; scroll bars appear once its minimum size exceeds
  // the view.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  content->setObjectName(tabSheet->objectName() + QStringLiteral("Content"));
  scroll->setWidget(content);
  outer->addWidget(scroll);
  return content;
}

}  // namespace downsight::ui
