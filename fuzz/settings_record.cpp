// The settings record (EEPROM chunk (0, 0)) as the tool read decodes it. Input: a byte choosing
// the device type, then the 64 record bytes (missing ones erased).
// Properties: the members of the tool's layout and the common head and tail are taken from their
// bytes, those of the other layout are kept; the record written back from what was read gives
// the same bytes where the layout stores them (a negative wake-up period in its documented
// truncated form) and decodes to the same members.
#include <cstring>

#include "FuzzSupport.h"
#include "tool/ToolRecords.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

TToolSettings Sentinel() {
  TToolSettings s;
  s.SampleRate = 0x1111;
  s.NetworkId = 0x2222;
  s.PanId = 0x3333;
  s.CoordinatorAddress = 0x4444;
  s.RadioChannel = 0x55;
  s.PreambleId = 0x66;
  s.XBeeNetworkId = 0x7777;
  s.PowerLevel = 0x88;
  s.DefaultDuration = 0x9999;
  s.DefaultSampleRate = 0xAAAA;
  s.WakeUpPeriod = 0x0BBBBBBB;
  return s;
}

bool SameFloat(float a, float b) {
  return std::memcmp(&a, &b, 4) == 0;
}

uint32_t Le(const Bytes& r, int at, int n) {
  uint32_t v = 0;
  for (int k = 0; k < n; ++k) v |= static_cast<uint32_t>(r[at + k]) << (8 * k);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t typeChoice = in.Byte();
  static const uint32_t kTypes[] = {kDeviceZigBee24, kDeviceXBee915, kDeviceLoRa900};
  const uint32_t deviceType = typeChoice < 0xC0 ? kTypes[typeChoice % 3] : typeChoice;
  const Bytes record = AsBlock(in.Rest(), in.Remaining(), 64);
  uint8_t words[64];
  for (int k = 0; k < 64; ++k) words[k] = record[k];

  const bool xbee = UsesXBeeLayout(deviceType);
  const TToolSettings sentinel = Sentinel();
  TToolSettings s = sentinel;
  const uint16_t serial = DecodeToolSettings(words, deviceType, s);
  FUZZ_CHECK(serial == Le(record, 0, 2));
  FUZZ_CHECK(s.SensorType == record[2] && s.SensorUnit == record[3] && s.Reserved == record[4]);
  FUZZ_CHECK(s.LoraModeCode == Le(record, 17, 2));
  FUZZ_CHECK(s.EncryptionEnabled == record[34]);
  FUZZ_CHECK(std::memcmp(s.EncryptionKey.data(), &record[35], 16) == 0);
  const int wakeAt = xbee ? 19 : 21;
  FUZZ_CHECK(static_cast<uint32_t>(s.WakeUpPeriod) == Le(record, wakeAt, 4));
  if (xbee) {
    FUZZ_CHECK(s.TransmitInterval == Le(record, 23, 2) && s.PreambleId == record[25] &&
               s.XBeeNetworkId == Le(record, 26, 2) && s.PowerLevel == record[28] &&
               s.DefaultDuration == Le(record, 29, 2) && s.DefaultSampleRate == record[31]);
    FUZZ_CHECK(s.SampleRate == sentinel.SampleRate && s.NetworkId == sentinel.NetworkId &&
               s.PanId == sentinel.PanId && s.CoordinatorAddress == sentinel.CoordinatorAddress &&
               s.RadioChannel == sentinel.RadioChannel);
  } else {
    FUZZ_CHECK(s.SampleRate == Le(record, 19, 2) && s.TransmitInterval == Le(record, 25, 2) &&
               s.NetworkId == Le(record, 27, 2) && s.PanId == Le(record, 29, 2) &&
               s.CoordinatorAddress == Le(record, 31, 2) && s.RadioChannel == record[33]);
    FUZZ_CHECK(s.PreambleId == sentinel.PreambleId && s.XBeeNetworkId == sentinel.XBeeNetworkId &&
               s.PowerLevel == sentinel.PowerLevel &&
               s.DefaultDuration == sentinel.DefaultDuration &&
               s.DefaultSampleRate == sentinel.DefaultSampleRate);
  }

  // Written back.
  s.SerialNumber = serial;
  const std::array<uint8_t, 64> written = EncodeToolSettings(s, deviceType);
  const int layoutEnd = xbee ? 31 : 33;  // last byte the layout fills from the record
  for (int k = 0; k <= 50; ++k) {
    if (k >= wakeAt && k < wakeAt + 4) continue;
    if (k > layoutEnd && k < 34) {
      FUZZ_CHECK(written[k] == 0);  // bytes 32..33 of the XBee915/LoRa900 layout
      continue;
    }
    FUZZ_CHECK(written[k] == record[k]);
  }
  for (int k = 51; k < 64; ++k) FUZZ_CHECK(written[k] == 0xFF);
  // The wake-up period byte by byte: the quotient by 256^k truncated toward zero, low 8 bits.
  int64_t divisor = 1;
  for (int k = 0; k < 4; ++k, divisor *= 256)
    FUZZ_CHECK(written[wakeAt + k] == static_cast<uint8_t>((s.WakeUpPeriod / divisor) & 0xFF));
  if (s.WakeUpPeriod >= 0)
    for (int k = 0; k < 4; ++k) FUZZ_CHECK(written[wakeAt + k] == record[wakeAt + k]);

  uint8_t again[64];
  for (int k = 0; k < 64; ++k) again[k] = written[k];
  TToolSettings t = sentinel;
  FUZZ_CHECK(DecodeToolSettings(again, deviceType, t) == serial);
  FUZZ_CHECK(t.SensorType == s.SensorType && t.SensorUnit == s.SensorUnit &&
             SameFloat(t.Reserved1, s.Reserved1) && SameFloat(t.Reserved2, s.Reserved2) &&
             SameFloat(t.AtmosphericPressure, s.AtmosphericPressure) &&
             t.LoraModeCode == s.LoraModeCode && t.TransmitInterval == s.TransmitInterval &&
             t.EncryptionEnabled == s.EncryptionEnabled && t.EncryptionKey == s.EncryptionKey);
  FUZZ_CHECK(t.SampleRate == s.SampleRate && t.NetworkId == s.NetworkId && t.PanId == s.PanId &&
             t.CoordinatorAddress == s.CoordinatorAddress && t.RadioChannel == s.RadioChannel &&
             t.PreambleId == s.PreambleId && t.XBeeNetworkId == s.XBeeNetworkId &&
             t.PowerLevel == s.PowerLevel && t.DefaultDuration == s.DefaultDuration &&
             t.DefaultSampleRate == s.DefaultSampleRate);
  if (s.WakeUpPeriod >= 0) FUZZ_CHECK(t.WakeUpPeriod == s.WakeUpPeriod);

  // The texts shown from the record never fail.
  (void)AtmosphericText(s.AtmosphericPressure, '.');
  (void)EncryptionKeyText(s.EncryptionKey);
  return 0;
}
