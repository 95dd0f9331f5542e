#pragma once
// The sampling program in sector 0, block 2, page 0: its 16-byte records built from the step
// table and read back into it, the checks of the typed steps, the three estimates with their
// texts, and the lines of the programming log.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/LinkConstants.h"

namespace downsight {

constexpr int kProgramSector = 0;
constexpr int kProgramBlock = 2;
constexpr int kProgramPage = 0;
constexpr int kProgramRecordSize = 16;
constexpr int kProgramSteps = 15;
constexpr uint32_t kStartPhaseSeconds = 32;  // record 0: 32 s at one sample a second
constexpr uint32_t kProgramTerminator = 0xFFFFFFFF;
constexpr uint32_t kLongestProgramSeconds = 0xFFFFFFFE;  // an EndTime never reads as the end
constexpr uint32_t kLongestRate = 0xFFFF;                // Rate holds 16 bits
constexpr uint32_t kFastRateLimit = 5;                   // a rate of at most 5 s is fast
constexpr uint32_t kDaysFromSeconds = 360000;            // from here the duration is in days

constexpr const char* kProgrammingLogName = "Vessa.log";
constexpr const char* kStatusReading = "Reading";
constexpr const char* kStatusDone = "Done";
constexpr const char* kStatusWriting = "Writing";
constexpr const char* kStatusVerifying = "Verifying";
constexpr const char* kDataErasedLine = "Data Erased";
constexpr const char* kProgramMessageTitle = "Program Tool";
constexpr const char* kProgramNotWrittenText =
    "The tool did not answer the erase of sector 0, block 2: the sampling program was not written "
    "to the tool.";

// The two typed cells of one table row.
struct StepCells {
  std::string rate;   // seconds per sample, a whole number
  std::string hours;  // duration in hours, in the user's number format
};

struct ProgramStep {
  uint32_t rate = 0;
  uint32_t seconds = 0;  // hours × 3600 rounded to the nearest second
};

enum class StepColumn { Rate = 1, Hours = 2 };

struct StepEntryError {
  int step = 0;  // 1..15
  StepColumn column = StepColumn::Rate;
  std::string message;  // names the step and the column
};

struct SamplingProgram {
  std::vector<ProgramStep> steps;
  std::array<uint8_t, kPageSize> page{};
  uint32_t totalSeconds = kStartPhaseSeconds;  // T: the EndTime of the last step
  uint64_t samples = kStartPhaseSeconds;       // N
  double charge = 0;                           // C in mA hours
};

// The steps of the table rows 1..15 up to the first row whose rate or hours cell is empty, "0"
// or a single blank. A rate that is not a whole number of 1..65535 s, and an hours text that is
// not a number, is negative or makes the program end beyond 4294967294 s, is refused.
std::optional<StepEntryError> ReadProgramSteps(const std::vector<StepCells>& rows,
                                               char decimalSeparator,
                                               std::vector<ProgramStep>& steps);

// The page of records for `steps` (record 0, the steps, the terminator, then 0xFF) and the
// estimates. `quartz` is the sensor type 5.
SamplingProgram BuildSamplingProgram(const std::vector<ProgramStep>& steps, bool quartz);

// The steps a program page holds: record 1 on up to the terminator, at most 15, each duration
// the difference of two EndTimes.
std::vector<ProgramStep> DecodeSamplingProgram(const uint8_t* page);

// Hours of whole seconds in the shortest general form, up to 15 significant digits (24, 0.5,
// 0.333333333333333).
std::string HoursText(uint32_t seconds, char decimalSeparator);

// The estimate labels: "9572 samples", "24.5 hours" / "4.2 days", "43 mA Hours".
std::string SamplesText(uint64_t samples);
std::string DurationText(uint32_t totalSeconds, char decimalSeparator);
std::string ChargeText(double charge, char decimalSeparator);

// Log lines 2 and 3 of a programming: one per step ("10   24"), then the last rate " to end".
std::vector<std::string> ProgramStepLogLines(const std::vector<ProgramStep>& steps,
                                             char decimalSeparator);

// `value` rounded half away from zero to `decimals` places; in the general exponent form with
// `maxDigits` significant digits when its integer part has more than `maxDigits` digits.
std::string FixedOrExponentText(double value, int decimals, int maxDigits, char decimalSeparator);

}  // namespace downsight
