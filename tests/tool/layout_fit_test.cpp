// Every caption and read-only value of the pages and dialogs shows whole at the window's default
// size, in each language: measured with the metrics of each control's own font against the room
// the style gives its text, so whichever fonts the machine resolves, a text that would be cut is
// found. A text that does not fit may be elided, with its whole value in the tool tip.
#include <qcustomplot.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "ToolSimInfo.h"
#include "ToolWindow.h"
#include "app/ProgressFrm.h"
#include "app/RadioGroup.h"
#include "app/Splash.h"
#include "app/WaitingInformationFrm.h"
#include "download/DownloadConstants.h"
#include "download/window/DownloadDialogue.h"
#include "tool/ToolMaintenance.h"

namespace downsight::test {
namespace {

// Room QLineEdit keeps on each side of its text inside the contents rectangle.
constexpr int kLineEditTextMargin = 2;

int WidestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

QString Caption(const QString& text) {
  QString caption = text;
  // A mnemonic's ampersand takes no room.
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove(QLatin1Char('&'));
  caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return caption;
}

std::string Name(const QWidget* w) {
  return (w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                    : w->objectName().toStdString());
}

// A text elided to the room, with the whole text in the tool tip, counts as shown.
bool ElidedWithToolTip(const QWidget* w, const QString& shown) {
  return !w->toolTip().isEmpty() && shown.endsWith(QChar(0x2026)) &&
         w->toolTip().startsWith(shown.left(shown.size() - 1));
}

struct Cut {
  std::string where;
  std::string text;
  int needed;
  int room;
};

void CheckLabel(const QLabel* label, std::vector<Cut>& cuts) {
  const QString text = label->text();
  if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text)) return;
  const QFontMetrics metrics(label->font());
  const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin());
  if (label->wordWrap()) {
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
    if (needed.height() > room.height())
      cuts.push_back({Name(label), text.toStdString(), needed.height(), room.height()});
    return;
  }
  const int needed = WidestLine(metrics, Caption(text));
  if (needed > room.width() && !ElidedWithToolTip(label, text))
    cuts.push_back({Name(label), text.toStdString(), needed, room.width()});
}

void CheckEdit(const QLineEdit* edit, std::vector<Cut>& cuts) {
  const QString text = edit->text();
  if (!edit->isReadOnly() || text.isEmpty()) return;
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->contentsRect();
  option.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
  option.features = QStyleOptionFrame::None;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  const int room = contents.width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
  const int needed = QFontMetrics(edit->font()).horizontalAdvance(text);
  if (needed > room && !ElidedWithToolTip(edit, text))
    cuts.push_back({Name(edit), text.toStdString(), needed, room});
}

void CheckButton(const QAbstractButton* button, std::vector<Cut>& cuts) {
  const QString text = Caption(button->text());
  if (text.isEmpty()) return;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = text;
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button) != nullptr) element = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(button) != nullptr)
    element = QStyle::SE_RadioButtonContents;
  const QRect room = button->style()->subElementRect(element, &option, button);
  const QFontMetrics metrics(button->font());
  if (element == QStyle::SE_PushButtonContents) {
    // A caption that breaks between words: every line within the button.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                               Qt::TextWordWrap | Qt::AlignCenter, text);
    const bool wraps = wrapped.height() > metrics.height();
    const int needed = metrics.horizontalAdvance(text);
    if (needed <= room.width()) return;
    const QString shown = button->text();
    if (ElidedWithToolTip(button, shown)) return;
    // Only the word-wrapping buttons may take a second line.
    if (button->property("wrapsCaption").toBool() && wraps && wrapped.width() <= room.width() &&
        wrapped.height() <= button->height())
      return;
    cuts.push_back({Name(button), text.toStdString(), needed, room.width()});
    return;
  }
  const int needed = metrics.horizontalAdvance(text);
  if (needed > room.width())
    cuts.push_back({Name(button), text.toStdString(), needed, room.width()});
}

