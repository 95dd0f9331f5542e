// The tool's memory map: the usable-block bits of a sector and the data blocks they leave.
#include <gtest/gtest.h>

#include "link/ToolMemoryMap.h"

namespace downsight {
namespace {

TEST(BadBlockBitmap, BitsAndReservedBlocks) {
  uint8_t line[64] = {};
  line[0] = 0xF1;   // blocks 0, 4..7
  line[1] = 0x02;   // block 9
  line[31] = 0xC0;  // blocks 254, 255
  const BadBlockBitmap bm = BadBlockBitmap::FromLine(line);
  EXPECT_TRUE(IsUsableDataBlock(bm, 1, 0));
  EXPECT_FALSE(IsUsableDataBlock(bm, 0, 0));  // reserved
  EXPECT_FALSE(IsUsableDataBlock(bm, 1, 1));
  EXPECT_TRUE(IsUsableDataBlock(bm, 0, 4));
  EXPECT_TRUE(IsUsableDataBlock(bm, 0, 9));
  EXPECT_FALSE(IsUsableDataBlock(bm, 0, 8));
  EXPECT_TRUE(IsUsableDataBlock(bm, 3, 254));
  EXPECT_FALSE(IsUsableDataBlock(bm, 3, 255));  // never a data block
}

}  // namespace
}  // namespace downsight
