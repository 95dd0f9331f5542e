#pragma once
// The texts of the Utilities page's memory views: hexadecimal dumps of blocks, pages, lines and
// EEPROM chunks, and the lines of the bad-block table with their running count.
#include <cstdint>
#include <string>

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

}  // namespace downsight
