// The General page: units, language and the working directory.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/FormBuilder.h"
#include "app/MainForm.h"
#include "app/RadioGroup.h"

namespace downsight {

// Builds the page's widgets and sets the choices that hold until ReadSettingsFile runs. On a first
// start these same choices are written to the new settings file.
void TForm1::BuildPageGeneral(QWidget* page) {
  QWidget* content = ui::ScrollingContent(page);
  auto* pageLayout = new QVBoxLayout(content);

  GroupBoxGeneralSetup =
      ui::GroupBox(content, "GroupBoxGeneralSetup", QStringLiteral("General Setup"));
  pageLayout->addWidget(GroupBoxGeneralSetup);
  // The stretch takes the spare height, which keeps the group box at the top.
  pageLayout->addStretch(1);

  auto* setup = new QGridLayout(GroupBoxGeneralSetup);
  // The item order is a contract: ApplyUnits switches on the index and the settings file stores
  // it, so reordering would change the meaning of saved choices.
  RadioGroupPressureUnits =
      new RadioGroup(QStringLiteral("RadioGroupPressureUnits"), QStringLiteral("Pressure Units"),
                     {QStringLiteral("psi"), QStringLiteral("kPa"), QStringLiteral("bar")}, 3,
                     GroupBoxGeneralSetup);
  RadioGroupPressureUnits->setCurrentIndex(0);
  RadioGroupTempUnits =
      new RadioGroup(QStringLiteral("RadioGroupTempUnits"), QStringLiteral("Temperature Units"),
                     {QStringLiteral("DegF"), QStringLiteral("DegC")}, 2, GroupBoxGeneralSetup);
  RadioGroupTempUnits->setCurrentIndex(1);
  // The first three items match the columns of the caption table in ApplyLanguage. The fourth,
  // index 3, is the placeholder that it ignores.
  RadioGroupLanguage =
      new RadioGroup(QStringLiteral("RadioGroupLanguage"), QStringLiteral("Language"),
                     {QStringLiteral("English"), QString::fromUtf8("Espa\u00F1ol"),
                      QStringLiteral("Indonesia"), QStringLiteral("Your Langauge Here")},
                     1, GroupBoxGeneralSetup);
  RadioGroupLanguage->setCurrentIndex(0);

  setup->addWidget(RadioGroupPressureUnits, 0, 0);
  setup->addWidget(RadioGroupTempUnits, 1, 0);
  // Spans both rows, beside the two unit groups.
  setup->addWidget(RadioGroupLanguage, 0, 1, 2, 1);

  auto* directoryRow = new QHBoxLayout;
  EditWorkingDir = ui::Edit(GroupBoxGeneralSetup, "EditWorkingDir");
  LabelWorkingDir =
      ui::Label(GroupBoxGeneralSetup, "LabelWorkingDir", QStringLiteral("Working Directory:"));
  LabelWorkingDir->setBuddy(EditWorkingDir);
  directoryRow->addWidget(LabelWorkingDir);
  // The stretch factor gives the edit field the row's spare width.
  directoryRow->addWidget(EditWorkingDir, 1);
  setup->addLayout(directoryRow, 2, 0, 1, 2);
  setup->setColumnStretch(1, 1);
}

}  // namespace downsight
