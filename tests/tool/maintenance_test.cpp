// Erase of the job data, format and reset against the in-process virtual tool: the blocks
// erased and in which order, the progress arithmetic, the status numbers, the retries and what
// an unanswering tool ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "SimRig.h"
#include "tool/ToolMaintenance.h"
#include "units/ProgressText.h"

namespace downsight {
namespace {

using sim::test::SimRig;

// These codes are compared with byte 1 of a logged frame. In "37 08 03 00 A8 55 C1", for example,
// the 08 after the leading 37 is kFormat.
constexpr uint8_t kErase = 0x04;
constexpr uint8_t kFormat = 0x08;
constexpr uint8_t kReadLine = 0x10;

// The memory id is not the sector count: the tests pair Tool(2) with 2 sectors and Tool(4) with
// 16, so change the id and the count handed to EraseJobData or FormatTool together. Bad blocks are
// (sector, block) pairs.
sim::ToolConfig Tool(int memoryId, std::vector<std::pair<int, int>> badBlocks = {}) {
  sim::ToolConfig c;
  c.memoryId = memoryId;
  c.badBlocks = std::move(badBlocks);
  return c;
}

// The (sector, block) of every erase frame the tool received, in order.
std::vector<std::pair<int, int>> Erases(const sim::VirtualTool& tool) {
  std::vector<std::pair<int, int>> out;
  // The size check comes first because bytes 1, 3 and 4 are read without any other bounds check.
  // The log also holds frames the tool left unanswered, so a retried erase appears twice here.
  for (const auto& f : tool.FrameLog())
    if (f.bytes.size() > 6 && f.bytes[1] == kErase) out.emplace_back(f.bytes[3], f.bytes[4]);
  return out;
}

// Counts frames received, not commands completed: a command sent again after a lost reply adds one
// for each try.
size_t CountCode(const sim::VirtualTool& tool, uint8_t code) {
  return static_cast<size_t>(std::count_if(
      tool.FrameLog().begin(), tool.FrameLog().end(),
      [code](const sim::ReceivedFrame& f) { return f.bytes.size() > 1 && f.bytes[1] == code; }));
}

// With the default of one lost reply the retry gets through; two lost replies use up both tries,
// which is how the tests reach the give-up paths.
sim::FaultSpec NoReplyAt(uint8_t code, int sector, int block, int times = 1) {
  sim::FaultSpec f;
  f.kind = sim::FaultKind::NoReply;
  f.code = code;
  f.sector = sector;
  f.block = block;
  f.times = times;
  return f;
}

// Keeps what EraseJobData reports through its hooks. The two streams differ in length: a status
// arrives for reserved and bad blocks too, while progress arrives only for a block that was
// erased.
struct Recorded {
  std::vector<int32_t> statuses;
  std::vector<int32_t> percents;
  std::vector<std::string> times;
  // The hooks capture this object by pointer, so it has to stay in place and outlive the call that
  // uses them.
  EraseHooks Hooks() {
    EraseHooks h;
    h.status = [this](int32_t n) { statuses.push_back(n); };
    h.progress = [this](int32_t p, const std::string& t) {
      percents.push_back(p);
      times.push_back(t);
    };
    return h;
  }
};

// The percentage is erased × 100 divided by total, cut to a whole number: 506 of 510 gives 99. The
// time is the average per block, cut to whole ms, times the blocks left, then cut to whole
// seconds.
TEST(EraseProgress, FollowsTheBlockCountsAndTheAverageTime) {
  struct Case {
    uint32_t erased, total, elapsedMs;
    int32_t percent;
    int64_t seconds;
  };
  const Case cases[] = {
      {1, 510, 10, 0, 5},           // 509 blocks of 10 ms: 5.09 s
      {506, 510, 506 * 40, 99, 0},  // 4 blocks of 40 ms left: 0.16 s
      {506, 510, 506 * 400, 99, 1},
      {255, 510, 255 * 1999, 50, 509},  // 1999 ms a block: 255 × 1.999 = 509.7 s
      {10, 510, 99, 1, 4},              // 9 ms a block (truncated): 500 × 9 ms = 4.5 s
      {4076, 4080, 4076 * 3, 99, 0},
      // An average that is not whole is cut to whole ms first: 333 ms (not 333.3) × 507 blocks
      // = 168.8 s, 166 ms (not 166.7) × 504 = 83.7 s.
      {3, 510, 1000, 0, 168},
      {6, 510, 1000, 1, 83},
  };
  // The last two cases tell the order of the cuts apart: dividing last would give 1000 × 507 / 3 =
  // 169000 ms and 1000 × 504 / 6 = 84000 ms, so 169 and 84 seconds instead of 168 and 83.
  for (const Case& c : cases) {
    const EraseProgressPoint p = EraseProgress(c.erased, c.total, c.elapsedMs);
    EXPECT_EQ(p.percent, c.percent) << c.erased << "/" << c.total;
    EXPECT_EQ(p.remainingSeconds, c.seconds) << c.erased << "/" << c.total;
  }
}

TEST(EraseProgress, RemainingTimeTextOfAnAverageThatIsNotWhole) {
  // 1000 ms over 3 blocks: 333 ms a block, 507 blocks left, 168.831 s shown as whole seconds.
  EXPECT_EQ(TimeRemainingText(EraseProgress(3, 510, 1000).remainingSeconds),
            "2 Minutes, 48 Seconds");
  // 100 ms over 7 blocks: 14 ms a block, 503 left, 7.042 s.
  EXPECT_EQ(TimeRemainingText(EraseProgress(7, 510, 100).remainingSeconds), "7 Seconds");
}

// Each sector contributes blocks 0 to 254, so the total is 2 × 255 = 510. Blocks 0 to 3 of sector
// 0 are reserved, which leaves 506 to erase.
TEST(EraseJobData, TwoSectorsErasesEveryUsableDataBlockAndKeepsTheReservedOnes) {
  SimRig rig(Tool(2));
  auto& flash = rig.tool.Flash();
  // A copy, not a pointer into the flash, so that the comparison after the erase is against the
  // earlier contents.
  const std::vector<uint8_t> table(flash.Block(0, 0), flash.Block(0, 0) + 8192);
  // Reserved block 1 gets a value other than the erased 0xFF, so an erase of it would show. The
  // data blocks get 0x00 for the same reason.
  std::fill(flash.Block(0, 1), flash.Block(0, 1) + 8192, 0x22);
  std::fill(flash.Block(0, 4), flash.Block(0, 4) + 8192, 0x00);
  std::fill(flash.Block(1, 254), flash.Block(1, 254) + 8192, 0x00);
  Recorded r;
  const EraseOutcome out = EraseJobData(rig.link, 2, r.Hooks());

  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.erased, 506u);
  EXPECT_EQ(out.total, 510u);
  const auto erases = Erases(rig.tool);
  ASSERT_EQ(erases.size(), 506u);
  EXPECT_EQ(erases.front(), std::make_pair(0, 4));
  // Sector 0 starts at block 4, so index 250 is block 254 and the next erase is already in sector
  // 1; block 255 is left out.
  EXPECT_EQ(erases[250], std::make_pair(0, 254));
  EXPECT_EQ(erases[251], std::make_pair(1, 0));
  EXPECT_EQ(erases.back(), std::make_pair(1, 254));
  EXPECT_EQ(CountCode(rig.tool, kReadLine), 2u);  // one bitmap line per sector
  ASSERT_EQ(r.statuses.size(), 510u);
  EXPECT_EQ(r.statuses.front(), 0);
  // The status number is sector × 256 + block. Block 255 is not visited, so the numbers jump from
  // 254 to 256 and the 510 entries end at 256 + 254 = 510.
  EXPECT_EQ(r.statuses[255], 256);
  EXPECT_EQ(r.statuses.back(), 510);
  ASSERT_EQ(r.percents.size(), 506u);
  // The four reserved blocks stay in the total but are not erased, so the last report is 50600 /
  // 510 = 99 and 100 is not reached.
  EXPECT_EQ(r.percents.back(), 99);
  EXPECT_TRUE(out.messages.empty());
  // The table and the other reserved blocks survive; the data blocks are erased.
  EXPECT_TRUE(std::equal(table.begin(), table.end(), flash.Block(0, 0)));
  EXPECT_EQ(flash.Block(0, 1)[8191], 0x22);
  EXPECT_EQ(flash.Block(0, 4)[0], 0xFF);
  EXPECT_EQ(flash.Block(1, 254)[8191], 0xFF);
}

// The last status is 15 × 256 + 254 = 4094, above the total of 4080, because the numbering still
// counts block 255 of each sector.
TEST(EraseJobData, SixteenSectorsEndAtStatus4094) {
  SimRig rig(Tool(4));
  Recorded r;
  const EraseOutcome out = EraseJobData(rig.link, 16, r.Hooks());
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.erased, 16u * 255 - 4);
  EXPECT_EQ(out.total, 4080u);
  EXPECT_EQ(Erases(rig.tool).size(), 4076u);
  ASSERT_FALSE(r.statuses.empty());
  EXPECT_EQ(r.statuses.back(), 4094);
  EXPECT_EQ(r.percents.back(), 99);
  // The bitmaps come from linear lines 1 to 16 of the table: page 1 line 7 and page 2 line 0 last.
  std::vector<std::vector<uint8_t>> bitmapReads;
  for (const auto& f : rig.tool.FrameLog())
    if (f.bytes[1] == kReadLine) bitmapReads.emplace_back(f.bytes.begin() + 3, f.bytes.begin() + 7);
  ASSERT_EQ(bitmapReads.size(), 16u);
  EXPECT_EQ(bitmapReads[14], (std::vector<uint8_t>{0, 0, 1, 7}));
  EXPECT_EQ(bitmapReads[15], (std::vector<uint8_t>{0, 0, 2, 0}));
}