void CheckGroupBox(const QGroupBox* box, std::vector<Cut>& cuts) {
  if (box->title().isEmpty()) return;
  const int needed = QFontMetrics(box->font()).horizontalAdvance(Caption(box->title()));
  // The title stands inside the frame, a little in from its left edge.
  const int room = box->width() - 2 * box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  if (needed > room) cuts.push_back({Name(box), box->title().toStdString(), needed, room});
}

bool ShowsText(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return !edit->text().isEmpty();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return !button->text().isEmpty();
  if (auto* box = qobject_cast<const QGroupBox*>(w)) return !box->title().isEmpty();
  return false;
}

// Every visible control of `top`.
std::vector<Cut> CutTexts(QWidget* top) {
  std::vector<Cut> cuts;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->width() <= 0) continue;
    // A control that reaches beyond its parent is cut by it, whatever room it has itself.
    const QWidget* parent = w->parentWidget();
    if (ShowsText(w) && parent != nullptr && !parent->rect().contains(w->geometry())) {
      cuts.push_back({Name(w) + " (beyond " + Name(parent) + ")", "", w->geometry().right(),
                      parent->rect().right()});
      continue;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(label, cuts);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // The edits inside spin boxes and combo boxes show what the user picks or types.
      if (qobject_cast<QWidget*>(edit->parent()) == edit->parentWidget() &&
          edit->parentWidget()->inherits("QAbstractSpinBox"))
        continue;
      CheckEdit(edit, cuts);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
          qobject_cast<QRadioButton*>(w))
        CheckButton(button, cuts);
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) CheckGroupBox(box, cuts);
  }
  return cuts;
}

std::string Report(const std::vector<Cut>& cuts) {
  std::string s;
  for (const Cut& c : cuts)
    s += "\n  " + c.where + " \"" + c.text + "\" needs " + std::to_string(c.needed) + " px, has " +
         std::to_string(c.room);
  return s;
}

const char* const kLanguages[] = {"English", "Spanish", "Indonesian"};

class LayoutFit : public ToolWindowTest {
 protected:
  // A tool with its information laid as the trial's tool held it, read at start.
  TForm1& StartOnTool(bool full, uint8_t deviceType = sim::kDeviceXBee915) {
    ToolConfig config;
    config.deviceType = deviceType;
    VirtualTool& tool = AddTool(config);
    sim::ToolInformation info = sim::SampleToolInformation(tool);
    info.fields[8] = "30 Dec 2026";
    sim::LayToolInformation(tool, info);
    if (full) WriteSettings("0\r\n0\r\n1\r\nBwfnxgcz=#~#\r\n");
    TForm1& f = Start();
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    return f;
  }

  // Walks every page of the view in each language.
  void ExpectEveryPageFits(TForm1& f) {
    ASSERT_EQ(f.EditHousing2->text(), QStringLiteral("Inconel 718"));
    ASSERT_EQ(f.EditFirmwareVersion2->text(), QStringLiteral("DS-SENSOR V2.14"));
    ASSERT_EQ(f.EditCalDate2->text(), QStringLiteral("30 Dec 2026"));
    // The graph's read-out of a sample with long numbers, in kPa and degrees Fahrenheit.
    f.Downloaded.JobStartTime = 46371.5;
    f.SeriesPress->data()->clear();
    f.SeriesTemp->data()->clear();
    f.SeriesPress->addData(12.3456, 9999.999);
    f.SeriesTemp->addData(12.3456, 149.999);
    f.Chart1->rescaleAxes();
    f.Chart1->replot();
    f.PressureUnitCode = 0;
    f.TemperatureIsCelsius = 0;
    f.PageControl1->setCurrentWidget(f.TabSheetGraph);
    QCoreApplication::processEvents();
    f.Chart1MouseDown(QPoint(static_cast<int>(f.Chart1->xAxis->coordToPixel(12.3456)), 10));
    ASSERT_FALSE(f.LabelGraphSample->text().isEmpty());
    const QSize size = f.size();
    for (int language = 0; language < 3; ++language) {
      f.RadioGroupLanguage->setCurrentIndex(language);
      f.ApplyLanguage();
      for (int page = 0; page < f.PageControl1->count(); ++page) {
        if (!f.PageControl1->isTabVisible(page)) continue;
        f.PageControl1->setCurrentIndex(page);
        QCoreApplication::processEvents();
        ASSERT_EQ(f.size(), size) << "a page changed the window's size";
        QWidget* sheet = f.PageControl1->widget(page);
        // Shown whole at the window's size, not only after scrolling sideways.
        if (auto* scroll = sheet->findChild<QScrollArea*>()) {
          EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
              << kLanguages[language] << ", page " << f.PageControl1->tabText(page).toStdString()
              << " scrolls sideways";
        }
        // The page, and what lies on the window over it.
        const std::vector<Cut> cuts = CutTexts(&f);
        EXPECT_TRUE(cuts.empty()) << kLanguages[language] << ", page "
                                  << f.PageControl1->tabText(page).toStdString() << ":"
                                  << Report(cuts);
      }
    }
  }
};

