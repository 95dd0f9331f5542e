// The progress window's remaining-time text, and the block walk's percentages and estimates.
#include <gtest/gtest.h>

#include "units/ProgressText.h"

namespace downsight {
namespace {

TEST(ProgressText, TimeRemainingText) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 Seconds"},
      {59, "59 Seconds"},
      {60, "1 Minutes, 0 Seconds"},
      {125, "2 Minutes, 5 Seconds"},
      {3725, "62 Minutes, 5 Seconds"},
      {-7, "0 Seconds"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeRemainingText(seconds), text);
}

TEST(ProgressText, RemainingSecondsFirstBlockThenAverage) {
  // 40 blocks, the first took 2.5 s: 39 × 2.5 = 97.5 rounds to the even 98.
  EXPECT_EQ(RemainingSeconds(2, 1, 40, 2.5, 2500), 98);
  EXPECT_EQ(RemainingSeconds(7, 3, 40, 2.5, 9000), 92);  // 37 × 2.5 = 92.5 -> 92
  // From 20 %: 16 s after the start, block 8 of 40: 16000 / 8 × 32 / 1000 = 64.
  EXPECT_EQ(RemainingSeconds(20, 8, 40, 2.5, 16000), 64);
  EXPECT_EQ(RemainingSeconds(25, 10, 40, 2.5, 16999), 50);  // 50.997 truncated
  EXPECT_EQ(RemainingSeconds(100, 41, 40, 2.5, 1000), 0);   // never negative
}

TEST(ProgressText, DownloadPercent) {
  EXPECT_EQ(DownloadPercent(1, 40), 2);
  EXPECT_EQ(DownloadPercent(8, 40), 20);
  EXPECT_EQ(DownloadPercent(8, 10), 80);  // ten blocks in the range, two of them bad
  EXPECT_EQ(DownloadPercent(2, 3), 66);
  EXPECT_EQ(DownloadPercent(5, 0), 0);
}

}  // namespace
}  // namespace downsight
