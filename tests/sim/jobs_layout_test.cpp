// Byte layout of the jobs the virtual tool holds: bad-block table, block headers, sample records,
// the walk over usable data blocks.
#include <gtest/gtest.h>

#include <vector>

#include "JobGenerator.h"

namespace downsight::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using Address = std::pair<int, int>;

// Copies bytes out of a block without any range check, so offset + count must stay within the
// block.
Bytes Read(const FlashImage& flash, int sector, int block, int offset, int count) {
  const uint8_t* data = flash.Block(sector, block) + offset;
  return Bytes(data, data + count);
}

// A block of 8192 bytes holds 1024 records of 8 bytes. Record 0 is the header, so sample n of a
// job's first block is record n + 1, up to record 1023.
Bytes Record(const FlashImage& flash, int sector, int block, int record) {
  return Read(flash, sector, block, record * 8, 8);
}

bool AllErased(const FlashImage& flash, int sector, int block) {
  const uint8_t* data = flash.Block(sector, block);
  for (size_t i = 0; i < FlashImage::kBlockSize; ++i) {
    if (data[i] != 0xFF) return false;
  }
  return true;
}

// Every count is fixed, so the record bytes can be read off directly.
SensorModel ConstantModel() {
  // With all spans and corrections at zero, the counts are the same at any pressure and
  // temperature. Only the two time bytes then differ from sample to sample, and the pressure reads
  // as 12 34 56 in every record.
  SensorModel model;
  model.pressureZero = 0x123456;
  model.pressureSpan = 0;
  model.pressureLinearity = 0;
  model.pressureTempOffset = 0;
  model.temperatureZero = 0xABCDEF;
  model.temperatureSpan = 0;
  model.temperatureLinearity = 0;
  model.temperaturePressure = 0;
  return model;
}

JobSpec Job(int samples, double interval = 1.0) {
  JobSpec job;
  // A single profile point is held before and after its time, so the whole job stays at 1000 psi
  // and 50 °C.
  job.profile = {{0.0, 1000.0, 50.0}};
  job.sampleIntervalSeconds = interval;
  job.sampleCount = samples;
  return job;
}

