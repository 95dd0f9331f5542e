// The tool information block (sector 0, block 3) as the tool read decodes it: the ten fields of
// the information page and the comments. Input: the block's bytes (the rest erased).
// Properties: a field is its 20 bytes without the zero bytes, the comments run from page 4 to the
// first 0xFF or 6144 bytes; what was read, written back by the save, reads back as the save
// stores it (trimmed, 0xFF dropped where the field skips it) and the comments unchanged.
#include "FuzzSupport.h"
#include "tool/ToolRecords.h"

using namespace downsight;
using namespace downsight::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bytes block(8192);
  static std::vector<uint8_t> words(8192), back(8192);
  std::fill(block.begin(), block.end(), 0xFF);
  std::copy(data, data + std::min<size_t>(size, 8192), block.begin());
  for (size_t k = 0; k < 512; ++k) words[k] = block[k];
  for (size_t k = kCommentOffset; k < 8192; ++k) words[k] = block[k];

  std::array<std::string, kInfoFieldCount> fields;
  for (int f = 0; f < kInfoFieldCount; ++f) {
    fields[f] = DecodeInfoField(words.data(), f);
    std::string expected;
    for (int j = 0; j < kInfoFieldSize; ++j) {
      const uint8_t c = block[kInfoFieldOffset + kInfoFieldSize * f + j];
      if (c != 0) expected.push_back(static_cast<char>(c));
    }
    FUZZ_CHECK(fields[f] == expected);
  }
  const std::string comments = DecodeComments(words.data());
  size_t n = 0;
  while (n < static_cast<size_t>(kCommentMaxBytes) && block[kCommentOffset + n] != 0xFF) ++n;
  FUZZ_CHECK(comments ==
             std::string(block.begin() + kCommentOffset, block.begin() + kCommentOffset + n));

  // The save of what was read: page 0 from the fields, the comment pages over an erased block.
  std::array<uint8_t, 512> page;
  const InfoPageResult built = BuildToolInfoPage(fields, page);
  std::array<std::string, kInfoFieldCount> stored;
  bool allFit = true;
  for (int f = 0; f < kInfoFieldCount; ++f) {
    stored[f] = TrimText(fields[f]);
    allFit =
        allFit && !stored[f].empty() && stored[f].size() <= static_cast<size_t>(kInfoFieldSize);
  }
  FUZZ_CHECK(built.ok == allFit);
  if (built.ok) {
    for (int j = 0; j < 512; ++j) back[j] = page[j];
    for (int j = 0; j < kInfoFieldOffset; ++j) FUZZ_CHECK(page[j] == 0);
    for (int j = kInfoFieldOffset + kInfoFieldSize * kInfoFieldCount; j < 512; ++j)
      FUZZ_CHECK(page[j] == 0);
    for (int f = 0; f < kInfoFieldCount; ++f) {
      std::string expected;
      for (char c : stored[f])
        if (c != '\xFF' || kInfoFieldStores0xFF[f]) expected.push_back(c);
      FUZZ_CHECK(DecodeInfoField(back.data(), f) == expected);
    }
  } else {
    FUZZ_CHECK(built.failedField >= 0 && built.failedField < kInfoFieldCount);
    FUZZ_CHECK(built.tooLong == !stored[built.failedField].empty());
  }

  std::fill(back.begin() + kCommentOffset, back.end(), 0xFF);
  int expectedPage = kCommentFirstPage;
  for (const auto& [p, bytes] : CommentPages(comments)) {
    FUZZ_CHECK(p == expectedPage++ && p < kCommentFirstPage + kCommentPageCount);
    for (int j = 0; j < 512; ++j) back[p * 512 + j] = bytes[j];
  }
  FUZZ_CHECK(DecodeComments(back.data()) == comments);
  return 0;
}
