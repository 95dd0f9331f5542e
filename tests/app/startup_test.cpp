// Start-up, close, control enabling and the main window's frame.
#include <qcustomplot.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <stdexcept>

#include "AppFixture.h"
#include "FixedPitch.h"
#include "app/RadioGroup.h"
#include "app/ScopeGuards.h"
#include "app/Splash.h"

namespace downsight::test {
namespace {

// The 37 rows of SetControlsEnabled: name and whether the row needs the open port.
struct ControlRow {
  const char* name;
  bool needsPort;
};
// ButtonCalibrateStart and ButtonReadSNCalibrate are listed twice, so the 37 rows name 35
// different controls. The checks look controls up by name, so a repeated row is simply checked
// again.
const ControlRow kControlRows[] = {
    {"ButtonConnectToTool", false},
    {"ButtonCalibrateStart", true},
    {"ButtonReadSNCalibrate", true},
    {"RadioGroupPressureUnits", false},
    {"RadioGroupTempUnits", false},
    {"ButtonReadSNProgram", true},
    {"ButtonGetProgram", true},
    {"ButtonProgramTool", true},
    {"ButtonReadSNUtilities", true},
    {"ButtonBadBlockTable", true},
    {"ButtonSaveDat", true},
    {"ButtonDownloadJob", true},
    {"ButtonReadBlock", true},
    {"ButtonReadPage", true},
    {"ButtonReadLine", true},
    {"ButtonFormatTool", true},
    {"ButtonResetTool", true},
    {"ButtonReadEE", true},
    {"ButtonDownload", true},
    {"ButtonDownloadAll", true},
    {"ButtonCopyGraph", false},
    {"ButtonPrintGraph", false},
    {"ButtonErase", true},
    {"ButtonCalibrateStart", true},
    {"ButtonReadSNCalibrate", true},
    {"ButtonReadToolInfo", true},
    {"ButtonReadCalInfo", true},
    {"ButtonSaveCalInfo", true},
    {"CheckBoxEncryption", false},
    {"EditEncryptionKey", false},
    {"ButtonBatteryRead", true},
    {"ButtonBatterySave", true},
    {"ButtonSaveDefaultLogging", true},
    {"ButtonSaveCalInfo2", true},
    {"ButtonReadToolInfo2", true},
    {"ButtonBatteryRead2", true},
    {"ButtonBatterySave2", true},
};
// Stops the build when a row is added or dropped without updating the count.
static_assert(sizeof(kControlRows) / sizeof(kControlRows[0]) == 37, "37 rows");

// Controls that SetControlsEnabled never touches.
const char* const kUntouched[] = {"ButtonStop",         "ButtonViewFile",
                                  "ButtonReadSector",   "ButtonCalibrateStop",
                                  "ButtonPrintProgram", "RadioGroupLanguage"};

// In page order: element i is the object name of the page at index i, which the frame test relies
// on.
const char* const kPageNames[] = {"TabSheetGeneral", "TabSheetProgram",   "TabSheetUtilities",
                                  "TabSheetGraph",   "TabSheetCalibrate", "TabSheetTool",
                                  "TabSheetToolTrim"};

TEST_F(FormTest, FirstStartCreatesTheSettingsFileAndShowsTheRestrictedView) {
  // The test means nothing if a settings file is already there, so it stops at once.
  ASSERT_FALSE(SettingsExist());
  TForm1& f = Start();
  // The defaults are English, psi, Celsius and the restricted view, written during start-up before
  // any choice is made.
  EXPECT_EQ(ReadSettings(), QByteArray("0\r\n0\r\n1\r\nSecurity=none\r\n"));
  EXPECT_TRUE(prompts.Shown.empty());

  EXPECT_EQ(f.objectName(), QStringLiteral("Form1"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Downsight for Sensor V1.6.5.2x"));
  EXPECT_EQ(f.ViewMode, ViewModes::Restricted);
  EXPECT_EQ(f.height(), 430);
  EXPECT_EQ(f.width(), 729);
  // By page index: only General (0), Graph (3) and TabSheetToolTrim (6) show in the restricted
  // view.
  const bool visible[] = {true, false, false, true, false, false, true};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f.PageControl1->isTabVisible(i), visible[i]) << i;
  EXPECT_EQ(f.PageControl1->currentWidget()->objectName(), QStringLiteral("TabSheetGraph"));

  EXPECT_EQ(f.PageControl1->tabText(kPageGraph), QStringLiteral("Graph"));
  EXPECT_EQ(Find<QLabel>("LabelWorkingDir")->text(), QStringLiteral("Working Directory"));
  EXPECT_EQ(f.GridCell(1, 0), QStringLiteral("     Rate"));
  EXPECT_EQ(f.GridCell(2, 1), QStringLiteral("    (Hours)"));
  EXPECT_EQ(f.Chart1->yAxis->label(), QStringLiteral("psi"));
  EXPECT_EQ(f.Chart1->yAxis2->label(), QStringLiteral("DegC"));
  // Code 1 is psi, although the settings file stores psi as index 0.
  EXPECT_EQ(f.PressureUnitCode, 1);
  EXPECT_EQ(f.TemperatureIsCelsius, 1);

  EXPECT_EQ(f.WorkingDirectory, QDir::currentPath());
  EXPECT_EQ(Find<QLineEdit>("EditWorkingDir")->text(), QDir::currentPath());
  EXPECT_NE(f.Calibrator, nullptr);
  // A calibrator exists before any tool has been read, and gives zero until then, so callers need
  // no null check after start-up.
  EXPECT_EQ(f.Calibrator->GetPressure(1000, 2000), 0.0);
  EXPECT_EQ(f.Calibrator->GetTemperature(1000, 2000), 0.0);
}

TEST_F(FormTest, StoredSpanishBarFahrenheitAndFullView) {
  const QByteArray stored("1\r\n2\r\n0\r\nBwfnxgcz=#~#\r\n");
  // Must come before Start, because the window reads the file in its constructor.
  WriteSettings(stored);
  TForm1& f = Start();
  EXPECT_TRUE(prompts.Shown.empty());
  const char* tabs[] = {"General", "Programa", "Descargar", "Grafico", "Herrm", "Tool"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.PageControl1->tabText(i), QString::fromLatin1(tabs[i]));
  EXPECT_EQ(Find<RadioGroup>("RadioGroupPressureUnits")->currentIndex(), 2);
  // For bar the radio index and the unit code are both 2; the two numberings differ for psi and
  // kPa.
  EXPECT_EQ(f.PressureUnitCode, 2);
  EXPECT_EQ(f.TemperatureIsCelsius, 0);
  EXPECT_EQ(f.Chart1->yAxis->label(), QStringLiteral("bar"));
  EXPECT_EQ(f.Chart1->yAxis2->label(), QString::fromUtf8("\u00BAF"));
  EXPECT_EQ(f.ViewMode, ViewModes::Full);
  EXPECT_EQ(f.height(), 700);
  EXPECT_EQ(f.PageControl1->currentIndex(), kPageGeneral);
  // The full view shows the first six pages and hides TabSheetToolTrim, which the restricted view
  // shows.
  const bool visible[] = {true, true, true, true, true, true, false};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f.PageControl1->isTabVisible(i), visible[i]) << i;
  // Reading the file writes nothing.
  EXPECT_EQ(ReadSettings(), stored);
}

TEST_F(FormTest, PortSearchRunsUnlessTheFirstArgumentIsExactlySlashM) {
  // One listed device that does not open: each search tries it once.
  QFile device(QStringLiteral("ttyTool"));
  ASSERT_TRUE(device.open(QIODevice::WriteOnly));
  device.close();
  // The path is absolute, so it does not depend on the current directory when the search reads it.
  qputenv("DOWNSIGHT_PORTS", QDir::current().absoluteFilePath(device.fileName()).toUtf8());
  // The mock port refuses to open but still records the attempt, so the number of attempts equals
  // the number of searches.
  port.OpenResult = false;
  // Only the first argument counts, and it must match exactly: "/M", "-m" and "/m " with a
  // trailing blank all start a search, while further arguments after "/m" change nothing.
  const struct {
    QStringList arguments;
    int searches;
  } cases[] = {
      {{}, 1},
      {{QStringLiteral("/m")}, 0},
      {{QStringLiteral("/M")}, 1},
      {{QStringLiteral("-m")}, 1},
      {{QStringLiteral("/m"), QStringLiteral("x")}, 0},
      {{QStringLiteral("x"), QStringLiteral("/m")}, 1},
      {{QStringLiteral("/m ")}, 1},
  };
  for (const auto& c : cases) {
    // The port belongs to the fixture and is shared by all cases, so attempts from the case before
    // must go.
    port.OpenAttempts.clear();
    Start(c.arguments);
    EXPECT_EQ(port.OpenAttempts.size(), static_cast<size_t>(c.searches))
        << c.arguments.join(QLatin1Char(',')).toStdString();
    // Ends this window before the next case builds its own; otherwise both would exist during the
    // next start-up.
    form.reset();
  }
}

TEST_F(FormTest, SplashStaysMoreThanTwoSecondsAndIsGoneAfterStart) {
  bool splashSeen = false;
  // Start returns only when start-up is over, so the splash has to be watched from a hook that
  // runs while the start-up waits.
  environment.onProcess = [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<TKRVSplash*>(w) != nullptr && w->isVisible()) splashSeen = true;
    }
  };
  // Time is read from the fixture's virtual clock, in the same ticks the start-up waits in.
  const uint32_t before = environment.TickCount();
  Start();
  EXPECT_TRUE(splashSeen);
  EXPECT_GT(environment.TickCount() - before, 2000u);
  // A window released with deleteLater stays in the top-level list until its event is delivered,
  // and no event loop is running here to do that.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<TKRVSplash*>(w), nullptr);
  }
}

