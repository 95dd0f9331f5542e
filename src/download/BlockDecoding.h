#pragma once
// A job's data block as the tool writes it: record 0 is the block header, records 1..1023 are
// samples (16-bit time, 24-bit pressure and temperature counts, all big-endian). Decoding turns
// the samples into points (hours, psi, °C), dropping empty records, lines broken by a logging
// glitch and samples out of range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "download/DownloadConstants.h"

namespace downsight {

enum class BlockHeaderKind {
  JobStart,      // a JobStartHeader
  Erased,        // no logged data in this block
  Continuation,  // a further block of the current job
  Damaged,       // any other first byte: the header and sample records 1..3 are ignored
};

// Kind of the 8-byte header; on a LoRa900 tool 37 00 00 00 starts a job whatever follows.
BlockHeaderKind ClassifyBlockHeader(const uint8_t* header, uint32_t deviceType);
// Bytes 4..7: seconds since 1970-01-01 of a LoRa900 job start.
uint32_t BlockHeaderStartTime(const uint8_t* header);
// Seconds since 1970-01-01 as a date-time: days since 1899-12-30, time of day as the fraction.
double StartTimeToDateTime(uint32_t secondsSince1970);

struct SampleRecord {
  uint16_t Time = 0;  // seconds since the job start, modulo 65536
  uint32_t PressureCounts = 0;
  uint32_t TemperatureCounts = 0;
  bool Empty() const { return PressureCounts == kEmptyCount || TemperatureCounts == kEmptyCount; }
};
// Record r (1..1023) of a block.
SampleRecord ReadSampleRecord(const uint8_t* block, int r);

// At a record r that begins a line (8, 16, .., 1016) and is not empty: true when the line's first
// time breaks the steady step of the line before while its second half keeps it; records
// r .. r + 3 are then set to 0xFF in the block.
bool LineGlitchFilter(uint8_t* block, int r);

// Both bounds of both ranges excluded; a value that is not a number fails.
bool InRange(double pressurePsi, double temperatureC);

// Pressure (psi) and temperature (°C) from the two raw counts, in that order.
class Calibration {
 public:
  virtual ~Calibration() = default;
  virtual double GetPressure(double pressureCount, double temperatureCount) const = 0;
  virtual double GetTemperature(double pressureCount, double temperatureCount) const = 0;
  // n samples at once, each result equal to that of the calls above; a quantity not wanted is 0.
  virtual void Convert(const double* pressureCounts, const double* temperatureCounts, size_t n,
                       bool withPressure, bool withTemperature, double* pressure,
                       double* temperature) const;
};

bool SensorMeasuresPressure(uint32_t subId);     // 1, 4, 5
bool SensorMeasuresTemperature(uint32_t subId);  // 2, 4

// Where a job's points are kept: point i is the i-th good sample, x in hours. The window keeps
// them in the chart's own containers, so a long job is held once; the download appends them, and
// the closing steps correct and convert them in place and write the record file from them.
class JobPoints {
 public:
  virtual ~JobPoints() = default;
  virtual void Clear() = 0;
  virtual void Reserve(size_t points) = 0;
  // Appends n points, their hours ascending from the last point's on.
  virtual void Append(const double* hours, const double* pressure, const double* temperature,
                      size_t n) = 0;
  virtual size_t size() const = 0;
  virtual double Hours(size_t i) const = 0;
  virtual double& Pressure(size_t i) = 0;
  virtual double& Temperature(size_t i) = 0;
};

// The points of a job in three columns.
struct JobSeries : JobPoints {
  std::vector<double> hours;
  std::vector<double> pressure;
  std::vector<double> temperature;
  void Clear() override;
  void Reserve(size_t points) override;
  void Append(const double* hours, const double* pressure, const double* temperature,
              size_t n) override;
  size_t size() const override { return hours.size(); }
  double Hours(size_t i) const override { return hours[i]; }
  double& Pressure(size_t i) override { return pressure[i]; }
  double& Temperature(size_t i) override { return temperature[i]; }
};

// Decoding state of one job download.
struct DecodeState {
  uint32_t wrapCount = 0;
  uint64_t previousTime = 0;  // full seconds of the last decoded sample
  int32_t goodSampleCount = 0;
  int32_t BadSampleCount = 0;
  double lowestPressure = 0;  // starts at the atmospheric floor

  // At a job-start block: the time counts from zero again.
  void StartJob();
};

// Decodes records 1..1023 of a block (whose damaged header has already been blanked), changing
// the block where the filter drops records, and appends the good samples to `points`.
void DecodeBlockSamples(uint8_t* block, DecodeState& state, const Calibration& calibration,
                        uint32_t subId, JobPoints& points);

// Sets the header and sample records 1..3 of a damaged block to 0xFF.
void BlankDamagedHeader(uint8_t* block);

}  // namespace downsight
