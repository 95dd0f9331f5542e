// The Utilities download's core: the job listing's texts and table, the job number, the decoding
// that keeps the raw counts, the RTD smoothing, and the walk over one job with its log lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "DownloadTestSupport.h"
#include "TestPaths.h"
#include "download/UtilitiesDownload.h"

namespace downsight {
namespace {

using test::BlankMemory;
using test::BlockBytes;
using test::kContinuationHeader;
using test::kStartHeader;
using test::LinearCalibration;
using test::MemoryFlashReader;

// Keeps the log as it would finally be seen: AddLine appends, SetLastLine overwrites the newest
// entry. Overwritten texts are lost, so a test that cares how often a line was rewritten has to
// look at lastLineWrites.
struct VectorLog : DownloadLog {
  std::vector<std::string> lines;
  int lastLineWrites = 0;
  void AddLine(const std::string& line) override { lines.push_back(line); }
  void SetLastLine(const std::string& line) override {
    ++lastLineWrites;
    // back() on an empty vector is undefined, so a first entry is made to be overwritten.
    if (lines.empty()) lines.emplace_back();
    lines.back() = line;
  }
};

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

// The file is opened in binary so that "\r\n" arrives unchanged on every platform. Text after the
// last "\r\n" is dropped, so an unterminated line is missing from the count; a file that cannot be
// opened gives an empty list.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Jobs of 1, 3 and 2 blocks from block 4 of sector 0 on (block 6 bad), erased behind them.
sim::FlashImage ThreeJobs() {
  sim::FlashImage flash = BlankMemory(2, {{0, 6}});
  // Block number, and whether a job starts there. Job 1 is block 4, job 2 is blocks 5, 7 and 8,
  // job 3 is blocks 9 and 10; block 11 is the first erased one. The tests' expected rows and read
  // counts rest on this layout.
  const std::pair<int, bool> blocks[] = {{4, true},  {5, true}, {7, false},
                                         {8, false}, {9, true}, {10, false}};
  for (const auto& [b, start] : blocks) {
    BlockBytes()
        .Header(start ? kStartHeader : kContinuationHeader)
        .Steady(0, 10)
        .CopyTo(flash, 0, b);
  }
  return flash;
}

// Puts the blank line and the column heading before the job lines. An empty last means that the
// listing ended without a closing line, as after a Stop.
std::vector<std::string> ListingOf(std::vector<std::string> jobLines, const std::string& last) {
  std::vector<std::string> lines = {"", "Job       Maximum # of Samples "};
  lines.insert(lines.end(), jobLines.begin(), jobLines.end());
  if (!last.empty()) lines.push_back(last);
  return lines;
}

TEST(UtilitiesListing, JobsWithTheirRoomThenFinished) {
  sim::FlashImage flash = ThreeJobs();
  MemoryFlashReader reader(flash);
  VectorLog log;
  JobTable table;
  const ListingResult r = WriteJobListing(reader, 2, 0, log, table);
  EXPECT_EQ(r.end, ListingEnd::Finished);
  EXPECT_EQ(r.jobs, 3);
  EXPECT_EQ(log.lines, ListingOf({" 1." + Blanks(18) + "1023", " 2." + Blanks(18) + "3069",
                                  " 3." + Blanks(18) + "2046"},
                                 "Finished - 3 files found"));
  // The job line is written once at the job start and then once per block.
  EXPECT_EQ(log.lastLineWrites, 6);
  // One row more than there are jobs: the closing row is the first erased block, 11. A job runs
  // from its own row up to the next one, so job 2 covers {0, 5} up to, but not including, {0, 9}.
  ASSERT_EQ(table.JobTableCount(), 4);
  EXPECT_EQ(table[0], (JobTableRow{0, 4}));
  EXPECT_EQ(table[1], (JobTableRow{0, 5}));
  EXPECT_EQ(table[2], (JobTableRow{0, 9}));
  EXPECT_EQ(table[3], (JobTableRow{0, 11}));
}

TEST(UtilitiesListing, FullMemoryEndsAfterTheLastBlock) {
  sim::FlashImage flash = BlankMemory(2);
  // Only the first block gets a start header, so the whole memory is one job and no erased block
  // ends the walk.
  for (const auto& [s, b] : sim::DataBlocksInWalkOrder(flash)) {
    BlockBytes().Header(s == 0 && b == 4 ? kStartHeader : kContinuationHeader).CopyTo(flash, s, b);
  }
  MemoryFlashReader reader(flash);
  VectorLog log;
  JobTable table;
  EXPECT_EQ(WriteJobListing(reader, 2, 0, log, table).jobs, 1);
  // Sector 0 gives blocks 4 to 254 and sector 1 gives blocks 0 to 254.
  const int blocks = 251 + 255;
  EXPECT_EQ(log.lines, ListingOf({" 1." + Blanks(18) + std::to_string(blocks * 1023)},
                                 "Finished - 1 files found"));
  // With no erased block to point at, the closing row is the last data block itself, not the one
  // after it.
  EXPECT_EQ(table[1], (JobTableRow{1, 254}));
}

TEST(UtilitiesListing, BlocksBeforeTheFirstJobAreNotShown) {
  sim::FlashImage flash = ThreeJobs();
  // Block 4 now continues a job whose start is nowhere in memory. Numbering therefore begins at
  // block 5, and the jobs of 3 and 2 blocks move up to 1 and 2.
  BlockBytes().Header(kContinuationHeader).CopyTo(flash, 0, 4);
  MemoryFlashReader reader(flash);
  VectorLog log;
  JobTable table;
  EXPECT_EQ(WriteJobListing(reader, 2, 0, log, table).jobs, 2);
  EXPECT_EQ(log.lines, ListingOf({" 1." + Blanks(18) + "3069", " 2." + Blanks(18) + "2046"},
                                 "Finished - 2 files found"));
}

TEST(UtilitiesListing, LostHeaderRepliesAreReadAgain) {
  // Job 2's start block loses five replies in a row: it still starts job 2.
  sim::FlashImage flash = ThreeJobs();
  MemoryFlashReader reader(flash);
  // Five failures are the most that are recovered: the sixth try succeeds. The bitmap entry uses
  // block -1, since it belongs to the sector and not to a block.
  reader.failingHeaderReads[{0, 5}] = 5;
  reader.failingBitmapReads[{0, -1}] = 5;
  VectorLog log;
  JobTable table;
  EXPECT_EQ(WriteJobListing(reader, 2, 0, log, table).jobs, 3);
  EXPECT_EQ(log.lines.back(), "Finished - 3 files found");
  EXPECT_EQ(table[1], (JobTableRow{0, 5}));
}

// Six failures in a row use up the tries. The bitmap is read before any block, so its failure
// leaves no job line, while the header failure at block 5 comes after job 1 has been listed. The
// two also close with different texts.
TEST(UtilitiesListing, PersistentFailuresEndTheListing) {
  struct Case {
    bool bitmap;
    ListingEnd end;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {true, ListingEnd::BitmapReadFailed, ListingOf({}, "resending")},
      {false, ListingEnd::HeaderReadFailed,
       ListingOf({" 1." + Blanks(18) + "1023"}, "communications error")},
  };
  for (const Case& c : cases) {
    sim::FlashImage flash = ThreeJobs();
    MemoryFlashReader reader(flash);
    if (c.bitmap) {
      reader.failingBitmapReads[{0, -1}] = 6;
    } else {
      reader.failingHeaderReads[{0, 5}] = 6;
    }
    VectorLog log;
    JobTable table;
    const ListingResult r = WriteJobListing(reader, 2, 0, log, table);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(log.lines, c.lines);
    // The second count is one bitmap read, one header read for block 4 and six tries for block 5.
    EXPECT_EQ(reader.lineReads, c.bitmap ? 6 : 1 + 1 + 6);
  }
}

TEST(UtilitiesListing, StopEndsItWithoutAFinishedLine) {
  sim::FlashImage flash = ThreeJobs();
  MemoryFlashReader reader(flash);
  reader.stop = true;  // an earlier stop is cleared by the listing
  VectorLog log;
  JobTable table;
  // Raises stop during the third line read. The reads are the bitmap, block 4 and block 5, so
  // block 5 is still counted and the listing ends before block 7: job 2 shows 1023 and not its
  // full 3069.
  struct StopAfterLines : MemoryFlashReader {
    using MemoryFlashReader::MemoryFlashReader;
    bool ReadFlashLine(int s, int b, int p, int l, uint8_t* out) override {
      const bool r = MemoryFlashReader::ReadFlashLine(s, b, p, l, out);
      if (lineReads == 3) stop = true;
      return r;
    }
  } stopping(flash);
  EXPECT_EQ(WriteJobListing(stopping, 2, 0, log, table).end, ListingEnd::Stopped);
  EXPECT_EQ(log.lines, ListingOf({" 1." + Blanks(18) + "1023", " 2." + Blanks(18) + "1023"}, ""));
}

// A Stop is looked at only before a block: a bad-block bitmap that fails meanwhile is still
// read again and then reported.
TEST(UtilitiesListing, StopDuringAFailingBitmapReadIsSeenOnlyBeforeABlock) {
  sim::FlashImage flash = ThreeJobs();
  MemoryFlashReader reader(flash);
  reader.failingBitmapReads[{0, -1}] = 6;
  // Stop arrives during the first of the six tries; the other five are still made, and the failure
  // is reported instead of the Stop.
  reader.stopDuringLineRead = 1;
  VectorLog log;
  JobTable table;
  EXPECT_EQ(WriteJobListing(reader, 2, 0, log, table).end, ListingEnd::BitmapReadFailed);
  EXPECT_EQ(log.lines, ListingOf({}, "resending"));
  EXPECT_EQ(reader.lineReads, 6);
}

TEST(UtilitiesJobNumber, OnlyListedJobs) {
  // The answer counts from 1 and the result from 0, so "3" gives 2. Surrounding blanks are
  // accepted, but trailing characters and fractions are not, and "99999999999" does not fit into
  // 32 bits. Here -1 stands for a refused answer.
  const std::pair<const char*, int> cases[] = {
      {"1", 0},    {"3", 2}, {" 2 ", 1}, {"0", -1},   {"-1", -1},         {"4", -1},
      {"two", -1}, {"", -1}, {"2a", -1}, {"1.5", -1}, {"99999999999", -1}};
  for (const auto& [answer, index] : cases) {
    const std::optional<int32_t> got = ParseJobNumber(answer, 3);
    EXPECT_EQ(got.value_or(-1), index) << answer;
  }
  // With no jobs listed, even "1" is refused.
  EXPECT_FALSE(ParseJobNumber("1", 0));
  EXPECT_EQ(JobNumberOutOfRangeText("7", 3),
            "\"7\" is not one of the listed jobs. Enter a job number from 1 to 3.");
}

// previous takes the returned value, not the raw one, so a repeated reading keeps closing in:
// 20.060 gives 20.030, then 20.045. A step of 0.150 passes unchanged.
TEST(RtdStepSmoothing, SmallStepsAreHalved) {
  double previous = 20.0;
  EXPECT_NEAR(RtdStepSmoothing(20.060, previous), 20.030, 1e-12);
  EXPECT_NEAR(previous, 20.030, 1e-12);
  EXPECT_NEAR(RtdStepSmoothing(20.060, previous), 20.045, 1e-12);
  previous = 20.0;
  EXPECT_EQ(RtdStepSmoothing(20.150, previous), 20.150);
  previous = 0;
  EXPECT_EQ(RtdStepSmoothing(25.0, previous), 25.0);
  // A previous value of 0 has no special meaning: 25.0 stands only because it is far away, while
  // 0.05 is halved like any other small step.
  previous = 0;
  EXPECT_NEAR(RtdStepSmoothing(0.05, previous), 0.025, 1e-12);
}

struct Decoded {
  std::vector<std::string> lines;
  CountsBlockPoints points;
};

// Decodes one block into a real counts file and returns the file's sample lines together with the
// points. Without a state the block is treated as the first of a job; a caller that passes the
// same state again carries the time and temperature history on. Each call writes the same path, so
// the lines are read back before returning.
Decoded DecodeOne(const BlockBytes& block, uint32_t subId, CountsUnits units = {},
                  CountsDecodeState* state = nullptr) {
  const std::string path = test::TestFilePath("decode.rec");
  CountsRecordFile file;
  EXPECT_TRUE(file.Create(path, {}, false, units));
  CountsDecodeState local;
  Decoded d;
  LinearCalibration calibration;
  DecodeCountsBlock(block.bytes.data(), state ? *state : local, calibration, subId, units, false,
                    file, d.points);
  // Closed before reading, so that buffered lines have reached the file.
  EXPECT_TRUE(file.Close());
  d.lines = ReadLines(path);
  // The first seven lines are the file's header; the tests compare only the sample lines after
  // them.
  d.lines.erase(d.lines.begin(), d.lines.begin() + 7);
  return d;
}

TEST(CountsDecoding, WrapAddsOneSecondToItsFirstSample) {
  BlockBytes block;
  block.Record(1, 65535, 100, 20000).Record(2, 0, 100, 20000).Record(3, 1, 100, 20000);
  // The wrap from 65535 to 0 adds 65536 s, and one second more for that sample alone: 0 becomes
  // 65537, and the following 1 also becomes 65537. Two equal times after a wrap are therefore
  // expected.
  const Decoded d = DecodeOne(block, 4);
  ASSERT_EQ(d.points.count, 3u);
  EXPECT_EQ(d.points.hours[0], 65535 / 3600.0);
  EXPECT_EQ(d.points.hours[1], 65537 / 3600.0);
  EXPECT_EQ(d.points.hours[2], 65537 / 3600.0);
}

TEST(CountsDecoding, OnlyTheTemperatureCountDecidesEmptiness) {
  BlockBytes block;
  block.Record(1, 10, 100, 0).Record(2, 20, 0xFFFFFF, 20000).Record(3, 30, 100, 0xFFFFFF);
  const Decoded d = DecodeOne(block, 4);
  // Records 1 and 3 drop out for temperature counts of 0 and 0xFFFFFF. Record 2 stays although its
  // pressure count is 0xFFFFFF, which converts like any other: 16777215 / 100 = 167772.150.
  ASSERT_EQ(d.lines.size(), 1u);
  EXPECT_EQ(d.lines[0], "   0.00556" + Blanks(6) + "167772.150" + Blanks(10) + "20.000" +
                            "  16777215" + "     20000");
}

TEST(CountsDecoding, SensorTypesAndUnits) {
  struct Case {
    uint32_t subId;
    uint8_t pressureCode, celsius;
    std::string line;
  };
  // 3600 s gives 1 hour. The linear calibration divides the pressure count by 100 and the
  // temperature count by 1000, so 1470 and 20000 become 14.7 and 20. With both unit codes 0, these
  // are written as 101.353 (kPa) and 68 (DegF).
  BlockBytes block;
  block.Record(1, 3600, 1470, 20000);
  const Case cases[] = {
      // Quartz: both counts × 4 before the conversion and in the file.
      {5, 1, 1,
       "   1.00000" + Blanks(10) + "58.800" + Blanks(10) + "80.000" + "      5880" + "     80000"},
      {4, 0, 0,
       "   1.00000" + Blanks(9) + "101.353" + Blanks(10) + "68.000" + "      1470" + "     20000"},
      // RTD: no pressure in any unit; the first temperature is far from 0, so not smoothed.
      {2, 2, 1,
       "   1.00000" + Blanks(11) + "0.000" + Blanks(10) + "20.000" + "      1470" + "     20000"},
      // No temperature sensor: the temperature is converted all the same.
      {1, 1, 1,
       "   1.00000" + Blanks(10) + "14.700" + Blanks(10) + "20.000" + "      1470" + "     20000"},
  };
  for (const Case& c : cases) {
    CountsUnits u;
    u.PressureUnitCode = c.pressureCode;
    u.TemperatureIsCelsius = c.celsius;
    const Decoded d = DecodeOne(block, c.subId, u);
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0], c.line) << c.subId;
  }
}

