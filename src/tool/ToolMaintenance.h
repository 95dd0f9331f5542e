#pragma once
// Erase of the job data, format and reset of the tool, without widgets: the walks over the
// tool's blocks, the erase's progress arithmetic and the texts the window shows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/DeviceLink.h"
#include "link/ToolMemoryMap.h"

namespace downsight {

// Every sector counts its blocks 0..254 toward the erase's total, reserved and bad ones too.
constexpr uint32_t kEraseBlocksPerSector = kLastDataBlock + 1;

constexpr const char* kEraseQuestion = "Erase All Data Files in Sensor?";
constexpr const char* kErasingStatus = "Erasing";
constexpr const char* kEraseProgressTitle = "Erase Progress";
constexpr const char* kEraseProgressMessage = "Erasing memory, please wait......";
constexpr const char* kEraseMessageTitle = "Erase Jobs";
constexpr const char* kFormatQuestion = "Do you really want to FORMAT the Tool?";
constexpr const char* kFormattingText = "Formatting - Wait 2 minutes until the tool is formatted.";
constexpr const char* kFormatMessageTitle = "Format Tool";

// The progress window's figures after `erased` of `total` blocks, `elapsedMs` after the first
// erase began: whole milliseconds per block (truncated), the seconds left for the blocks not
// erased (fraction cut off) and the percent done (truncated).
struct EraseProgressPoint {
  int32_t percent = 0;
  int64_t remainingSeconds = 0;
};
EraseProgressPoint EraseProgress(uint32_t erased, uint32_t total, uint32_t elapsedMs);

struct EraseHooks {
  // The status cell: S * 256 + B after every block 0..254 of sector S.
  std::function<void(int32_t)> status;
  // After every erased block: the percent and the remaining-time text.
  std::function<void(int32_t percent, const std::string& timeText)> progress;
};

struct EraseOutcome {
  bool result = false;  // every sector's usable data blocks erased
  uint32_t erased = 0;  // blocks for which an erase was sent (a retry counted once)
  uint32_t total = 0;
  std::vector<int32_t> skippedSectors;  // bad-block bitmap unanswered twice: nothing erased there
  int32_t stopSector = -1;              // a block whose erase and retry both went unanswered
  int32_t stopBlock = -1;
  bool closed = false;                // the window closed the port: ended without a word
  std::vector<std::string> messages;  // what the user is told, in order
};

// Erases every usable data block of every sector in walk order, reading each sector's bad-block
// bitmap first. An unanswered bitmap read is tried once more; a sector whose bitmap stays
// unanswered is passed over and reported. An unanswered block erase is tried once more; when
// that too goes unanswered the erase ends there, as the tool has stopped answering.
EraseOutcome EraseJobData(DeviceLink& link, int32_t sectorCount, const EraseHooks& hooks);

struct FormatOutcome {
  bool formatStarted = false;  // every block erased and the format command acknowledged
  int32_t failedSector = -1;   // the first block whose erase and retry went unanswered
  int32_t failedBlock = -1;
  bool closed = false;  // the window closed the port: ended without a word
  std::string message;  // empty when the format was started or the port closed
};

// Erases every block 0..255 of every sector, reserved and bad blocks included, calling
// `counter` with S * 256 + B after each, then starts the tool's own format. An erase without an
// answer is sent once more; when that too goes unanswered the format ends there, and no format
// command is sent.
FormatOutcome FormatTool(DeviceLink& link, int32_t sectorCount,
                         const std::function<void(int32_t)>& counter);

// Sends the reset command and waits for its answer or 5000 ms; the answer is not examined.
void ResetTool(DeviceLink& link);

}  // namespace downsight
