#pragma once
// The progress window's texts and figures, shared by the erase and the downloads: the remaining
// time as text, and the block walk's percentages and remaining-time estimates.
#include <cstdint>
#include <string>

namespace downsight {

// The caption in front of the remaining time.
constexpr const char* kTimeRemainingCaption = "Time remaining: ";
// The block walk's estimate averages over the blocks from this percentage on.
constexpr int kEstimateFromPercent = 20;

// "2 Minutes, 5 Seconds" from 60 seconds on, "59 Seconds" below; a negative count is taken as 0.
std::string TimeRemainingText(int64_t seconds);

// Trunc(done × 100 / total), 0 when total is 0.
int32_t DownloadPercent(int32_t blocksDone, int32_t totalBlocks);

// Seconds left in the block walk: below 20 % the first block's duration for each block left
// (rounded half to even), from 20 % on the average block time so far (truncated); never negative.
int64_t RemainingSeconds(int32_t percent, int32_t blocksDone, int32_t totalBlocks,
                         double firstBlockSeconds, uint32_t elapsedMs);

}  // namespace downsight