// RTD samples (no pressure): small steps halved in degrees Celsius before the unit conversion,
// the previous temperature carried from block to block of the job, the raw counts written as read.
TEST(CountsDecoding, RtdStepSmoothingReachesTheCountsFile) {
  // Builds the expected line in the file's column widths. The pressure is 0 for this sensor, yet
  // its raw count of 1470 is still written.
  const auto line = [](int seconds, double temperature, int counts) {
    char text[96];
    std::snprintf(text, sizeof text, "%10.5f%16.3f%16.3f%10d%10d", seconds / 3600.0, 0.0,
                  temperature, 1470, counts);
    return std::string(text);
  };
  for (const bool celsius : {true, false}) {
    // Applied to the temperature already smoothed. Smoothing after the conversion would differ:
    // the step of 0.060 DegC is 0.108 in DegF, larger than the 0.105 that already passes unhalved.
    const auto unit = [celsius](double degC) { return celsius ? degC : degC * 1.8 + 32; };
    CountsUnits units;
    units.TemperatureIsCelsius = celsius ? 1 : 0;
    // Lives across both blocks of one unit and is new for the next, so the second unit starts from
    // 0 again.
    CountsDecodeState state;
    BlockBytes first;
    first.Record(1, 10, 1470, 20000)
        .Record(2, 20, 1470, 20060)
        .Record(3, 30, 1470, 20060)
        .Record(4, 40, 1470, 20150);
    const Decoded a = DecodeOne(first, 2, units, &state);
    // 20.000 is far from the starting 0; 20.060 is 0.06 from 20.000, then 0.03 from 20.030;
    // 20.150 is 0.105 from 20.045 and stands.
    EXPECT_EQ(a.lines, (std::vector<std::string>{
                           line(10, unit(20.000), 20000), line(20, unit(20.030), 20060),
                           line(30, unit(20.045), 20060), line(40, unit(20.150), 20150)}))
        << (celsius ? "DegC" : "DegF");
    BlockBytes second;
    second.Record(1, 50, 1470, 20200);
    // The step is taken from the first block's last value: 20.200 is 0.050 above 20.150 and
    // becomes 20.175. With a new state it would be far from 0 and stay 20.200.
    const Decoded b = DecodeOne(second, 2, units, &state);
    EXPECT_EQ(b.lines, std::vector<std::string>{line(50, unit(20.175), 20200)})
        << (celsius ? "DegC" : "DegF");
  }
}

