#pragma once
// The graph side of a downloaded job: the two line series hold its points themselves, so a long
// job is held once and needs no move into the chart at its end.
#include <QSharedPointer>

#include "download/BlockDecoding.h"

class QCPGraph;
class QCPGraphData;
template <class DataType>
class QCPDataContainer;

namespace downsight {

// A job's points in the containers of the pressure and the temperature graph, the hours as both
// graphs' keys. Adaptive sampling stays on and wide lines are drawn as segments, so a redraw of
// millions of points draws a few per pixel column.
class GraphJobPoints : public JobPoints {
 public:
  GraphJobPoints(QCPGraph* pressure, QCPGraph* temperature);
  // Empties both graphs and lets their room go.
  void Clear() override;
  void Reserve(size_t points) override;
  void Append(const double* hours, const double* pressure, const double* temperature,
              size_t n) override;
  size_t size() const override;
  double Hours(size_t i) const override;
  double& Pressure(size_t i) override;
  double& Temperature(size_t i) override;

 private:
  QSharedPointer<QCPDataContainer<QCPGraphData>> pressure_;
  QSharedPointer<QCPDataContainer<QCPGraphData>> temperature_;
};

}  // namespace downsight
