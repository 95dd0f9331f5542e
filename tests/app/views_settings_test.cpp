// The view chord, the faults of the settings file, the working directory and the mirrored edits.
#include <qcustomplot.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include "AppFixture.h"
#include "app/RadioGroup.h"

namespace downsight::test {
namespace {

// The view toggle needs all three modifiers together. Any two of them do nothing, while an added
// keypad modifier does no harm, as the cases of OnlyTheChordTogglesTheView show.
constexpr Qt::KeyboardModifiers kChord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

// Sends a key to the shown window as the window system does.
void PressOnWindow(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // The key goes to the native window, not to a widget, so Qt picks the receiver by focus as it
  // does for real input. The handle exists only once the form has been shown, so ShowForm must run
  // first.
  QTest::keyClick(form.windowHandle(), key, modifiers);
}

void ShowForm(TForm1& form) {
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_NE(form.windowHandle(), nullptr);
}

// Counts the key presses a widget receives.
class KeySpy : public QObject {
 public:
  // Returning false lets the event go on to the watched widget, so the spy records the key without
  // changing what happens to it.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) Keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
  std::vector<int> Keys;
};

// Each view has its own starting page, height and Tool page. The restricted view opens on Graph
// and shows kPageToolTrim, while the full view opens on General and hides that page.
void ExpectRestricted(TForm1& f) {
  EXPECT_EQ(f.height(), 430);
  EXPECT_EQ(f.PageControl1->currentIndex(), kPageGraph);
  EXPECT_FALSE(f.PageControl1->isTabVisible(kPageProgram));
  EXPECT_TRUE(f.PageControl1->isTabVisible(kPageToolTrim));
}

void ExpectFull(TForm1& f) {
  EXPECT_EQ(f.height(), 700);
  EXPECT_EQ(f.PageControl1->currentIndex(), kPageGeneral);
  EXPECT_TRUE(f.PageControl1->isTabVisible(kPageProgram));
  EXPECT_FALSE(f.PageControl1->isTabVisible(kPageToolTrim));
}

// The settings file holds language, pressure unit, temperature unit and view, one per line. The
// fourth line used here is the one that starts the program in the stored full view.
TEST_F(FormTest, ChordFromTheStoredFullViewGoesRestrictedAndTheNextStartIsRestricted) {
  WriteSettings("1\r\n2\r\n0\r\nBwfnxgcz=#~#\r\n");
  TForm1& f = Start();
  ShowForm(f);
  ExpectFull(f);
  PressOnWindow(f, Qt::Key_V, kChord);
  EXPECT_EQ(f.ViewMode, ViewModes::Restricted);
  ExpectRestricted(f);
  // Leaving the stored full view rewrites the fourth line at once and keeps the three selections
  // 1, 2 and 0.
  EXPECT_EQ(ReadSettings(), QByteArray("1\r\n2\r\n0\r\nSecurity=none\r\n"));

  // Going back to full gives FullUnsaved and leaves the file alone, so the full view lasts only
  // until the window closes.
  PressOnWindow(f, Qt::Key_V, kChord);
  EXPECT_EQ(f.ViewMode, ViewModes::FullUnsaved);
  ExpectFull(f);
  EXPECT_EQ(ReadSettings(), QByteArray("1\r\n2\r\n0\r\nSecurity=none\r\n"));

  // Destroying the window makes the next Start read the file again. The reference f is dead from
  // here on.
  form.reset();
  TForm1& next = Start();
  EXPECT_EQ(next.ViewMode, ViewModes::Restricted);
}

TEST_F(FormTest, FullViewForThisRunOnlyAndUnitChangesKeepTheStoredFullView) {
  TForm1& f = Start();
  ShowForm(f);
  PressOnWindow(f, Qt::Key_V, kChord);
  EXPECT_EQ(f.ViewMode, ViewModes::FullUnsaved);
  ClickRadio(f, "RadioGroupPressureUnits", 1);
  // The radio click writes the whole file. A full view held only for this run is still stored as
  // Security=none, and the untouched selections are written with their defaults, language 0 and
  // temperature 1.
  EXPECT_EQ(ReadSettings(), QByteArray("0\r\n1\r\n1\r\nSecurity=none\r\n"));

  form.reset();
  WriteSettings("0\r\n0\r\n1\r\nBwfnxgcz=#~#\r\n");
  TForm1& full = Start();
  ClickRadio(full, "RadioGroupPressureUnits", 2);
  // Only the second line changes, from 0 to 2. The stored full view must survive a rewrite caused
  // by a unit change.
  EXPECT_EQ(ReadSettings(), QByteArray("0\r\n2\r\n1\r\nBwfnxgcz=#~#\r\n"));
}

TEST_F(FormTest, OnlyTheChordTogglesTheView) {
  TForm1& f = Start();
  ShowForm(f);
  // All cases run on one window, so the view carries over from one to the next. The toggling case
  // comes last because the ones before it expect the view to be still restricted.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint8_t viewAfter;
  } cases[] = {
      {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, ViewModes::Restricted},
      {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, ViewModes::Restricted},
      {Qt::Key_V, Qt::AltModifier | Qt::ShiftModifier, ViewModes::Restricted},
      {Qt::Key_B, kChord, ViewModes::Restricted},
      {Qt::Key_V, Qt::NoModifier, ViewModes::Restricted},
      {Qt::Key_V, kChord | Qt::KeypadModifier, ViewModes::FullUnsaved},
  };
  for (const auto& c : cases) {
    PressOnWindow(f, c.key, c.modifiers);
    EXPECT_EQ(f.ViewMode, c.viewAfter) << c.key << " " << c.modifiers;
  }
  // A held chord repeats its key; only the first press counts.
  f.FormKeyDown(Qt::Key_V, kChord, true);
  // Had the repeat counted as a press, the view would have gone back to Restricted.
  EXPECT_EQ(f.ViewMode, ViewModes::FullUnsaved);
}

TEST_F(FormTest, TheChordKeyStillReachesTheFocusedControl) {
  TForm1& f = Start();
  ShowForm(f);
  // A control of the General page, which both views show.
  f.PageControl1->setCurrentIndex(kPageGeneral);
  // The control must lie on the current page, since a widget on a hidden page cannot take the
  // keyboard focus.
  QWidget* focused = Find<RadioGroup>("RadioGroupLanguage")->Button(0);
  focused->setFocus();
  KeySpy spy;
  focused->installEventFilter(&spy);
  PressOnWindow(f, Qt::Key_V, kChord);
  EXPECT_EQ(f.ViewMode, ViewModes::FullUnsaved);
  // The form acts on the chord without swallowing it: the view has changed and the focused button
  // has still received the V.
  EXPECT_NE(std::find(spy.Keys.begin(), spy.Keys.end(), Qt::Key_V), spy.Keys.end());
}

TEST_F(FormTest, ChordReenablesControlsForTheNewPagesButNotDuringAnOperation) {
  TForm1& f = Start();
  auto* connect = Find<QPushButton>("ButtonConnectToTool");
  auto* readInfo = Find<QPushButton>("ButtonReadToolInfo");
  // Disabled controls stand for an operation in progress. The chord that follows must not enable
  // Connect as a side effect of refreshing the pages.
  f.SetControlsEnabled(false);
  f.FormKeyDown(Qt::Key_V, kChord);
  EXPECT_FALSE(connect->isEnabled());
  f.SetControlsEnabled(true);
  // With the port open and no operation running, the chord must leave both buttons enabled,
  // including the one that talks to the tool.
  port.Open("COM3");
  f.FormKeyDown(Qt::Key_V, kChord);
  EXPECT_TRUE(connect->isEnabled());
  EXPECT_TRUE(readInfo->isEnabled());
}

TEST_F(FormTest, ViewDecidesToolPageControls) {
  TForm1& f = Start();
  const char* fullOnlyButtons[] = {"ButtonReadToolInfo", "ButtonSaveCalInfo", "ButtonReadCalInfo",
                                   "ButtonBatteryRead", "ButtonBatterySave"};
  // The value 7 is none of the named modes and must act like Restricted, so an unknown mode never
  // reveals the full-view controls.
  for (uint8_t mode :
       {ViewModes::Restricted, ViewModes::Full, ViewModes::FullUnsaved, static_cast<uint8_t>(7)}) {
    f.SetViewMode(mode);
    const bool full = mode == ViewModes::Full || mode == ViewModes::FullUnsaved;
    for (const char* name : fullOnlyButtons) {
      // The form is not shown in this test, so isVisible would be false for every button. isHidden
      // tells whether the button itself was hidden.
      EXPECT_EQ(!Find<QPushButton>(name)->isHidden(), full) << name << " mode " << int(mode);
    }
    EXPECT_EQ(Find<QComboBox>("ComboBoxSensorType")->isEnabled(), full);
    EXPECT_EQ(Find<QComboBox>("ComboBoxSensorUnits")->isEnabled(), full);
    EXPECT_EQ(!Find<QGroupBox>("GroupBoxSensorConfig")->isHidden(), full);
    // No tool identified: no module box is shown in either view.
    for (const char* box :
         {"GroupBoxXBeeModuleConfig24", "GroupBoxXBeeModuleConfig25", "GroupBoxLoraModuleConfig"}) {
      EXPECT_TRUE(Find<QGroupBox>(box)->isHidden()) << box << " mode " << int(mode);
    }
    EXPECT_EQ(Find<QLineEdit>("EditXBEENetworkID")->text(), QStringLiteral("7FFF"));
    EXPECT_EQ(f.height(), full ? 700 : 430);
  }
}

// Assistive technology sees and presses only the tabs of the view in force; a tab it saw in
// the other view can no longer be pressed.
TEST_F(FormTest, OnlyTheTabsOfTheViewInForceAreAccessible) {
  TForm1& f = Start();
  QTabBar* bar = f.PageControl1->tabBar();
  QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(bar);
  ASSERT_NE(tabs, nullptr);
  // The accessible children are numbered without the hidden tabs, so child index and page index
  // differ. In the restricted view child 2 is the Tool tab, and pressing it must select
  // kPageToolTrim.
  const struct {
    uint8_t view;
    std::vector<QString> names;
    std::vector<int> pages;
  } views[] = {
      {ViewModes::Restricted,
       {QStringLiteral("General"), QStringLiteral("Graph"), QStringLiteral("Tool")},
       {kPageGeneral, kPageGraph, kPageToolTrim}},
      {ViewModes::FullUnsaved,
       {QStringLiteral("General"), QStringLiteral("Program"), QStringLiteral("Utilities"),
        QStringLiteral("Graph"), QStringLiteral("Calibrate"), QStringLiteral("Tool")},
       {kPageGeneral, kPageProgram, kPageUtilities, kPageGraph, kPageCalibrate, kPageTool}},
  };
  // Kept across the view change on purpose, to play a client that still holds a tab of the earlier
  // view.
  QAccessibleInterface* restrictedTool = nullptr;
  for (const auto& v : views) {
    SCOPED_TRACE(int(v.view));
    f.SetViewMode(v.view);
    std::vector<QString> names;
    for (int i = 0; i < tabs->childCount(); ++i) {
      QAccessibleInterface* tab = tabs->child(i);
      ASSERT_NE(tab, nullptr);
      EXPECT_EQ(tab->role(), QAccessible::PageTab);
      // Looking a child up by index and asking for its index must agree, or a client walking the
      // tabs would lose its place.
      EXPECT_EQ(tabs->indexOfChild(tab), i);
      names.push_back(tab->text(QAccessible::Name));
      ASSERT_NE(tab->actionInterface(), nullptr);
      tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      EXPECT_EQ(f.PageControl1->currentIndex(), v.pages[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(names, v.names);
    // One past the last child must give null, not a hidden tab.
    EXPECT_EQ(tabs->child(tabs->childCount()), nullptr);
    if (v.view == ViewModes::Restricted) restrictedTool = tabs->child(2);
  }
  // In the full view the restricted Tool tab, pressed as before, changes nothing.
  ASSERT_NE(restrictedTool, nullptr);
  // The loop ended on the full view's Tool page. Starting from General makes a press that still
  // worked show up as a page change.
  f.PageControl1->setCurrentIndex(kPageGeneral);
  EXPECT_FALSE(restrictedTool->isValid());
  // A stale tab may return no action interface at all, or one that offers no actions and ignores a
  // press. Both are accepted.
  if (QAccessibleActionInterface* press = restrictedTool->actionInterface()) {
    EXPECT_TRUE(press->actionNames().isEmpty());
    press->doAction(QAccessibleActionInterface::pressAction());
  }
  EXPECT_EQ(f.PageControl1->currentIndex(), kPageGeneral);
}

TEST_F(FormTest, LinesThatAreNotWholeNumbersAreReportedAndTakeTheirDefaults) {
  const struct {
    const char* content;
    std::vector<int> badLines;
    int language, pressure, temperature;
    uint8_t view;
  } cases[] = {
      {"x\r\n2\r\n0\r\nBwfnxgcz=#~#\r\n", {1}, 0, 2, 0, ViewModes::Full},
      {"1\r\n\r\n0\r\n", {2}, 1, 0, 0, ViewModes::Restricted},
      {"1", {2, 3}, 1, 0, 1, ViewModes::Restricted},
      {"99999999999\r\n1\r\n0\r\n", {1}, 0, 1, 0, ViewModes::Restricted},
      {"2\r\n1\r\nDegC\r\nSecurity=none\r\n", {3}, 2, 1, 1, ViewModes::Restricted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    WriteSettings(c.content);
    prompts.Shown.clear();
    TForm1& f = Start();
    // One message covers all the bad lines of a file. The loop below checks that it names those
    // lines and no others.
    ASSERT_EQ(prompts.Shown.size(), 1u);
    const PromptRecord& shown = prompts.Shown[0];
    EXPECT_EQ(shown.Kind, MessageKind::Error);
    EXPECT_TRUE(shown.Text.contains(QStringLiteral("Vessa.cfg"))) << shown.Text.toStdString();
    for (int line = 1; line <= 3; ++line) {
      const bool bad = std::find(c.badLines.begin(), c.badLines.end(), line) != c.badLines.end();
      EXPECT_EQ(shown.Text.contains(QStringLiteral("line %1").arg(line)), bad) << line;
    }
    EXPECT_EQ(Find<RadioGroup>("RadioGroupLanguage")->currentIndex(), c.language);
    EXPECT_EQ(Find<RadioGroup>("RadioGroupPressureUnits")->currentIndex(), c.pressure);
    EXPECT_EQ(Find<RadioGroup>("RadioGroupTempUnits")->currentIndex(), c.temperature);
    EXPECT_EQ(f.ViewMode, c.view);
    // The start-up finishes: the controls that need no port are enabled.
    EXPECT_TRUE(Find<QPushButton>("ButtonConnectToTool")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("RadioGroupPressureUnits")->isEnabled());
    // Start-up must leave a faulty file as it is, so the user can still see and correct what was
    // in it.
    EXPECT_EQ(ReadSettings(), QByteArray(c.content));
    form.reset();
  }
}

TEST_F(FormTest, UnwritableSettingsFileIsReportedAndTheChoiceStays) {
  ASSERT_TRUE(
      QDir().mkdir(QStringLiteral("Vessa.cfg")));  // a directory cannot be written as a file
  TForm1& f = Start();
  // The first message comes from start-up itself, which already tries to write the settings.
  ASSERT_EQ(prompts.Shown.size(), 1u);
  EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Error);
  EXPECT_TRUE(prompts.Shown[0].Text.contains(QStringLiteral("Vessa.cfg")));
  EXPECT_TRUE(prompts.Shown[0].Text.contains(QStringLiteral("could not be written")));
  EXPECT_TRUE(Find<QPushButton>("ButtonConnectToTool")->isEnabled());
  EXPECT_EQ(f.Chart1->yAxis->label(), QStringLiteral("psi"));

  // Each failed write adds one message, but the choice still takes effect in the window. The code
  // is not the button index: button 1, kPa, gives PressureUnitCode 0.
  ClickRadio(f, "RadioGroupPressureUnits", 1);
  EXPECT_EQ(prompts.Shown.size(), 2u);
  EXPECT_EQ(f.PressureUnitCode, 0);
  EXPECT_EQ(f.Chart1->yAxis->label(), QStringLiteral("kPa"));
  ClickRadio(f, "RadioGroupLanguage", 1);
  EXPECT_EQ(prompts.Shown.size(), 3u);
  EXPECT_EQ(f.PageControl1->tabText(kPageGraph), QStringLiteral("Grafico"));
}

// These are whole numbers, so nothing is reported. They are brought into range instead: 7 becomes
// the last language, 3, then -5 becomes -1, no selection, and 9 becomes the last temperature unit,
// 1.
TEST_F(FormTest, SelectionsBeyondTheItemsOrBelowMinusOne) {
  WriteSettings("7\r\n-5\r\n9\r\n");
  TForm1& f = Start();
  EXPECT_TRUE(prompts.Shown.empty());
  EXPECT_EQ(Find<RadioGroup>("RadioGroupLanguage")->currentIndex(), 3);
  EXPECT_EQ(Find<RadioGroup>("RadioGroupPressureUnits")->currentIndex(), -1);
  EXPECT_EQ(Find<RadioGroup>("RadioGroupTempUnits")->currentIndex(), 1);
  // No pressure selection: the code and the axis title stay as they were.
  EXPECT_EQ(f.PressureUnitCode, 1);
  EXPECT_EQ(f.Chart1->yAxis->label(), QStringLiteral("Pressure"));
  EXPECT_EQ(f.Chart1->yAxis2->label(), QStringLiteral("DegC"));
  EXPECT_TRUE(Find<QPushButton>("ButtonConnectToTool")->isEnabled());

  ClickRadio(f, "RadioGroupTempUnits", 0);
  EXPECT_TRUE(prompts.Shown.empty());
  EXPECT_EQ(f.TemperatureIsCelsius, 0);
  EXPECT_EQ(f.Chart1->yAxis->label(), QStringLiteral("Pressure"));
  // The corrected selections reach the file only with the next change, here together with the new
  // temperature 0 and a view line the file did not have.
  EXPECT_EQ(ReadSettings(), QByteArray("3\r\n-1\r\n0\r\nSecurity=none\r\n"));
}

TEST_F(FormTest, WorkingDirectoryAcceptsOnlyExistingDirectories) {
  ASSERT_TRUE(QDir().mkdir(QStringLiteral("jobs")));
  QFile plain(QStringLiteral("plain.txt"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  TForm1& f = Start();
  const QString start = QDir::currentPath();
  const QString jobs = QDir(start).filePath(QStringLiteral("jobs"));
  QLineEdit* edit = Find<QLineEdit>("EditWorkingDir");
  // The cases build on each other: once jobs is accepted, the three refused texts must all fall
  // back to it. A plain file is refused although its path exists.
  const struct {
    QString text;
    QString accepted;  // WorkingDirectory and the edit's text afterwards
    bool refused;
  } cases[] = {
      {jobs, jobs, false},     {QDir(start).filePath(QStringLiteral("missing")), jobs, true},
      {QString(), jobs, true}, {QDir(start).filePath(QStringLiteral("plain.txt")), jobs, true},
      {start, start, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    prompts.Shown.clear();
    // Setting the text is enough to run the check; the edit need not lose the focus.
    edit->setText(c.text);
    EXPECT_EQ(f.WorkingDirectory, c.accepted);
    EXPECT_EQ(edit->text(), c.accepted);
    if (c.refused) {
      // Putting the accepted path back changes the text again, and that must not raise a second
      // message.
      ASSERT_EQ(prompts.Shown.size(), 1u);
      EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Information);
      EXPECT_EQ(prompts.Shown[0].Title, QStringLiteral("Information"));
      EXPECT_EQ(prompts.Shown[0].Text, QStringLiteral("Path does not exist."));
    } else {
      EXPECT_TRUE(prompts.Shown.empty());
    }
  }
}

TEST_F(FormTest, TypingACharacterThatLeavesNoDirectoryIsRefusedAtOnce) {
  TForm1& f = Start();
  QLineEdit* edit = Find<QLineEdit>("EditWorkingDir");
  edit->setFocus();
  // The cursor goes to the end with nothing selected, so the key is appended to the current
  // directory's path instead of replacing it.
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Q);
  ASSERT_EQ(prompts.Shown.size(), 1u);
  EXPECT_EQ(prompts.Shown[0].Text, QStringLiteral("Path does not exist."));
  EXPECT_EQ(edit->text(), QDir::currentPath());
  EXPECT_EQ(f.WorkingDirectory, QDir::currentPath());
}

// A real message box takes the activation from the edit and gives it back; neither change is the
// user leaving the edit, so one keystroke gives one message.
TEST_F(FormTest, TheMessageBoxOfAMissingDirectoryIsShownOnce) {
  TForm1& f = Start();
  prompts.ShowsWindows = true;
  Find<QTabWidget>("PageControl1")->setCurrentIndex(0);
  ShowForm(f);
  f.activateWindow();
  // Only an active window gives its widgets the keyboard focus, so the test waits for the
  // activation before it focuses the edit.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QLineEdit* edit = Find<QLineEdit>("EditWorkingDir");
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Q);
  // The activation comes back to the main window and the edit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  // Handles events still queued after the focus returns, so a late second message would be counted
  // below.
  QCoreApplication::processEvents();
  ASSERT_EQ(prompts.Shown.size(), 1u);
  EXPECT_EQ(prompts.Shown[0].Text, QStringLiteral("Path does not exist."));
  EXPECT_EQ(edit->text(), QDir::currentPath());
  EXPECT_EQ(f.WorkingDirectory, QDir::currentPath());
}

TEST_F(FormTest, LeavingARestrictedEditCopiesItsTextUnchecked) {
  TForm1& f = Start();
  const struct {
    const char* from;
    const char* to;
  } pairs[] = {{"EditDefaultSampleRate2", "EditDefaultSampleRate"},
               {"EditDefaultDuration2", "EditDefaultDuration"},
               {"EditBatteryTotal2", "EditBatteryTotal"}};
  for (const auto& p : pairs) {
    QLineEdit* from = Find<QLineEdit>(p.from);
    QLineEdit* to = Find<QLineEdit>(p.to);
    // The text is not a number, which shows that the copy passes it on as typed.
    from->setText(QStringLiteral("12x,5"));
    EXPECT_EQ(to->text(), QString()) << "copied before leaving: " << p.from;
    // The form is never shown here, so no real focus change can occur. The event is sent by hand,
    // and it alone must trigger the copy.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(from, &out);
    EXPECT_EQ(to->text(), QStringLiteral("12x,5")) << p.from;
  }
  EXPECT_TRUE(prompts.Shown.empty());
  (void)f;
}

}  // namespace
}  // namespace downsight::test
