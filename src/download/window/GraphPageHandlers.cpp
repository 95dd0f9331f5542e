// The Graph page's own handlers: the read-out of a clicked sample in "Sample Info", "Print" (the
// chart in landscape on the default printer) and "Copy to Clipboard" (the chart as a bitmap).
#include <qcustomplot.h>

#include <QClipboard>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <algorithm>

#include "app/MainForm.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "download/GraphReadout.h"
#include "units/DateTime.h"

namespace downsight {

namespace {

constexpr double kPrintMarginFraction = 0.15;  // the chart's default print margins, each side
constexpr int kSmallestPrintWidth = 400;       // logical width of a chart not yet laid out
constexpr int kSampleInfoRightMargin = 4;      // between the read-out and the group box frame
constexpr const char* kPrintCaption = "Print";

ReadoutSeparators UserSeparators() {
  ReadoutSeparators s;
  s.decimal = UserDecimalSeparator();
  s.thousands = UserThousandsSeparator();
  return s;
}

// Draws the chart into `area` at its on-screen proportions of text to lines: laid out at the
// screen width and the area's shape, then scaled to fill it.
void PaintChart(QCustomPlot* chart, QPaintDevice& device, const QRect& area) {
  if (area.width() <= 0 || area.height() <= 0) return;
  const int width = std::max(chart->width(), kSmallestPrintWidth);
  const int height = std::max(1, width * area.height() / area.width());
  QCPPainter painter(&device);
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  painter.translate(area.topLeft());
  painter.scale(static_cast<double>(area.width()) / width,
                static_cast<double>(area.height()) / height);
  chart->toPainter(&painter, width, height);
}

// The chart's own drawing, as its replots paint it: unlike toPixmap, which draws for export and
// so strokes each curve as one wide polyline, it keeps the wide lines as segments and the axis
// labels from their cache, several times faster on a long job and the same to the eye. The
// drawing and the background brush are protected members, reached through this derived class.
class ChartDrawing : public QCustomPlot {
 public:
  static QImage ToImage(QCustomPlot& chart) {
    QPixmap image(chart.width(), chart.height());
    if (image.isNull()) return QImage();
    // As toPixmap fills it: a solid background at once, any other brush painted first.
    const QBrush& background = chart.*&ChartDrawing::mBackgroundBrush;
    const bool solid = background.style() == Qt::SolidPattern;
    image.fill(solid ? background.color() : Qt::transparent);
    QCPPainter painter(&image);
    const QRect viewport = chart.viewport();
    chart.setViewport(image.rect());
    if (!solid && background.style() != Qt::NoBrush) painter.fillRect(image.rect(), background);
    (chart.*&ChartDrawing::draw)(&painter);
    chart.setViewport(viewport);
    painter.end();
    return image.toImage();
  }
};

}  // namespace

void TForm1::Chart1MouseDown(const QPoint& position) {
  const QSharedPointer<QCPGraphDataContainer> pressure = SeriesPress->data();
  const size_t count = static_cast<size_t>(pressure->size());
  if (count == 0) return;
  const double x = Chart1->xAxis->pixelToCoord(position.x());
  const QCPGraphDataContainer::const_iterator first = pressure->constBegin();
  const int64_t index = ReadoutIndex(
      count, [first](size_t i) { return (first + static_cast<qsizetype>(i))->key; }, x);
  if (index < 0) return;
  const QCPGraphData& p = *(first + index);
  const QSharedPointer<QCPGraphDataContainer> temperature = SeriesTemp->data();
  const double t = index < temperature->size() ? (temperature->constBegin() + index)->value : 0.0;
  const ReadoutSample sample =
      ReadoutOf(Identity.SubID, p.key, p.value, t, Downloaded.JobStartTime);
  DateTimeParts parts;
  QString date, time;
  if (DecodeDateTime(sample.dateTime, parts)) {
    date = UserShortDateText(QDate(parts.year, parts.month, parts.day));
    time = UserLongTimeText(QTime(parts.hour, parts.minute, parts.second, parts.millisecond));
  }
  LabelGraphSample->setText(
      FromUtf8(ReadoutText(ToUtf8(date), ToUtf8(time), sample, PressureUnitCode,
                           TemperatureIsCelsius, UserSeparators())));
  LabelGraphSample->adjustSize();
  // A read-out wider than its group box widens the box and the button panel, so that no line is
  // cut; the chart gives up the room.
  const int grow = LabelGraphSample->geometry().right() + kSampleInfoRightMargin -
                   GroupBoxSampleInfo->contentsRect().right();
  if (grow > 0) {
    GroupBoxSampleInfo->resize(GroupBoxSampleInfo->width() + grow, GroupBoxSampleInfo->height());
    PanelGraphButtons->setFixedWidth(PanelGraphButtons->width() + grow);
  }
}

void TForm1::ButtonPrintGraphClick() {
  QString error;
  QCustomPlot* chart = Chart1;
  const bool printed = prompts().PrintPage(
      QPageLayout::Landscape,
      [chart](QPaintDevice& device, const QRect& page) {
        const int dx = static_cast<int>(page.width() * kPrintMarginFraction);
        const int dy = static_cast<int>(page.height() * kPrintMarginFraction);
        PaintChart(chart, device, page.adjusted(dx, dy, -dx, -dy));
      },
      error);
  if (!printed) {
    NormalCursorScope cursor;
    prompts().Message(MessageKind::Error, QString::fromLatin1(kPrintCaption), error);
  }
}

void TForm1::ButtonCopyGraphClick() {
  QGuiApplication::clipboard()->setImage(ChartDrawing::ToImage(*Chart1));
}

}  // namespace downsight
