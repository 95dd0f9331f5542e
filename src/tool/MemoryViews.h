#pragma once
// The Utilities page's memory views: hexadecimal dumps of blocks, pages, lines and EEPROM
// chunks, the lines of the bad-block table with their running count, and the reads behind them
// that a reply held back past its time-out does not change.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/LinkConstants.h"
#include "link/ToolMemoryMap.h"

namespace downsight {

constexpr int kEepromRows = 4;
constexpr int kEepromChunksPerRow = 4;
constexpr const char* kBadBlocksLabel = "  Bad Blocks: ";

// Two upper-case hexadecimal digits for each of `count` bytes, no separators.
std::string HexDump(const uint8_t* data, int count);

// The zero bits of `count` bytes.
int ZeroBits(const uint8_t* data, int count);

// One sector's line of the table: the 32 bitmap bytes in hex, "  Bad Blocks: " and the running
// count of bad blocks, to which this bitmap's zero bits are added first.
std::string BadBlockTableLine(const uint8_t* bitmap, int& runningCount);

class DeviceLink;

// Runs `read` until it is answered, again at once (up to the tool read's tries) while something
// but not its answer came during a try: a late reply to an earlier command.
bool ReadWhileAnswering(DeviceLink& link, const std::function<bool()>& read);

// The 64 bytes of `count` units, each read once by `read(unit)` (which leaves them in ReadData,
// zeros without an answer). A held-back reply must not change the view: a unit is read again at
// once when something but not its answer came during its read (a late reply to the unit before),
// and once more after the others when its own answer came after its time-out. A lost reply still
// shows zeros.
std::vector<std::array<uint8_t, kLineSize>> ReadUnits(DeviceLink& link, int count,
                                                      const std::function<bool(int)>& read);

}  // namespace downsight