TEST(EraseJobData, ABadBlockIsPassedOverAndCountedAsNotErased) {
  SimRig rig(Tool(2, {{1, 8}}));  // bit 0 of byte 1 of sector 1's bitmap
  EXPECT_EQ(rig.tool.Flash().Block(0, 0)[2 * 64 + 1], 0xFE);
  Recorded r;
  const EraseOutcome out = EraseJobData(rig.link, 2, r.Hooks());
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.erased, 505u);
  const auto erases = Erases(rig.tool);
  EXPECT_EQ(std::count(erases.begin(), erases.end(), std::make_pair(1, 8)), 0);
  EXPECT_EQ(std::count(erases.begin(), erases.end(), std::make_pair(1, 9)), 1);
  // After block 9 of sector 1 (block 8 skipped), 251 + 9 blocks are done: 260 × 100 div 510.
  ASSERT_EQ(r.percents.size(), 505u);
  // This value shows that the bad block does not count as done: 260 × 100 / 510 is 50, while 261
  // would already give 51.
  EXPECT_EQ(r.percents[259], 50);
  ASSERT_FALSE(r.statuses.empty());
  EXPECT_EQ(r.statuses.back(), 510);
}

// The retry follows at once, before the next block, so the log shows block 4 twice and then block
// 5. The outcome counts blocks, not frames: 506 against 507.
TEST(EraseJobData, AnUnansweredEraseIsSentOnceMoreAndCountedOnce) {
  SimRig rig(Tool(2));
  rig.tool.AddFault(NoReplyAt(kErase, 0, 4));
  Recorded r;
  const EraseOutcome out = EraseJobData(rig.link, 2, r.Hooks());
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.erased, 506u);
  const auto erases = Erases(rig.tool);
  ASSERT_EQ(erases.size(), 507u);
  EXPECT_EQ(erases[0], std::make_pair(0, 4));
  EXPECT_EQ(erases[1], std::make_pair(0, 4));
  EXPECT_EQ(erases[2], std::make_pair(0, 5));
}