TEST(CountsDecoding, NoFilterDropsSamples) {
  // A line whose first time jumps (the Graph page's glitch filter would drop four samples) and
  // values far out of the Graph page's range are all written.
  BlockBytes block;
  // Record 9 converts to a pressure of 90000 and a temperature of 900, and still counts among the
  // 1023.
  block.Steady(0, 10, 100, 20000).Time(8, 60000).Record(9, 80, 9000000, 900000);
  const Decoded d = DecodeOne(block, 4);
  EXPECT_EQ(d.points.count, 1023u);
}

// Job 2 of ThreeJobs with an answer for the save dialog.
struct JobRun {
  sim::FlashImage flash = ThreeJobs();
  // Bound to the flash member above, which must therefore be declared first. A test can assign a
  // new image to flash and the reader serves it.
  MemoryFlashReader reader{flash};
  VectorLog log;
  UtilitiesJobHooks hooks;
  UtilitiesJobSetup setup;
  std::string path = test::TestFilePath("job.rec");
  bool cancel = false;
  int starts = 0, plots = 0;
  size_t points = 0;

  JobRun() {
    setup.start = {0, 5};
    setup.jobNumber = 2;
    setup.sectorCount = 2;
    setup.subId = 4;
    // Stands in for the save dialog; an empty result means cancelled. It captures this, so path
    // and cancel can still be set after construction, and a JobRun must not be copied or moved.
    hooks.startJob = [this](const uint8_t*) -> std::optional<CountsJobStart> {
      ++starts;
      if (cancel) return std::nullopt;
      CountsJobStart s;
      s.path = path;
      s.logName = path;
      s.header.fileName = path;
      return s;
    };
    // Called once for each decoded block; the totals are compared with what the file and the log
    // say.
    hooks.plot = [this](const CountsBlockPoints& p) {
      ++plots;
      points += p.count;
    };
  }
  // The setup, hooks and reader settings are used as they stand at this call, so a test changes
  // them first and looks at the log and counters afterwards.
  UtilitiesJobResult Run() {
    LinearCalibration calibration;
    return DownloadCountsJob(reader, setup, calibration, hooks, log);
  }
};

