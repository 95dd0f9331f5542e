// The parts of the shell that stand on their own: settings lines, scripted prompts, the radio
// group, the JPEG decoder and the splash window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <string>

#include "ScriptedPrompts.h"
#include "app/JpegImage.h"
#include "app/QtPrompts.h"
#include "app/RadioGroup.h"
#include "app/SettingsFile.h"
#include "app/Splash.h"

namespace downsight {
namespace {

// The three indexes are written as plain decimal numbers, -1 included, and the fourth line depends
// on the full flag alone. The last line ends in CR LF as well.
TEST(SettingsFileFormat, FourLinesEachEndingInCrLf) {
  struct Case {
    int language, pressure, temperature;
    bool full;
    const char* bytes;
  };
  const Case cases[] = {
      {0, 0, 1, false, "0\r\n0\r\n1\r\nSecurity=none\r\n"},
      {1, 2, 0, true, "1\r\n2\r\n0\r\nBwfnxgcz=#~#\r\n"},
      {3, -1, -1, false, "3\r\n-1\r\n-1\r\nSecurity=none\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSettingsFile(c.language, c.pressure, c.temperature, c.full), c.bytes);
  }
}

// A number line that cannot be read is listed by its number, counted from 1, and leaves its
// default: 0 for language and pressure, 1 for temperature. The view line is not listed; whatever
// differs from the exact text, be it in case, by a trailing blank or by absence, means no full
// view.
TEST(SettingsFileParse, ReadsIndexesAndViewLineAndListsBadLines) {
  struct Case {
    const char* content;
    int language, pressure, temperature;
    bool full;
    std::vector<int> badLines;
  };
  // Line ends may be CR LF or LF. A sign is accepted, while blanks, a fraction, a hex prefix or a
  // sign alone are not. 2147483648 is one above the int range, so that line counts as bad and the
  // temperature stays 1.
  const Case cases[] = {
      {"1\r\n2\r\n0\r\nBwfnxgcz=#~#\r\n", 1, 2, 0, true, {}},
      {"1\n2\n0\nBwfnxgcz=#~#", 1, 2, 0, true, {}},
      {"0\r\n0\r\n1\r\nSecurity=none\r\n", 0, 0, 1, false, {}},
      {"2\r\n1\r\n0\r\n", 2, 1, 0, false, {}},
      {"+2\r\n-7\r\n-1\r\nbwfnxgcz=#~#\r\n", 2, -7, -1, false, {}},
      {"1\r\n2\r\n0\r\nBwfnxgcz=#~# \r\n", 1, 2, 0, false, {}},
      {"x\r\n2\r\n0\r\nBwfnxgcz=#~#\r\n", 0, 2, 0, true, {1}},
      {"1\r\n\r\n0\r\n", 1, 0, 0, false, {2}},
      {"1", 1, 0, 1, false, {2, 3}},
      {"", 0, 0, 1, false, {1, 2, 3}},
      {" 1\r\n2 \r\n1.0\r\n", 0, 0, 1, false, {1, 2, 3}},
      {"2147483647\r\n-2147483648\r\n2147483648\r\n", 2147483647, -2147483647 - 1, 1, false, {3}},
      {"-\r\n+\r\n0x1\r\n", 0, 0, 1, false, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const ParsedSettings parsed = ParseSettingsFile(c.content);
    EXPECT_EQ(parsed.Values.LanguageIndex, c.language);
    EXPECT_EQ(parsed.Values.PressureIndex, c.pressure);
    EXPECT_EQ(parsed.Values.TemperatureIndex, c.temperature);
    EXPECT_EQ(parsed.Values.FullView, c.full);
    std::vector<int> bad;
    for (const SettingsLineError& error : parsed.Errors) bad.push_back(error.Line);
    EXPECT_EQ(bad, c.badLines);
  }
}

// Four prompts meet three answers, because an error message takes none from the queue. A text
// answer of std::nullopt stands for a cancelled dialog.
TEST(ScriptedPrompts, RecordsEveryPromptInOrderAndAnswersFromTheQueue) {
  ScriptedPrompts prompts;
  prompts.AnswerQuestion(true);
  prompts.AnswerText(QStringLiteral("7"));
  prompts.AnswerText(std::nullopt);

  prompts.Error(QStringLiteral("first"));
  EXPECT_TRUE(prompts.Question(MessageKind::Warning, QStringLiteral("Q"), QStringLiteral("sure?")));
  EXPECT_EQ(prompts.InputBox(QStringLiteral("Job"), QStringLiteral("Number:"), QString()),
            QStringLiteral("7"));
  EXPECT_EQ(prompts.SaveFile(QStringLiteral("Save"), QStringLiteral("/d"), QStringLiteral("*.rec"),
                             QStringLiteral("a.rec")),
            std::nullopt);
  // The checks below index into the list, so a wrong count has to end the test here.
  ASSERT_EQ(prompts.Shown.size(), 4u);
  EXPECT_EQ(prompts.Shown[0].Kind, MessageKind::Error);
  EXPECT_EQ(prompts.Shown[0].Title, QStringLiteral("Error"));
  EXPECT_EQ(prompts.Shown[1].Type, PromptType::Question);
  EXPECT_EQ(prompts.Shown[2].Text, QStringLiteral("Number:"));
  EXPECT_EQ(prompts.Shown[3].DefaultText, QStringLiteral("a.rec"));
  EXPECT_EQ(prompts.Unanswered, 0);
  EXPECT_EQ(prompts.Pending(), 0u);
}

// The question finds a text answer at the head of the queue. It gets false, is counted as
// unanswered and leaves the text in place, so one answer is still pending.
TEST(ScriptedPrompts, AnswerOfAnotherKindIsNotTakenAndCountsAsUnanswered) {
  ScriptedPrompts prompts;
  prompts.AnswerText(QStringLiteral("x"));
  EXPECT_FALSE(prompts.Question(MessageKind::Warning, QString(), QStringLiteral("?")));
  EXPECT_EQ(prompts.Unanswered, 1);
  EXPECT_EQ(prompts.Pending(), 1u);
}

// With three items, values above 2 end at 2 and values below -1 end at -1, which means that no
// item is checked.
TEST(RadioGroup, CurrentIndexRangeRules) {
  RadioGroup group(QStringLiteral("Group"), QStringLiteral("Pressure Units"),
                   {QStringLiteral("psi"), QStringLiteral("kPa"), QStringLiteral("bar")}, 3);
  const struct {
    int set;
    int expected;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {100, 2}, {1, 1}, {-1, -1}, {-2, -1}, {-100, -1}};
  for (const auto& c : cases) {
    group.setCurrentIndex(c.set);
    EXPECT_EQ(group.currentIndex(), c.expected) << c.set;
    for (int i = 0; i < group.Count(); ++i) {
      EXPECT_EQ(group.Button(i)->isChecked(), i == c.expected) << c.set << " item " << i;
    }
  }
  // The last case left the index at -1, so there is no selected text.
  EXPECT_EQ(group.SelectedText(), QString());
  EXPECT_EQ(group.Columns(), 3);
}

// The signal stands for a choice made by the user: neither setCurrentIndex nor a click on the item
// already selected may raise it.
TEST(RadioGroup, ClickOnlyWhenTheUserChangesTheSelection) {
  RadioGroup group(QStringLiteral("Group"), QStringLiteral("Temperature Units"),
                   {QStringLiteral("DegF"), QStringLiteral("DegC")}, 2);
  group.setCurrentIndex(1);
  group.show();
  // The clicks below are mouse events at the buttons, so the group has to be on the screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
  QSignalSpy clicks(&group, &RadioGroup::clicked);

  group.setCurrentIndex(0);  // by the program
  EXPECT_EQ(clicks.count(), 0);
  QTest::mouseClick(group.Button(0), Qt::LeftButton);  // already selected
  EXPECT_EQ(clicks.count(), 0);
  QTest::mouseClick(group.Button(1), Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(group.currentIndex(), 1);
  EXPECT_EQ(group.SelectedText(), QStringLiteral("DegC"));
}

TEST(JpegImage, SplashPictureDecodesAt453By281) {
  const QImage image = DecodeJpeg(TKRVSplash::SplashPicture());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(453, 281));
}

// A picture that breaks off within its data must give a null image too, not the part decoded up to
// there.
TEST(JpegImage, DamagedPicturesGiveNoImage) {
  const QByteArray good = TKRVSplash::SplashPicture();
  // Makes sure that the cut to 200 bytes below really removes something.
  ASSERT_GT(good.size(), 1000);
  QByteArray zeroHeight = good;
  // FF C0 opens the JPEG frame header: two length bytes at sof + 2, the precision at sof + 4, then
  // the height at sof + 5 and sof + 6, high byte first.
  const int sof = zeroHeight.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  zeroHeight[sof + 5] = 0;  // the frame height, two bytes after the precision byte
  zeroHeight[sof + 6] = 0;
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"text", QByteArray("this is not a picture")},
      {"start marker only", good.left(2)},
      {"header cut", good.left(200)},
      {"data cut in half", good.left(good.size() / 2)},
      {"zero height", zeroHeight},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(DecodeJpeg(c.bytes).isNull()) << c.what;
  }
}

TEST(Splash, LayoutCaptionAndPicture) {
  TKRVSplash splash(nullptr);
  EXPECT_EQ(splash.windowTitle(), QStringLiteral("Starting..."));
  EXPECT_EQ(splash.size(), QSize(478, 329));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(splash.cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(splash.Panel1->frameShape(), QFrame::Box);
  EXPECT_EQ(splash.Label1->text(), QStringLiteral("Initializing, please wait..."));
  EXPECT_EQ(splash.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(splash.Image1->size(), QSize(453, 281));
  // The picture has the size of its label and is shown unscaled.
  EXPECT_EQ(splash.Image1->pixmap().size(), QSize(453, 281));
}

// A picture that cannot be decoded must not keep the window from coming up: the label has no
// pixmap, and the caption stays.
TEST(Splash, DamagedPictureLeavesTheSpaceEmpty) {
  QByteArray damaged = TKRVSplash::SplashPicture();
  damaged.truncate(damaged.size() / 3);
  TKRVSplash splash(nullptr, damaged);
  EXPECT_TRUE(splash.Image1->pixmap().isNull());
  EXPECT_EQ(splash.Label1->text(), QStringLiteral("Initializing, please wait..."));
}

// Shows a real message box over `owner` and gives the centre of the box as it was shown.
QPoint CentreOfMessageBox(QWidget& owner) {
  QtPrompts prompts;
  prompts.SetParent(&owner);
  QPoint centre;
  // Message() returns once the box is closed, so the box is measured and closed by a timer that
  // fires while it is open.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    // The first ticks may come before the box is visible, when its place is not settled yet; the
    // next tick tries again.
    if (box == nullptr || !box->isVisible()) return;
    centre = box->frameGeometry().center();
    poll.stop();
    box->close();
  });
  poll.start(5);
  prompts.Message(MessageKind::Information, QStringLiteral("Information"),
                  QStringLiteral("No tool found."));
  return centre;
}

TEST(QtPrompts, BoxBeforeTheWindowIsShownIsCentredOnTheScreen) {
  QWidget hidden;
  // The owner has a place near the corner but is not shown, so centring on it would differ from
  // centring on the screen.
  hidden.setGeometry(0, 0, 300, 200);
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  const QPoint centre = CentreOfMessageBox(hidden);
  // The sum of the horizontal and vertical offsets may be up to 4 pixels, which leaves room for
  // rounding.
  EXPECT_LE((centre - screenCentre).manhattanLength(), 4)
      << centre.x() << "," << centre.y() << " vs " << screenCentre.x() << "," << screenCentre.y();
}

TEST(QtPrompts, BoxOverTheShownWindowIsCentredOnIt) {
  QWidget window;
  window.setGeometry(10, 10, 300, 200);
  window.show();
  // The frame around the window counts in frameGeometry() and is known for certain only once the
  // window is on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint windowCentre = window.frameGeometry().center();
  const QPoint centre = CentreOfMessageBox(window);
  EXPECT_LE((centre - windowCentre).manhattanLength(), 4)
      << centre.x() << "," << centre.y() << " vs " << windowCentre.x() << "," << windowCentre.y();
}

}  // namespace
}  // namespace downsight
