// The block walk of one job: progress and remaining time, retries, stops, failures, headers met
// on the way, and the closing steps that follow it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DownloadTestSupport.h"
#include "TestPaths.h"
#include "download/JobDownload.h"

namespace downsight {
namespace {

using test::BlockBytes;
using test::kContinuationHeader;
using test::kStartHeader;
using test::LinearCalibration;
using test::MemoryFlashReader;

// Checks the download of one job against flash built in memory, without a tool or a window.
// JobMemory lays out the blocks and gives the matching setup, a MemoryFlashReader on that flash is
// told when to fail, stop or lose its port, and Walk runs the download and gathers result, samples
// and progress. The tests of the closing steps go through DownloadToFile, which reads the written
// file back as text. Faults must be set before the walk starts, and a reader's counts run on if it
// is used for a second walk.
constexpr uint32_t kXBee = 0x25;
constexpr uint32_t kPT = 4;

// A job from [0, 4] over `blocks` usable blocks of sector 0 (skipping `bad`), each full of samples
// 10 s apart at 14.7 psi and 25 °C; erased memory behind it.
struct JobMemory {
  // `blocks` counts the written blocks only; bad ones are skipped and push the end further out.
  // Sample time runs on in the order laid, so a skipped block leaves no gap in time. The blocks
  // must fit into sector 0 from block 4 on; the tests here ask for at most 40.
  explicit JobMemory(int blocks, std::vector<test::Address> bad = {})
      : flash(test::BlankMemory(2, bad)) {
    int laid = 0;
    uint32_t time = 0;
    for (int b = 4; laid < blocks; ++b) {
      if (std::find(bad.begin(), bad.end(), test::Address{0, b}) != bad.end()) continue;
      BlockBytes block;
      // Only the first block laid carries the job-start header: a second one further on would end
      // the job there. LinearCalibration turns the raw 1470 and 25000 into 14.7 psi and 25 °C.
      block.Header(laid == 0 ? kStartHeader : kContinuationHeader).Steady(time, 10, 1470, 25000);
      block.CopyTo(flash, 0, b);
      time += 10 * kSampleRecordsPerBlock;
      ++laid;
      // The end row is exclusive, one block behind the last one written: three blocks from 4 on,
      // none bad, end at {0, 7}.
      end = {0, b + 1};
    }
  }
  JobDownloadSetup Setup() const {
    JobDownloadSetup s;
    s.startRow = {0, 4};
    s.endRow = end;
    s.sectorCount = 2;
    s.subId = kPT;
    s.deviceType = kXBee;
    // Equal to the pressure of the samples laid, so lifting onto the floor does not change the
    // values compared.
    s.atmosphericFloor = 14.7;
    s.floorFromTool = true;
    s.coefficientsLoaded = true;
    return s;
  }
  sim::FlashImage flash;
  JobTableRow end;
};

// What one walk left behind, held by value so that a test can inspect it after the walk has
// returned.
struct WalkRun {
  JobDownloadResult result;
  DownloadedJob job;
  std::vector<DownloadProgress> progress;
};

WalkRun Walk(MemoryFlashReader& reader, const JobDownloadSetup& setup) {
  WalkRun run;
  LinearCalibration cal;
  // The callback refers to the local `run`, so it may be called only during this call. The job
  // starts empty, so its samples are those of this walk.
  run.result = DownloadJobBlocks(reader, setup, cal, run.job,
                                 [&](const DownloadProgress& p) { run.progress.push_back(p); });
  return run;
}

std::vector<DownloadProgress> BlockEvents(const WalkRun& run) {
  std::vector<DownloadProgress> events;
  // With the sector-start reports left out, events[i] is the report after i + 1 finished blocks.
  for (const auto& p : run.progress)
    if (!p.sectorStart) events.push_back(p);
  return events;
}

TEST(DownloadJobBlocks, WholeJobWithProgressAndRemainingTime) {
  JobMemory mem(40);
  MemoryFlashReader reader(mem.flash);
  reader.msPerRead = {2500, 2000, 2000, 2000, 2000, 2000, 2000, 1500};
  const WalkRun run = Walk(reader, mem.Setup());
  EXPECT_EQ(run.result.end, DownloadEnd::Finished);
  EXPECT_TRUE(run.result.Ok);
  EXPECT_EQ(run.result.totalBlocks, 40);
  EXPECT_EQ(run.result.blocksDone, 40);
  EXPECT_EQ(run.job.series.size(), 40u * 1023);
  EXPECT_EQ(run.result.decode.goodSampleCount, 40 * 1023);
  ASSERT_FALSE(run.progress.empty());
  EXPECT_TRUE(run.progress[0].sectorStart);
  EXPECT_EQ(run.progress[0].timeText, " ");
  EXPECT_EQ(run.progress[0].percent, 0);
  const auto events = BlockEvents(run);
  ASSERT_EQ(events.size(), 40u);
  // 1 of 40 blocks is 2.5 %, cut to 2. The first read took 2.5 s and 39 blocks are left: 97.5 s,
  // shown as 98 s.
  EXPECT_EQ(events[0].percent, 2);
  EXPECT_EQ(events[0].timeText, "1 Minutes, 38 Seconds");
  EXPECT_EQ(events[7].percent, 20);
  // Eight blocks took 2.5 + 6 × 2 + 1.5 = 16 s, 2 s each on average; 32 blocks are left, which
  // makes 64 s.
  EXPECT_EQ(events[7].timeText, "1 Minutes, 4 Seconds");
  EXPECT_EQ(events[39].percent, 100);
  EXPECT_EQ(reader.blockReads, 40);  // the erased block behind the end row is not read
  // The first sample is at 0 h, so the last of the 40920 lies 40919 steps of 10 s later.
  EXPECT_DOUBLE_EQ(run.job.series.hours.back(), (40 * 1023 - 1) * 10 / 3600.0);
  EXPECT_DOUBLE_EQ(run.job.series.pressure.back(), 14.7);
  EXPECT_DOUBLE_EQ(run.job.series.temperature.back(), 25.0);
}

TEST(DownloadJobBlocks, BadBlocksInTheRangeEndIt80PercentThrough) {
  JobMemory mem(8, {{0, 6}, {0, 9}});
  // Eight usable blocks from 4 on, without 6 and 9, are 4, 5, 7, 8, 10, 11, 12 and 13.
  EXPECT_EQ(mem.end, (JobTableRow{0, 14}));
  MemoryFlashReader reader(mem.flash);
  const WalkRun run = Walk(reader, mem.Setup());
  // The total is the length of the range, 14 - 4 = 10, bad blocks included, while only blocks that
  // were read count as done. The job is complete although its last report says 8 of 10.
  EXPECT_EQ(run.result.totalBlocks, 10);
  EXPECT_EQ(run.result.blocksDone, 8);
  EXPECT_EQ(BlockEvents(run).back().percent, 80);
  EXPECT_EQ(reader.blockReadsOf.count(test::Address(0, 6)), 0u);
}

TEST(DownloadJobBlocks, SixFailedReadsKeepTheEarlierBlocksSamples) {
  JobMemory mem(8);
  MemoryFlashReader reader(mem.flash);
  // Six reads are the limit for one block, so this fault uses up every try.
  reader.failingReads[{0, 8}] = 6;  // the fifth block
  const WalkRun run = Walk(reader, mem.Setup());
  EXPECT_EQ(run.result.end, DownloadEnd::BlockReadFailed);
  EXPECT_FALSE(run.result.Ok);
  EXPECT_EQ(test::Address(run.result.failedSector, run.result.failedBlock), test::Address(0, 8));
  EXPECT_EQ(reader.blockReadsOf[test::Address(0, 8)], 6);
  // The walk ends at the lost block instead of skipping it, so the samples kept are an unbroken
  // run from the job's start: blocks 4 to 7.
  EXPECT_EQ(reader.blockReadsOf.count(test::Address(0, 9)), 0u);
  EXPECT_EQ(run.job.series.size(), 4u * 1023);
  EXPECT_EQ(run.result.decode.goodSampleCount, 4 * 1023);
}

TEST(DownloadJobBlocks, CorruptBlockIsReadAgain) {
  JobMemory mem(3);
  MemoryFlashReader reader(mem.flash);
  reader.failingReads[{0, 5}] = 5;  // the sixth read succeeds
  const WalkRun run = Walk(reader, mem.Setup());
  EXPECT_TRUE(run.result.Ok);
  EXPECT_EQ(run.result.end, DownloadEnd::Finished);
  EXPECT_EQ(reader.blockReadsOf[test::Address(0, 5)], 6);
  // Only repeated reads count as retries: six reads of the block are five retries. The failed
  // reads add no samples, so the sum stays at 3 × 1023.
  EXPECT_EQ(run.result.blockRetries, 5);
  EXPECT_EQ(run.job.series.size(), 3u * 1023);
}

TEST(DownloadJobBlocks, StopBeforeTheFirstBlockAndDuringARead) {
  {
    JobMemory mem(3);
    MemoryFlashReader reader(mem.flash);
    reader.stop = true;  // a stop left from before is cleared at the start
    // The new stop comes at the first process call, which the walk makes before it reads a block.
    reader.stopAtProcessCall = 1;
    const WalkRun run = Walk(reader, mem.Setup());
    EXPECT_EQ(run.result.end, DownloadEnd::Stopped);
    // A stop is a chosen end, not a failure, so Ok stays true and the closing steps give no error
    // message.
    EXPECT_TRUE(run.result.Ok);
    EXPECT_EQ(reader.blockReads, 0);
    EXPECT_EQ(run.job.series.size(), 0u);
  }
  {
    JobMemory mem(5);
    MemoryFlashReader reader(mem.flash);
    reader.stopDuringRead = 3;  // the block being read when the stop came: counted, not decoded
    const WalkRun run = Walk(reader, mem.Setup());
    EXPECT_EQ(run.result.end, DownloadEnd::Stopped);
    EXPECT_TRUE(run.result.Ok);
    EXPECT_EQ(run.result.blocksDone, 3);
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.back().percent, 60);  // 3 of 5 blocks
    // Progress and samples part here: three blocks count as done, but only the first two gave
    // samples.
    EXPECT_EQ(run.job.series.size(), 2u * 1023);
    EXPECT_EQ(reader.blockReads, 3);
  }
}

TEST(DownloadJobBlocks, PortGoneEndsWithoutFurtherTries) {
  JobMemory mem(3);
  MemoryFlashReader reader(mem.flash);
  reader.closePortAtRead = 2;
  const WalkRun run = Walk(reader, mem.Setup());
  EXPECT_EQ(run.result.end, DownloadEnd::PortClosed);
  EXPECT_FALSE(run.result.Ok);
  // Once the port is closed the failed read is not repeated as a corrupt block would be. The first
  // block's samples are kept.
  EXPECT_EQ(reader.blockReads, 2);
  EXPECT_EQ(run.job.series.size(), 1023u);
}

// Closing the window asks for a stop and then shuts the port: the read in progress fails, and the
// walk ends as stopped, without the download error.
TEST(DownloadJobBlocks, StopThenPortGoneIsAStop) {
  JobMemory mem(3);
  MemoryFlashReader reader(mem.flash);
  // Both events fall into the second read, so the walk finds a failed read and a stop request at
  // once. The stop decides the outcome; the closed port alone would give PortClosed and Ok false.
  reader.stopDuringRead = 2;
  reader.closePortAtRead = 2;
  const WalkRun run = Walk(reader, mem.Setup());
  EXPECT_EQ(run.result.end, DownloadEnd::Stopped);
  EXPECT_TRUE(run.result.Ok);
  EXPECT_EQ(reader.blockReads, 2);
  EXPECT_EQ(run.job.series.size(), 1023u);
}

// A caller that cleared the stop request before its calibration load keeps a stop pressed
// during that load.
TEST(DownloadJobBlocks, StopKeptWhenTheCallerClearedItBefore) {
  JobMemory mem(3);
  MemoryFlashReader reader(mem.flash);
  reader.stop = true;
  JobDownloadSetup setup = mem.Setup();
  // With this flag off the request set above survives the start. A caller that switches it off
  // must clear old requests itself, or a leftover stop ends the download at once.
  setup.clearStopRequest = false;
  const WalkRun run = Walk(reader, setup);
  EXPECT_EQ(run.result.end, DownloadEnd::Stopped);
  EXPECT_TRUE(run.result.Ok);
  EXPECT_EQ(reader.blockReads, 0);
}

TEST(DownloadJobBlocks, CalibrationNotLoadedReadsNothingAndKeepsThePreviousJob) {
  JobMemory mem(3);
  MemoryFlashReader reader(mem.flash);
  LinearCalibration cal;
  DownloadedJob job;
  // A small earlier job that can be recognised: the coefficients have to be checked before the job
  // is emptied, or these samples and the start time would be lost.
  job.series.hours = {1, 2};
  job.series.pressure = {3, 4};
  job.series.temperature = {5, 6};
  job.JobStartTime = 46000.5;
  JobDownloadSetup setup = mem.Setup();
  setup.coefficientsLoaded = false;
  const JobDownloadResult r = DownloadJobBlocks(reader, setup, cal, job, nullptr);
  EXPECT_EQ(r.end, DownloadEnd::CoefficientsNotLoaded);
  EXPECT_FALSE(r.Ok);
  // Line reads are counted too, so not even a bitmap is fetched.
  EXPECT_EQ(reader.lineReads + reader.blockReads, 0);
  EXPECT_EQ(job.series.size(), 2u);
  EXPECT_EQ(job.JobStartTime, 46000.5);
  EXPECT_EQ(r.decode.goodSampleCount, 0);
}

TEST(DownloadJobBlocks, HeadersMetOnTheWay) {
  const uint8_t loraStart[8] = {0x37, 0, 0, 0, 0x6B, 0x20, 0xF5, 0xD8};
  // Each case overwrites the first bytes of one block and walks fresh memory. Bytes beyond the
  // given ones keep what JobMemory wrote.
  struct Case {
    const char* name;
    uint32_t deviceType;
    int block;  // 4..7 of a four-block job
    std::vector<uint8_t> header;
    // Expected for both the series and the good-sample counter. A block that ends the job gives
    // nothing, so with block 6 only blocks 4 and 5 remain, 2 × 1023. The damaged header costs
    // three samples, not the block.
    size_t points;
    // In days: the fraction 29400 / 86400 is 08:10. The same header bytes give a start time for
    // kDeviceLoRa900 and leave it at 0 for kXBee.
    double startTime;
  } cases[] = {
      {"LoRa start time",
       kDeviceLoRa900,
       4,
       {loraStart, loraStart + 8},
       4 * 1023,
       46371 + 29400 / 86400.0},
      {"the same header elsewhere", kXBee, 4, {loraStart, loraStart + 8}, 4 * 1023, 0},
      {"damaged header", kXBee, 5, {0x12, 0, 0, 0}, 4 * 1023 - 3, 0},
      {"erased block ends the job", kXBee, 6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2 * 1023, 0},
      {"the next job's start ends it",
       kXBee,
       6,
       {0x37, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       2 * 1023,
       0},
  };
  for (const Case& c : cases) {
    JobMemory mem(4);
    std::copy(c.header.begin(), c.header.end(), mem.flash.Block(0, c.block));
    MemoryFlashReader reader(mem.flash);
    JobDownloadSetup setup = mem.Setup();
    setup.deviceType = c.deviceType;
    const WalkRun run = Walk(reader, setup);
    EXPECT_EQ(run.result.end, DownloadEnd::Finished) << c.name;
    EXPECT_EQ(run.job.series.size(), c.points) << c.name;
    EXPECT_EQ(static_cast<size_t>(run.result.decode.goodSampleCount), c.points) << c.name;
    EXPECT_NEAR(run.job.JobStartTime, c.startTime, 1e-9) << c.name;
  }
}

// A stop that comes while the job-start block is read: no sample is taken, but the start time of
// its header is kept for the record file.
TEST(DownloadJobBlocks, StopDuringTheFirstReadKeepsTheStartTime) {
  const uint8_t loraStart[8] = {0x37, 0, 0, 0, 0x6B, 0x20, 0xF5, 0xD8};
  JobMemory mem(3);
  std::copy(loraStart, loraStart + 8, mem.flash.Block(0, 4));
  MemoryFlashReader reader(mem.flash);
  // Read 1 is the job-start block: its header is evaluated even though the stop drops its samples.
  reader.stopDuringRead = 1;
  JobDownloadSetup setup = mem.Setup();
  setup.deviceType = kDeviceLoRa900;
  const WalkRun run = Walk(reader, setup);
  EXPECT_EQ(run.result.end, DownloadEnd::Stopped);
  EXPECT_TRUE(run.result.Ok);
  EXPECT_EQ(run.job.series.size(), 0u);
  EXPECT_EQ(run.result.blocksDone, 1);
  EXPECT_EQ(reader.blockReads, 1);
  EXPECT_NEAR(run.job.JobStartTime, 46371 + 29400 / 86400.0, 1e-9);
}

TEST(DownloadJobBlocks, AcrossSectorsUpToTheEndOfMemory) {
  // One sample per block turns the sample count into a block count: blocks 250 to 254 of sector 0
  // and 0 to 254 of sector 1 give 5 + 255 = 260.
  auto flash = test::BlankMemory(2);
  for (int s = 0; s < 2; ++s)
    for (int b = s == 0 ? 250 : 0; b <= 254; ++b)
      BlockBytes()
          .Header(b == 250 && s == 0 ? kStartHeader : kContinuationHeader)
          .Record(1, 10, 1470, 25000)
          .CopyTo(flash, s, b);
  JobDownloadSetup setup;
  setup.startRow = {0, 250};
  setup.endRow = {1, 255};
  setup.sectorCount = 2;
  setup.subId = kPT;
  setup.atmosphericFloor = 14.7;
  setup.floorFromTool = true;
  setup.coefficientsLoaded = true;
  {
    MemoryFlashReader reader(flash);
    const WalkRun run = Walk(reader, setup);
    // Block 255 is left out in both sectors: it is the exclusive end in sector 1 and is not
    // counted in sector 0 either.
    EXPECT_EQ(run.result.totalBlocks, 255 + 5);
    EXPECT_EQ(run.result.blocksDone, 5 + 255);
    EXPECT_EQ(run.job.series.size(), 260u);
    EXPECT_EQ(reader.blockReadsOf.count(test::Address(1, 255)), 0u);
    int sectorStarts = 0;
    for (const auto& p : run.progress) sectorStarts += p.sectorStart;
    EXPECT_EQ(sectorStarts, 2);
  }
  {
    // Lost bitmap replies are read again, as the scan reads them.
    MemoryFlashReader reader(flash);
    // The key {1, -1} stands for the bitmap line of sector 1, which belongs to no block. Five lost
    // replies leave the sixth try to succeed.
    reader.failingBitmapReads = {{{1, -1}, 5}};
    const WalkRun run = Walk(reader, setup);
    EXPECT_TRUE(run.result.Ok);
    EXPECT_EQ(run.job.series.size(), 260u);
    EXPECT_EQ((reader.lineReadsOf[{1, -1}]), 6);
  }
  {
    MemoryFlashReader reader(flash);
    reader.failingBitmapReads = {{{1, -1}, MemoryFlashReader::kEveryRead}};
    const WalkRun run = Walk(reader, setup);
    EXPECT_EQ(run.result.end, DownloadEnd::BitmapReadFailed);
    EXPECT_FALSE(run.result.Ok);
    // Sector 1's bitmap is read only when the walk gets there, so the five blocks of sector 0 are
    // already decoded when it fails.
    EXPECT_EQ(run.job.series.size(), 5u);
  }
}

TEST(DownloadJobBlocks, RowsOutsideMemoryReadNothing) {
  JobMemory mem(2);
  MemoryFlashReader reader(mem.flash);
  JobDownloadSetup setup = mem.Setup();
  setup.startRow = {-1, -1};
  const WalkRun run = Walk(reader, setup);
  EXPECT_EQ(reader.blockReads, 0);
  setup.startRow = {5, 0};
  setup.endRow = {6, 0};
  const WalkRun beyond = Walk(reader, setup);
  // Both walks share the reader, so this covers the first one too: rows outside the two sectors
  // cost not even a bitmap read.
  EXPECT_EQ(reader.lineReads, 0);
  EXPECT_EQ(beyond.job.series.size(), 0u);
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the CR LF line ends that CountLines looks for. A file that cannot be opened
  // gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t CountLines(const std::string& text) {
  size_t n = 0;
  // Counts line ends, so a last line without CR LF is left out.
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++n;
  return n;
}

struct Closing {
  DownloadOutcome outcome;
  std::string file;
};

Closing DownloadToFile(MemoryFlashReader& reader, const JobDownloadSetup& setup) {
  const std::string path = test::TestFilePath("download.rec");
  LinearCalibration cal;
  DownloadedJob job;
  JobRecordHeader header;
  header.serialNumber = "1234";
  header.pressureUnitText = "psi";
  header.temperatureUnitText = "DegC";
  Closing c;
  c.outcome = DownloadJobToFile(reader, setup, cal, job, nullptr, path, header, RecordUnits{}, {});
  c.file = ReadFile(path);
  // The closing tests share one file name. Without the removal, a download that wrote nothing
  // would leave the next check reading an older file.
  std::remove(path.c_str());
  return c;
}

TEST(DownloadJobToFile, FailedReadStillWritesTheSamplesThenReportsIt) {
  JobMemory mem(6);
  MemoryFlashReader reader(mem.flash);
  reader.failingReads[{0, 8}] = 6;
  const Closing c = DownloadToFile(reader, mem.Setup());
  EXPECT_FALSE(c.outcome.result);
  EXPECT_EQ(c.outcome.file, RecordFileStatus::Written);
  // Six header lines, then one line for each sample from before the lost block: 6 + 4092 = 4098.
  EXPECT_EQ(CountLines(c.file), 6u + 4 * 1023);
  // The text is spelled out instead of taken from kDownloadFailedMessage, so a change of wording
  // is noticed.
  EXPECT_EQ(c.outcome.messages,
            std::vector<std::string>{"An error occurred while downloading - download operation "
                                     "halted"});
}

TEST(DownloadJobToFile, StopBeforeTheFirstBlockWritesTheHeaderOnlyWithoutMessage) {
  JobMemory mem(2);
  MemoryFlashReader reader(mem.flash);
  reader.stopAtProcessCall = 1;
  const Closing c = DownloadToFile(reader, mem.Setup());
  EXPECT_TRUE(c.outcome.result);
  EXPECT_EQ(CountLines(c.file), 6u);
  EXPECT_TRUE(c.outcome.messages.empty());
}

TEST(DownloadJobToFile, CalibrationNotLoadedWritesTheHeaderAndReportsTheDownloadError) {
  JobMemory mem(2);
  MemoryFlashReader reader(mem.flash);
  JobDownloadSetup setup = mem.Setup();
  setup.coefficientsLoaded = false;
  const Closing c = DownloadToFile(reader, setup);
  // The file has the same six lines as after an early stop; only the result and the message tell
  // the two apart.
  EXPECT_FALSE(c.outcome.result);
  EXPECT_EQ(CountLines(c.file), 6u);
  ASSERT_EQ(c.outcome.messages.size(), 1u);
  EXPECT_EQ(c.outcome.messages[0], kDownloadFailedMessage);
}

TEST(ClosingMessages, ByOutcome) {
  JobDownloadResult ok;
  JobDownloadResult failed;
  failed.Ok = false;
  JobDownloadResult manyBad;
  // The bad-sample message needs more than ten: 10 stay silent, 11 are reported.
  manyBad.decode.BadSampleCount = 11;
  JobDownloadResult tenBad;
  tenBad.decode.BadSampleCount = 10;
  const std::string badText =
      "11 bad samples were detected and removed. Send tool dump file to support for assistance";
  using V = std::vector<std::string>;
  EXPECT_EQ(ClosingMessages(ok, RecordFileStatus::Written), V{});
  EXPECT_EQ(ClosingMessages(tenBad, RecordFileStatus::Written), V{});
  EXPECT_EQ(ClosingMessages(manyBad, RecordFileStatus::Written), V{badText});
  EXPECT_EQ(ClosingMessages(failed, RecordFileStatus::Written), V{kDownloadFailedMessage});
  // A file that could not be opened is reported alone, in place of the download error and of the
  // bad-sample text. A failed write is different: it comes first and the download error follows.
  EXPECT_EQ(ClosingMessages(failed, RecordFileStatus::OpenFailed),
            V{"An error occurred while opening file."});
  EXPECT_EQ(ClosingMessages(manyBad, RecordFileStatus::OpenFailed), V{kOpenFailedMessage});
  EXPECT_EQ(ClosingMessages(failed, RecordFileStatus::WriteFailed),
            (V{kWriteFailedMessage, kDownloadFailedMessage}));
}

TEST(SeriesVisibility, BySensorTypeAndPoints) {
  EXPECT_TRUE(PressureSeriesVisible(1, 1));
  EXPECT_TRUE(PressureSeriesVisible(5, 1));
  EXPECT_FALSE(PressureSeriesVisible(2, 1));
  // The first argument is the sensor type, the second the number of points; here there is no point
  // to draw.
  EXPECT_FALSE(PressureSeriesVisible(4, 0));
  EXPECT_TRUE(TemperatureSeriesVisible(2, 1));
  EXPECT_TRUE(TemperatureSeriesVisible(4, 1));
  EXPECT_FALSE(TemperatureSeriesVisible(5, 1));
  EXPECT_FALSE(TemperatureSeriesVisible(3, 1));
}

}  // namespace
}  // namespace downsight
