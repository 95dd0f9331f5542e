#pragma once
// Lays logged jobs into the virtual tool's flash the way the tool writes them: a job-start block,
// continuation blocks, 1023 sample records of 8 bytes behind each 8-byte block header, spread over
// the usable data blocks in walk order (sectors ascending, blocks 0..254, bad and reserved blocks
// passed over), erased memory behind the last job.
//
// Block header (big-endian): job start 37 00 00 00 FF FF FF FF, or on a LoRa tool
// 37 00 00 00 followed by the start time in seconds since 1970-01-01; continuation
// 36 00 00 00 FF FF FF FF. Sample record: time (16 bits, seconds since the job start modulo
// 65536), pressure count (24 bits), temperature count (24 bits).
#include <cstdint>
#include <utility>
#include <vector>

#include "FlashImage.h"
#include "SensorModel.h"

namespace downsight::sim {

constexpr int kRecordSize = 8;
constexpr int kRecordsPerBlock = 1023;     // sample records behind the header
constexpr int kFirstDataBlockSector0 = 4;  // blocks 0..3 of sector 0 are reserved
constexpr int kLastDataBlock = 254;        // block 255 of a sector is never used
constexpr uint8_t kJobStartByte = 0x37;
constexpr uint8_t kContinuationByte = 0x36;
constexpr uint32_t kEmptyCount = 0xFFFFFF;

// One corner of a piecewise-linear profile; between corners the values are interpolated, before
// the first and after the last they are held.
struct ProfilePoint {
  double hours;
  double psi;
  double degC;
};

// A line whose first record's time is corrupted, as a glitch of the tool's logging leaves it.
// `block` counts the job's blocks from 0, `line` is 1..127 (record 8 × line of the block).
// The time written is `time`, or when negative: the time of the record four later + 1000 s, or,
// when that would wrap the 16-bit time, the time of the record before − 1000 s (modulo 65536).
// With a steady step of less than about 3 hours either is a line that the download drops.
struct LineGlitch {
  int block = 0;
  int line = 1;
  int time = -1;
};

// A sample whose counts are those of (psi, degC) instead of the profile's, by default far outside
// the accepted range of pressure and temperature.
struct OutOfRangeSample {
  int sample = 0;
  double psi = -100.0;
  double degC = -100.0;
};

// A block whose header byte 0 is neither 0x36 nor 0x37; `block` counts the job's blocks from 0.
struct DamagedHeader {
  int block = 1;
  uint8_t firstByte = 0x12;
};

struct JobSpec {
  std::vector<ProfilePoint> profile;
  double sampleIntervalSeconds = 10.0;
  int sampleCount = 0;
  bool loraStartTime = false;       // write the start time into header bytes 4..7
  uint32_t startUnixSeconds = 0;    // the job's start, seconds since 1970-01-01 00:00:00
  double firstSampleSeconds = 0.0;  // time of sample 0 since the job start

  std::vector<DamagedHeader> damagedHeaders;
  std::vector<LineGlitch> glitches;
  std::vector<OutOfRangeSample> outOfRange;
  std::vector<int> emptySamples;  // samples left as erased records (counts 0xFFFFFF)
};

struct GeneratorOptions {
  // The last job goes on logging, its profile held, until no usable data block is left.
  bool fillMemory = false;
};

// Where a job was laid and how much of it fitted.
struct LaidJob {
  std::vector<std::pair<int, int>> blocks;  // (sector, block) in walk order, the start first
  int samples = 0;                          // sample records written
};

// The values of a profile at a time; a profile without points gives 0 psi and 25 °C.
void ProfileAt(const std::vector<ProfilePoint>& profile, double hours, double* psi, double* degC);

// Full time of sample i in whole seconds since the job start (before the 16-bit wrap).
uint64_t SampleSeconds(const JobSpec& job, int sample);

// Bit of `block` in the bad-block bitmap of `sector` (line sector + 1 of sector 0, block 0).
bool IsMarkedUsable(const FlashImage& flash, int sector, int block);
void SetBlockUsable(FlashImage& flash, int sector, int block, bool usable);

// Usable data block: bit set, block 0..254, not one of the reserved blocks 0..3 of sector 0.
bool IsUsableDataBlock(const FlashImage& flash, int sector, int block);

// Usable data blocks of the whole memory in walk order.
std::vector<std::pair<int, int>> DataBlocksInWalkOrder(const FlashImage& flash);

// Writes the bad-block table marking every block usable except `badBlocks` (sector, block) and
// erases all other blocks except the reserved blocks 1..3 of sector 0, which are kept.
void InitializeMemory(FlashImage& flash, const std::vector<std::pair<int, int>>& badBlocks = {});

// Erases every data block, then lays the jobs one after another, each from a fresh usable data
// block. A job that does not fit is cut where memory ends and the jobs behind it are dropped.
// Returns the number of jobs laid, wholly or in part.
int GenerateJobs(FlashImage& flash, const std::vector<JobSpec>& jobs, const SensorModel& model,
                 const GeneratorOptions& options = {});

// The same, returning where each job went.
std::vector<LaidJob> LayJobs(FlashImage& flash, const std::vector<JobSpec>& jobs,
                             const SensorModel& model, const GeneratorOptions& options = {});

// A realistic demo set: well tests with build-up and draw-down phases, a few thousand samples
// each, starting on consecutive days from 15 December 2026 08:10:00, the start time in the
// job-start headers when `loraStartTime` is set (a LoRa tool).
std::vector<JobSpec> SampleJobs(int count, bool loraStartTime = false);

}  // namespace downsight::sim
