#pragma once
// The settings file "Vessa.cfg": the language, the two unit choices and whether the full view is
// kept over restarts, as four lines ending in CR LF.
#include <string>
#include <vector>

namespace downsight {

constexpr const char* kSettingsFileName = "Vessa.cfg";

// The fourth line that keeps the full view over restarts. Its value after "Security=" is the
// access code of the full view; this is the one place that holds it.
constexpr const char* kFullViewSettingsLine = "Bwfnxgcz=#~#";
// The fourth line of every other view.
constexpr const char* kRestrictedViewSettingsLine = "Security=none";

// The radio-group selections of the layout, used for a missing file and for unreadable lines.
constexpr int kDefaultLanguageIndex = 0;
constexpr int kDefaultPressureIndex = 0;
constexpr int kDefaultTemperatureIndex = 1;

struct SettingsValues {
  int LanguageIndex = kDefaultLanguageIndex;
  int PressureIndex = kDefaultPressureIndex;
  int TemperatureIndex = kDefaultTemperatureIndex;
  bool FullView = false;
};

// A line among the first three that is not a whole number; line counts from 1.
struct SettingsLineError {
  int Line = 0;
  std::string Text;
};

struct ParsedSettings {
  SettingsValues Values;
  std::vector<SettingsLineError> Errors;
};

// The whole file: three decimal indexes and the view line, each followed by CR LF.
std::string FormatSettingsFile(int languageIndex, int pressureIndex, int temperatureIndex,
                               bool fullView);

// Reads the first four lines (LF or CR LF); lines beyond the end read as empty. A line among the
// first three that is not a whole number keeps the layout's value and is listed in Errors.
ParsedSettings ParseSettingsFile(const std::string& content);

// Decimal digits with an optional sign, nothing else, within the 32-bit range.
bool ParseWholeNumber(const std::string& text, int& value);

}  // namespace downsight
