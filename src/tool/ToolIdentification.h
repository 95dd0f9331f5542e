#pragma once
// The full read of one tool (firmware, identity, information block, settings record) and the
// port search, without widgets: the window shows what these return.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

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
// settings chunk (0, 0). A missing identity answer leaves the tool unidentified (identity zero)
// rather than taking stale bytes; the settings are decoded into `settings` only when answered by
// an identified tool.
ToolReadResult ReadToolRecords(DeviceLink& link, ToolIdentity& identity, TToolSettings& settings);

// Sends the radio-configuration request with the given mode and waits up to 2000 ms; true when
// the reply came (it stays in ReceiveBuffer). Unknown device types send nothing.
bool SendRadioConfigRequest(DeviceLink& link, uint32_t deviceType, uint8_t mode);

// The not-found message of the port search by language index ("" for none).
std::string PortNotFoundMessage(int languageIndex);

}  // namespace downsight