TEST(CountsJob, EndsAtTheNextJobWithTheFinalCount) {
  JobRun run;
  const UtilitiesJobResult r = run.Run();
  EXPECT_EQ(r.end, UtilitiesJobEnd::Finished);
  // Three blocks were logged, but their sample counts overwrite one another, so only the last
  // total remains under the job line.
  EXPECT_EQ(run.log.lines,
            (std::vector<std::string>{" 2.     " + run.path, "        # of Samples: 3069"}));
  EXPECT_EQ(ReadLines(run.path).size(), 7u + 3069);
  EXPECT_EQ(run.points, 3069u);
  EXPECT_EQ(run.plots, 3);
  // Only the start block's header is read as a line; the next job's start comes with its block.
  EXPECT_EQ(run.reader.blockReads, 4);
}

TEST(CountsJob, FullMemoryEndsAfterTheLastBlockAndEmptyRecordsWriteNoLine) {
  JobRun run;
  // Assigned in place because the reader keeps reading from this member. The start has to move to
  // block 4 as well, where the new image has its only start header.
  run.flash = BlankMemory(2);
  const std::vector<std::pair<int, int>> blocks = sim::DataBlocksInWalkOrder(run.flash);
  for (const auto& [s, b] : blocks) {
    // No record with a usable temperature count: every temperature count 0.
    BlockBytes()
        .Header(s == 0 && b == 4 ? kStartHeader : kContinuationHeader)
        .Steady(0, 10, 100, 0)
        .CopyTo(run.flash, s, b);
  }
  run.setup.start = {0, 4};
  const UtilitiesJobResult r = run.Run();
  EXPECT_EQ(r.end, UtilitiesJobEnd::Finished);
  // The job runs to the end of memory, so there is no further read to find a next job, unlike the
  // four reads for three blocks above.
  EXPECT_EQ(run.reader.blockReads, static_cast<int>(blocks.size()));
  // The map is ordered by address, so its last key is the highest block read.
  EXPECT_EQ(run.reader.blockReadsOf.rbegin()->first, (test::Address{1, 254}));
  EXPECT_EQ(r.samples, 0);
  // Just the seven header lines: the file is created and kept even though no record gives a
  // sample.
  EXPECT_EQ(ReadLines(run.path).size(), 7u);
  EXPECT_EQ(run.log.lines.back(), "        # of Samples: 0");
}

