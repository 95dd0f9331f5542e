#pragma once
// The full read of one tool (firmware, identity, information block, settings record) and the
// port search, without widgets: the window shows what these return.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/DeviceLink.h"
#include "tool/ToolRecords.h"

namespace downsight {

// Identity values, zero until the first tool read.
struct ToolIdentity {
  uint32_t DeviceType = 0;
  uint32_t MemID = 0;
  uint32_t SubID = 0;
  int32_t SectorCount = 0;
  int32_t PolynomialOrder = 0;
};

constexpr int32_t kPolynomialOrder = 4;

// Tries of each read of the tool read (identity, firmware, information status and block, settings
// chunk, radio configuration, battery) before it counts as unanswered: one corrupt or lost reply
// from a tool that answered its pings must not make it look absent or empty.
constexpr int kToolReadTries = 3;

// The tries of the reads of one tool read. Each read gets kToolReadTries once the tool has
// answered: the pings before the read, or any byte since the read began (a corrupt reply's
// among them). While nothing at all has come, a try that got no byte is not repeated: no tool
// is there, and its reads must not multiply their time-outs.
class ToolReadTries {
 public:
  ToolReadTries(const DeviceLink& link, bool toolAnswered);
  // Runs `read` until it returns true, as often as the rule above allows, the next try at once
  // after a failed one; none after the port has gone. Returns the last result.
  bool Read(const std::function<bool()>& read);
  // Whether the tool has answered: its pings, or any byte since these reads began.
  bool ToolHasSent() const;

 private:
  const DeviceLink& link_;
  uint64_t bytesAtStart_;
  bool toolAnswered_;
};

// One read of a tool known to answer: kToolReadTries at most.
bool ReadWithTries(const DeviceLink& link, const std::function<bool()>& read);

struct ToolReadResult {
  std::string firmware;  // "UNKNOWN" without an answer
  bool identityAnswered = false;
  uint8_t identity[4] = {};
  uint16_t presence = 0;  // kNoToolInformation: the tool holds no information
  bool infoBlockAnswered = false;
  std::array<std::string, kInfoFieldCount> infoFields;  // 8-bit texts
  std::string comments;                                 // 8-bit text
  bool settingsAnswered = false;
  bool settingsDecoded = false;  // answered by an identified tool
  uint16_t serialNumber = 0;
};

// Reads firmware, identity, information status, the information block (sector 0, block 3) and the
// settings chunk (0, 0), each with the tries of ToolReadTries; `toolAnswered` when the tool has
// just answered its pings. A missing identity answer leaves the
// tool unidentified (identity zero) rather than taking stale bytes; the settings are decoded into
// `settings` only when answered by an identified tool, and `settings` is cleared otherwise.
ToolReadResult ReadToolRecords(DeviceLink& link, ToolIdentity& identity, TToolSettings& settings,
                               bool toolAnswered = false);

// Sends the radio-configuration request with the given mode and waits up to 2000 ms; true when
// the reply came (it stays in ReceiveBuffer). Unknown device types send nothing. One try: the
// caller repeats a plain read.
bool SendRadioConfigRequest(DeviceLink& link, uint32_t deviceType, uint8_t mode);

// The radio module's configuration: whether the tool answered the request, and the read-outs of a
// reply that is complete for the module's layout (none otherwise). Both flags are cleared after.
struct RadioConfigRead {
  bool answered = false;
  std::vector<std::pair<RadioReadout, std::string>> texts;
};
RadioConfigRead ReadRadioConfiguration(DeviceLink& link, uint32_t deviceType, uint8_t mode);

// The not-found message of the port search by language index ("" for none).
std::string PortNotFoundMessage(int languageIndex);

}  // namespace downsight
