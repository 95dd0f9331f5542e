// The job directory walk over the bad-block table and the header lines, and its texts.
#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "download/JobDirectory.h"

namespace downsight {
namespace {

using test::BlockBytes;
using test::kContinuationHeader;
using test::kStartHeader;
using test::MemoryFlashReader;

// Jobs are laid as header bytes into an in-memory flash, WalkJobDirectory reads them through
// MemoryFlashReader, and the tests check the job lines, the table rows, the status and how many
// line reads were made. Row i of the table is where job i starts, and the row after the last job
// is where the walk ended, so the table has one row more than there are jobs. Failures are
// scripted before a walk and counters read after it, and both live in the reader, so each walk
// gets a new one.
constexpr uint32_t kXBee = 0x25;

// Writes the whole block, with everything behind the header erased, so a later Put on the same
// block replaces the earlier one.
void Put(sim::FlashImage& flash, int s, int b, std::initializer_list<uint8_t> header) {
  BlockBytes().Header(header).CopyTo(flash, s, b);
}

TEST(JobDirectoryTexts, JobLinesAndTotals) {
  // Samples are blocks times 1023, so three blocks give 3069. The job number is padded to two
  // characters and simply widens at 100.
  EXPECT_EQ(JobLineText(1, 3), "Job  1. 3069 Samples");
  EXPECT_EQ(JobLineText(12, 1), "Job 12. 1023 Samples");
  EXPECT_EQ(JobLineText(100, 1), "Job 100. 1023 Samples");
  EXPECT_EQ(JobTotalText(1), "Total 1 Job");
  EXPECT_EQ(JobTotalText(3), "Total 3 Jobs");
}

TEST(JobTable, GrowKeepsRowsAndAddsAnUnfilledRow) {
  JobTable t;
  t.Reset();
  EXPECT_EQ(t.JobTableCount(), 1);
  EXPECT_EQ(t[0], (JobTableRow{0, 0}));
  t[0] = {0, 7};
  t.GrowJobTable();
  EXPECT_EQ(t.JobTableCount(), 2);
  EXPECT_EQ(t[0], (JobTableRow{0, 7}));
  EXPECT_EQ(t[1], (JobTableRow{-1, -1}));
  JobTableRow a, b;
  // A range needs the row of the job and the row after it to exist; row 1 counts even though it is
  // still unfilled. Job 1 would need a row 2, so it has no range.
  EXPECT_TRUE(t.JobRange(0, a, b));
  EXPECT_FALSE(t.JobRange(1, a, b));
  EXPECT_FALSE(t.JobRange(-1, a, b));
  // A sector counts 255 blocks and the end is exclusive: 255 + 10 - 4 = 261.
  EXPECT_EQ(TotalBlocks({0, 4}, {1, 10}), 255 + 6);
}

TEST(WalkJobDirectory, ErasedMemoryListsNothing) {
  auto flash = test::BlankMemory(2);
  MemoryFlashReader reader(flash);
  const JobScanResult r = WalkJobDirectory(reader, 2, kXBee);
  EXPECT_EQ(r.status, ScanStatus::Complete);
  EXPECT_TRUE(r.jobLines.empty());
  EXPECT_EQ(r.table.JobTableCount(), 1);
  // The search starts at block 4 of sector 0, and with no job found that row stays as both start
  // and end.
  EXPECT_EQ(r.table[0], (JobTableRow{0, 4}));
  EXPECT_EQ(r.LastJobIndex(), -1);
  EXPECT_EQ(reader.lineReads, 2);  // one bitmap, one header: the walk ends at the erased block
}

TEST(WalkJobDirectory, ThreeJobsThenErasedWithBadBlocksNotCounted) {
  auto flash = test::BlankMemory(2, {{0, 6}, {0, 9}});
  Put(flash, 0, 4, kStartHeader);
  Put(flash, 0, 5, kContinuationHeader);
  Put(flash, 0, 7, kContinuationHeader);  // 6 is bad: job 1 has three blocks
  Put(flash, 0, 8, kStartHeader);
  Put(flash, 0, 10, kStartHeader);     // 9 is bad
  Put(flash, 0, 11, {0x12, 0, 0, 0});  // a damaged header is a further block
  MemoryFlashReader reader(flash);
  const JobScanResult r = WalkJobDirectory(reader, 2, kXBee);
  // Job 1 has blocks 4, 5 and 7, hence 3 * 1023 = 3069, although its rows lie four blocks apart:
  // the text leaves out bad blocks, the table positions do not. Job 3 has blocks 10 and 11, and
  // the erased block 12 ends the walk.
  EXPECT_EQ(r.jobLines, (std::vector<std::string>{"Job  1. 3069 Samples", "Job  2. 1023 Samples",
                                                  "Job  3. 2046 Samples"}));
  EXPECT_EQ(JobTotalText(static_cast<int32_t>(r.jobLines.size())), "Total 3 Jobs");
  ASSERT_EQ(r.table.JobTableCount(), 4);
  EXPECT_EQ(r.table[0], (JobTableRow{0, 4}));
  EXPECT_EQ(r.table[1], (JobTableRow{0, 8}));
  EXPECT_EQ(r.table[2], (JobTableRow{0, 10}));
  EXPECT_EQ(r.table[3], (JobTableRow{0, 12}));
  EXPECT_EQ(r.LastJobIndex(), 2);
  EXPECT_FALSE(r.reachedEndOfMemory);
}

TEST(WalkJobDirectory, FullMemoryEndsAtTheLastSectorsBlock255) {
  for (bool lastBlockBad : {false, true}) {
    auto flash = test::BlankMemory(2);
    // The loop below still writes a continuation header into this block, so only the bad-block
    // table can keep it out of the count.
    if (lastBlockBad) sim::SetBlockUsable(flash, 1, 254, false);
    for (int s = 0; s < 2; ++s)
      for (int b = s == 0 ? 4 : 0; b <= 254; ++b) Put(flash, s, b, kContinuationHeader);
    Put(flash, 0, 4, kStartHeader);
    Put(flash, 1, 250, kStartHeader);
    MemoryFlashReader reader(flash);
    const JobScanResult r = WalkJobDirectory(reader, 2, kXBee);
    ASSERT_EQ(r.jobLines.size(), 2u);
    // Job 1 runs over the sector border: blocks 4 to 254 of sector 0 are 251, blocks 0 to 249 of
    // sector 1 are 250.
    EXPECT_EQ(r.jobLines[0], JobLineText(1, 251 + 250));
    EXPECT_EQ(r.jobLines[1], JobLineText(2, lastBlockBad ? 4 : 5));
    // Block 255 lies one past the last block of a sector. It serves as the exclusive end, and
    // stays the same when block 254 is bad.
    EXPECT_EQ(r.table[2], (JobTableRow{1, 255}));
    EXPECT_TRUE(r.reachedEndOfMemory);
  }
}

TEST(WalkJobDirectory, JobStartInTheLastBlockOfMemory) {
  auto flash = test::BlankMemory(2);
  for (int s = 0; s < 2; ++s)
    for (int b = s == 0 ? 4 : 0; b <= 254; ++b) Put(flash, s, b, kContinuationHeader);
  Put(flash, 0, 4, kStartHeader);
  Put(flash, 1, 254, kStartHeader);
  MemoryFlashReader reader(flash);
  const JobScanResult r = WalkJobDirectory(reader, 2, kXBee);
  ASSERT_EQ(r.jobLines.size(), 2u);
  EXPECT_EQ(r.jobLines[1], "Job  2. 1023 Samples");
  EXPECT_EQ(r.table[1], (JobTableRow{1, 254}));
  // The end past the last block gives this one-block job a range of one instead of none.
  EXPECT_EQ(r.table[2], (JobTableRow{1, 255}));
}

TEST(WalkJobDirectory, LoRaStartHeaderWithAStartTime) {
  auto flash = test::BlankMemory(2);
  Put(flash, 0, 4, kStartHeader);
  // Bytes 4 to 7 are set here, where kStartHeader leaves them erased. Only the LoRa device takes
  // such a header as a job start; for the other it is a further block of job 1, hence 2046 samples
  // in one job.
  Put(flash, 0, 5, {0x37, 0, 0, 0, 0x5F, 0x3A, 0x10, 0x00});
  MemoryFlashReader lora(flash);
  EXPECT_EQ(WalkJobDirectory(lora, 2, kDeviceLoRa900).jobLines.size(), 2u);
  MemoryFlashReader other(flash);
  const JobScanResult r = WalkJobDirectory(other, 2, kXBee);
  EXPECT_EQ(r.jobLines, std::vector<std::string>{"Job  1. 2046 Samples"});
}

// Three jobs in sector 0 (blocks 4..6, 7..8, 9) and an erased block 10; a bitmap line of sector 1.
sim::FlashImage ThreeJobs() {
  // The flash is returned by value, so every case starts from unchanged memory. The reader keeps a
  // reference to it, so the flash must outlive the reader.
  auto flash = test::BlankMemory(2);
  Put(flash, 0, 4, kStartHeader);
  Put(flash, 0, 5, kContinuationHeader);
  Put(flash, 0, 6, kContinuationHeader);
  Put(flash, 0, 7, kStartHeader);
  Put(flash, 0, 8, kContinuationHeader);
  Put(flash, 0, 9, kStartHeader);
  return flash;
}

// An unanswered or corrupt line read is read again at once, up to six reads in all, as a block;
// the directory comes out as if every read had been answered.
TEST(WalkJobDirectory, UnansweredLineReadsAreReadAgain) {
  const std::vector<std::string> lines = {"Job  1. 3069 Samples", "Job  2. 2046 Samples",
                                          "Job  3. 1023 Samples"};
  struct Case {
    const char* what;
    test::Address header;  // {-1, -1}: none
    int bitmapSector;      // -1: none
  };
  for (const Case& c : {Case{"start of job 2", {0, 7}, -1}, Case{"continuation", {0, 5}, -1},
                        Case{"erased end", {0, 10}, -1}, Case{"bitmap", {-1, -1}, 0}}) {
    auto flash = ThreeJobs();
    MemoryFlashReader reader(flash);
    // Bitmap lines are scripted and counted under {sector, -1}, which cannot clash with a header
    // line because block numbers start at 0.
    const test::Address failing =
        c.bitmapSector >= 0 ? test::Address{c.bitmapSector, -1} : c.header;
    (c.bitmapSector >= 0 ? reader.failingBitmapReads : reader.failingHeaderReads)[failing] = 5;
    const JobScanResult r = WalkJobDirectory(reader, 2, kXBee);
    EXPECT_EQ(r.status, ScanStatus::Complete) << c.what;
    EXPECT_EQ(r.jobLines, lines) << c.what;
    EXPECT_EQ(r.table.JobTableCount(), 4) << c.what;
    EXPECT_EQ(r.table[1], (JobTableRow{0, 7})) << c.what;
    EXPECT_EQ(r.table[3], (JobTableRow{0, 10})) << c.what;
    // Five unanswered reads and the sixth that succeeds; one more failure would end the scan.
    EXPECT_EQ(reader.lineReadsOf[failing], 6) << c.what;
    EXPECT_EQ(r.LastJobIndex(), 2) << c.what;
  }
}

// Six unanswered reads of one header line: the scan fails and names the block; nothing is listed.
TEST(WalkJobDirectory, HeaderUnansweredSixTimesFailsTheScan) {
  // The first block of memory, the start of a later job and the erased block that would have ended
  // the walk.
  for (const test::Address& header :
       {test::Address{0, 4}, test::Address{0, 7}, test::Address{0, 10}}) {
    auto flash = ThreeJobs();
    MemoryFlashReader reader(flash);
    reader.failingHeaderReads[header] = MemoryFlashReader::kEveryRead;
    const JobScanResult r = WalkJobDirectory(reader, 2, kXBee);
    EXPECT_EQ(r.status, ScanStatus::HeaderReadFailed);
    EXPECT_EQ(r.failedSector, header.first);
    EXPECT_EQ(r.failedBlock, header.second);
    EXPECT_EQ(reader.lineReadsOf[header], 6);
    // Jobs completed before the failure are dropped too: with block 10 failing, all three jobs had
    // already been seen.
    EXPECT_TRUE(r.jobLines.empty());
    EXPECT_EQ(r.LastJobIndex(), -1);
    // Nothing behind the failed block is read.
    EXPECT_EQ(reader.lineReadsOf.count({0, header.second + 1}), 0u);
    EXPECT_EQ(ScanFailedText(r), "Read tool block header failed at sector 0, block " +
                                     std::to_string(header.second) + ". Download data aborted!");
  }
}

TEST(WalkJobDirectory, FailedBitmapReadListsNothing) {
  auto flash = test::BlankMemory(2);
  // Sector 0 is filled to its last block so that the walk goes on into sector 1 and needs its
  // bitmap.
  for (int b = 4; b <= 254; ++b) Put(flash, 0, b, kContinuationHeader);
  Put(flash, 0, 4, kStartHeader);
  Put(flash, 0, 100, kStartHeader);
  MemoryFlashReader reader(flash);
  reader.failingBitmapReads[{1, -1}] = MemoryFlashReader::kEveryRead;
  const JobScanResult r = WalkJobDirectory(reader, 2, kXBee);
  EXPECT_EQ(r.status, ScanStatus::BitmapReadFailed);
  EXPECT_EQ(r.failedSector, 1);
  // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ((reader.lineReadsOf[{1, -1}]), 6);
  EXPECT_TRUE(r.jobLines.empty());
  EXPECT_EQ(r.LastJobIndex(), -1);
  EXPECT_EQ(ScanFailedText(r), "Read tool bad block table failed. Download data aborted!");
}

// The port gone: the first unanswered read is the last one.
TEST(WalkJobDirectory, ClosedPortIsNotReadAgain) {
  auto flash = ThreeJobs();
  MemoryFlashReader reader(flash);
  reader.portOpen = false;
  // The reader's line reads do not look at portOpen, so the missing answer has to be scripted as
  // well. The closed port only decides that no further read is tried.
  reader.failingBitmapReads[{0, -1}] = MemoryFlashReader::kEveryRead;
  EXPECT_EQ(WalkJobDirectory(reader, 2, kXBee).status, ScanStatus::BitmapReadFailed);
  EXPECT_EQ(reader.lineReads, 1);
}

TEST(WalkJobDirectory, NoSectorsReadsNothing) {
  auto flash = test::BlankMemory(2);
  MemoryFlashReader reader(flash);
  // The sector count passed in sets the limit, not the size of the flash, which has two sectors
  // here.
  const JobScanResult r = WalkJobDirectory(reader, 0, kXBee);
  EXPECT_EQ(reader.lineReads, 0);
  EXPECT_EQ(r.LastJobIndex(), -1);
}

}  // namespace
}  // namespace downsight