// A start-up message is never under the always-on-top splash, and belongs to the main window.
TEST_F(FormTest, StartUpMessagesComeAfterTheSplashOverTheMainWindow) {
  const struct {
    const char* settings;  // nullptr: no settings file
    QStringList arguments;
  } cases[] = {
      {"x\r\n0\r\n1\r\nSecurity=none\r\n", {QStringLiteral("/m")}},  // a bad settings line
      {nullptr, {}},  // the port search finds no tool
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(',')).toStdString());
    // The case before may have left a settings file, and the second case needs there to be none.
    QFile::remove(QStringLiteral("Vessa.cfg"));
    if (c.settings != nullptr) WriteSettings(c.settings);
    prompts.Shown.clear();
    int splashUpAtMessage = 0;
    // Looks for the splash at the moment a message appears; after Start it would be gone in either
    // case.
    prompts.OnShown = [&](const PromptRecord&) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TKRVSplash*>(w) != nullptr && w->isVisible()) ++splashUpAtMessage;
      }
    };
    TForm1& f = Start(c.arguments);
    // Without a message the checks below would pass without testing anything.
    ASSERT_FALSE(prompts.Shown.empty());
    EXPECT_EQ(splashUpAtMessage, 0);
    for (const PromptRecord& shown : prompts.Shown) {
      // The messages appear while the constructor is still running, yet must already name this
      // window as their parent.
      EXPECT_EQ(shown.Parent, &f) << shown.Text.toStdString();
    }
    // The hook refers to a counter that ends with this iteration, so it is removed before the
    // window is destroyed.
    prompts.OnShown = nullptr;
    form.reset();
  }
}