TEST(CountsJob, FailedReadsAreLoggedAndRetried) {
  JobRun run;
  run.reader.failingReads[{0, 5}] = 1;  // the start block
  run.reader.failingReads[{0, 8}] = 1;  // the third block
  run.Run();
  // A checksum line is added, and the next samples line overwrites it. The start block fails
  // before the job line exists, and that line is added, not overwritten, so its checksum line
  // remains. The failure at block 8 is replaced by 3069, while the 2046 above it stays.
  EXPECT_EQ(run.log.lines,
            (std::vector<std::string>{"checksum error - resending data", " 2.     " + run.path,
                                      "        # of Samples: 2046", "        # of Samples: 3069"}));
}

TEST(CountsJob, SixFailedReadsAbortTheJob) {
  JobRun run;
  // Block 7 is the job's second block, so one block is already in the file when the tries run out.
  // No later samples line overwrites the six checksum lines, so all of them remain.
  run.reader.failingReads[{0, 7}] = 6;
  const UtilitiesJobResult r = run.Run();
  EXPECT_EQ(r.end, UtilitiesJobEnd::BlockReadFailed);
  std::vector<std::string> expected = {" 2.     " + run.path, "        # of Samples: 1023"};
  for (int i = 0; i < 6; ++i) expected.push_back("checksum error - resending data");
  expected.push_back("too many errors - operation aborted");
  EXPECT_EQ(run.log.lines, expected);
  EXPECT_EQ(ReadLines(run.path).size(), 7u + 1023);
}

