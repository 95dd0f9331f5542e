/*
 * Puts each unconfirmed write into words and joins the names, in the order given, into one
 * sentence for the user. An empty list gives an empty text, which a caller can take as nothing to
 * report.
 */
#include "tool/SaveWrites.h"

namespace downsight {

namespace {

std::string WriteName(const UnconfirmedWrite& w) {
  switch (w.what) {
    case ToolWrite::InfoBlockErase:
      return "the erase of the tool information block";
    case ToolWrite::InfoPage:
      return "the tool information";
    case ToolWrite::SettingsRecord:
      return "the settings record";
    case ToolWrite::CommentPage:
      return "page " + std::to_string(w.commentPage) + " of the user comments";
    case ToolWrite::BatteryTotal:
      return "the battery total capacity";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "";
}

}  // namespace

std::string UnconfirmedWritesMessage(const std::vector<UnconfirmedWrite>& writes) {
  if (writes.empty()) return "";
  std::string text = "Not written to the tool (no answer, or refused): ";
  for (size_t i = 0; i < writes.size(); ++i) {
    if (i > 0) text += ", ";
    text += WriteName(writes[i]);
  }
  return text + ".";
}

}  // namespace downsight
