// The Graph page: the chart of the last downloaded job and the download buttons.
#include <qcustomplot.h>

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/FormBuilder.h"
#include "app/MainForm.h"

namespace downsight {

namespace {

constexpr int kButtonPanelWidth = 109;
constexpr int kPanelButtonWidth = 100;
constexpr int kAxisTitlePixels = 13;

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
  Chart1->yAxis2->setVisible(true);
  StyleValueAxis(Chart1->yAxis2, Qt::red, QStringLiteral("Temperature"));
  QFont bottomFont = Chart1->xAxis->tickLabelFont();
  bottomFont.setBold(true);
  Chart1->xAxis->setTickLabelFont(bottomFont);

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
  pageLayout->addWidget(Chart1, 1);

  PanelGraphButtons = new QFrame(page);
  PanelGraphButtons->setObjectName(QStringLiteral("PanelGraphButtons"));
  PanelGraphButtons->setMinimumWidth(kButtonPanelWidth);
  pageLayout->addWidget(PanelGraphButtons);
  auto* panel = new QVBoxLayout(PanelGraphButtons);
  panel->setContentsMargins(4, 6, 4, 6);

  GroupBoxSampleInfo =
      ui::GroupBox(PanelGraphButtons, "GroupBoxSampleInfo", QStringLiteral("Sample Info"));
  GroupBoxSampleInfo->setMinimumWidth(kPanelButtonWidth);
  GroupBoxSampleInfo->setMinimumHeight(107);
  auto* info = new QVBoxLayout(GroupBoxSampleInfo);
  LabelGraphSample = ui::Label(GroupBoxSampleInfo, "LabelGraphSample", QString());
  LabelGraphSample->setWordWrap(true);
  LabelGraphSample->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info->addWidget(LabelGraphSample);
  panel->addWidget(GroupBoxSampleInfo);

  ButtonDownload = ui::Button(PanelGraphButtons, "ButtonDownload", QStringLiteral("Download"));
  ButtonDownloadAll =
      ui::Button(PanelGraphButtons, "ButtonDownloadAll", QStringLiteral("Download All"));
  ButtonCopyGraph =
      ui::Button(PanelGraphButtons, "ButtonCopyGraph", QStringLiteral("Copy to Clipboard"));
  ButtonCopyGraph->setMinimumHeight(40);
  ButtonPrintGraph = ui::Button(PanelGraphButtons, "ButtonPrintGraph", QStringLiteral("Print"));
  ButtonErase = ui::Button(PanelGraphButtons, "ButtonErase", QStringLiteral("Erase Jobs"));
  for (QPushButton* button :
       {ButtonDownload, ButtonDownloadAll, ButtonCopyGraph, ButtonPrintGraph, ButtonErase}) {
    button->setMinimumWidth(kPanelButtonWidth);
    panel->addWidget(button);
  }
  panel->addStretch(1);
}

}  // namespace downsight