TEST(EraseJobData, ATwiceUnansweredEraseEndsTheEraseThere) {
  SimRig rig(Tool(2));
  rig.tool.AddFault(NoReplyAt(kErase, 1, 17, 2));
  Recorded r;
  const uint64_t before = rig.env.NowMs();
  const EraseOutcome out = EraseJobData(rig.link, 2, r.Hooks());
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.stopSector, 1);
  EXPECT_EQ(out.stopBlock, 17);
  // Sector 0 gives 251 erases, sector 1 gives 17 for blocks 0 to 16, and block 17 adds its two
  // tries. Nothing is sent after them.
  ASSERT_EQ(Erases(rig.tool).size(), 251u + 17 + 2);
  EXPECT_EQ(Erases(rig.tool).back(), std::make_pair(1, 17));
  EXPECT_EQ(out.erased, 251u + 17);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0],
            "The tool did not answer the erase of sector 1, block 17: the erase was stopped "
            "there.");
  EXPECT_GE(rig.env.NowMs() - before, 10000u);  // two waits of 5000 ms
  // The upper bound leaves no room for a third wait of 5000 ms.
  EXPECT_LT(rig.env.NowMs() - before, 11000u);
}

TEST(EraseJobData, ALostBitmapReplyIsAskedForAgain) {
  SimRig rig(Tool(2));
  sim::FaultSpec f = NoReplyAt(kReadLine, 0, 0);
  // Both bitmaps are read from sector 0, block 0, so the address cannot tell them apart; only the
  // position among the matching reads can.
  f.nth = 2;  // sector 1's bitmap
  rig.tool.AddFault(f);
  Recorded r;
  const EraseOutcome out = EraseJobData(rig.link, 2, r.Hooks());
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.erased, 506u);
  EXPECT_EQ(CountCode(rig.tool, kReadLine), 3u);
}

