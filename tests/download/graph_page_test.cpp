// The Graph page: the read-out of a click in "Sample Info", Print and Copy to Clipboard through
// their seams, and the places of the panel's controls.
#include <qcustomplot.h>

#include <QClipboard>
#include <QColor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest/QTest>

#include "DownloadWindow.h"
#include "download/window/JobGraph.h"

namespace downsight::test {
namespace {

class GraphPage : public DownloadWindowTest {
 protected:
  void SetUp() override {
    DownloadWindowTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    DownloadWindowTest::TearDown();
  }
  // The window with the points (hours, psi, degC) on the graph, laid out at 600 x 400.
  TForm1& WithPoints(const std::vector<std::array<double, 3>>& points, uint8_t subId = 4) {
    sim::ToolConfig config;
    config.sensorType = subId;
    TForm1& f = Start({}, config);
    for (const auto& p : points) {
      f.SeriesPress->addData(p[0], p[1]);
      f.SeriesTemp->addData(p[0], p[2]);
    }
    f.Chart1->resize(600, 400);
    f.Chart1->xAxis->setRange(0, 4);
    f.Chart1->replot();
    return f;
  }
  // A click at x hours.
  void ClickAt(TForm1& f, double hours) {
    const int px = static_cast<int>(std::lround(f.Chart1->xAxis->coordToPixel(hours)));
    QTest::mousePress(f.Chart1, Qt::LeftButton, {}, QPoint(px, 200));
  }
  // The x of the pixel a click at `hours` hits, to pick clicks clear of the points.
  double HitAt(TForm1& f, double hours) {
    return f.Chart1->xAxis->pixelToCoord(std::lround(f.Chart1->xAxis->coordToPixel(hours)));
  }
};

TEST_F(GraphPage, ReadOutOfTheClickedSample) {
  TForm1& f = WithPoints({{0.5, 1234.5, 25}, {1.5, 14.7, 80.126}, {2.5, 20, 30}});
  f.Downloaded.JobStartTime = 45352 + 10 / 24.0;  // 1 March 2024 10:00
  f.LabelGraphSample->setText(QStringLiteral("before"));
  ClickAt(f, 0.3);  // left of the first sample
  ClickAt(f, 2.8);  // right of the last
  EXPECT_EQ(f.LabelGraphSample->text(), QStringLiteral("before"));
  ASSERT_GT(HitAt(f, 1.0), 0.5);
  ASSERT_LT(HitAt(f, 1.0), 1.5);
  ClickAt(f, 1.0);  // between two samples: the later one
  EXPECT_EQ(f.LabelGraphSample->text(),
            QStringLiteral("3/1/2024\r\n11:30:00 AM\r\n\r\nP: 14.70  psi\r\nT: 80.13 degC"));
  // The unit words follow the selection at the click, the values stay as plotted.
  f.PressureUnitCode = 0;
  f.TemperatureIsCelsius = 0;
  ASSERT_LT(HitAt(f, 0.2 + 0.5), 1.5);
  ClickAt(f, 0.7);
  EXPECT_EQ(f.LabelGraphSample->text(),
            QStringLiteral("3/1/2024\r\n11:30:00 AM\r\n\r\nP: 14.70  kpa\r\nT: 80.13 degF"));
}

TEST_F(GraphPage, ReadOutBySensorTypeAndWithoutStartTime) {
  struct Case {
    uint8_t subId;
    const char* text;
  };
  const Case cases[] = {
      {2, "12/31/1899\r\n2:00:00 AM\r\n\r\nT: 25.00 degC"},
      {1, "12/31/1899\r\n2:00:00 AM\r\n\r\nP: 1,234.50  psi\r\n"},
      {0, "12/30/1899\r\n12:00:00 AM\r\n\r\n"},
  };
  for (const Case& c : cases) {
    TForm1& f = WithPoints({{25, 0, 0}, {26, 1234.5, 25}}, c.subId);
    f.Chart1->xAxis->setRange(24, 28);
    f.Chart1->replot();
    f.Downloaded.JobStartTime = 0;
    ClickAt(f, 25.5);
    EXPECT_EQ(f.LabelGraphSample->text(), QString::fromLatin1(c.text)) << int(c.subId);
  }
}

TEST_F(GraphPage, EmptyChartReadsNothingAndStillPrintsAndCopies) {
  TForm1& f = WithPoints({});
  ClickAt(f, 1.0);
  EXPECT_EQ(f.LabelGraphSample->text(), QString());
  f.ButtonPrintGraph->click();
  ASSERT_EQ(prompts.Printed.size(), 1u);
  f.ButtonCopyGraph->click();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), f.Chart1->size());
}

TEST_F(GraphPage, PrintInLandscapeWithinTheMargins) {
  TForm1& f = WithPoints({{0.5, 1000, 25}, {3.5, 3000, 80}});
  prompts.PrinterOrientation = QPageLayout::Portrait;
  f.ButtonPrintGraph->click();
  ASSERT_EQ(prompts.Printed.size(), 1u);
  const ScriptedPrompts::PrintedPage& page = prompts.Printed[0];
  EXPECT_EQ(page.Orientation, QPageLayout::Landscape);
  EXPECT_GT(page.Image.width(), page.Image.height());
  // Nothing is drawn in the margins; the chart's lines are drawn inside them.
  const QImage& image = page.Image;
  const int mx = image.width() * 15 / 100 - 2, my = image.height() * 15 / 100 - 2;
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) {
      const bool dark = qGray(image.pixel(x, y)) < 128;
      const bool inMargin = x < mx || x >= image.width() - mx || y < my || y >= image.height() - my;
      (inMargin ? outside : inside) += dark ? 1 : 0;
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 100);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(GraphPage, NoPrinterIsToldInAMessage) {
  TForm1& f = WithPoints({{0.5, 1000, 25}});
  prompts.HasPrinter = false;
  f.ButtonPrintGraph->click();
  EXPECT_TRUE(prompts.Printed.empty());
  EXPECT_EQ(Messages(), std::vector<QString>{prompts.NoPrinterError});
}

