/*
 * Turns block counts and elapsed time into a percentage, an estimate of the seconds left and its
 * text. The functions keep no state; the caller passes the percentage on to RemainingSeconds,
 * where it decides between the two estimates.
 */
#include "units/ProgressText.h"

#include <cmath>

namespace downsight {

std::string TimeRemainingText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return std::to_string(seconds) + " Seconds";
  return std::to_string(seconds / 60) + " Minutes, " + std::to_string(seconds % 60) + " Seconds";
}

int32_t DownloadPercent(int32_t blocksDone, int32_t totalBlocks) {
  if (totalBlocks == 0) return 0;
  // The factor 100.0 makes the product a double, so a large block count cannot overflow int32_t.
  return static_cast<int32_t>(std::trunc(blocksDone * 100.0 / totalBlocks));
}

int64_t RemainingSeconds(int32_t percent, int32_t blocksDone, int32_t totalBlocks,
                         double firstBlockSeconds, uint32_t elapsedMs) {
  const double left = static_cast<double>(totalBlocks) - blocksDone;
  double seconds;
  if (percent < kEstimateFromPercent || blocksDone <= 0) {
    seconds = std::nearbyint(left * firstBlockSeconds);  // the default mode rounds half to even
  } else {
    // 30 of 100 blocks in 60000 ms are 2000 ms a block, so the 70 blocks left give 140 seconds.
    seconds = std::trunc(elapsedMs / static_cast<double>(blocksDone) * left / 1000.0);
  }
  // Written as a negated comparison so that a NaN ends here too, as does a negative result when
  // blocksDone exceeds totalBlocks.
  if (!(seconds > 0)) return 0;
  constexpr double kLongest = 1e15;  // far beyond any download, keeps the conversion defined
  return static_cast<int64_t>(seconds < kLongest ? seconds : kLongest);
}

}  // namespace downsight
