// The radio module's reply as its read-out shows it. Input: a byte choosing the device type, then
// the reply frame as it lies in the receive buffer (data from byte 4; the rest zero).
// Properties: every edit shows its bytes in the documented form, so that the shown text reads
// back as the bytes; the reply counts as complete exactly when its count covers the layout.
#include <algorithm>
#include <map>

#include "FuzzSupport.h"
#include "link/LinkConstants.h"
#include "tool/ToolRecords.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

std::string Dec(uint32_t v) {
  return std::to_string(v);
}
// Fills the digits from the right, four bits per step, so short values are padded with zeros and
// bits above n digits are dropped: HexN(0x1A, 4) gives "001A".
std::string HexN(uint64_t v, int n) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string s(static_cast<size_t>(n), '0');
  for (int i = n - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 0xF];
  return s;
}
// Only 1 reads as enabled. For a byte above 1, otherDisabled chooses between "disabled" and an
// empty text.
std::string Enabled(uint8_t b, bool otherDisabled) {
  return b == 1 ? "enabled" : (b == 0 || otherDisabled) ? "disabled" : "";
}

}  // namespace

// The expected texts are built here from fixed byte offsets, independently of RadioConfigTexts, so
// a layout change there has to be repeated here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t choice = in.Byte();
  static const uint32_t kTypes[] = {kDeviceZigBee24, kDeviceXBee915, kDeviceLoRa900};
  // Three quarters of the choices pick a known type; from 0xC0 up the byte itself is the type,
  // which exercises types without a layout.
  const uint32_t type = choice < 0xC0 ? kTypes[choice % 3] : choice;
  static std::array<uint8_t, kReceiveBufferSize> frame;
  // The buffer is static, so bytes of the previous input would remain without this.
  frame.fill(0);
  const size_t n = std::min<size_t>(in.Remaining(), 64);
  std::copy(in.Rest(), in.Rest() + n, frame.begin());
  const uint8_t* b = frame.data();
  // Low byte first: 0x34 then 0x12 gives 0x1234.
  auto u16 = [&](int at) { return static_cast<uint32_t>(b[at] | (b[at + 1] << 8)); };

  std::map<RadioReadout, std::string> expected;
  int needed = 0;
  if (type == kDeviceLoRa900) {
    // Bytes 4 to 8.
    needed = 5;
    expected = {{RadioReadout::LoraInfoRadioChannel, Dec(b[4])},
                {RadioReadout::LoraInfoLoraMode, Dec(b[5])},
                {RadioReadout::LoraInfoSyncword, HexN(u16(6), 4)},
                {RadioReadout::LoraInfoPowerLevel, Dec(b[8])}};
  } else if (type == kDeviceXBee915) {
    // Bytes 4 to 31; the last four are the type identifier.
    needed = 28;
    std::string serial;
    // The eight bytes lie lowest first, so walking down from 18 puts the most significant digits
    // in front.
    for (int i = 18; i >= 11; --i) serial += HexN(b[i], 2);
    std::string node;
    // At most five characters, fewer when a zero byte comes first.
    for (int i = 20; i <= 24 && b[i] != 0; ++i) node.push_back(static_cast<char>(b[i]));
    // The upper half is widened before the shift, and both halves together fill the eight digits
    // shown.
    const uint64_t typeId = u16(28) | (static_cast<uint64_t>(u16(30)) << 16);
    expected = {{RadioReadout::XBEEPreambleIDRead, HexN(b[4], 2)},
                {RadioReadout::XBEENetworkIDRead, HexN(u16(5), 4)},
                {RadioReadout::BroadcastMultiTransmitsRead, HexN(b[7], 2)},
                {RadioReadout::XBEEPowerLevelRead, HexN(b[8], 2)},
                {RadioReadout::UnicaseRetriesRead, HexN(b[9], 2)},
                {RadioReadout::NetworkHopsRead, HexN(b[10], 2)},
                {RadioReadout::SerialNumberRead, serial},
                {RadioReadout::TransmitOptionsRead, HexN(b[19], 2)},
                {RadioReadout::NodeIdentifierRead, node},
                {RadioReadout::SleepModeRead, HexN(b[25], 2)},
                {RadioReadout::APIEnabledRead, Enabled(b[26], true)},
                {RadioReadout::BaudRateRead, b[27] == 7 ? "115200" : "ERROR:" + HexN(b[27], 2)},
                {RadioReadout::DeviceTypeIdentifierRead, HexN(typeId, 8)}};
  } else if (type == kDeviceZigBee24) {
    // Bytes 4 to 19.
    needed = 16;
    expected = {{RadioReadout::ZigBeeChannel, Dec(b[4])},
                {RadioReadout::PAN_ID, Dec(u16(5))},
                {RadioReadout::SourceAddress, Dec(u16(7))},
                {RadioReadout::CoordinatorEnable, Enabled(b[9], false)},
                {RadioReadout::EncryptionEnable, Enabled(b[10], false)},
                {RadioReadout::MACMode, Dec(b[11])},
                {RadioReadout::RandomDelay, Dec(b[12])},
                {RadioReadout::SleepMode, Dec(b[13])},
                {RadioReadout::TimebeforeSleep, Dec(u16(14))},
                {RadioReadout::SleepPeriod, Dec(u16(16))},
                {RadioReadout::APIEnable, Enabled(b[18], false)},
                {RadioReadout::ZigBeeBaudRate, b[19] == 7 ? "115200" : ""}};
  }

  const auto shown = RadioConfigTexts(type, b);
  // The loop below visits only the edits shown, so a missing one is noticed by this count. For a
  // type without a layout both sides must be empty.
  FUZZ_CHECK(shown.size() == expected.size());
  for (const auto& [edit, text] : shown) {
    const auto it = expected.find(edit);
    FUZZ_CHECK(it != expected.end() && it->second == text);
  }
  FUZZ_CHECK(RadioReplyDataBytes(type) == needed);
  // The count must take in one byte beyond the data: a LoRa900 reply needs b[3] of at least 6.
  // With needed at 0 no count makes the reply complete.
  FUZZ_CHECK(RadioReplyComplete(type, b) == (needed > 0 && b[3] >= needed + 1));
  return 0;
}