// The chart's image at its size on the screen, drawn as the screen draws it: the same to the eye as
// the chart rendered for export (a few edge pixels of lines and labels aside), curves included.
TEST_F(GraphPage, CopyPutsTheChartImageOnTheClipboard) {
  TForm1& f = WithPoints({{0.5, 1000, 25}, {3.5, 3000, 80}});
  QGuiApplication::clipboard()->clear();
  f.ButtonCopyGraph->click();
  const QImage image = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(600, 400));
  const QImage reference = f.Chart1->toPixmap(600, 400).toImage().convertToFormat(image.format());
  int differing = 0, blue = 0, referenceBlue = 0, red = 0, referenceRed = 0;
  auto isBlue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 100 && qGreen(c) < 100; };
  auto isRed = [](QRgb c) { return qRed(c) > 200 && qBlue(c) < 100 && qGreen(c) < 100; };
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
      differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))}) > 64;
      blue += isBlue(a);
      referenceBlue += isBlue(b);
      red += isRed(a);
      referenceRed += isRed(b);
    }
  }
  EXPECT_LE(differing, image.width() * image.height() / 1000);
  EXPECT_GT(referenceBlue, 100);
  EXPECT_GT(referenceRed, 100);
  EXPECT_NEAR(blue, referenceBlue, referenceBlue / 50);
  EXPECT_NEAR(red, referenceRed, referenceRed / 50);
}

// A download's points go straight into the two graphs, in the order they came, equal hours
// included; the closing steps change them there.
TEST_F(GraphPage, JobPointsAreTheGraphsOwnPoints) {
  TForm1& f = WithPoints({{0.5, 1, 2}});
  GraphJobPoints points(f.SeriesPress, f.SeriesTemp);
  points.Clear();
  EXPECT_EQ(f.SeriesPress->dataCount(), 0);
  points.Reserve(4);
  const double hours[] = {1, 1, 1, 2}, p[] = {10, 11, 12, 13}, t[] = {20, 21, 22, 23};
  points.Append(hours, p, t, 2);
  points.Append(hours + 2, p + 2, t + 2, 1);
  points.Append(hours + 3, p + 3, t + 3, 1);
  points.Pressure(3) = 99;
  points.Temperature(0) = -1;
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points.Hours(3), 2.0);
  const std::vector<std::array<double, 3>> expected = {
      {1, 10, -1}, {1, 11, 21}, {1, 12, 22}, {2, 99, 23}};
  ASSERT_EQ(f.SeriesPress->dataCount(), 4);
  ASSERT_EQ(f.SeriesTemp->dataCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const QCPGraphData& pressure = *f.SeriesPress->data()->at(i);
    const QCPGraphData& temperature = *f.SeriesTemp->data()->at(i);
    EXPECT_EQ(pressure.key, expected[i][0]) << i;
    EXPECT_EQ(temperature.key, expected[i][0]) << i;
    EXPECT_EQ(pressure.value, expected[i][1]) << i;
    EXPECT_EQ(temperature.value, expected[i][2]) << i;
  }
}

TEST_F(GraphPage, PanelKeepsItsControlsAtTheirPlaces) {
  TForm1& f = WithPoints({});
  EXPECT_EQ(f.PanelGraphButtons->minimumWidth(), 109);
  EXPECT_EQ(f.PanelGraphButtons->maximumWidth(), 109);
  EXPECT_EQ(f.GroupBoxSampleInfo->geometry(), QRect(5, 6, 100, 107));
  EXPECT_EQ(f.GroupBoxSampleInfo->title(), QStringLiteral("Sample Info"));
  EXPECT_EQ(f.LabelGraphSample->pos(), QPoint(10, 16));
  EXPECT_EQ(f.ButtonDownload->geometry(), QRect(5, 120, 100, 24));
  EXPECT_EQ(f.ButtonDownloadAll->geometry(), QRect(5, 152, 100, 24));
  EXPECT_EQ(f.ButtonCopyGraph->geometry(), QRect(5, 192, 100, 40));
  EXPECT_EQ(f.ButtonPrintGraph->geometry(), QRect(5, 240, 100, 24));
  EXPECT_EQ(f.ButtonErase->geometry(), QRect(5, 280, 100, 24));
}

// The rows from the first to the last that hold a pixel tinted with the caption's red.
int TextHeight(const QImage& image) {
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() - c.green() > 60 && c.red() - c.blue() > 60) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

TEST_F(GraphPage, CopyCaptionWrapsOntoTwoLines) {
  TForm1& f = WithPoints({});
  QPushButton* button = f.ButtonCopyGraph;
  const QString caption = button->text();
  // A font large enough that the caption cannot stand on one line of the 100 pixels.
  QFont font = button->font();
  font.setPixelSize(14);
  button->setFont(font);
  ASSERT_GT(QFontMetrics(font).horizontalAdvance(caption), button->width());
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, QColor(255, 0, 0));
  button->setPalette(palette);
  const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Two lines of text stand taller than one line's height.
  EXPECT_GT(TextHeight(image), QFontMetrics(font).height() * 3 / 2);
  EXPECT_EQ(button->text(), caption);
}

}  // namespace
}  // namespace downsight::test