TEST_F(FormTest, SetControlsEnabledFollowsTheTableAndThePortState) {
  TForm1& f = Start();
  // At the end of start-up with the port closed.
  for (const ControlRow& row : kControlRows) {
    // While the port is closed, only the rows that do not need it are enabled.
    EXPECT_EQ(Find<QWidget>(row.name)->isEnabled(), !row.needsPort) << row.name;
  }
  f.SetControlsEnabled(false);
  for (const ControlRow& row : kControlRows) {
    EXPECT_FALSE(Find<QWidget>(row.name)->isEnabled()) << row.name;
  }
  // Checked while everything in the table is disabled, when a control wrongly included in the
  // switching would show up as disabled.
  for (const char* name : kUntouched) EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;

  // Opens the mock directly, without the window taking part. The controls follow the port state
  // only at the next SetControlsEnabled call.
  port.Open("COM3");
  f.SetControlsEnabled(true);
  for (const ControlRow& row : kControlRows) {
    EXPECT_TRUE(Find<QWidget>(row.name)->isEnabled()) << row.name;
  }
  // Disabling ignores the port: even with it open, every row goes off.
  f.SetControlsEnabled(false);
  for (const ControlRow& row : kControlRows) {
    EXPECT_FALSE(Find<QWidget>(row.name)->isEnabled()) << row.name;
  }
}

