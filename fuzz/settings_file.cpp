// The settings file "Vessa.cfg" as the start-up reads it.
// Properties: a line is taken exactly when it is a whole number within 32 bits, else listed as an
// error with its text; the full view only for its one line; the file written from what was read
// reads back unchanged and without errors, and a file in the written form is written back byte
// for byte.
#include <cerrno>
#include <cstdlib>

#include "FuzzSupport.h"
#include "app/SettingsFile.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

// A whole number as the reader takes it, checked with the C library.
bool IsWholeNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  errno = 0;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const ParsedSettings parsed = ParseSettingsFile(content);

  // The first four lines, LF or CR LF; missing lines are empty.
  std::vector<std::string> lines;
  size_t start = 0;
  while (lines.size() < 4 && start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  lines.resize(4);

  const int values[3] = {parsed.Values.LanguageIndex, parsed.Values.PressureIndex,
                         parsed.Values.TemperatureIndex};
  const int defaults[3] = {kDefaultLanguageIndex, kDefaultPressureIndex, kDefaultTemperatureIndex};
  size_t error = 0;
  for (int i = 0; i < 3; ++i) {
    long long expected = 0;
    if (IsWholeNumber(lines[i], expected)) {
      FUZZ_CHECK(values[i] == expected);
    } else {
      FUZZ_CHECK(values[i] == defaults[i]);
      FUZZ_CHECK(error < parsed.Errors.size());
      FUZZ_CHECK(parsed.Errors[error].Line == i + 1 && parsed.Errors[error].Text == lines[i]);
      ++error;
    }
  }
  FUZZ_CHECK(error == parsed.Errors.size());
  FUZZ_CHECK(parsed.Values.FullView == (lines[3] == kFullViewSettingsLine));

  const std::string written =
      FormatSettingsFile(values[0], values[1], values[2], parsed.Values.FullView);
  const ParsedSettings again = ParseSettingsFile(written);
  FUZZ_CHECK(again.Errors.empty());
  FUZZ_CHECK(again.Values.LanguageIndex == values[0] && again.Values.PressureIndex == values[1] &&
             again.Values.TemperatureIndex == values[2] &&
             again.Values.FullView == parsed.Values.FullView);
  FUZZ_CHECK(FormatSettingsFile(again.Values.LanguageIndex, again.Values.PressureIndex,
                                again.Values.TemperatureIndex, again.Values.FullView) == written);
  return 0;
}
