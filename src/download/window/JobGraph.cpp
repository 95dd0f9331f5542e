#include "download/window/JobGraph.h"

#include <qcustomplot.h>

#include <algorithm>
#include <vector>

namespace downsight {

namespace {

void FillGraph(QCPGraph* graph, const std::vector<double>& keys, const std::vector<double>& values,
               size_t count) {
  QVector<QCPGraphData> data(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) data[static_cast<qsizetype>(i)] = {keys[i], values[i]};
  graph->setAdaptiveSampling(true);
  graph->data()->set(data, true);
}

void Release(std::vector<double>& v) {
  std::vector<double>().swap(v);
}

}  // namespace

void MoveJobSeriesIntoGraphs(JobSeries& series, QCPGraph* pressure, QCPGraph* temperature) {
  const size_t count =
      std::min({series.hours.size(), series.pressure.size(), series.temperature.size()});
  // Wide lines drawn as segments: a redraw of millions of points stays in tens of milliseconds.
  for (QCPGraph* graph : {pressure, temperature}) {
    graph->parentPlot()->setPlottingHint(QCP::phFastPolylines, true);
  }
  // One column is let go before the next graph is filled, which keeps the peak lower.
  FillGraph(pressure, series.hours, series.pressure, count);
  Release(series.pressure);
  FillGraph(temperature, series.hours, series.temperature, count);
  Release(series.temperature);
  Release(series.hours);
}

}  // namespace downsight