TEST_F(FormTest, CloseWithoutPortDoesNothingButClose) {
  TForm1& f = Start();
  const uint32_t before = environment.TickCount();
  EXPECT_TRUE(f.close());
  // An unchanged tick count shows that the pause taken after closing an open port is skipped here.
  EXPECT_EQ(environment.TickCount(), before);
  EXPECT_EQ(port.CloseCount, 0);
  EXPECT_EQ(f.Link.StopRequested, 0);
}

TEST_F(FormTest, CloseWithPortOpenEndsTheWaitClosesThePortAndPauses) {
  TForm1& f = Start();
  port.Open("COM3");
  // Set by hand because the test opened the mock port itself instead of going through the connect
  // button.
  f.Link.PortNumber = 3;
  const uint32_t before = environment.TickCount();
  EXPECT_TRUE(f.close());
  EXPECT_EQ(f.Link.PortNumber, 0);
  EXPECT_FALSE(port.IsOpen());
  // Closing raises both StopRequested and ReplyReady, so that a wait for a reply still in progress
  // can end.
  EXPECT_EQ(f.Link.StopRequested, 1);
  EXPECT_EQ(f.Link.ReplyReady, 1);
  // A lower bound, since other waits during the close may add ticks to the pause.
  EXPECT_GE(environment.TickCount() - before, 200u);
  // The settings file is not written at close.
  EXPECT_EQ(ReadSettings(), QByteArray("0\r\n0\r\n1\r\nSecurity=none\r\n"));
}

TEST_F(FormTest, PagesTabsAndConnectButtonOfTheFrame) {
  TForm1& f = Start();
  EXPECT_EQ(f.PageControl1->objectName(), QStringLiteral("PageControl1"));
  EXPECT_EQ(f.PageControl1->tabPosition(), QTabWidget::South);
  // The loop below dereferences widget(i), which is null for a page that does not exist.
  ASSERT_EQ(f.PageControl1->count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(f.PageControl1->widget(i)->objectName(), QString::fromLatin1(kPageNames[i]));
  }
  auto* connectButton = Find<QPushButton>("ButtonConnectToTool");
  EXPECT_EQ(connectButton->text(), QStringLiteral("Connect to Sensor"));
  // Compares pointers: the button in the corner is the very one found by name, not a second one
  // with the same caption.
  EXPECT_EQ(f.PageControl1->cornerWidget(Qt::BottomRightCorner), connectButton);
}

// The Utilities log's hex dumps and listing columns line up.
TEST_F(FormTest, UtilitiesLogCharactersTakeEqualRoom) {
  Start();
  // The sample puts narrow characters such as i, l and the full stop beside wide ones such as M
  // and #, whose widths differ in a proportional font.
  EXPECT_TRUE(
      EqualAdvances(Find<QPlainTextEdit>("RichEdit1")->font(),
                    QStringLiteral("0123456789ABCDEF Job Maximum # of Samples File Name.")));
}

TEST_F(FormTest, ProgramGridHasTwoTitleRowsAndNumberedSteps) {
  TForm1& f = Start();
  QTableWidget* grid = Find<QTableWidget>("StringGrid1");
  EXPECT_EQ(grid->columnCount(), 3);
  EXPECT_EQ(grid->rowCount(), 17);
  EXPECT_EQ(grid->columnWidth(0), 60);
  EXPECT_EQ(grid->columnWidth(1), 90);
  EXPECT_EQ(grid->columnWidth(2), 90);
  // Two title rows and 15 steps make the 17 rows: row 2 is step 1 and row 16 is step 15.
  for (int row = 2; row <= 16; ++row) {
    EXPECT_EQ(f.GridCell(0, row), QString::number(row - 1));
    // The step number is fixed text; the user must not be able to type over it.
    EXPECT_FALSE(grid->item(row, 0)->flags() & Qt::ItemIsEditable);
  }
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 2; ++row) {
      EXPECT_FALSE(grid->item(row, col)->flags() & Qt::ItemIsEditable) << col << "," << row;
    }
  }
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 0);
  // Cell 0,0 is current but not selected, so no title cell is highlighted when the page opens.
  EXPECT_TRUE(grid->selectedItems().isEmpty());
}

