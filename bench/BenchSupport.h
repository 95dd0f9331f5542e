// What the benchmarks share: the process's CPU seconds and peak memory, and a calibrator fitted
// to the virtual tool's calibration points.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "CalibrationFile.h"
#include "SensorModel.h"
#include "calibration/PolynomialCalibrator_unit.h"

namespace downsight::bench {

// User and system CPU seconds the process has used so far.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident memory in megabytes.
inline double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A fourth-degree calibrator fitted to the model's calibration points; says why on stderr when
// the fit fails.
inline TPolynomialCalibrator FittedCalibrator(const sim::SensorModel& model) {
  std::vector<CalibrationPoint> points;
  for (const sim::DatPoint& p : sim::CalibrationPoints(model))
    points.push_back({p.psi, p.degC, p.pressureCount, p.temperatureCount});
  TPolynomialCalibrator c;
  if (!c.SetUpFromPoints(points, 4, 4, 4, 4))
    std::fprintf(stderr, "fit: %s\n", c.LastError().c_str());
  return c;
}

}  // namespace downsight::bench
