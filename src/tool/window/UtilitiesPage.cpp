// The Utilities page: memory views, the service download, format and reset, and the log.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/FormBuilder.h"
#include "app/MainForm.h"
#include "tool/window/LogWrapping.h"

namespace downsight {

namespace {
constexpr int kLogFontPixels = 12;
}  // namespace

void TForm1::BuildPageUtilities(QWidget* page) {
  QWidget* content = ui::ScrollingContent(page);
  auto* pageLayout = new QHBoxLayout(content);

  auto* side = new QVBoxLayout;
  pageLayout->addLayout(side);

  auto* download = ui::GroupBox(content, "GroupBoxUtilitiesDownload", QStringLiteral("Jobs"));
  side->addWidget(download);
  auto* downloadGrid = new QGridLayout(download);
  ButtonReadSNUtilities =
      ui::Button(download, "ButtonReadSNUtilities", QStringLiteral("Serial No."));
  ButtonDownloadJob = ui::Button(download, "ButtonDownloadJob", QStringLiteral("Download"));
  ButtonStop = ui::Button(download, "ButtonStop", QStringLiteral("Stop"));
  ButtonViewFile = ui::Button(download, "ButtonViewFile", QStringLiteral("View File"));
  CheckBoxSaveCountsFirst =
      ui::CheckBox(download, "CheckBoxSaveCountsFirst", QStringLiteral("Counts"));
  ButtonSaveDat = ui::Button(download, "ButtonSaveDat", QStringLiteral("Save Dat To Tool"));
  downloadGrid->addWidget(ButtonReadSNUtilities, 0, 0, 1, 2);
  downloadGrid->addWidget(ButtonDownloadJob, 1, 0);
  downloadGrid->addWidget(ButtonStop, 1, 1);
  downloadGrid->addWidget(ButtonViewFile, 2, 0);
  downloadGrid->addWidget(CheckBoxSaveCountsFirst, 2, 1);
  downloadGrid->addWidget(ButtonSaveDat, 3, 0, 1, 2);

  auto* memory = ui::GroupBox(content, "GroupBoxMemory", QStringLiteral("Memory"));
  side->addWidget(memory);
  auto* memoryGrid = new QGridLayout(memory);
  // Its maximum follows the identified tool; before that there is no sector to read.
  SpinEditReadSector = ui::SpinEdit(memory, "SpinEditReadSector", 0, 0, 0);
  SpinEditReadBlock = ui::SpinEdit(memory, "SpinEditReadBlock", 0, 255, 0);
  SpinEditReadPage = ui::SpinEdit(memory, "SpinEditReadPage", 0, 15, 0);
  SpinEditReadLine = ui::SpinEdit(memory, "SpinEditReadLine", 0, 7, 0);
  ButtonReadSector = ui::Button(memory, "ButtonReadSector", QStringLiteral("Sector"));
  ButtonReadBlock = ui::Button(memory, "ButtonReadBlock", QStringLiteral("Block"));
  ButtonReadPage = ui::Button(memory, "ButtonReadPage", QStringLiteral("Page"));
  ButtonReadLine = ui::Button(memory, "ButtonReadLine", QStringLiteral("Line"));
  ui::AddField(memoryGrid, 0, 0, "LabelReadSector", QStringLiteral("Sector:"), SpinEditReadSector);
  ui::AddField(memoryGrid, 1, 0, "LabelReadBlock", QStringLiteral("Block:"), SpinEditReadBlock);
  ui::AddField(memoryGrid, 2, 0, "LabelReadPage", QStringLiteral("Page:"), SpinEditReadPage);
  ui::AddField(memoryGrid, 3, 0, "LabelReadLine", QStringLiteral("Line:"), SpinEditReadLine);
  memoryGrid->addWidget(ButtonReadSector, 0, 2);
  memoryGrid->addWidget(ButtonReadBlock, 1, 2);
  memoryGrid->addWidget(ButtonReadPage, 2, 2);
  memoryGrid->addWidget(ButtonReadLine, 3, 2);
  ButtonReadEE = ui::Button(memory, "ButtonReadEE", QStringLiteral("Read EE"));
  ButtonBadBlockTable =
      ui::Button(memory, "ButtonBadBlockTable", QStringLiteral("Bad Block Table"));
  memoryGrid->addWidget(ButtonReadEE, 4, 0, 1, 3);
  memoryGrid->addWidget(ButtonBadBlockTable, 5, 0, 1, 3);

  auto* maintenance = ui::GroupBox(content, "GroupBoxMaintenance", QStringLiteral("Maintenance"));
  side->addWidget(maintenance);
  auto* maintenanceLayout = new QVBoxLayout(maintenance);
  ButtonFormatTool = ui::Button(maintenance, "ButtonFormatTool", QStringLiteral("Format Tool"));
  ButtonResetTool = ui::Button(maintenance, "ButtonResetTool", QStringLiteral("Reset Tool"));
  maintenanceLayout->addWidget(ButtonFormatTool);
  maintenanceLayout->addWidget(ButtonResetTool);
  side->addStretch(1);

  // The log: plain text in a fixed-pitch font; long hex runs wrap anywhere.
  RichEdit1 = ui::Memo(content, "RichEdit1", QStringLiteral("Utilities log"));
  RichEdit1->setFont(ui::FixedPitchFont(kLogFontPixels));
  RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  WrapLogAtWords(RichEdit1);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pageLayout->addWidget(RichEdit1, 1);

  // The log of flash write errors is kept but never shown.
  RichEdit2 = ui::Memo(content, "RichEdit2", QStringLiteral("Flash write errors"));
  RichEdit2->setReadOnly(true);
  RichEdit2->hide();
}

}  // namespace downsight
