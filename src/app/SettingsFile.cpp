/*
 * Turns the settings into the file's text and back, working on strings only and leaving file
 * access to the caller. Reading never fails as a whole: a bad index line is reported and its
 * default stays.
 */
#include "app/SettingsFile.h"

#include <climits>

namespace downsight {

std::string FormatSettingsFile(int languageIndex, int pressureIndex, int temperatureIndex,
                               bool fullView) {
  std::string out;
  for (int index : {languageIndex, pressureIndex, temperatureIndex}) {
    out += std::to_string(index);
    out += "\r\n";
  }
  out += fullView ? kFullViewSettingsLine : kRestrictedViewSettingsLine;
  out += "\r\n";
  return out;
}

bool ParseWholeNumber(const std::string& text, int& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // Checked at each digit, so a long text cannot overflow the sum. One more than INT_MAX passes
    // here because -2147483648 is valid; the signed check below turns away +2147483648.
    if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
  }
  const long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT_MAX || signedValue < INT_MIN) return false;
  value = static_cast<int>(signedValue);
  return true;
}

ParsedSettings ParseSettingsFile(const std::string& content) {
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

  ParsedSettings parsed;
  int* targets[3] = {&parsed.Values.LanguageIndex, &parsed.Values.PressureIndex,
                     &parsed.Values.TemperatureIndex};
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    if (ParseWholeNumber(lines[i], value)) {
      *targets[i] = value;
    } else {
      parsed.Errors.push_back({i + 1, lines[i]});
    }
  }
  parsed.Values.FullView = lines[3] == kFullViewSettingsLine;
  return parsed;
}

}  // namespace downsight
