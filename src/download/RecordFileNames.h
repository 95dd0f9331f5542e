#pragma once
// Names of record files: the defaults the save dialog proposes and the per-job names of
// "Download All".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace downsight {

struct LocalDateTime {
  int year = 0, month = 1, day = 1, hour = 0, minute = 0;  // month 1..12
};

// Abbreviated month names of the user's locale, January first.
using MonthNames = std::array<std::string, 12>;
const MonthNames& EnglishMonthNames();

// "@mmmdd,yyyy,hhnn": "@Dec15,2026,0810".
std::string DownloadStamp(const LocalDateTime& now, const MonthNames& months);
// Every "/", "\", ".", "|", ":" and blank becomes "_".
std::string SanitizeFileName(const std::string& name);
// "Download": serial + "-Job" + job number + stamp, sanitised, + ".rec".
std::string DefaultJobFileName(const std::string& serial, int32_t jobNumber,
                               const LocalDateTime& now, const MonthNames& months);
// "Download All": serial + stamp + "-Job", sanitised, + ".rec".
std::string DefaultAllJobsFileName(const std::string& serial, const LocalDateTime& now,
                                   const MonthNames& months);

// The file of job index i (from 0) of "Download All": the first ".rec" of the chosen file's name,
// found without regard to case, becomes (i + 1) + ".rec". A name without ".rec" gets the number
// before its extension, or at its end, so every job still has a file of its own.
std::string JobFileNameForIndex(const std::string& chosen, int32_t jobIndex);
// The names of jobs 0 .. lastJobIndex.
std::vector<std::string> JobFileNames(const std::string& chosen, int32_t lastJobIndex);
// Those of `names` that name existing files, to ask once before replacing them.
std::vector<std::string> ExistingFiles(const std::vector<std::string>& names);

// The save dialog's default extension: a chosen file name without an extension gets ".rec".
std::string WithRecordExtension(const std::string& path);
// The one question before existing record files are replaced: each name on a line of its own,
// the first kListedExistingFiles of them, then how many more there are.
constexpr size_t kListedExistingFiles = 10;
std::string ReplaceFilesQuestion(const std::vector<std::string>& existing);

}  // namespace downsight
