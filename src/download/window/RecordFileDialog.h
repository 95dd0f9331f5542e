#pragma once
// The save dialog of every download's record file, and the question before files are replaced.
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace downsight {

class Prompts;

struct ChosenName {
  QString path;
  bool extended = false;  // the default extension was added after the dialog
};

// The save dialog with the proposed name; the chosen name with the default extension, or
// nothing when cancelled.
std::optional<ChosenName> AskRecordFileName(Prompts& prompts, const QString& proposed);

// True when none of the files exists, or the user agrees to replace those that do.
bool MayReplace(Prompts& prompts, const std::vector<std::string>& names);

// One record file: the dialog, then the question about a name that gained its extension after
// the dialog (the dialog asked only about the name it returned). Nothing when the user declined.
std::optional<QString> ChooseRecordFile(Prompts& prompts, const QString& proposed);

}  // namespace downsight
