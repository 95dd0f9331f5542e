#include "download/window/JobGraph.h"

#include <qcustomplot.h>

#include <algorithm>
#include <limits>

namespace downsight {

namespace {

constexpr size_t kMaxGraphPoints = static_cast<size_t>(std::numeric_limits<int>::max());

// Room for `points` in the container: an empty list of that capacity becomes its storage (the
// container takes the list's shared data, capacity and all, and is its only owner afterwards).
void ReserveRoom(QCPGraphDataContainer& data, size_t points) {
  QVector<QCPGraphData> room;
  room.reserve(static_cast<qsizetype>(std::min(points, kMaxGraphPoints)));
  data.set(room, true);
}

}  // namespace

GraphJobPoints::GraphJobPoints(QCPGraph* pressure, QCPGraph* temperature)
    : pressure_(pressure->data()), temperature_(temperature->data()) {
  // Wide lines drawn as segments: a redraw of millions of points stays in tens of milliseconds.
  for (QCPGraph* graph : {pressure, temperature}) {
    graph->parentPlot()->setPlottingHint(QCP::phFastPolylines, true);
    graph->setAdaptiveSampling(true);
  }
}

void GraphJobPoints::Clear() {
  pressure_->set(QVector<QCPGraphData>(), true);
  temperature_->set(QVector<QCPGraphData>(), true);
}

void GraphJobPoints::Reserve(size_t points) {
  // The room is made ahead of the first point, after Clear.
  if (!pressure_->isEmpty() || !temperature_->isEmpty()) return;
  ReserveRoom(*pressure_, points);
  ReserveRoom(*temperature_, points);
}

void GraphJobPoints::Append(const double* hours, const double* pressure, const double* temperature,
                            size_t n) {
  // Keys ascending from the last one: each point is appended at the end.
  for (size_t i = 0; i < n; ++i) {
    pressure_->add(QCPGraphData(hours[i], pressure[i]));
    temperature_->add(QCPGraphData(hours[i], temperature[i]));
  }
}

size_t GraphJobPoints::size() const {
  return static_cast<size_t>(std::min(pressure_->size(), temperature_->size()));
}

double GraphJobPoints::Hours(size_t i) const {
  return (pressure_->constBegin() + static_cast<qsizetype>(i))->key;
}

double& GraphJobPoints::Pressure(size_t i) {
  return (pressure_->begin() + static_cast<qsizetype>(i))->value;
}

double& GraphJobPoints::Temperature(size_t i) {
  return (temperature_->begin() + static_cast<qsizetype>(i))->value;
}

}  // namespace downsight
