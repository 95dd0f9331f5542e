#pragma once
// A captioned group of radio buttons with one selected item index, laid out in columns.
// currentIndex -1 means no selection; clicked is emitted only when the user changes the selection.
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace downsight {

class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  // The items' buttons are named after the group: name + "Item" + index.
  RadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
             QWidget* parent = nullptr);

  int currentIndex() const { return currentIndex_; }
  // An index beyond the last item selects the last; any index below 0 selects none.
  void setCurrentIndex(int index);

  int Count() const { return static_cast<int>(buttons_.size()); }
  QString ItemText(int index) const;
  void SetItemText(int index, const QString& text);
  // The text of the selected item; empty without a selection.
  QString SelectedText() const;
  QRadioButton* Button(int index) const;
  int Columns() const { return columns_; }

 signals:
  void clicked();

 private:
  void UserClicked(int id);

  QButtonGroup* group_;
  QGridLayout* layout_;
  std::vector<QRadioButton*> buttons_;
  int columns_;
  int currentIndex_ = -1;
};

}  // namespace downsight
