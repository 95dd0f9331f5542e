// The sampling program page as Get Program reads it back into the step table. Input: a byte
// choosing the sensor (quartz or other) and the decimal separator, then the page's bytes (the
// rest erased).
// Properties: the steps are the records from record 1 up to the terminator, at most 15, each
// duration the unsigned difference of two EndTimes and each rate the record's 16 bits; the table
// shown, programmed again, gives the same steps and a page in the documented layout that reads
// back unchanged, as far as the steps fit a program (a rate or a duration of 0 ends the table,
// and the program must end by 4294967294 s).
#include "FuzzSupport.h"
#include "tool/SamplingProgram.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool SameSteps(const std::vector<ProgramStep>& a, const std::vector<ProgramStep>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].rate != b[i].rate || a[i].seconds != b[i].seconds) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t choice = in.Byte();
  const bool quartz = (choice & 1) != 0;
  const char separator = (choice & 2) ? ',' : '.';
  const Bytes page = AsBlock(in.Rest(), in.Remaining(), kPageSize);

  const std::vector<ProgramStep> steps = DecodeSamplingProgram(page.data());
  std::vector<ProgramStep> expected;
  uint32_t previous = Be32(page.data());
  for (int k = 1; k <= 15; ++k) {
    const uint32_t end = Be32(&page[16 * k]);
    if (end == 0xFFFFFFFF) break;
    expected.push_back(
        {static_cast<uint32_t>(page[16 * k + 4] << 8 | page[16 * k + 5]), end - previous});
    previous = end;
  }
  FUZZ_CHECK(SameSteps(steps, expected));

  // The table as shown, typed back and programmed.
  std::vector<StepCells> rows;
  for (const ProgramStep& s : steps)
    rows.push_back({std::to_string(s.rate), HoursText(s.seconds, separator)});
  rows.resize(kProgramSteps);
  std::vector<ProgramStep> kept;
  uint64_t total = kStartPhaseSeconds;
  for (const ProgramStep& s : steps) {
    if (s.rate == 0 || s.seconds == 0) break;
    kept.push_back(s);
    total += s.seconds;
  }
  std::vector<ProgramStep> typed;
  const auto error = ReadProgramSteps(rows, separator, typed);
  if (total > kLongestProgramSeconds) {
    FUZZ_CHECK(error.has_value() && !error->message.empty());
    return 0;
  }
  FUZZ_CHECK(!error.has_value());
  FUZZ_CHECK(SameSteps(typed, kept));

  const SamplingProgram program = BuildSamplingProgram(typed, quartz);
  const uint8_t* p = program.page.data();
  FUZZ_CHECK(Be32(p) == kStartPhaseSeconds && p[4] == 0 && p[5] == 1);
  uint32_t end = kStartPhaseSeconds;
  for (size_t k = 1; k <= typed.size(); ++k) {
    end += typed[k - 1].seconds;
    const uint8_t* r = p + 16 * k;
    FUZZ_CHECK(Be32(r) == end && (r[4] << 8 | r[5]) == static_cast<int>(typed[k - 1].rate));
    FUZZ_CHECK(r[12] == 0 && r[13] == 0 && r[14] == 0 && r[15] == 0);
  }
  const uint8_t* terminator = p + 16 * (typed.size() + 1);
  FUZZ_CHECK(Be32(terminator) == 0xFFFFFFFF);
  for (int i = 4; i < 12; ++i) FUZZ_CHECK(terminator[i] == terminator[i - 16]);
  for (const uint8_t* b = terminator + 16; b < p + kPageSize; ++b) FUZZ_CHECK(*b == 0xFF);
  FUZZ_CHECK(program.totalSeconds == end);
  FUZZ_CHECK(SameSteps(DecodeSamplingProgram(p), typed));

  // The estimate texts never fail.
  (void)SamplesText(program.samples);
  (void)DurationText(program.totalSeconds, separator);
  (void)ChargeText(program.charge, separator);
  (void)ProgramStepLogLines(typed, separator);
  return 0;
}