TEST_F(FormTest, ChartHasPressureOnTheLeftAndTemperatureOnTheRight) {
  TForm1& f = Start();
  EXPECT_EQ(Find<QCustomPlot>("Chart1"), f.Chart1);
  // SeriesPress and SeriesTemp are dereferenced below, so the test stops if the graphs are
  // missing.
  ASSERT_EQ(f.Chart1->graphCount(), 2);
  EXPECT_EQ(f.SeriesPress->objectName(), QStringLiteral("SeriesPress"));
  EXPECT_EQ(f.SeriesTemp->objectName(), QStringLiteral("SeriesTemp"));
  EXPECT_EQ(f.SeriesPress->valueAxis(), f.Chart1->yAxis);
  EXPECT_EQ(f.SeriesTemp->valueAxis(), f.Chart1->yAxis2);
  // QCustomPlot hides its second value axis by default, so the window has to switch it on.
  EXPECT_TRUE(f.Chart1->yAxis2->visible());
  EXPECT_FALSE(f.Chart1->legend->visible());
}

TEST_F(FormTest, FlashWriteErrorsGoToTheHiddenLogAndStopSetsTheRequest) {
  TForm1& f = Start();
  // Calling an unset callback would end the test with an exception, so it is checked first.
  ASSERT_TRUE(f.Link.FlashWriteErrorLog);
  f.Link.FlashWriteErrorLog("Error: 3, 7");
  auto* log = Find<QPlainTextEdit>("RichEdit2");
  EXPECT_EQ(log->toPlainText(), QStringLiteral("Error: 3, 7"));
  // isHidden asks about the log itself. isVisible would also be false just because its page is not
  // the current one.
  EXPECT_TRUE(log->isHidden());
  // The stop button is outside the SetControlsEnabled table, so it can still be clicked while the
  // other controls are disabled.
  Find<QPushButton>("ButtonStop")->click();
  EXPECT_EQ(f.Link.StopRequested, 1);
}

TEST_F(FormTest, ScopeGuardsRestoreControlsAndCursorWhenAHandlerThrows) {
  TForm1& f = Start();
  // This button does not need the port, so it is enabled again after the scope even though the
  // port is closed.
  auto* connect = Find<QPushButton>("ButtonConnectToTool");
  f.Guarded([&] {
    // Both scopes undo their work in their destructors. The exception unwinds them in reverse
    // order, the cursor first and then the controls, before Guarded reports the error.
    ControlsDisabledScope controls(f);
    WaitCursorScope cursor;
    EXPECT_FALSE(connect->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("the tool went away");
  });
  EXPECT_TRUE(connect->isEnabled());
  // Qt keeps override cursors on a stack; null means that each one set was also taken off.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(prompts.Shown.size(), 1u);
  EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Error);
  // The message shown is the exception's own what() text.
  EXPECT_EQ(prompts.Shown[0].Text, QStringLiteral("the tool went away"));
}

TEST_F(FormTest, EveryFieldHasACaptionBuddyOrAnAccessibleName) {
  TForm1& f = Start();
  // The widgets some label names as its buddy; such a label serves as the field's caption.
  QSet<QWidget*> buddies;
  for (QLabel* label : f.findChildren<QLabel*>()) {
    if (label->buddy() != nullptr) buddies.insert(label->buddy());
  }
  int checked = 0;
  // findChildren searches the whole tree, so fields on hidden pages are checked as well.
  for (QWidget* w : f.findChildren<QWidget*>()) {
    // The widget kinds that count as fields: text and number entry, lists, logs, the grid and the
    // chart.
    const bool field =
        qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
        qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QPlainTextEdit*>(w) != nullptr ||
        qobject_cast<QTableWidget*>(w) != nullptr || qobject_cast<QCustomPlot*>(w) != nullptr;
    if (!field) continue;
    // The line edits inside spin and combo boxes belong to their owners.
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) != nullptr ||
        qobject_cast<QComboBox*>(w->parentWidget()) != nullptr) {
      continue;
    }
    ++checked;
    // Either one is enough: a label that has the field as its buddy, or an accessible name set on
    // the field itself.
    EXPECT_TRUE(buddies.contains(w) || !w->accessibleName().isEmpty())
        << w->metaObject()->className() << " " << w->objectName().toStdString();
  }
  // Guards against a loop that passes because it found few fields, for example after a change of
  // widget classes.
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace downsight::test
