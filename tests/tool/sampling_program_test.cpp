// The sampling program's records, checks, estimates and log lines, from the documented examples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/SamplingProgram.h"

namespace downsight {
namespace {

using Bytes = std::vector<uint8_t>;

// Records are 16 bytes, with k counted from 0: record 0 is the start phase, records 1 to n are the
// steps, and record n + 1 is the terminator. Bytes 0 to 3 hold the EndTime and bytes 4 and 5 the
// rate, both high byte first.
Bytes Record(const SamplingProgram& p, int k) {
  return Bytes(p.page.begin() + 16 * k, p.page.begin() + 16 * k + 16);
}

// Bytes 6 to 11 of a record depend on the rate and on the kind of sensor, so tests of those two
// compare them alone.
Bytes Settings(const SamplingProgram& p, int k) {
  return Bytes(p.page.begin() + 16 * k + 6, p.page.begin() + 16 * k + 12);
}

std::vector<ProgramStep> Steps(const std::vector<StepCells>& rows, char separator = '.') {
  std::vector<ProgramStep> steps;
  const auto error = ReadProgramSteps(rows, separator, steps);
  // EXPECT is needed here because the ASSERT macros of gtest require a function returning void.
  // The streamed operand is evaluated on failure alone, so error->message is not touched while the
  // optional is empty.
  EXPECT_FALSE(error.has_value()) << error->message;
  return steps;
}

// from is a byte offset, 16 times the number of records in use: 64 after four records, 32 after
// two, 272 after seventeen.
bool AllFF(const SamplingProgram& p, int from) {
  for (int i = from; i < kPageSize; ++i)
    if (p.page[i] != 0xFF) return false;
  return true;
}

TEST(SamplingProgram, TheWorkedExampleOnAnOtherSensor) {
  const auto steps = Steps({{"10", "24"}, {"2", "0.5"}, {"", ""}});
  const SamplingProgram p = BuildSamplingProgram(steps, false);
  // EndTimes are running totals in seconds that begin with a start phase of 32 s at one sample a
  // second: 32 = 0x20, then 32 + 86400 = 86432 = 0x000151A0, then 86432 + 1800 = 88232 =
  // 0x000158A8.
  EXPECT_EQ(Record(p, 0), (Bytes{0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x71, 0x40, 0x0C, 0xF1, 0x40,
                                 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Record(p, 1), (Bytes{0x00, 0x01, 0x51, 0xA0, 0x00, 0x0A, 0x74, 0xB0, 0x0C, 0xF4, 0xB0,
                                 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Record(p, 2), (Bytes{0x00, 0x01, 0x58, 0xA8, 0x00, 0x02, 0x71, 0x40, 0x0C, 0xF1, 0x40,
                                 0x00, 0x00, 0x00, 0x00, 0x00}));
  // The terminator has the EndTime FF FF FF FF and repeats the rate and settings of the last step,
  // here 2 s. The log words this as "2 to end".
  EXPECT_EQ(Record(p, 3), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x71, 0x40, 0x0C, 0xF1, 0x40,
                                 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(AllFF(p, 64));
  // 32 samples of the start phase, 86400 / 10 = 8640 and 1800 / 2 = 900 make 9572.
  EXPECT_EQ(p.samples, 9572u);
  EXPECT_EQ(SamplesText(p.samples), "9572 samples");
  EXPECT_EQ(DurationText(p.totalSeconds, '.'), "24.5 hours");
  EXPECT_EQ(ChargeText(p.charge, '.'), "43 mA Hours");
  EXPECT_EQ(ProgramStepLogLines(steps, '.'),
            (std::vector<std::string>{"10   24", "2   0.5", "2 to end"}));
}

TEST(SamplingProgram, TheWorkedExampleOnAQuartzSensor) {
  const SamplingProgram p = BuildSamplingProgram(Steps({{"10", "24"}, {"2", "0.5"}}), true);
  EXPECT_EQ(Settings(p, 0), (Bytes{0x00, 0x14, 0x00, 0x00, 0x14, 0x00}));
  EXPECT_EQ(Settings(p, 1), (Bytes{0x00, 0xB4, 0x00, 0x00, 0x64, 0x00}));
  EXPECT_EQ(Settings(p, 2), (Bytes{0x00, 0x28, 0x00, 0x00, 0x28, 0x00}));
  EXPECT_EQ(Settings(p, 3), (Bytes{0x00, 0x28, 0x00, 0x00, 0x28, 0x00}));
}

TEST(SamplingProgram, FastUpToFiveSecondsSlowFromSix) {
  struct Case {
    const char* rate;
    bool quartz;
    Bytes settings;
  };
  // For quartz, the fast settings hold 20 times the rate in two places: 0x14 = 20, 0x3C = 60, 0x64
  // = 100. At 6 s the pair is 0xB4 and 0x64, the same as for the 10 s step of the worked example,
  // so it no longer follows the rate.
  const Case cases[] = {
      {"1", true, {0x00, 0x14, 0x00, 0x00, 0x14, 0x00}},
      {"3", true, {0x00, 0x3C, 0x00, 0x00, 0x3C, 0x00}},
      {"5", true, {0x00, 0x64, 0x00, 0x00, 0x64, 0x00}},
      {"6", true, {0x00, 0xB4, 0x00, 0x00, 0x64, 0x00}},
      {"5", false, {0x71, 0x40, 0x0C, 0xF1, 0x40, 0x00}},
      {"6", false, {0x74, 0xB0, 0x0C, 0xF4, 0xB0, 0x00}},
  };
  for (const Case& c : cases) {
    const SamplingProgram p = BuildSamplingProgram(Steps({{c.rate, "1"}}), c.quartz);
    EXPECT_EQ(Settings(p, 1), c.settings) << c.rate << (c.quartz ? " quartz" : " other");
  }
}

TEST(SamplingProgram, AnEmptyTableWritesTheStartPhaseAndTheTerminator) {
  // The blank first row ends the list, so the valid row below it is not read.
  const auto steps = Steps({{"", ""}, {"10", "24"}});
  EXPECT_TRUE(steps.empty());
  const SamplingProgram p = BuildSamplingProgram(steps, false);
  // With no step to repeat, the terminator takes the start phase's rate of 1 s.
  EXPECT_EQ(Record(p, 1), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x71, 0x40, 0x0C, 0xF1, 0x40,
                                 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(AllFF(p, 32));
  EXPECT_EQ(SamplesText(p.samples), "32 samples");
  EXPECT_EQ(DurationText(p.totalSeconds, '.'), "0.0 hours");
  EXPECT_EQ(ChargeText(p.charge, '.'), "0 mA Hours");
  EXPECT_EQ(ProgramStepLogLines(steps, '.'), std::vector<std::string>{"1 to end"});
}

TEST(SamplingProgram, TheListEndsAtAnEmptyZeroOrBlankCell) {
  // An empty, blank or plain "0" cell ends the list without an error, in either column. Other
  // spellings of zero in the rate column, such as " 0" and "00", are refused instead.
  const std::vector<StepCells> ends = {{"", "1"},  {"1", ""},  {"0", "1"},
                                       {"1", "0"}, {" ", "1"}, {"1", " "}};
  for (const StepCells& end : ends) {
    const auto steps = Steps({{"10", "1"}, end, {"10", "1"}});
    EXPECT_EQ(steps.size(), 1u) << "'" << end.rate << "' '" << end.hours << "'";
  }
}

TEST(SamplingProgram, FifteenStepsPutTheTerminatorAtRecordSixteen) {
  std::vector<StepCells> rows(15, StepCells{"1", "1"});
  rows.push_back({"1", "1"});  // a sixteenth row is never read
  const auto steps = Steps(rows);
  ASSERT_EQ(steps.size(), 15u);
  const SamplingProgram p = BuildSamplingProgram(steps, false);
  // Start phase, 15 steps and terminator fill records 0 to 16, so the unused part begins at 17 x
  // 16 = 272. Byte 5 is the rate repeated from the last step.
  EXPECT_EQ(Record(p, 16)[0], 0xFF);
  EXPECT_EQ(Record(p, 16)[5], 0x01);
  EXPECT_EQ(Record(p, 15)[0], 0x00);
  EXPECT_TRUE(AllFF(p, 272));
  EXPECT_EQ(p.totalSeconds, 32u + 15 * 3600);
  EXPECT_EQ(DecodeSamplingProgram(p.page.data()).size(), 15u);
}

TEST(SamplingProgram, DurationsAreRoundedToTheNearestSecond) {
  struct Case {
    const char* hours;
    char separator;
    uint32_t seconds;
  };
  const Case cases[] = {{"2.1", '.', 7560},
                        {"0.13", '.', 468},
                        {"0.0001", '.', 0},
                        {"0,5", ',', 1800},
                        {" 24 ", '.', 86400},
                        {"1.5E1", '.', 54000},
                        {".25", '.', 900},
                        {"+3", '.', 10800},
                        // 4.1 x 3600 and 0.00025 x 3600 lie just below 14760 and 1: truncation
                        // would give one second less.
                        {"4.1", '.', 14760},
                        {"4,1", ',', 14760},
                        {"0.00025", '.', 1}};
  for (const Case& c : cases) {
    const auto steps = Steps({{"10", c.hours}}, c.separator);
    ASSERT_EQ(steps.size(), 1u) << c.hours;
    EXPECT_EQ(steps[0].seconds, c.seconds) << c.hours;
  }
  // A step of no seconds repeats the EndTime before it and logs 0 hours.
  const auto steps = Steps({{"10", "1"}, {"10", "0.0001"}});
  // 0.0001 hours is 0.36 s and rounds to 0, but the cell is not a zero cell, so the step stays in
  // the program instead of ending the list.
  const SamplingProgram p = BuildSamplingProgram(steps, false);
  EXPECT_EQ(Bytes(p.page.begin() + 32, p.page.begin() + 36),
            Bytes(p.page.begin() + 16, p.page.begin() + 20));
  EXPECT_EQ(ProgramStepLogLines(steps, '.')[1], "10   0");
}

TEST(SamplingProgram, EntriesTheLayoutCannotHoldAreRefusedNamingStepAndColumn) {
  struct Case {
    StepCells row;
    StepColumn column;
    const char* message;
  };
  // The rate has two bytes in its record, hence 65535 as its highest value.
  const char* const rateTail = "is not a whole number of seconds from 1 to 65535.";
  // "1,5" fails because the separator given is '.', and "1e999" because it overflows a double.
  // 1193047 x 3600 = 4294969200 is beyond 4294967294, which is 0xFFFFFFFE, one below the
  // terminator's EndTime.
  const Case cases[] = {
      {{"abc", "1"}, StepColumn::Rate, rateTail},
      {{"1.5", "1"}, StepColumn::Rate, rateTail},
      {{"-3", "1"}, StepColumn::Rate, rateTail},
      {{" 0", "1"}, StepColumn::Rate, rateTail},
      {{"00", "1"}, StepColumn::Rate, rateTail},
      {{"65536", "1"}, StepColumn::Rate, rateTail},
      {{"10", "x"}, StepColumn::Hours, "is not a number of hours."},
      {{"10", "1,5"}, StepColumn::Hours, "is not a number of hours."},
      {{"10", "1e999"}, StepColumn::Hours, "is not a number of hours."},
      {{"10", "-1"}, StepColumn::Hours, "is a negative duration."},
      {{"10", "1193047"}, StepColumn::Hours, "makes the program end beyond 4294967294 seconds."},
  };
  for (const Case& c : cases) {
    std::vector<ProgramStep> steps;
    // The refused row stands second, behind a good one, and steps are counted from 1.
    const auto error = ReadProgramSteps({{"10", "1"}, c.row}, '.', steps);
    ASSERT_TRUE(error.has_value()) << c.row.rate << " / " << c.row.hours;
    EXPECT_EQ(error->step, 2);
    EXPECT_EQ(error->column, c.column);
    const std::string column =
        c.column == StepColumn::Rate ? "Rate (Secs/Sample)" : "Interval (Hours)";
    // The message quotes the cell as typed, so " 0" keeps its leading blank.
    const std::string text = c.column == StepColumn::Rate ? c.row.rate : c.row.hours;
    EXPECT_EQ(error->message, "Step 2, column \"" + column + "\": \"" + text + "\" " + c.message);
  }
  // The total over several steps counts: 1193046 hours fit, twice that does not.
  std::vector<ProgramStep> steps;
  EXPECT_FALSE(ReadProgramSteps({{"1", "1193046"}}, '.', steps).has_value());
  EXPECT_TRUE(ReadProgramSteps({{"1", "1193046"}, {"1", "1193046"}}, '.', steps).has_value());
}

TEST(SamplingProgram, EstimateTexts) {
  // The unit is chosen from the seconds and not from the rounded text: 359999 s still gives hours
  // although it rounds to 100.0, while 360000 s gives 4.1667 days.
  EXPECT_EQ(DurationText(359999, '.'), "100.0 hours");
  EXPECT_EQ(DurationText(360000, '.'), "4.2 days");
  EXPECT_EQ(DurationText(900, ','), "0,3 hours");  // 0.25 rounds away from zero
  EXPECT_EQ(ChargeText(0.5, '.'), "1 mA Hours");
  EXPECT_EQ(ChargeText(999999.4, '.'), "999999 mA Hours");
  EXPECT_EQ(ChargeText(1234567.4, ','), "1,23457E6 mA Hours");
  // The third argument limits the significant digits: with 8, 123456789.04 becomes 1.2345679E8.
  // 99999999.96 rounds up to a nine-digit number, so it takes the exponent too, and its trailing
  // zeros are dropped.
  EXPECT_EQ(FixedOrExponentText(123456789.04, 1, 8, '.'), "1.2345679E8");
  EXPECT_EQ(FixedOrExponentText(99999999.96, 1, 8, '.'), "1E8");
}

TEST(SamplingProgram, HoursInTheShortestGeneralForm) {
  // Fifteen significant digits with trailing zeros dropped: 1200 / 3600 gives fifteen threes, and
  // 1 / 3600 counts from its first nonzero digit.
  EXPECT_EQ(HoursText(86400, '.'), "24");
  EXPECT_EQ(HoursText(1800, ','), "0,5");
  EXPECT_EQ(HoursText(1200, '.'), "0.333333333333333");
  EXPECT_EQ(HoursText(7559, '.'), "2.09972222222222");
  EXPECT_EQ(HoursText(1, '.'), "0.000277777777777778");
  EXPECT_EQ(HoursText(0, '.'), "0");
}

TEST(SamplingProgram, ReadBackGivesTheStepsAsEncoded) {
  const SamplingProgram p = BuildSamplingProgram(Steps({{"10", "24"}, {"2", "0.5"}}), false);
  // The seconds of a step are its EndTime less that of the record before it, for the first step
  // 86432 - 32 = 86400. The start phase serves as the base and is not returned, nor is the
  // terminator.
  const std::vector<ProgramStep> steps = DecodeSamplingProgram(p.page.data());
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].rate, 10u);
  EXPECT_EQ(steps[0].seconds, 86400u);
  EXPECT_EQ(steps[1].rate, 2u);
  EXPECT_EQ(steps[1].seconds, 1800u);
  // Differences are taken modulo 2^32.
  std::array<uint8_t, kPageSize> page{};
  // The FF left in record 2 acts as the terminator, so one step is decoded.
  page.fill(0xFF);
  const uint8_t r0[] = {0x00, 0x00, 0x01, 0x00};
  const uint8_t r1[] = {0x00, 0x00, 0x00, 0x10, 0x00, 0x07};
  std::copy(std::begin(r0), std::end(r0), page.begin());
  std::copy(std::begin(r1), std::end(r1), page.begin() + 16);
  const auto wrapped = DecodeSamplingProgram(page.data());
  ASSERT_EQ(wrapped.size(), 1u);
  // 0x10 - 0x100 = 16 - 256 = -240, which is 0xFFFFFF10 modulo 2^32.
  EXPECT_EQ(wrapped[0].seconds, 0xFFFFFF10u);
  EXPECT_EQ(wrapped[0].rate, 7u);
}

}  // namespace
}  // namespace downsight
