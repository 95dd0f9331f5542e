/*
 * Fills a flash image with logged jobs computed from pressure and temperature profiles.
 * InitializeMemory sets up the bad-block table, which has to be in place before LayJobs, because
 * LayJobs keeps that table and takes its list of usable blocks from it. LayJobs then hands out
 * blocks in that order and LayBlock fills each one: the header first, then the samples from
 * ProfileAt and the sensor model, then the requested time glitches on top. SampleSeconds is the
 * one source of sample times, for the records and the glitches alike.
 */
#include "JobGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace downsight::sim {

namespace {

constexpr int kLineSize = 64;
// One bit for each of a sector's 256 blocks, in the first half of its 64-byte line.
constexpr int kBitmapBytes = 32;
constexpr int kReservedBlocks = 4;  // sector 0: bad-block table, coefficients, program, info
constexpr double kSecondsPerHour = 3600.0;
constexpr uint64_t kGlitchJump = 1000;  // seconds a glitched time lies off its line

bool IsReserved(int sector, int block) {
  return sector == 0 && block < kReservedBlocks;
}

// Offset in block 0 of sector 0 of the bitmap byte that holds `block` of `sector`; -1 when the
// table has no line for the sector.
int BitmapByteOffset(int sector, int block) {
  const int line = sector + 1;
  // The last line that fits is 127, so sectors up to 126 have a bitmap. Sector 1, block 10 lies at
  // 2 × 64 + 1 = 129, and its callers pick bit 2 of that byte.
  if (sector < 0 || line * kLineSize + kBitmapBytes > static_cast<int>(FlashImage::kBlockSize)) {
    return -1;
  }
  return line * kLineSize + block / 8;
}

// Fills from the last byte backwards and drops higher bits: 0x123456 in 3 bytes becomes 12 34 56.
void PutBigEndian(uint8_t* out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

void EraseBlock(FlashImage& flash, int sector, int block) {
  std::memset(flash.Block(sector, block), 0xFF, FlashImage::kBlockSize);
}

void WriteHeader(uint8_t* header, bool jobStart, const JobSpec& job) {
  header[0] = jobStart ? kJobStartByte : kContinuationByte;
  header[1] = header[2] = header[3] = 0x00;
  if (jobStart && job.loraStartTime) {
    PutBigEndian(header + 4, job.startUnixSeconds, 4);
  } else {
    std::memset(header + 4, 0xFF, 4);
  }
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Writes sample `index` of the job into `record`.
void WriteSample(uint8_t* record, const JobSpec& job, int index, const SensorModel& model) {
  if (Contains(job.emptySamples, index)) {
    // The time is erased along with the counts, so the record looks like one that was never
    // written.
    std::memset(record, 0xFF, kRecordSize);
    return;
  }
  const uint64_t seconds = SampleSeconds(job, index);
  double psi = 0;
  double degC = 0;
  // The profile is read at the full time; only the stored time wraps, so a sample at 65540 s is
  // recorded as 4 s.
  ProfileAt(job.profile, static_cast<double>(seconds) / kSecondsPerHour, &psi, &degC);
  // There is no early exit, so when a sample is listed twice the later entry wins.
  for (const OutOfRangeSample& bad : job.outOfRange) {
    if (bad.sample == index) {
      psi = bad.psi;
      degC = bad.degC;
    }
  }
  const SampleCounts counts = model.Sample(psi, degC);
  PutBigEndian(record, static_cast<uint32_t>(seconds & 0xFFFF), 2);
  PutBigEndian(record + 2, counts.pressure, 3);
  PutBigEndian(record + 5, counts.temperature, 3);
}

// Lays block `k` of the job, holding samples k × 1023 .. up to `samplesInJob`.
void LayBlock(uint8_t* data, const JobSpec& job, int k, int samplesInJob,
              const SensorModel& model) {
  WriteHeader(data, k == 0, job);
  for (const DamagedHeader& damaged : job.damagedHeaders) {
    // Runs after WriteHeader, which would otherwise overwrite the damaged byte. Only byte 0
    // changes.
    if (damaged.block == k) data[0] = damaged.firstByte;
  }
  const int first = k * kRecordsPerBlock;
  // A job without samples gives a count of 0 here, which leaves a block with just its header.
  const int count = std::min(kRecordsPerBlock, samplesInJob - first);
  for (int r = 1; r <= count; ++r) {
    // Slot 0 is the header, which is as long as a record, so record r holds sample first + r - 1.
    WriteSample(data + r * kRecordSize, job, first + r - 1, model);
  }
  for (const LineGlitch& glitch : job.glitches) {
    if (glitch.block != k || glitch.line < 1 || glitch.line * 8 > kRecordsPerBlock) continue;
    const int r = glitch.line * 8;
    // Records that were not written or are meant to be empty stay erased; a time alone would make
    // them partly filled.
    if (r > count || Contains(job.emptySamples, first + r - 1)) continue;
    const int sample = first + r - 1;
    uint32_t time = static_cast<uint32_t>(glitch.time) & 0xFFFF;
    if (glitch.time < 0) {
      // Beyond the time four records later while that one has not wrapped, else backwards from
      // the record before: either breaks the line's step the way a logging glitch does.
      const uint64_t later = SampleSeconds(job, sample + 4) + kGlitchJump;
      const bool forward = (later >> 16) == (SampleSeconds(job, sample) >> 16);
      time = forward
                 ? static_cast<uint32_t>(later & 0xFFFF)
                 : static_cast<uint32_t>((SampleSeconds(job, sample - 1) - kGlitchJump) & 0xFFFF);
    }
    PutBigEndian(data + r * kRecordSize, time, 2);
  }
}

}  // namespace

// Takes the first corner at or after the given hour, so the corners must be in ascending order of
// hours.
void ProfileAt(const std::vector<ProfilePoint>& profile, double hours, double* psi, double* degC) {
  if (profile.empty()) {
    *psi = 0.0;
    *degC = 25.0;
    return;
  }
  if (hours <= profile.front().hours) {
    *psi = profile.front().psi;
    *degC = profile.front().degC;
    return;
  }
  for (size_t i = 1; i < profile.size(); ++i) {
    const ProfilePoint& a = profile[i - 1];
    const ProfilePoint& b = profile[i];
    if (hours <= b.hours) {
      const double span = b.hours - a.hours;
      // Earlier corners have been passed by now, so f lies above 0 and at most 1. Between 1000 psi
      // at 2 h and 3000 psi at 4 h, hour 3 gives 0.5 and 2000 psi.
      const double f = span > 0 ? (hours - a.hours) / span : 1.0;
      *psi = a.psi + (b.psi - a.psi) * f;
      *degC = a.degC + (b.degC - a.degC) * f;
      return;
    }
  }
  *psi = profile.back().psi;
  *degC = profile.back().degC;
}

uint64_t SampleSeconds(const JobSpec& job, int sample) {
  const double seconds = job.firstSampleSeconds + sample * job.sampleIntervalSeconds;
  // Times before the job start, and NaN, become 0, which keeps the conversion to unsigned valid.
  if (!(seconds > 0)) return 0;
  // Halves round up, so a 2.5 s interval gives 0, 3, 5, 8; intervals below a second can give
  // several samples the same time.
  return static_cast<uint64_t>(std::llround(seconds));
}

bool IsMarkedUsable(const FlashImage& flash, int sector, int block) {
  if (!flash.Contains(sector, block)) return false;
  const int offset = BitmapByteOffset(sector, block);
  if (offset < 0) return false;
  // A set bit means usable, which is also how erased flash reads.
  return (flash.Block(0, 0)[offset] >> (block % 8)) & 1;
}

void SetBlockUsable(FlashImage& flash, int sector, int block, bool usable) {
  // Blocks outside the image or without a table line are ignored silently, so a wrong entry in a
  // bad-block list has no effect.
  if (!flash.Contains(sector, block)) return;
  const int offset = BitmapByteOffset(sector, block);
  if (offset < 0) return;
  const uint8_t bit = static_cast<uint8_t>(1u << (block % 8));
  uint8_t& byte = flash.Block(0, 0)[offset];
  byte = usable ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

bool IsUsableDataBlock(const FlashImage& flash, int sector, int block) {
  return block >= 0 && block <= kLastDataBlock && !IsReserved(sector, block) &&
         IsMarkedUsable(flash, sector, block);
}

std::vector<std::pair<int, int>> DataBlocksInWalkOrder(const FlashImage& flash) {
  std::vector<std::pair<int, int>> blocks;
  for (int s = 0; s < flash.sectorCount; ++s) {
    for (int b = 0; b <= kLastDataBlock; ++b) {
      if (IsUsableDataBlock(flash, s, b)) blocks.emplace_back(s, b);
    }
  }
  return blocks;
}

void InitializeMemory(FlashImage& flash, const std::vector<std::pair<int, int>>& badBlocks) {
  for (int s = 0; s < flash.sectorCount; ++s) {
    for (int b = 0; b < static_cast<int>(FlashImage::kBlocksPerSector); ++b) {
      // Block 0 is not skipped, because erasing it is what resets the table.
      if (s == 0 && b >= 1 && b < kReservedBlocks) continue;  // calibration, program, info kept
      EraseBlock(flash, s, b);
    }
  }
  // An erased bitmap already reads "every block usable"; only the bad blocks need a cleared bit.
  for (const auto& [sector, block] : badBlocks) SetBlockUsable(flash, sector, block, false);
}

std::vector<LaidJob> LayJobs(FlashImage& flash, const std::vector<JobSpec>& jobs,
                             const SensorModel& model, const GeneratorOptions& options) {
  for (int s = 0; s < flash.sectorCount; ++s) {
    for (int b = 0; b < static_cast<int>(FlashImage::kBlocksPerSector); ++b) {
      // Bad blocks and block 255 are erased as well, although no job is laid there.
      if (!IsReserved(s, b)) EraseBlock(flash, s, b);
    }
  }
  const std::vector<std::pair<int, int>> walk = DataBlocksInWalkOrder(flash);
  std::vector<LaidJob> laid;
  size_t next = 0;
  for (size_t j = 0; j < jobs.size() && next < walk.size(); ++j) {
    const JobSpec& job = jobs[j];
    const bool fills = options.fillMemory && j + 1 == jobs.size();
    const int available = static_cast<int>(walk.size() - next);
    int blocksWanted =
        std::max(1, (std::max(0, job.sampleCount) + kRecordsPerBlock - 1) / kRecordsPerBlock);
    // Only the last job in the list can fill the memory, and it does so only if the jobs before it
    // left a block free.
    if (fills) blocksWanted = available;
    const int blocks = std::min(blocksWanted, available);
    int samples = std::min(std::max(0, job.sampleCount), blocks * kRecordsPerBlock);
    if (fills) samples = blocks * kRecordsPerBlock;

    LaidJob result;
    for (int k = 0; k < blocks; ++k) {
      const auto [sector, block] = walk[next++];
      LayBlock(flash.Block(sector, block), job, k, samples, model);
      result.blocks.emplace_back(sector, block);
    }
    result.samples = samples;
    laid.push_back(std::move(result));
  }
  return laid;
}

int GenerateJobs(FlashImage& flash, const std::vector<JobSpec>& jobs, const SensorModel& model,
                 const GeneratorOptions& options) {
  return static_cast<int>(LayJobs(flash, jobs, model, options).size());
}

std::vector<JobSpec> SampleJobs(int count, bool loraStartTime) {
  // 15 December 2026 08:10:00, seconds since 1970-01-01.
  constexpr uint32_t kFirstStart = 1797322200u;
  constexpr double kAtmosphere = 14.7;
  constexpr double kSurfaceDegC = 20.0;
  // The interval, sample count, pressure and temperature cycle with lengths 4, 5, 6 and 7, so a
  // combination of all four returns only after 420 jobs.
  const double intervals[] = {10.0, 30.0, 5.0, 60.0};
  std::vector<JobSpec> jobs;
  for (int i = 0; i < count; ++i) {
    JobSpec job;
    job.sampleIntervalSeconds = intervals[i % 4];
    job.sampleCount = 2500 + 700 * (i % 5);
    job.loraStartTime = loraStartTime;
    job.startUnixSeconds = kFirstStart + static_cast<uint32_t>(i) * 86400u;
    // Corner times are fractions of the job's length, so the phases stretch with it: job 0 has
    // 2500 samples at 10 s, about 6.94 h, and reaches its lowest flowing pressure at half of that.
    const double hours = job.sampleCount * job.sampleIntervalSeconds / kSecondsPerHour;
    const double reservoir = 3000.0 + 900.0 * (i % 6);
    const double bottomDegC = 70.0 + 8.0 * (i % 7);
    // Run in, flow (draw-down), shut in (build-up), pull out.
    job.profile = {
        {0.0, kAtmosphere, kSurfaceDegC},
        {hours * 0.10, reservoir, bottomDegC},
        {hours * 0.15, reservoir, bottomDegC},
        {hours * 0.45, reservoir * 0.72, bottomDegC + 1.5},
        {hours * 0.50, reservoir * 0.70, bottomDegC + 1.8},
        {hours * 0.85, reservoir * 0.97, bottomDegC + 0.4},
        {hours * 0.90, reservoir * 0.98, bottomDegC},
        {hours, kAtmosphere, kSurfaceDegC + 5.0},
    };
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace downsight::sim