// The first byte tells a job's first block (0x37) from its later ones (0x36). The last four bytes
// stay erased unless a start time is written.
const Bytes kStartHeader = {0x37, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kContinuationHeader = {0x36, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kEmptyRecord(8, 0xFF);

TEST(JobsBadBlockTable, BitmapLinesHoldOneBitPerBlockOneMeaningUsable) {
  FlashImage flash(2);
  InitializeMemory(flash, {{0, 10}, {1, 0}, {1, 255}, {1, 17}});

  Bytes sector0(32, 0xFF);
  sector0[1] = 0xFB;  // block 10: byte 1, bit 2
  // The table is in block 0 of sector 0. The bitmap of sector s begins at byte 64 * (s + 1) and
  // has 32 bytes, one bit for each of the 256 blocks; block b is bit b % 8 of byte b / 8.
  EXPECT_EQ(Read(flash, 0, 0, 64, 32), sector0);
  Bytes sector1(32, 0xFF);
  sector1[0] = 0xFE;   // block 0
  sector1[2] = 0xFD;   // block 17: byte 2, bit 1
  sector1[31] = 0x7F;  // block 255
  EXPECT_EQ(Read(flash, 0, 0, 128, 32), sector1);
  EXPECT_EQ(Read(flash, 0, 0, 0, 64), Bytes(64, 0xFF));  // line 0 carries no bitmap
}

TEST(JobsBadBlockTable, UsableDataBlocksLeaveOutBadReservedAndLastBlocks) {
  FlashImage flash(2);
  InitializeMemory(flash, {{0, 10}, {1, 0}});
  struct Case {
    int sector, block;
    bool usable;
  };
  // Blocks 0 to 3 are reserved in sector 0 only, which is why block 1 of sector 1 is usable.
  // Sectors 2 and -1 do not exist in this image and must give false.
  const Case cases[] = {{0, 0, false},  {0, 3, false},   {0, 4, true},  {0, 10, false},
                        {0, 254, true}, {0, 255, false}, {1, 0, false}, {1, 1, true},
                        {1, 254, true}, {1, 255, false}, {2, 4, false}, {-1, 4, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsUsableDataBlock(flash, c.sector, c.block), c.usable) << c.sector << "," << c.block;
  }
  const auto walk = DataBlocksInWalkOrder(flash);
  // Sector 0 offers blocks 4 to 254, 251 less the bad block 10; sector 1 offers 0 to 254, 255 less
  // the bad block 0. Index 6 is block 11 because 4 to 9 fill the first six places.
  ASSERT_EQ(walk.size(), 250u + 254u);
  EXPECT_EQ(walk.front(), Address(0, 4));
  EXPECT_EQ(walk[6], Address(0, 11));
  EXPECT_EQ(walk[250], Address(1, 1));
  EXPECT_EQ(walk.back(), Address(1, 254));
}

TEST(JobsBadBlockTable, InitializeKeepsReservedBlocksAndErasesData) {
  FlashImage flash(2);
  // Marks the table, the three reserved blocks and the first data blocks, so that what is kept and
  // what is erased can be told apart afterwards.
  for (int b = 0; b < 6; ++b) flash.Block(0, b)[100] = 0x11;
  flash.Block(1, 200)[0] = 0x37;
  InitializeMemory(flash);
  EXPECT_EQ(flash.Block(0, 0)[100], 0xFF);  // the table is rewritten
  for (int b = 1; b <= 3; ++b) EXPECT_EQ(flash.Block(0, b)[100], 0x11) << b;
  EXPECT_TRUE(AllErased(flash, 0, 4));
  EXPECT_TRUE(AllErased(flash, 1, 200));
}

TEST(JobsHeaders, JobStartHeaderCarriesTheStartTimeOnlyForLoRa) {
  struct Case {
    bool lora;
    uint32_t start;
    Bytes header;
  };
  // The start time is stored big-endian: 1797322200 = 0x6B20F5D8. The value 0xFFFFFFFF looks the
  // same as an erased field, so that header equals the one without a start time.
  const Case cases[] = {
      {false, 1797322200u, kStartHeader},
      {true, 1797322200u, {0x37, 0x00, 0x00, 0x00, 0x6B, 0x20, 0xF5, 0xD8}},
      {true, 0xFFFFFFFFu, kStartHeader},
      {true, 0x01020304u, {0x37, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04}},
  };
  for (const Case& c : cases) {
    FlashImage flash(2);
    InitializeMemory(flash);
    JobSpec job = Job(5);
    job.loraStartTime = c.lora;
    job.startUnixSeconds = c.start;
    ASSERT_EQ(GenerateJobs(flash, {job}, SensorModel::Standard()), 1);
    EXPECT_EQ(Record(flash, 0, 4, 0), c.header) << c.start;
  }
}

TEST(JobsSamples, RecordsAreBigEndianTimeAndCountsWithTheTimeModulo65536) {
  FlashImage flash(2);
  InitializeMemory(flash);
  JobSpec job = Job(3, 5.0);
  // The third sample passes the 16-bit limit: 65540 - 65536 = 4, stored as 00 04.
  job.firstSampleSeconds = 65530;  // 65530, 65535, 65540
  ASSERT_EQ(GenerateJobs(flash, {job}, ConstantModel()), 1);
  EXPECT_EQ(Record(flash, 0, 4, 1), (Bytes{0xFF, 0xFA, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(Record(flash, 0, 4, 2), (Bytes{0xFF, 0xFF, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(Record(flash, 0, 4, 3), (Bytes{0x00, 0x04, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(Record(flash, 0, 4, 4), kEmptyRecord);
  EXPECT_EQ(Record(flash, 0, 4, 1023), kEmptyRecord);
  EXPECT_TRUE(AllErased(flash, 0, 5));  // the memory behind the job reads erased
}

TEST(JobsSamples, CountsFollowTheProfileThroughTheSensorModel) {
  FlashImage flash(2);
  InitializeMemory(flash);
  JobSpec job = Job(3, 1800.0);  // samples at 0, 0.5 and 1 hour
  job.profile = {{0.0, 100.0, 20.0}, {1.0, 300.0, 40.0}};
  const SensorModel model = SensorModel::Standard();
  ASSERT_EQ(GenerateJobs(flash, {job}, model), 1);
  const double values[3][2] = {{100.0, 20.0}, {200.0, 30.0}, {300.0, 40.0}};
  for (int i = 0; i < 3; ++i) {
    const SampleCounts counts = model.Sample(values[i][0], values[i][1]);
    const Bytes record = Record(flash, 0, 4, i + 1);
    // Three big-endian bytes form one count. The bytes are promoted to int before the shift, so
    // the upper ones are not lost.
    EXPECT_EQ((record[2] << 16) | (record[3] << 8) | record[4], static_cast<int>(counts.pressure));
    EXPECT_EQ((record[5] << 16) | (record[6] << 8) | record[7],
              static_cast<int>(counts.temperature));
  }
}

TEST(JobsSamples, ProfileIsInterpolatedAndHeldAtItsEnds) {
  const std::vector<ProfilePoint> profile = {
      {0.0, 100.0, 20.0}, {2.0, 300.0, 40.0}, {3.0, 300.0, 10.0}};
  struct Case {
    double hours, psi, degC;
  };
  // At 0.5 h a quarter of the first two-hour segment has passed: 100 + 200 / 4 = 150 psi and 20 +
  // 20 / 4 = 25 °C. Outside the profile the nearest end point holds.
  const Case cases[] = {{-1.0, 100.0, 20.0}, {0.0, 100.0, 20.0}, {0.5, 150.0, 25.0},
                        {2.5, 300.0, 25.0},  {3.0, 300.0, 10.0}, {9.0, 300.0, 10.0}};
  for (const Case& c : cases) {
    double psi = 0, degC = 0;
    ProfileAt(profile, c.hours, &psi, &degC);
    EXPECT_DOUBLE_EQ(psi, c.psi) << c.hours;
    EXPECT_DOUBLE_EQ(degC, c.degC) << c.hours;
  }
  // Both start at 1 so that the defaults for an empty profile, 0 psi and 25 °C, must really have
  // been written.
  double psi = 1, degC = 1;
  ProfileAt({}, 1.0, &psi, &degC);
  EXPECT_EQ(psi, 0.0);
  EXPECT_EQ(degC, 25.0);
}

TEST(JobsWalk, ContinuationBlocksSkipBadBlocks) {
  FlashImage flash(2);
  InitializeMemory(flash, {{0, 5}});
  // A block takes 1023 samples behind its header. Bad block 5 is passed over without a mark, and
  // the job goes on in block 6.
  const auto laid = LayJobs(flash, {Job(2047)}, ConstantModel());  // 1023 + 1023 + 1 samples
  ASSERT_EQ(laid.size(), 1u);
  EXPECT_EQ(laid[0].blocks, (std::vector<Address>{{0, 4}, {0, 6}, {0, 7}}));
  EXPECT_EQ(laid[0].samples, 2047);
  EXPECT_EQ(Record(flash, 0, 4, 0), kStartHeader);
  EXPECT_TRUE(AllErased(flash, 0, 5));
  EXPECT_EQ(Record(flash, 0, 6, 0), kContinuationHeader);
  EXPECT_EQ(Record(flash, 0, 7, 0), kContinuationHeader);
  // Sample 1023 (time 1023 s) opens the second block, sample 2046 the third.
  EXPECT_EQ(Record(flash, 0, 4, 1023)[0], 0x03);
  // The last record of the first block is sample 1022 = 0x03FE. The next block starts with 1023 =
  // 0x03FF, so no sample is lost or repeated at the change of block.
  EXPECT_EQ(Record(flash, 0, 4, 1023)[1], 0xFE);
  EXPECT_EQ(Record(flash, 0, 6, 1)[0], 0x03);
  EXPECT_EQ(Record(flash, 0, 6, 1)[1], 0xFF);
  EXPECT_EQ(Record(flash, 0, 7, 1)[0], 0x07);
  EXPECT_EQ(Record(flash, 0, 7, 1)[1], 0xFE);
  EXPECT_EQ(Record(flash, 0, 7, 2), kEmptyRecord);
  EXPECT_TRUE(AllErased(flash, 0, 8));
}

TEST(JobsWalk, JobsFollowOneAnotherAndCrossIntoTheNextSector) {
  FlashImage flash(2);
  InitializeMemory(flash, {{0, 254}});
  // 249 blocks fill 4..252 of sector 0; the next job takes 253, then sector 1.
  const auto laid = LayJobs(flash, {Job(249 * 1023), Job(2 * 1023 + 1)}, SensorModel::Standard());
  ASSERT_EQ(laid.size(), 2u);
  EXPECT_EQ(laid[0].blocks.front(), Address(0, 4));
  EXPECT_EQ(laid[0].blocks.back(), Address(0, 252));
  EXPECT_EQ(laid[1].blocks, (std::vector<Address>{{0, 253}, {1, 0}, {1, 1}}));
  EXPECT_EQ(Record(flash, 0, 253, 0), kStartHeader);
  EXPECT_EQ(Record(flash, 1, 0, 0), kContinuationHeader);
  EXPECT_TRUE(AllErased(flash, 0, 254));
  EXPECT_TRUE(AllErased(flash, 0, 255));
  EXPECT_TRUE(AllErased(flash, 1, 2));
}

TEST(JobsWalk, FillMemoryRunsTheLastJobUpToBlock254OfTheLastSector) {
  FlashImage flash(2);
  InitializeMemory(flash, {{1, 100}});
  GeneratorOptions options;
  options.fillMemory = true;
  // Filling extends the last job only; the first keeps its 10 samples in one block. That leaves
  // 251 - 1 blocks in sector 0 and 255 - 1 in sector 1, where block 100 is bad.
  const auto laid = LayJobs(flash, {Job(10), Job(10)}, SensorModel::Standard(), options);
  ASSERT_EQ(laid.size(), 2u);
  EXPECT_EQ(laid[0].blocks.size(), 1u);
  ASSERT_EQ(laid[1].blocks.size(), 250u + 254u);
  EXPECT_EQ(laid[1].samples, (250 + 254) * 1023);
  EXPECT_EQ(laid[1].blocks.back(), Address(1, 254));
  EXPECT_NE(Record(flash, 1, 254, 1023), kEmptyRecord);
  EXPECT_TRUE(AllErased(flash, 1, 255));
  EXPECT_TRUE(AllErased(flash, 0, 255));
}

TEST(JobsWalk, JobBeyondTheEndOfMemoryIsCutAndLaterJobsDropped) {
  FlashImage flash(2);
  InitializeMemory(flash);
  // 600 blocks are asked for, but the memory has 251 + 255 = 506. The first job is cut there, and
  // the second gets no block and no entry in the result.
  const auto laid = LayJobs(flash, {Job(600 * 1023), Job(5)}, ConstantModel());
  ASSERT_EQ(laid.size(), 1u);
  EXPECT_EQ(laid[0].blocks.size(), 251u + 255u);
  EXPECT_EQ(laid[0].samples, (251 + 255) * 1023);
  EXPECT_EQ(GenerateJobs(flash, {Job(600 * 1023), Job(5)}, ConstantModel()), 1);
}

TEST(JobsWalk, GeneratingAgainReplacesEarlierJobs) {
  FlashImage flash(2);
  InitializeMemory(flash);
  // 5000 samples take five blocks, 4 to 8. The short job after it needs block 4 only, so block 5
  // reads erased only if the old job was cleared first.
  ASSERT_EQ(GenerateJobs(flash, {Job(5000)}, ConstantModel()), 1);
  ASSERT_EQ(GenerateJobs(flash, {Job(5)}, ConstantModel()), 1);
  EXPECT_TRUE(AllErased(flash, 0, 5));
}

TEST(JobsFaults, DamagedHeaderGlitchOutOfRangeAndEmptySamples) {
  FlashImage flash(2);
  InitializeMemory(flash);
  JobSpec job = Job(2 * 1023, 10.0);
  // Faults are addressed relative to the job: header 1 is that of its second block, here block 5.
  // Glitches name block, line and time, the other two a sample number.
  job.damagedHeaders = {{1, 0x12}};
  job.glitches = {{0, 2, 60000}};
  job.outOfRange = {{20, -100.0, -100.0}};
  job.emptySamples = {30};
  const SensorModel model = SensorModel::Standard();
  ASSERT_EQ(GenerateJobs(flash, {job}, model), 1);

  EXPECT_EQ(Record(flash, 0, 5, 0), (Bytes{0x12, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Record(flash, 0, 4, 16)[0], 0xEA);  // 60000
  EXPECT_EQ(Record(flash, 0, 4, 16)[1], 0x60);
  // Record 17 is sample 16, at 16 * 10 = 160 s.
  EXPECT_EQ(Record(flash, 0, 4, 17)[1], 160);  // the rest of the line keeps its times

  const SampleCounts bad = model.Sample(-100.0, -100.0);
  const Bytes record = Record(flash, 0, 4, 21);
  EXPECT_EQ(record[1], 200);  // sample 20 keeps its time
  EXPECT_EQ(static_cast<uint32_t>((record[2] << 16) | (record[3] << 8) | record[4]), bad.pressure);
  EXPECT_EQ(static_cast<uint32_t>((record[5] << 16) | (record[6] << 8) | record[7]),
            bad.temperature);
  EXPECT_EQ(Record(flash, 0, 4, 31), kEmptyRecord);
}

TEST(JobsFaults, GlitchedTimeBreaksTheStepOfItsLine) {
  struct Case {
    double first, interval;
    int block, line;
    int time;  // written into record 8 × line
  };
  const Case cases[] = {
      {0, 10, 0, 1, 1110},       // sample 7 at 70 s: sample 11 at 110 s + 1000
      {0, 10, 1, 127, 21420},    // sample 2038 at 20380 s: 20420 + 1000
      {64500, 10, 0, 1, 63560},  // 64610 + 1000 would wrap: sample 6 at 64560 − 1000
      {65460, 10, 0, 1, 64520},  // sample 11 wraps: sample 6 at 65520 − 1000
      {65470, 10, 0, 1, 1044},   // sample 7 has wrapped to 4: sample 11 at 44 + 1000
  };
  for (const Case& c : cases) {
    FlashImage flash(2);
    InitializeMemory(flash);
    JobSpec job = Job(2 * 1023, c.interval);
    job.firstSampleSeconds = c.first;
    // A time of -1 leaves the choice to the generator: 1000 s after the sample four further on or,
    // where the 16-bit time would wrap on the way, 1000 s before the preceding sample.
    job.glitches = {{c.block, c.line, -1}};
    ASSERT_EQ(GenerateJobs(flash, {job}, ConstantModel()), 1);
    const Bytes record = Record(flash, 0, 4 + c.block, 8 * c.line);
    EXPECT_EQ((record[0] << 8) | record[1], c.time) << c.first << " " << c.line;
    // The glitch may touch the two time bytes only; the counts behind them stay as measured.
    EXPECT_EQ(Bytes(record.begin() + 2, record.end()), (Bytes{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
  }
}

TEST(JobsSampleSet, SampleJobsStartOnConsecutiveDaysWithinTheCalibrationRange) {
  const auto jobs = SampleJobs(4, true);
  ASSERT_EQ(jobs.size(), 4u);
  const SensorModel model = SensorModel::Standard();
  for (size_t i = 0; i < jobs.size(); ++i) {
    // 86400 s is one day, so job i starts exactly i days after the first.
    EXPECT_EQ(jobs[i].startUnixSeconds, 1797322200u + 86400u * i);
    EXPECT_TRUE(jobs[i].loraStartTime);
    // More than 1023 samples means that each job runs into at least a second block.
    EXPECT_GT(jobs[i].sampleCount, 1023);
    for (const ProfilePoint& point : jobs[i].profile) {
      EXPECT_GE(point.psi, model.minPsi);
      EXPECT_LE(point.psi, model.maxPsi);
      EXPECT_GE(point.degC, model.minDegC);
      EXPECT_LE(point.degC, model.maxDegC);
    }
  }
  EXPECT_FALSE(SampleJobs(1)[0].loraStartTime);
  FlashImage flash(2);
  InitializeMemory(flash);
  const auto laid = LayJobs(flash, jobs, model);
  ASSERT_EQ(laid.size(), 4u);
  const Address end = laid.back().blocks.back();
  // The block behind the last job must read erased, so that nothing there looks like a further
  // block of it.
  EXPECT_TRUE(AllErased(flash, end.first, end.second + 1));
}

}  // namespace
}  // namespace downsight::sim
