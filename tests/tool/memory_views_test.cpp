// The memory views' texts: hex dumps and the lines of the bad-block table.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tool/MemoryViews.h"

namespace downsight {
namespace {

TEST(MemoryViews, HexDumpIsUpperCasePairsWithoutSeparators) {
  const uint8_t entries[] = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
  EXPECT_EQ(HexDump(entries, 5), "000FA5FF10");
  const uint8_t bytes[] = {0xDE, 0xAD};
  EXPECT_EQ(HexDump(bytes, 2), "DEAD");
  EXPECT_EQ(HexDump(bytes, 0), "");
  // A whole block of 8192 bytes, at two digits a byte, must come out as 16384 digits with nothing
  // cut off.
  std::array<uint8_t, 8192> block{};
  EXPECT_EQ(HexDump(block.data(), 8192), std::string(16384, '0'));
}

TEST(MemoryViews, TheTableLinesCarryARunningCountOfZeroBits) {
  std::array<uint8_t, 32> sector0;
  sector0.fill(0xFF);
  sector0[0] = 0xF0;  // four bad
  std::array<uint8_t, 32> sector1;
  sector1.fill(0xFF);
  // A clear bit marks a bad block, numbered byte * 8 + bit: bit 7 of byte 31 is block 255, bit 0
  // of byte 1 is block 8.
  sector1[31] = 0x7F;  // block 255
  sector1[1] = 0xFE;   // block 8
  int count = 0;
  EXPECT_EQ(BadBlockTableLine(sector0.data(), count),
            "F0" + std::string(62, 'F') + "  Bad Blocks: 4");
  EXPECT_EQ(BadBlockTableLine(sector1.data(), count),
            "FFFE" + std::string(58, 'F') + "7F  Bad Blocks: 6");
  // 32 zero bytes count as 256 bad blocks on top of the 6 already in count, which the caller keeps
  // from line to line.
  std::array<uint8_t, 32> unanswered{};
  EXPECT_EQ(BadBlockTableLine(unanswered.data(), count),
            std::string(64, '0') + "  Bad Blocks: 262");
  EXPECT_EQ(count, 262);
}

}  // namespace
}  // namespace downsight