// Unlike an unanswered erase, an unreadable bitmap does not end the run: the sector is passed
// over, since its bad blocks are unknown, and the next one is still erased. The result is false
// all the same.
TEST(EraseJobData, ASectorWithoutBitmapIsSkippedAndReported) {
  SimRig rig(Tool(2));
  std::fill(rig.tool.Flash().Block(1, 5), rig.tool.Flash().Block(1, 5) + 8192, 0x00);
  sim::FaultSpec f = NoReplyAt(kReadLine, 0, 0, 2);
  f.nth = 1;  // sector 0's bitmap, twice
  rig.tool.AddFault(f);
  Recorded r;
  const EraseOutcome out = EraseJobData(rig.link, 2, r.Hooks());
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.skippedSectors, std::vector<int32_t>{0});
  EXPECT_EQ(out.erased, 255u);
  ASSERT_EQ(Erases(rig.tool).size(), 255u);
  EXPECT_EQ(Erases(rig.tool).front(), std::make_pair(1, 0));
  EXPECT_EQ(rig.tool.Flash().Block(1, 5)[0], 0xFF);
  ASSERT_FALSE(r.statuses.empty());
  // The status still runs to the end of sector 1, so a last status of 510 does not by itself mean
  // that every sector was erased.
  EXPECT_EQ(r.statuses.back(), 510);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0],
            "The bad block table of sector 0 could not be read: the jobs in sector 0 were not "
            "erased.");
}

// Format goes by no bitmap: it erases all 256 blocks of both sectors, including the table, the
// other reserved blocks, block 255 and the block marked bad here. The format command must come
// last.
TEST(FormatTool, ErasesEveryBlockThenStartsTheFormat) {
  SimRig rig(Tool(2, {{1, 8}}));
  std::vector<int32_t> counts;
  const FormatOutcome out = FormatTool(rig.link, 2, [&](int32_t n) { counts.push_back(n); });
  EXPECT_TRUE(out.formatStarted);
  EXPECT_TRUE(out.message.empty());
  const auto erases = Erases(rig.tool);
  ASSERT_EQ(erases.size(), 512u);
  EXPECT_EQ(erases.front(), std::make_pair(0, 0));
  EXPECT_EQ(erases[255], std::make_pair(0, 255));
  EXPECT_EQ(erases.back(), std::make_pair(1, 255));
  ASSERT_EQ(counts.size(), 512u);
  EXPECT_EQ(counts.front(), 0);
  EXPECT_EQ(counts.back(), 511);
  ASSERT_FALSE(rig.tool.FrameLog().empty());
  EXPECT_EQ(sim::HexText(rig.tool.FrameLog().back().bytes), "37 08 03 00 A8 55 C1");
  EXPECT_EQ(CountCode(rig.tool, kFormat), 1u);
}

