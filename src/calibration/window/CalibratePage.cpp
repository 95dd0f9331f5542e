// The Calibrate page: live readings of the sensor's counts and values.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/FormBuilder.h"
#include "app/MainForm.h"

namespace downsight {

// Assigns the form's widget members that the calibration handlers use without a null check, so it
// has to run before ConnectCalibrationHandlers and before any reading.
void TForm1::BuildPageCalibrate(QWidget* page) {
  QWidget* content = ui::ScrollingContent(page);
  auto* pageLayout = new QVBoxLayout(content);

  auto* controls = new QHBoxLayout;
  pageLayout->addLayout(controls);
  ButtonCalibrateStart = ui::Button(content, "ButtonCalibrateStart", QStringLiteral("Start"));
  ButtonCalibrateStop = ui::Button(content, "ButtonCalibrateStop", QStringLiteral("Stop"));
  ButtonReadSNCalibrate =
      ui::Button(content, "ButtonReadSNCalibrate", QStringLiteral("Serial No."));
  // Each reading parses this box's text afresh, except for the quartz sensor, whose requests do
  // not use the filter.
  SpinEditCalibrateFilter = ui::SpinEdit(content, "SpinEditCalibrateFilter", 6, 15, 10);
  QLabel* filterLabel = ui::Label(content, "LabelCalibrateFilter", QStringLiteral("Filter"));
  filterLabel->setBuddy(SpinEditCalibrateFilter);
  controls->addWidget(ButtonCalibrateStart);
  controls->addWidget(ButtonCalibrateStop);
  controls->addWidget(ButtonReadSNCalibrate);
  controls->addSpacing(16);
  controls->addWidget(filterLabel);
  controls->addWidget(SpinEditCalibrateFilter);
  controls->addStretch(1);

  auto* readings = ui::GroupBox(content, "GroupBoxCalibrateReadings", QStringLiteral("Readings"));
  pageLayout->addWidget(readings);
  // Giving the group box to the constructor installs the grid as its layout, whereas the
  // parentless controls row above is adopted by addLayout.
  auto* grid = new QGridLayout(readings);

  auto readOnly = [readings](const char* name) { return ui::Edit(readings, name, true); };
  EditCalibrateTime = readOnly("EditCalibrateTime");
  ui::AddField(grid, 0, 0, "LabelCalibrateTime", QStringLiteral("On Time:"), EditCalibrateTime);
  grid->addWidget(new QLabel(QStringLiteral("seconds"), readings), 0, 2);

  // Column titles, then one row per quantity with the pressure and temperature boxes.
  QLabel* pressureTitle = ui::Label(readings, "LabelCalibratePressure", QStringLiteral("Pressure"));
  QLabel* temperatureTitle =
      ui::Label(readings, "LabelCalibrateTemperature", QStringLiteral("Temperature"));
  grid->addWidget(pressureTitle, 1, 1);
  grid->addWidget(temperatureTitle, 1, 2);

  // Holds the addresses of the form's members, not their values: the boxes do not exist yet when
  // the table is built, and the loop stores each new box through these pointers.
  struct Row {
    const char* caption;
    const char* labelName;
    QLineEdit** pressure;
    const char* pressureName;
    QLineEdit** temperature;
    const char* temperatureName;
  };
  // The 5 in the caption is fixed text and has to follow kHistoryLength. The Variance row shows
  // the mean absolute deviation: counts 10, 12, 14, 16, 18 average 14, deviate by 12 in total and
  // give 12 / 5, truncated to 2. When no reply arrives, the Current boxes show the bad-reply text
  // and the other rows keep the previous reading.
  const Row rows[] = {
      {"Counts", "LabelCalibrateCounts", &EditCalibratePCounts, "EditCalibratePCounts",
       &EditCalibrateTCounts, "EditCalibrateTCounts"},
      {"Current", "LabelCalibrateCurrent", &EditCalibrateP, "EditCalibrateP", &EditCalibrateT,
       "EditCalibrateT"},
      {"Average (5)", "LabelCalibrateAverage", &EditCalibratePAvg, "EditCalibratePAvg",
       &EditCalibrateTAvg, "EditCalibrateTAvg"},
      {"Variance", "LabelCalibrateVariance", &EditCalibratePVar, "EditCalibratePVar",
       &EditCalibrateTVar, "EditCalibrateTVar"},
      {"Difference", "LabelCalibrateDifference", &EditCalibratePDiff, "EditCalibratePDiff",
       &EditCalibrateTDiff, "EditCalibrateTDiff"},
  };
  // Rows 0 and 1 hold the on time and the column titles, so the table fills rows 2 to 6.
  int row = 2;
  for (const Row& spec : rows) {
    *spec.pressure = readOnly(spec.pressureName);
    *spec.temperature = readOnly(spec.temperatureName);
    QLabel* caption = ui::Label(readings, spec.labelName, QString::fromLatin1(spec.caption));
    // A label has just one buddy, so the caption points to the pressure box and the temperature
    // box depends on its accessible name.
    caption->setBuddy(*spec.pressure);
    grid->addWidget(caption, row, 0);
    grid->addWidget(*spec.pressure, row, 1);
    grid->addWidget(*spec.temperature, row, 2);
    // The temperature box shares the row caption; its name says which column it is.
    (*spec.temperature)
        ->setAccessibleName(QStringLiteral("Temperature ") + QString::fromLatin1(spec.caption));
    (*spec.pressure)
        ->setAccessibleName(QStringLiteral("Pressure ") + QString::fromLatin1(spec.caption));
    ++row;
  }
  // Equal stretch lets the two value columns share spare width evenly, while the caption column
  // gets none.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  // Has to come after the loop, which is where these two members receive their boxes.
  pressureTitle->setBuddy(EditCalibrateP);
  temperatureTitle->setBuddy(EditCalibrateT);
  pageLayout->addStretch(1);
}

}  // namespace downsight
