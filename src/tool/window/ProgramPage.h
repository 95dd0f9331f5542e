#pragma once
// Where the cells of the Program page's step table (StringGrid1) are, addressed as column, row:
// two title rows, then one row for each step of the sampling program.
#include "tool/SamplingProgram.h"

namespace downsight {

constexpr int kGridColumns = 3;
constexpr int kFixedRows = 2;  // the captions and, below them, their units
constexpr int kCaptionRow = 0;
constexpr int kUnitRow = 1;
constexpr int kFirstStepRow = kFixedRows;
constexpr int kLastStepRow = kFirstStepRow + kProgramSteps - 1;  // 16
constexpr int kGridRows = kLastStepRow + 1;
// Column 0 numbers the steps; its top cell shows the status of an operation on the tool.
constexpr int kStepNumberCol = 0;
constexpr int kStatusCol = 0;
constexpr int kStatusRow = 0;
constexpr int kRateCol = 1;
constexpr int kHoursCol = 2;

}  // namespace downsight