TEST(CountsJob, StopKeepsTheCompleteBlocks) {
  JobRun run;
  // The Stop is seen between blocks, so the file ends with a whole block: 2 * 1023 lines after the
  // header.
  run.reader.stopAtProcessCall = 3;  // before the third block
  const UtilitiesJobResult r = run.Run();
  EXPECT_EQ(r.end, UtilitiesJobEnd::Stopped);
  EXPECT_EQ(run.log.lines,
            (std::vector<std::string>{" 2.     " + run.path, "        # of Samples: 2046",
                                      "Process Stopped"}));
  EXPECT_EQ(ReadLines(run.path).size(), 7u + 2046);
}

// A Stop during a failing read changes nothing of the tries: it is seen before the next block.
TEST(CountsJob, StopDuringAFailingReadIsSeenOnlyBeforeTheNextBlock) {
  {
    JobRun run;
    run.reader.failingReads[{0, 7}] = 1;
    run.reader.stopDuringRead = 2;  // the failing read of the job's second block
    EXPECT_EQ(run.Run().end, UtilitiesJobEnd::Stopped);
    // The block read again and decoded: its samples line replaces the checksum error line.
    EXPECT_EQ(run.log.lines,
              (std::vector<std::string>{" 2.     " + run.path, "        # of Samples: 1023",
                                        "        # of Samples: 2046", "Process Stopped"}));
    // Block 5 once and block 7 twice; the Stop is then seen before block 8.
    EXPECT_EQ(run.reader.blockReads, 3);
  }
  {
    JobRun run;
    run.reader.failingReads[{0, 7}] = 6;
    run.reader.stopDuringRead = 2;
    EXPECT_EQ(run.Run().end, UtilitiesJobEnd::BlockReadFailed);
    std::vector<std::string> expected = {" 2.     " + run.path, "        # of Samples: 1023"};
    for (int i = 0; i < 6; ++i) expected.push_back("checksum error - resending data");
    expected.push_back("too many errors - operation aborted");
    EXPECT_EQ(run.log.lines, expected);
  }
  JobRun run;
  // The bad-block bitmap is read before the job's first block. Its failure ends the job with its
  // own result and not with Stopped, although the Stop came during the first try.
  run.reader.failingBitmapReads[{0, -1}] = 6;
  run.reader.stopDuringLineRead = 1;
  EXPECT_EQ(run.Run().end, UtilitiesJobEnd::BitmapReadFailed);
  EXPECT_EQ(run.log.lines, std::vector<std::string>{"communications error"});
}