TEST(FormatTool, AnUnansweredEraseIsSentOnceMore) {
  {
    SimRig rig(Tool(2));
    rig.tool.AddFault(NoReplyAt(kErase, 0, 7));
    // The count callback is optional; null is accepted.
    const FormatOutcome out = FormatTool(rig.link, 2, nullptr);
    EXPECT_TRUE(out.formatStarted);
    EXPECT_EQ(Erases(rig.tool).size(), 513u);
    EXPECT_EQ(CountCode(rig.tool, kFormat), 1u);
    EXPECT_TRUE(out.message.empty());
  }
  // Both unanswered: the format ends there, without the format command.
  SimRig rig(Tool(2));
  rig.tool.AddFault(NoReplyAt(kErase, 0, 7, 2));
  std::vector<int32_t> counts;
  const FormatOutcome out = FormatTool(rig.link, 2, [&](int32_t n) { counts.push_back(n); });
  EXPECT_FALSE(out.formatStarted);
  EXPECT_EQ(out.failedSector, 0);
  EXPECT_EQ(out.failedBlock, 7);
  // Blocks 0 to 6 take one frame each and block 7 takes two, so nine in all. A block is reported
  // only after its erase is answered, which is why the last count is 6.
  EXPECT_EQ(Erases(rig.tool).size(), 9u);
  EXPECT_EQ(counts.back(), 6);
  EXPECT_EQ(CountCode(rig.tool, kFormat), 0u);
  EXPECT_EQ(out.message,
            "The tool did not answer the erase of sector 0, block 7: the format was stopped and "
            "not started in the tool.");
}

// Here the erases are all answered and only the closing command is not, so the caller gets a
// different message from that of a stopped erase.
TEST(FormatTool, AnUnacknowledgedFormatCommandIsReported) {
  SimRig rig(Tool(2));
  sim::FaultSpec f;
  f.kind = sim::FaultKind::NoReply;
  f.code = kFormat;
  rig.tool.AddFault(f);
  const FormatOutcome out = FormatTool(rig.link, 2, nullptr);
  EXPECT_FALSE(out.formatStarted);
  EXPECT_EQ(out.message,
            "The tool did not acknowledge the format command: the tool was not formatted.");
}

TEST(ResetTool, SendsTheResetFrameAndWaitsForTheAnswerOrFiveSeconds) {
  const std::vector<uint8_t> frame = {0xFF, 0xFF, 0x37, 0x6E, 0x05, 0x00,
                                      0x00, 0x00, 0xA8, 0x55, 0xA1};
  // ResetTool reports no result, so the two runs can be told apart only by how long it waits. Each
  // run has its own rig, which keeps the fault and the frame log from carrying over.
  for (const bool answered : {true, false}) {
    SimRig rig(Tool(2));
    if (!answered) {
      sim::FaultSpec f;
      f.kind = sim::FaultKind::NoReply;
      f.code = 0x6E;
      rig.tool.AddFault(f);
    }
    const uint64_t before = rig.env.NowMs();
    ResetTool(rig.link);
    // The transmit buffer begins with two 0xFF bytes that the tool's log does not contain, so the
    // two expected texts differ by that lead-in.
    EXPECT_EQ(
        std::vector<uint8_t>(rig.link.TransmitBuffer.begin(), rig.link.TransmitBuffer.begin() + 11),
        frame);
    // One frame in both runs: unlike an erase, an unanswered reset is not sent again, and the wait
    // stays at a single 5000 ms.
    ASSERT_EQ(rig.tool.FrameLog().size(), 1u);
    EXPECT_EQ(sim::HexText(rig.tool.FrameLog().back().bytes), "37 6E 05 00 00 00 A8 55 A1");
    const uint64_t waited = rig.env.NowMs() - before;
    if (answered) {
      EXPECT_LT(waited, 100u);
    } else {
      EXPECT_GE(waited, 5000u);
      EXPECT_LT(waited, 5100u);
    }
  }
}

}  // namespace
}  // namespace downsight
