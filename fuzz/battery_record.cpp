// The battery record as the Tool page shows it. Input: the 64 record bytes (missing ones zero, as
// after a read without an answer), then a byte choosing the decimal separator.
// Properties: each capacity and the voltage show value / 100 with two decimals, the temperature
// as a signed byte; the total shown, typed back and set, gives the same two record bytes.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "link/DeviceLink.h"
#include "tool/ToolRecords.h"

using namespace downsight;
using namespace downsight::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  Bytes record = in.Take(64);
  record.resize(64, 0);
  const char separator = (in.Byte() & 1) ? ',' : '.';
  uint8_t words[64];
  for (int k = 0; k < 64; ++k) words[k] = record[k];

  const BatteryTexts t = DecodeBatteryRecord(words, separator);
  const std::string* hundredths[4] = {&t.total, &t.used, &t.remaining, &t.voltage};
  for (int i = 0; i < 4; ++i) {
    const unsigned value = record[2 * i] | (record[2 * i + 1] << 8);
    // value / 100 in single precision with two decimals, the separator in place of the point.
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(value / 100.0f));
    std::string e = expected;
    for (char& c : e)
      if (c == '.') c = separator;
    FUZZ_CHECK(*hundredths[i] == e);
  }
  FUZZ_CHECK(t.temperature == std::to_string(static_cast<int8_t>(record[8])));

  // The total as typed back into its edit and sent by "SET BAT".
  std::string typed = t.total;
  for (char& c : typed)
    if (c == separator) c = '.';
  const float total = std::strtof(typed.c_str(), nullptr);
  const auto bytes = BatteryTotalBytes(total);
  FUZZ_CHECK(bytes[0] == record[0] && bytes[1] == record[1]);
  return 0;
}
