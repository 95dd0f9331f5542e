/*
 * Keeps a selected index in step with a set of exclusive radio buttons. Each button's id in the
 * group is its item index, so a click reports the index directly to UserClicked, while
 * setCurrentIndex goes the other way and checks the button without emitting clicked.
 */
#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace downsight {

RadioGroup::RadioGroup(const QString& name, const QString& caption, const QStringList& items,
                       int columns, QWidget* parent)
    : QGroupBox(caption, parent),
      group_(new QButtonGroup(this)),
      layout_(new QGridLayout(this)),
      columns_(std::max(columns, 1)) {
  setObjectName(name);
  group_->setExclusive(true);
  // Items run down the columns first, as the rows fill evenly.
  const int count = static_cast<int>(items.size());
  // Rounded up: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 rows, so item 3 goes to row 0 of
  // column 1 and item 4 below it.
  const int rows = (count + columns_ - 1) / columns_;
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setObjectName(name + QStringLiteral("Item%1").arg(i));
    group_->addButton(button, i);
    layout_->addWidget(button, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    buttons_.push_back(button);
  }
  connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::UserClicked);
}

void RadioGroup::setCurrentIndex(int index) {
  // The upper limit comes first, so that in a group without items every index ends as -1.
  if (index >= Count()) index = Count() - 1;
  if (index < 0) index = -1;
  currentIndex_ = index;
  if (index < 0) {
    // An exclusive group keeps one button checked; lift that while clearing.
    group_->setExclusive(false);
    for (QRadioButton* button : buttons_) button->setChecked(false);
    group_->setExclusive(true);
    return;
  }
  buttons_[static_cast<size_t>(index)]->setChecked(true);
}

QString RadioGroup::ItemText(int index) const {
  if (index < 0 || index >= Count()) return {};
  return buttons_[static_cast<size_t>(index)]->text();
}

void RadioGroup::SetItemText(int index, const QString& text) {
  if (index < 0 || index >= Count()) return;
  buttons_[static_cast<size_t>(index)]->setText(text);
}

QString RadioGroup::SelectedText() const {
  return ItemText(currentIndex_);
}

QRadioButton* RadioGroup::Button(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return buttons_[static_cast<size_t>(index)];
}

void RadioGroup::UserClicked(int id) {
  // Qt reports a click on the button already checked too; that is no change of selection.
  if (id == currentIndex_) return;
  currentIndex_ = id;
  emit clicked();
}

}  // namespace downsight
