// The Program page: the step table of the sampling program and its estimates, and the table's
// cells as the handlers read and write them.
#include "tool/window/ProgramPage.h"

#include <QAbstractItemDelegate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/FormBuilder.h"
#include "app/MainForm.h"

namespace downsight {

namespace {
// Widths in pixels, indexed by grid column: step number, rate, hours. A column added to
// kGridColumns without a width here would get 0 and not be seen.
constexpr int kColumnWidths[kGridColumns] = {60, 90, 90};
}  // namespace

// Creates the widgets that the Program page's handlers reach through the form's members. It has to
// run before any of the grid methods below, which use StringGrid1 without a check. The widgets are
// children of content or of the estimates box, and are deleted with them.
void TForm1::BuildPageProgram(QWidget* page) {
  QWidget* content = ui::ScrollingContent(page);
  auto* pageLayout = new QHBoxLayout(content);

  StringGrid1 = new QTableWidget(kGridRows, kGridColumns, content);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setAccessibleName(QStringLiteral("Sampling program steps"));
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  // The frame on both sides plus the columns: with a frame of 1 pixel, 2 + 60 + 90 + 90 = 242.
  int gridWidth = 2 * StringGrid1->frameWidth();
  for (int col = 0; col < kGridColumns; ++col) {
    StringGrid1->setColumnWidth(col, kColumnWidths[col]);
    gridWidth += kColumnWidths[col];
  }
  // The two title rows and the step-number column are fixed: shown like headers, not editable.
  // The step cells are there from the start, empty and editable.
  const QBrush fixedBrush = StringGrid1->palette().brush(QPalette::Button);
  for (int row = 0; row < kGridRows; ++row) {
    for (int col = 0; col < kGridColumns; ++col) {
      auto* item = new QTableWidgetItem;
      if (row < kFixedRows || col == kStepNumberCol) {
        // Setting this flag alone takes away the editable and selectable ones. It binds the user
        // and not the code, so SetGridCell can still write the status and the step numbers here.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(fixedBrush);
      }
      // The table owns the item from here on.
      StringGrid1->setItem(row, col, item);
    }
  }
  // Equal minimum and maximum fix the width, with 20 pixels to spare beside the columns. The side
  // layout, added with stretch 1, takes the rest of the page.
  StringGrid1->setMinimumWidth(gridWidth + 20);
  StringGrid1->setMaximumWidth(gridWidth + 20);
  pageLayout->addWidget(StringGrid1);

  auto* side = new QVBoxLayout;
  pageLayout->addLayout(side, 1);
  auto* buttons = new QGridLayout;
  side->addLayout(buttons);
  ButtonReadSNProgram =
      ui::Button(content, "ButtonReadSNProgram", QStringLiteral("Tool Serial No"));
  ButtonGetProgram = ui::Button(content, "ButtonGetProgram", QStringLiteral("Get Program"));
  ButtonProgramTool = ui::Button(content, "ButtonProgramTool", QStringLiteral("Program Tool"));
  ButtonPrintProgram = ui::Button(content, "ButtonPrintProgram", QStringLiteral("Print Screen"));
  buttons->addWidget(ButtonReadSNProgram, 0, 0);
  buttons->addWidget(ButtonGetProgram, 0, 1);
  buttons->addWidget(ButtonProgramTool, 1, 0);
  buttons->addWidget(ButtonPrintProgram, 1, 1);

  auto* estimates = ui::GroupBox(content, "GroupBoxProgramEstimates", QStringLiteral("Estimates"));
  side->addWidget(estimates);
  auto* grid = new QGridLayout(estimates);
  LabelProgramNumSamples = ui::Label(estimates, "LabelProgramNumSamples", QString());
  LabelProgramHours = ui::Label(estimates, "LabelProgramHours", QString());
  LabelProgrammAhrs = ui::Label(estimates, "LabelProgrammAhrs", QString());
  LabelProgramDate = ui::Label(estimates, "LabelProgramDate", QString());
  LabelProgramTime = ui::Label(estimates, "LabelProgramTime", QString());
  // The order here is the order on the page, from top to bottom. The value labels start empty and
  // are filled after a program has been written to the tool.
  const std::pair<const char*, QLabel*> rows[] = {
      {"Samples:", LabelProgramNumSamples},
      {"Duration:", LabelProgramHours},
      {"Battery:", LabelProgrammAhrs},
      {"Programmed on:", LabelProgramDate},
      {"At:", LabelProgramTime},
  };
  int row = 0;
  for (const auto& [caption, value] : rows) {
    grid->addWidget(new QLabel(QString::fromLatin1(caption), estimates), row, 0);
    grid->addWidget(value, row, 1);
    ++row;
  }
  grid->setColumnStretch(1, 1);
  side->addStretch(1);
}

// Takes column before row, the reverse of QTableWidget's own order. A cell without an item reads
// as empty text.
QString TForm1::GridCell(int col, int row) const {
  const QTableWidgetItem* item = StringGrid1->item(row, col);
  return item != nullptr ? item->text() : QString();
}

// Column comes first here as well. An item made here for a cell that had none gets Qt's default
// flags, so the user could edit it even in a fixed row or column.
void TForm1::SetGridCell(int col, int row, const QString& text) {
  QTableWidgetItem* item = StringGrid1->item(row, col);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    StringGrid1->setItem(row, col, item);
  }
  item->setText(text);
}

// Steps count from 1: row 2 shows "1" and row 16 shows "15".
void TForm1::NumberProgramRows() {
  for (int row = kFirstStepRow; row <= kLastStepRow; ++row)
    SetGridCell(kStepNumberCol, row, QString::number(row - kFirstStepRow + 1));
}

// Text in an open cell editor is not in the table yet, so GridCell would still return the old
// entry. Call this before reading the steps. With no editor open it changes nothing.
void TForm1::CommitGridEdit() {
  for (int row = 0; row < StringGrid1->rowCount(); ++row) {
    for (int col = 0; col < StringGrid1->columnCount(); ++col) {
      const QModelIndex index = StringGrid1->model()->index(row, col);
      // For a cell being edited this returns its open editor, and null for the others.
      QWidget* editor = StringGrid1->indexWidget(index);
      if (editor == nullptr) continue;
      QAbstractItemDelegate* delegate = StringGrid1->itemDelegateForIndex(index);
      // Commit has to come before close: the view answers the first signal by storing the editor's
      // text in the cell, and the second by removing the editor. NoHint keeps the view from
      // opening another cell for editing.
      emit delegate->commitData(editor);
      emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
}

// Moves the current cell to the status cell, which the user cannot edit, so that no step is left
// highlighted. NoUpdate is needed because setting the current cell would otherwise select it
// again.
void TForm1::SelectGridCorner() {
  StringGrid1->clearSelection();
  StringGrid1->setCurrentCell(kStatusRow, kStatusCol, QItemSelectionModel::NoUpdate);
}

}  // namespace downsight
