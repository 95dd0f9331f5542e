/*
 * Asks where a download's record file goes and whether existing files may be replaced. A single
 * file goes through ChooseRecordFile, which joins both questions; a run over several jobs calls
 * AskRecordFileName and MayReplace itself, as its file names are derived in between.
 */
#include "download/window/RecordFileDialog.h"

#include "app/Prompts.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "download/RecordFileNames.h"

namespace downsight {

namespace {

constexpr const char* kSaveDialogTitle = "Save As";
constexpr const char* kSaveDialogFilter = "Data files (*.rec);;any files (*.*)";
constexpr const char* kReplaceQuestionTitle = "Confirm Save As";

}  // namespace

std::optional<ChosenName> AskRecordFileName(Prompts& prompts, const QString& proposed) {
  NormalCursorScope cursor;
  const std::optional<QString> chosen =
      prompts.SaveFile(QString::fromLatin1(kSaveDialogTitle), QString(),
                       QString::fromLatin1(kSaveDialogFilter), proposed);
  // An empty name counts as a cancel.
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  const std::string typed = FileName8(*chosen);
  const std::string path = WithRecordExtension(typed);
  return ChosenName{FromFileName8(path), path != typed};
}

bool MayReplace(Prompts& prompts, const std::vector<std::string>& names) {
  const std::vector<std::string> existing = ExistingFiles(names);
  // Nothing to replace means no question at all.
  if (existing.empty()) return true;
  NormalCursorScope cursor;
  return prompts.Question(MessageKind::Warning, QString::fromLatin1(kReplaceQuestionTitle),
                          FromFileName8(ReplaceFilesQuestion(existing)));
}

std::optional<QString> ChooseRecordFile(Prompts& prompts, const QString& proposed) {
  const std::optional<ChosenName> chosen = AskRecordFileName(prompts, proposed);
  if (!chosen) return std::nullopt;
  // An unchanged name skips this question, as the save dialog has already dealt with it; declining
  // gives the same empty result as a cancel.
  if (chosen->extended && !MayReplace(prompts, {FileName8(chosen->path)})) return std::nullopt;
  return chosen->path;
}

}  // namespace downsight
