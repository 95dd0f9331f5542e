// The Graph page: the chart of the last downloaded job and the download buttons.
#include <qcustomplot.h>

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/FormBuilder.h"
#include "app/MainForm.h"

namespace downsight {

namespace {

constexpr int kButtonPanelWidth = 109;
constexpr int kPanelButtonWidth = 100;
constexpr int kAxisTitlePixels = 13;
constexpr int kSampleInfoFontPixels = 11;

// Colours the tick labels and title alike, so that an axis can be matched to its line. The font
// getters return copies, hence each font is changed and then set back.
void StyleValueAxis(QCPAxis* axis, const QColor& colour, const QString& title) {
  QFont labelFont = axis->tickLabelFont();
  labelFont.setBold(true);
  axis->setTickLabelFont(labelFont);
  axis->setTickLabelColor(colour);
  QFont titleFont = axis->labelFont();
  titleFont.setBold(true);
  titleFont.setPixelSize(kAxisTitlePixels);
  axis->setLabelFont(titleFont);
  axis->setLabelColor(colour);
  axis->setLabel(title);
}

}  // namespace

void TForm1::BuildPageGraph(QWidget* page) {
  auto* pageLayout = new QHBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);

  Chart1 = new QCustomPlot(page);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->setAccessibleName(QStringLiteral("Pressure and temperature graph"));
  Chart1->setBackground(Qt::white);
  Chart1->legend->setVisible(false);
  StyleValueAxis(Chart1->yAxis, Qt::blue, QStringLiteral("Pressure"));
  // QCustomPlot hides the right-hand axis by default; without this the temperature scale would not
  // appear.
  Chart1->yAxis2->setVisible(true);
  StyleValueAxis(Chart1->yAxis2, Qt::red, QStringLiteral("Temperature"));
  QFont bottomFont = Chart1->xAxis->tickLabelFont();
  bottomFont.setBold(true);
  Chart1->xAxis->setTickLabelFont(bottomFont);

  // Both graphs share the time axis but each has its own value axis, so pressure and temperature
  // scale independently. The plot owns the graphs; SeriesPress and SeriesTemp only point to them.
  SeriesPress = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis);
  SeriesPress->setObjectName(QStringLiteral("SeriesPress"));
  SeriesPress->setName(QStringLiteral("SeriesPress"));
  SeriesPress->setPen(QPen(Qt::blue, 2));
  SeriesPress->setLineStyle(QCPGraph::lsLine);
  SeriesPress->setScatterStyle(QCPScatterStyle::ssNone);
  SeriesTemp = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis2);
  SeriesTemp->setObjectName(QStringLiteral("SeriesTemp"));
  SeriesTemp->setName(QStringLiteral("SeriesTemp"));
  SeriesTemp->setPen(QPen(Qt::red, 2));
  SeriesTemp->setLineStyle(QCPGraph::lsLine);
  SeriesTemp->setScatterStyle(QCPScatterStyle::ssNone);
  // The stretch of 1 gives the chart all the width that the fixed button panel leaves.
  pageLayout->addWidget(Chart1, 1);

  // The panel keeps its controls at their places of the layout, whatever the window's size.
  PanelGraphButtons = new QFrame(page);
  PanelGraphButtons->setObjectName(QStringLiteral("PanelGraphButtons"));
  PanelGraphButtons->setFixedWidth(kButtonPanelWidth);
  pageLayout->addWidget(PanelGraphButtons);

  GroupBoxSampleInfo =
      ui::GroupBox(PanelGraphButtons, "GroupBoxSampleInfo", QStringLiteral("Sample Info"));
  QFont infoFont(QStringLiteral("Arial"));
  infoFont.setPixelSize(kSampleInfoFontPixels);
  GroupBoxSampleInfo->setFont(infoFont);
  GroupBoxSampleInfo->setGeometry(5, 6, kPanelButtonWidth, 107);
  // Starts empty and gets its text when a sample in the chart is clicked. Its position counts from
  // the group box, not from the panel.
  LabelGraphSample = ui::Label(GroupBoxSampleInfo, "LabelGraphSample", QString());
  LabelGraphSample->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelGraphSample->move(10, 16);

  // One row per button. The double pointer names the form's member, so the loop can store the new
  // widget in it.
  struct Placed {
    QPushButton** button;
    const char* name;
    const char* caption;
    int top, height;
    bool wraps = false;
  };
  // Tops and heights must be changed together: "Copy to Clipboard" starts at 192 and is 40 high
  // for its wrapped caption, so it ends at 232, 8 pixels above "Print" at 240.
  const Placed buttons[] = {
      {&ButtonDownload, "ButtonDownload", "Download", 120, 24},
      {&ButtonDownloadAll, "ButtonDownloadAll", "Download All", 152, 24},
      {&ButtonCopyGraph, "ButtonCopyGraph", "Copy to Clipboard", 192, 40, true},
      {&ButtonPrintGraph, "ButtonPrintGraph", "Print", 240, 24},
      {&ButtonErase, "ButtonErase", "Erase Jobs", 280, 24},
  };
  // The wraps flag picks the factory function; the rest of the set-up is the same for both kinds.
  // These members must be filled before the click handlers are connected to them.
  for (const Placed& b : buttons) {
    *b.button = (b.wraps ? ui::WrappingButton : ui::Button)(PanelGraphButtons, b.name,
                                                            QString::fromLatin1(b.caption));
    (*b.button)->setGeometry(5, b.top, kPanelButtonWidth, b.height);
  }
}

}  // namespace downsight
