/*
 * Builds and checks the names of record files. The default names are put together from serial
 * number, job number and time stamp, sanitised, and only then given their extension. For a
 * download of all jobs, one chosen name is turned into a numbered name per job; those that exist
 * already are gathered and put into a single question. Paths are split at "/" alone.
 */
#include "download/RecordFileNames.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace downsight {

namespace {

constexpr const char* kRecExtension = ".rec";
constexpr size_t kRecExtensionLength = 4;

// Where the name of the file begins in a path.
size_t FileNameStart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Index of the first ".rec" at or after from, or npos. Only the text is lowered, so kRecExtension
// must stay in lower case.
size_t FindRecNoCase(const std::string& s, size_t from) {
  for (size_t i = from; i + kRecExtensionLength <= s.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < kRecExtensionLength && match; ++k) {
      match = std::tolower(static_cast<unsigned char>(s[i + k])) == kRecExtension[k];
    }
    if (match) return i;
  }
  return std::string::npos;
}

}  // namespace

const MonthNames& EnglishMonthNames() {
  static const MonthNames names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return names;
}

std::string DownloadStamp(const LocalDateTime& t, const MonthNames& months) {
  // A month outside 1..12 is taken as January, which keeps the index into months within the array.
  const int m = (t.month >= 1 && t.month <= 12) ? t.month : 1;
  char digits[48];
  // The remainders hold each field to its width for values that are not negative.
  std::snprintf(digits, sizeof digits, "%02d,%04d,%02d%02d", t.day % 100, t.year % 10000,
                t.hour % 100, t.minute % 100);
  return "@" + months[static_cast<size_t>(m - 1)] + digits;
}

std::string SanitizeFileName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == '.' || c == '|' || c == ':' || c == ' ') c = '_';
  }
  return out;
}

std::string DefaultJobFileName(const std::string& serial, int32_t jobNumber,
                               const LocalDateTime& now, const MonthNames& months) {
  // The extension is added after sanitising, which would otherwise turn its dot into "_". Serial
  // "12.5" and job 3 give "12_5-Job3@Dec15,2026,0810.rec".
  return SanitizeFileName(serial + "-Job" + std::to_string(jobNumber) +
                          DownloadStamp(now, months)) +
         kRecExtension;
}

std::string DefaultAllJobsFileName(const std::string& serial, const LocalDateTime& now,
                                   const MonthNames& months) {
  return SanitizeFileName(serial + DownloadStamp(now, months) + "-Job") + kRecExtension;
}

std::string JobFileNameForIndex(const std::string& chosen, int32_t jobIndex) {
  // Widened before adding 1, so the largest index does not overflow.
  const std::string number = std::to_string(static_cast<int64_t>(jobIndex) + 1);
  // Only the file's own name is searched, so a folder such as "x.records" stays as it is.
  const size_t nameStart = FileNameStart(chosen);
  const size_t rec = FindRecNoCase(chosen, nameStart);
  if (rec != std::string::npos) {
    // What follows the extension is kept, and the extension itself is written in lower case: for
    // index 1, "WELL.REC" becomes "WELL2.rec" and "well.rec.bak" becomes "well2.rec.bak".
    return chosen.substr(0, rec) + number + kRecExtension +
           chosen.substr(rec + kRecExtensionLength);
  }
  const size_t dot = chosen.find_last_of('.');
  // The dot must lie after the name's first character: "run.txt" becomes "run1.txt" for index 0,
  // while ".hidden" and "/a.b/run" get the number at their end.
  if (dot != std::string::npos && dot > nameStart) {
    return chosen.substr(0, dot) + number + chosen.substr(dot);
  }
  return chosen + number;
}

std::vector<std::string> JobFileNames(const std::string& chosen, int32_t lastJobIndex) {
  std::vector<std::string> names;
  // A negative lastJobIndex gives an empty list.
  for (int32_t i = 0; i <= lastJobIndex; ++i) names.push_back(JobFileNameForIndex(chosen, i));
  return names;
}

std::vector<std::string> ExistingFiles(const std::vector<std::string>& names) {
  std::vector<std::string> existing;
  for (const std::string& name : names) {
    std::error_code ec;
    // The error_code form does not throw for a failed file status query; a path that cannot be
    // examined counts as not existing.
    if (std::filesystem::exists(std::filesystem::path(name), ec)) existing.push_back(name);
  }
  return existing;
}

std::string WithRecordExtension(const std::string& path) {
  const size_t nameStart = FileNameStart(path);
  const size_t dot = path.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot != std::string::npos && dot > nameStart) return path;
  // Reached for "/a.b/run" too, since the dot of a folder lies before nameStart.
  return path + kRecExtension;
}

std::string ReplaceFilesQuestion(const std::vector<std::string>& existing) {
  if (existing.size() == 1)
    return existing.front() + " already exists.\nDo you want to replace it?";
  // An empty list would also get this plural text, so the question makes sense only when at least
  // one file exists.
  std::string text = "These files already exist:\n";
  for (size_t i = 0; i < existing.size() && i < kListedExistingFiles; ++i) {
    text += existing[i] + "\n";
  }
  if (existing.size() > kListedExistingFiles) {
    // Twelve names give ten lines and then "and 2 more".
    text += "and " + std::to_string(existing.size() - kListedExistingFiles) + " more\n";
  }
  return text + "Do you want to replace them?";
}

}  // namespace downsight
