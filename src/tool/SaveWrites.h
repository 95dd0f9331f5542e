#pragma once
// The writes of the Tool pages' saves that the tool did not confirm, and the message that names
// them.
#include <cstdint>
#include <string>
#include <vector>

namespace downsight {

enum class ToolWrite {
  InfoBlockErase,  // the erase of the tool information block
  InfoPage,        // page 0 of the block: the ten information texts
  SettingsRecord,  // EEPROM chunk (0, 0)
  CommentPage,     // a page of the user comments
  BatteryTotal,    // the battery's total capacity
};

struct UnconfirmedWrite {
  ToolWrite what = ToolWrite::SettingsRecord;
  int commentPage = 0;  // CommentPage: 1 for the first page of the comments
  // The frame that carried a write of one frame (DeviceLink::SentFrames); 0 for the others.
  uint64_t frame = 0;
  bool operator==(const UnconfirmedWrite& o) const {
    return what == o.what && commentPage == o.commentPage;
  }
};

// "Not written to the tool (no answer, or refused): the settings record, page 2 of the user
// comments." for the writes in order; "" for none.
std::string UnconfirmedWritesMessage(const std::vector<UnconfirmedWrite>& writes);

}  // namespace downsight
