// Decoding and record-file throughput of the job download: CPU time per block for decoding,
// filtering, converting and appending 1023 samples, and the record file's writer against a plain
// printf loop of the same formats.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CalibrationFile.h"
#include "JobGenerator.h"
#include "download/JobDownload.h"
#include "download/JobRecordFile.h"
#include "download/PolynomialCalibratorAdapter.h"

namespace {

using namespace downsight;
using bench::CpuSeconds;

constexpr int kBlocks = 400;
constexpr int kRounds = 10;
constexpr size_t kRecordLines = 4200000;

// Lays one synthetic job in a flash image in memory, then decodes all its blocks kRounds times.
// Setting up the job and fitting the calibrator stay outside the timed span, which covers the
// block loop alone.
void BenchDecode() {
  const sim::SensorModel model = sim::SensorModel::Standard();
  sim::FlashImage flash(2);
  sim::InitializeMemory(flash);
  sim::JobSpec job;
  job.profile = {{0, 14.7, 25}, {100, 8000, 120}, {200, 300, 40}};
  job.sampleCount = kBlocks * kSampleRecordsPerBlock;
  job.sampleIntervalSeconds = 1;
  job.glitches = {{3, 9, -1}, {40, 100, -1}};
  const auto laid = sim::LayJobs(flash, {job}, model);
  const TPolynomialCalibrator calibrator = bench::FittedCalibrator(model);
  const PolynomialCalibratorAdapter calibration(calibrator);

  std::vector<uint8_t> block(kBlockSize);
  JobSeries series;
  size_t points = 0;
  double seconds = 0;
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    series.Clear();
    // A fresh state each round keeps the rounds comparable: none inherits where the previous one
    // ended.
    DecodeState state;
    state.lowestPressure = 14.7;
    const double start = CpuSeconds();
    for (const auto& [s, b] : laid[0].blocks) {
      // Work on a copy, because BlankDamagedHeader writes into the block and later rounds must
      // find the flash image unchanged. The copy counts towards the measured time.
      std::memcpy(block.data(), flash.Block(s, b), kBlockSize);
      const BlockHeaderKind kind = ClassifyBlockHeader(block.data(), 0x25);
      // Comes before the decoding, so that the job's first samples are already decoded with the
      // restarted state.
      if (kind == BlockHeaderKind::JobStart) state.StartJob();
      if (kind == BlockHeaderKind::Damaged) BlankDamagedHeader(block.data());
      DecodeBlockSamples(block.data(), state, calibration, 4, series);
    }
    const double used = CpuSeconds() - start;
    seconds += used;
    if (used < best) best = used;
    points = series.size();
  }
  // The blocks really laid, not kBlocks, are the divisor. With 400 blocks and 10 rounds, 0.4 s in
  // total gives 100 us per block.
  const double blocks = static_cast<double>(laid[0].blocks.size());
  std::printf(
      "decode: %zu blocks x %d rounds, %zu points a round, %.1f us CPU per block, best round "
      "%.1f (goal <= 150)\n",
      laid[0].blocks.size(), kRounds, points, seconds / (kRounds * blocks) * 1e6,
      best / blocks * 1e6);
}

void BenchRecordFile() {
  JobSeries series;
  series.Reserve(kRecordLines);
  for (size_t i = 0; i < kRecordLines; ++i) {
    // One sample a second; pressure repeats every 50,000 lines and temperature every 3,000, so the
    // digits to format keep changing.
    series.hours.push_back(i / 3600.0);
    series.pressure.push_back(14.7 + (i % 50000) * 0.1234567);
    series.temperature.push_back(20 + (i % 3000) * 0.0421);
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "downsight_bench.rec").string();

  // CPU time, so waiting for the disk does not count. The span runs past fclose to include
  // flushing the buffered output.
  const double printfStart = CpuSeconds();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  for (size_t i = 0; i < kRecordLines; ++i) {
    // Each line takes 19 + 16 + 1 + 14 + 2 = 52 bytes, about 218 MB for the whole file.
    std::fprintf(f, "%19.*f%16.*f %14.*f\r\n", 11, series.hours[i], 3, series.pressure[i], 3,
                 series.temperature[i]);
  }
  std::fclose(f);
  const double printfSeconds = CpuSeconds() - printfStart;

  JobRecordHeader header;
  header.serialNumber = "1234";
  header.pressureUnitText = "psi";
  header.temperatureUnitText = "DegC";
  const double writerStart = CpuSeconds();
  const RecordFileStatus status =
      WriteJobRecordFile(path, header, series, series.size(), 4, RecordUnits{}, {});
  const double writerSeconds = CpuSeconds() - writerStart;
  std::remove(path.c_str());
  // A failed write still prints its figures, marked at the end of the line; the ratio then means
  // nothing.
  std::printf(
      "record file: %zu lines, writer %.3f s, printf loop %.3f s, ratio %.2f (goal <= 1.5)%s\n",
      kRecordLines, writerSeconds, printfSeconds, writerSeconds / printfSeconds,
      status == RecordFileStatus::Written ? "" : " WRITE FAILED");
}

}  // namespace

// The goals are only printed: missing one does not change the exit code.
int main() {
  BenchDecode();
  BenchRecordFile();
  return 0;
}