TEST(CountsJob, CancelledSaveDialogWritesAndLogsNothing) {
  JobRun run;
  run.cancel = true;
  EXPECT_EQ(run.Run().end, UtilitiesJobEnd::Cancelled);
  // The start hook runs before the job line is logged and the file created, so a cancelled dialog
  // leaves no trace of either.
  EXPECT_TRUE(run.log.lines.empty());
  EXPECT_FALSE(std::ifstream(run.path).good());
}

TEST(CountsJob, LostHeaderOfTheStartIsReadAgainOrEndsTheJob) {
  // Five failures leave the sixth try to succeed; six use up the tries.
  for (const int failures : {5, 6}) {
    JobRun run;
    run.reader.failingHeaderReads[{0, 5}] = failures;
    const UtilitiesJobResult r = run.Run();
    if (failures < 6) {
      EXPECT_EQ(r.end, UtilitiesJobEnd::Finished);
      EXPECT_EQ(r.samples, 3069);
    } else {
      // Never the next job's blocks under this job's name.
      EXPECT_EQ(r.end, UtilitiesJobEnd::HeaderReadFailed);
      EXPECT_EQ(run.log.lines, std::vector<std::string>{"communications error"});
      // The header has to be read before the user is asked for a file name.
      EXPECT_EQ(run.starts, 0);
    }
  }
}

TEST(CountsJob, FileThatCannotBeCreatedOrWritten) {
  JobRun run;
  // A missing directory makes the creation itself fail, so there is a reason to show, but no job
  // line and no file.
  run.path = "/nonexistent-dir/job.rec";
  const UtilitiesJobResult r = run.Run();
  EXPECT_EQ(r.end, UtilitiesJobEnd::FileFailed);
  EXPECT_FALSE(r.fileCreated);
  EXPECT_FALSE(r.reason.empty());
  EXPECT_TRUE(run.log.lines.empty());
  // On Linux /dev/full can be opened, but each write reports a full disk, which separates a failed
  // write from a failed creation. Where the device does not exist, this part is skipped.
  if (std::ifstream("/dev/full").good()) {
    JobRun full;
    full.path = "/dev/full";
    const UtilitiesJobResult w = full.Run();
    EXPECT_EQ(w.end, UtilitiesJobEnd::FileFailed);
    EXPECT_TRUE(w.fileCreated);
    EXPECT_EQ(full.reader.blockReads, 1);  // the first block's flush failed
    // The block was read, but its samples are not counted, because they never reached the file.
    EXPECT_EQ(w.samples, 0);
    EXPECT_EQ(full.log.lines.back(), "        # of Samples: 0");  // what the file holds
  }
}

}  // namespace
}  // namespace downsight
