// The calibrator's cost: the fit of 310 calibration points (from the points and from a calibration
// data file) and one evaluation of both polynomials, each as time per call.
//
//   downsight_bench_calibration [fits] [evaluations]      (default 200 and 2000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CalibrationFile.h"
#include "SensorModel.h"
#include "calibration/PolynomialCalibrator_unit.h"

namespace {

constexpr int kDefaultFits = 200;
constexpr long kDefaultEvaluations = 2000000;
constexpr long kMaxRuns = 100000000;
constexpr int kDegree = 4;
constexpr int kPressureSteps = 31;
constexpr int kTemperatureSteps = 10;  // 31 x 10 = 310 points

// Text that strtol can't read gives 0, so "abc", "0", "-5" and "100000001" all end in the
// fallback, while "12x" counts as 12. With the defaults above zero as well, main can divide by the
// results.
long Argument(int argc, char** argv, int index, long fallback) {
  if (argc <= index) return fallback;
  const long value = std::strtol(argv[index], nullptr, 10);
  return value > 0 && value <= kMaxRuns ? value : fallback;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  using downsight::sim::SensorModel;
  const long fits = Argument(argc, argv, 1, kDefaultFits);
  const long evaluations = Argument(argc, argv, 2, kDefaultEvaluations);

  const SensorModel model = SensorModel::Standard();
  downsight::sim::CalibrationFileOptions options;
  // Dividing by the step count less one puts both ends of the range in the grid: i = 0 adds
  // nothing and i = 30 adds the whole span. The temperatures follow the same pattern with i = 9 as
  // the last step.
  for (int i = 0; i < kPressureSteps; ++i)
    options.pressures.push_back(model.minPsi +
                                (model.maxPsi - model.minPsi) * i / (kPressureSteps - 1));
  for (int i = 0; i < kTemperatureSteps; ++i)
    options.temperatures.push_back(model.minDegC +
                                   (model.maxDegC - model.minDegC) * i / (kTemperatureSteps - 1));
  std::vector<downsight::CalibrationPoint> points;
  for (const auto& p : downsight::sim::CalibrationPoints(model, options))
    points.push_back({p.psi, p.degC, p.pressureCount, p.temperatureCount});
  // 310 points are more than the tool's text area holds, so the file is written here.
  const std::string path = "bench_calibration_310.dat";
  {
    // Binary mode keeps the "\r\n" line ends as written. The file goes to the working directory
    // and is closed before the timed fits read it back.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::fprintf(file,
                 "Calibration Date,15/12/2026\r\nSerial Number,1\r\nSensor,P+T\r\nHeader\r\n");
    // Counts are written without decimals and the physical values with three, so the fit from the
    // file can see slightly rounded input compared with the fit from the vector.
    for (const auto& p : points)
      std::fprintf(file, "%.3f,%.3f,%.0f,%.0f\r\n", p.pressure, p.temperature, p.countA, p.countB);
    std::fclose(file);
  }

  // One calibrator serves all three measurements. Each fit replaces the one before, so the
  // evaluations below use the polynomials of the last fit from the file.
  downsight::TPolynomialCalibrator calibrator;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < fits; ++i) {
    if (!calibrator.SetUpFromPoints(points, kDegree, kDegree, kDegree, kDegree)) {
      std::fprintf(stderr, "fit failed: %s\n", calibrator.LastError().c_str());
      return 1;
    }
  }
  const double fitSeconds = Seconds(start);

  start = std::chrono::steady_clock::now();
  for (long i = 0; i < fits; ++i) {
    if (!calibrator.SetUpFromDatFile(path, kDegree, kDegree, kDegree, kDegree)) {
      std::fprintf(stderr, "fit from file failed: %s\n", calibrator.LastError().c_str());
      return 1;
    }
  }
  const double fileSeconds = Seconds(start);
  std::remove(path.c_str());

  // Counts that move from call to call, so nothing is hoisted out of the loop.
  const auto counts = model.Sample(5000.0, 75.0);
  double sink = 0;
  start = std::chrono::steady_clock::now();
  for (long i = 0; i < evaluations; ++i) {
    // The masks keep the counts close to the sampled pair however long the loop runs: at i = 600
    // the pressure count is raised by 600 and the temperature count lowered by 600 & 511 = 88.
    const double a = counts.pressure + static_cast<double>(i & 1023);
    const double b = counts.temperature - static_cast<double>(i & 511);
    // The sum is printed as the checksum; without a use of the results the compiler could drop the
    // calls being timed.
    sink += calibrator.GetPressure(a, b) + calibrator.GetTemperature(a, b);
  }
  const double evalSeconds = Seconds(start);

  std::printf("points: %zu, degree %d in both counts\n", points.size(), kDegree);
  // Seconds are divided by the calls and scaled to microseconds: 0.5 s for 200 fits prints as
  // 2500.0 us.
  std::printf("fit from points:      %10.1f us per call (%ld calls)\n", fitSeconds / fits * 1e6,
              fits);
  std::printf("fit from .dat file:   %10.1f us per call (%ld calls)\n", fileSeconds / fits * 1e6,
              fits);
  std::printf("pressure+temperature: %10.1f ns per call (%ld calls, checksum %.6g)\n",
              evalSeconds / evaluations * 1e9, evaluations, sink);
  return 0;
}