// Each radio module in each view: the LoRa module's settings are read-only values on both Tool
// pages and its mode a combo box; the ZigBee module has fields of its own.
struct ViewCase {
  const char* name;
  uint8_t deviceType;
  bool full;
};

class LayoutFitView : public LayoutFit, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(LayoutFitView, EveryTextOfEveryPageShowsWhole) {
  TForm1& f = StartOnTool(GetParam().full, GetParam().deviceType);
  ExpectEveryPageFits(f);
}

INSTANTIATE_TEST_SUITE_P(
    ModulesAndViews, LayoutFitView,
    ::testing::Values(ViewCase{"XBee915Restricted", sim::kDeviceXBee915, false},
                      ViewCase{"XBee915Full", sim::kDeviceXBee915, true},
                      ViewCase{"LoRa900Restricted", sim::kDeviceLoRa900, false},
                      ViewCase{"LoRa900Full", sim::kDeviceLoRa900, true},
                      ViewCase{"ZigBee24Restricted", sim::kDeviceZigBee24, false},
                      ViewCase{"ZigBee24Full", sim::kDeviceZigBee24, true}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(LayoutFit, EveryTextOfTheJobDialogShowsWhole) {
  TDownloadDlg dialog(nullptr);
  dialog.SetSerialNumber(QStringLiteral("12345"));
  for (int i = 1; i <= 12; ++i) dialog.AddJob(QStringLiteral("Job %1. 4092 Samples").arg(i, 2));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const std::vector<Cut> cuts = CutTexts(&dialog);
  EXPECT_TRUE(cuts.empty()) << Report(cuts);
}

TEST_F(LayoutFit, EveryTextOfTheSmallWindowsShowsWhole) {
  const struct {
    const char* title;
    const char* message;
    const char* time;
  } progresses[] = {
      {kEraseProgressTitle, kEraseProgressMessage, "9 min 59 sec"},
      {"Download Progress - Job 15", kDownloadingMessage, "59 min 59 sec"},
      {kSavingCaption, kSavingMessage, ""},
  };
  for (const auto& p : progresses) {
    TProgressForm progress(nullptr);
    progress.SetCaptions(QString::fromLatin1(p.title), QString::fromLatin1(p.message),
                         QString::fromLatin1(kTimeRemainingCaption));
    progress.SetProgress(50, QString::fromLatin1(p.time));
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    const std::vector<Cut> cuts = CutTexts(&progress);
    EXPECT_TRUE(cuts.empty()) << p.title << ":" << Report(cuts);
  }
  TWaitingInformationForm waiting(nullptr);
  waiting.showMessage(QString::fromLatin1(kScanWaitingText));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&waiting));
  std::vector<Cut> cuts = CutTexts(&waiting);
  EXPECT_TRUE(cuts.empty()) << Report(cuts);
  TKRVSplash splash(nullptr);
  splash.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
  cuts = CutTexts(&splash);
  EXPECT_TRUE(cuts.empty()) << Report(cuts);
}

}  // namespace
}  // namespace downsight::test
