/*
 * Translates the tool's small records between structs and fixed byte positions. ReplyData and
 * DecodeReplies are mirror images over the three radio layouts, while DefaultSettingsRecord and
 * ApplySettings share the settings offsets below. A changed position or width therefore has to be
 * changed on both sides of its pair.
 */
#include "ToolRecords.h"

#include <algorithm>
#include <cstring>

namespace downsight::sim {

namespace {

// Offsets in the settings record.
constexpr int kSetSerial = 0;
constexpr int kSetSensorType = 2;
constexpr int kSetSensorUnit = 3;
constexpr int kSetAtmospheric = 13;
// Written as 16 bits, bytes 17 and 18; ApplySettings reads only the low byte.
constexpr int kSetLoraMode = 17;
// XBee915 / LoRa900 layout.
constexpr int kSetWideWakeUp = 19;
// This layout and the ZigBee one give different meanings to the same bytes from 19 on, so the
// record can be read only with the device type known. Here the four wake-up bytes 19..22 put the
// transmit time at 23.
constexpr int kSetWideTransmit = 23;
// Holds the preamble id for XBee but the radio channel for LoRa; the network field likewise holds
// the LoRa sync word.
constexpr int kSetWidePreamble = 25;
constexpr int kSetWideNetwork = 26;
constexpr int kSetWidePower = 28;
constexpr int kSetWideDuration = 29;
constexpr int kSetWideSampleRate = 31;
// ZigBee24 layout.
constexpr int kSetZbSampleRate = 19;
constexpr int kSetZbWakeUp = 21;
constexpr int kSetZbTransmit = 25;
constexpr int kSetZbNetwork = 27;
constexpr int kSetZbPan = 29;
constexpr int kSetZbCoordinator = 31;
constexpr int kSetZbChannel = 33;
// Common tail.
constexpr int kSetEncryption = 34;
constexpr int kSetKey = 35;
constexpr int kSetKeyLength = 16;
// First byte after the key: 35 + 16 = 51.
constexpr int kSetFillFrom = 51;

constexpr int kBatteryRecordBytes = 9;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Lowest byte first, whatever the host's byte order: 60 becomes 3C 00 00 00.
void Put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  // Starts at the highest byte so that each shift makes room for the next lower one.
  for (int k = 3; k >= 0; --k) v = (v << 8) | p[k];
  return v;
}

}  // namespace

int SectorCountForMemoryId(int memoryId) {
  if (memoryId == 1) return 4;
  if (memoryId == 4) return 16;
  return 2;
}

Record64 BatteryRecord::Encode() const {
  Record64 r;
  // Bytes past the record keep this fill, as erased memory would read.
  r.fill(0xFF);
  Put16(&r[0], TotalCapacity);
  Put16(&r[2], UsedCapacity);
  Put16(&r[4], RemainingCapacity);
  Put16(&r[6], Voltage);
  // A negative temperature is kept as two's complement: -5 is stored as 0xFB, and Decode's cast to
  // int8_t restores it.
  r[8] = static_cast<uint8_t>(Temperature);
  static_assert(kBatteryRecordBytes == 9, "record bytes 0..8");
  return r;
}

// Needs nine readable bytes; the fill after them is not looked at.
BatteryRecord BatteryRecord::Decode(const uint8_t* bytes) {
  BatteryRecord b;
  b.TotalCapacity = Get16(bytes);
  b.UsedCapacity = Get16(bytes + 2);
  b.RemainingCapacity = Get16(bytes + 4);
  b.Voltage = Get16(bytes + 6);
  b.Temperature = static_cast<int8_t>(bytes[8]);
  return b;
}

void BatteryRecord::SetTotal(uint16_t total) {
  TotalCapacity = total;
  // With 300 used, a total of 1000 leaves 700. A total of 200 leaves 0, where a plain 16-bit
  // subtraction would wrap to 65436.
  RemainingCapacity = total > UsedCapacity ? static_cast<uint16_t>(total - UsedCapacity) : 0;
}

// Each layout fills its array exactly, for example XBee's last field at 24..27 of 28 bytes. A new
// field needs a larger length constant and a matching line in DecodeReplies.
Bytes RadioModules::ReplyData(uint8_t deviceType) const {
  if (deviceType == kDeviceLoRa900) {
    Bytes d(kLoraReplyBytes);
    d[0] = lora.radioChannel;
    d[1] = lora.loraMode;
    Put16(&d[2], lora.syncWord);
    d[4] = lora.powerLevel;
    return d;
  }
  if (deviceType == kDeviceXBee915) {
    Bytes d(kXBeeReplyBytes);
    d[0] = xbee.preambleId;
    Put16(&d[1], xbee.networkId);
    d[3] = xbee.broadcastMultiTransmits;
    d[4] = xbee.powerLevel;
    d[5] = xbee.unicastRetries;
    d[6] = xbee.networkHops;
    // Low byte first, so the default serial number puts 0xD4 in d[7] and 0x00 in d[14].
    for (int k = 0; k < 8; ++k) d[7 + k] = static_cast<uint8_t>(xbee.serialNumber >> (8 * k));
    d[15] = xbee.transmitOptions;
    // Five characters with no terminating zero, so they cannot be treated as a C string.
    for (int k = 0; k < 5; ++k) d[16 + k] = static_cast<uint8_t>(xbee.nodeIdentifier[k]);
    d[21] = xbee.sleepMode;
    d[22] = xbee.apiEnable;
    d[23] = xbee.baudRateCode;
    Put32(&d[24], xbee.deviceTypeIdentifier);
    return d;
  }
  if (deviceType == kDeviceZigBee24) {
    Bytes d(kZigBeeReplyBytes);
    d[0] = zigbee.channel;
    Put16(&d[1], zigbee.panId);
    Put16(&d[3], zigbee.sourceAddress);
    d[5] = zigbee.coordinatorEnable;
    d[6] = zigbee.encryptionEnable;
    d[7] = zigbee.macMode;
    d[8] = zigbee.randomDelay;
    d[9] = zigbee.sleepMode;
    Put16(&d[10], zigbee.timeBeforeSleep);
    Put16(&d[12], zigbee.sleepPeriod);
    d[14] = zigbee.apiEnable;
    d[15] = zigbee.baudRateCode;
    return d;
  }
  return Bytes(kXBeeReplyBytes, 0);
}

// The caller must supply at least 5, 28 and 16 bytes in this order; no lengths are checked. Every
// field of all three modules is overwritten.
void RadioModules::DecodeReplies(const uint8_t* l, const uint8_t* x, const uint8_t* z) {
  lora.radioChannel = l[0];
  lora.loraMode = l[1];
  lora.syncWord = Get16(l + 2);
  lora.powerLevel = l[4];

  xbee.preambleId = x[0];
  xbee.networkId = Get16(x + 1);
  xbee.broadcastMultiTransmits = x[3];
  xbee.powerLevel = x[4];
  xbee.unicastRetries = x[5];
  xbee.networkHops = x[6];
  xbee.serialNumber = 0;
  for (int k = 7; k >= 0; --k) xbee.serialNumber = (xbee.serialNumber << 8) | x[7 + k];
  xbee.transmitOptions = x[15];
  for (int k = 0; k < 5; ++k) xbee.nodeIdentifier[k] = static_cast<char>(x[16 + k]);
  xbee.sleepMode = x[21];
  xbee.apiEnable = x[22];
  xbee.baudRateCode = x[23];
  xbee.deviceTypeIdentifier = Get32(x + 24);

  zigbee.channel = z[0];
  zigbee.panId = Get16(z + 1);
  zigbee.sourceAddress = Get16(z + 3);
  zigbee.coordinatorEnable = z[5];
  zigbee.encryptionEnable = z[6];
  zigbee.macMode = z[7];
  zigbee.randomDelay = z[8];
  zigbee.sleepMode = z[9];
  zigbee.timeBeforeSleep = Get16(z + 10);
  zigbee.sleepPeriod = Get16(z + 12);
  zigbee.apiEnable = z[14];
  zigbee.baudRateCode = z[15];
}

// Reads all 64 bytes of the record. Module fields not assigned here, such as the XBee retries,
// keep their values, and an unknown device type changes nothing.
void RadioModules::ApplySettings(uint8_t deviceType, const uint8_t* record) {
  // Taken as real settings, an erased record would set values such as a network id of 0xFFFF. A
  // single byte other than 0xFF is enough for the record to be applied.
  if (std::all_of(record, record + kLineBytes, [](uint8_t b) { return b == 0xFF; })) return;
  if (deviceType == kDeviceLoRa900) {
    lora.radioChannel = record[kSetWidePreamble];
    lora.loraMode = record[kSetLoraMode];
    lora.syncWord = Get16(record + kSetWideNetwork);
    lora.powerLevel = record[kSetWidePower];
  } else if (deviceType == kDeviceXBee915) {
    xbee.preambleId = record[kSetWidePreamble];
    xbee.networkId = Get16(record + kSetWideNetwork);
    xbee.powerLevel = record[kSetWidePower];
  } else if (deviceType == kDeviceZigBee24) {
    zigbee.channel = record[kSetZbChannel];
    zigbee.panId = Get16(record + kSetZbPan);
  }
}

// Any device type other than XBee915 and LoRa900 gets the ZigBee layout.
Record64 DefaultSettingsRecord(const SettingsDefaults& d) {
  constexpr uint32_t kWakeUpSeconds = 60;
  constexpr uint16_t kTransmitMs = 1000;
  constexpr uint16_t kDurationQuarterHours = 96;  // 24 hours
  constexpr uint8_t kDefaultSampleSeconds = 10;
  constexpr uint16_t kZigBeeSampleRate = 10;
  constexpr uint16_t kZigBeeNetworkId = 1;
  constexpr char kKey[kSetKeyLength + 1] = "0123456789ABCDEF";

  // Bytes before the final fill that are not assigned below stay zero.
  Record64 r{};
  Put16(&r[kSetSerial], d.serialNumber);
  r[kSetSensorType] = d.sensorType;
  r[kSetSensorUnit] = 1;  // psi
  uint32_t atmospheric = 0;
  // Stores the float's bit pattern, not a rounded number: 14.7f is 0x416B3333, so bytes 13..16
  // become 33 33 6B 41.
  std::memcpy(&atmospheric, &d.atmosphericPsi, sizeof atmospheric);
  Put32(&r[kSetAtmospheric], atmospheric);

  // Freshly constructed, so the record carries the struct defaults and not a tool's current radio
  // state.
  const RadioModules modules;
  if (d.deviceType == kDeviceXBee915 || d.deviceType == kDeviceLoRa900) {
    const bool lora = d.deviceType == kDeviceLoRa900;
    Put16(&r[kSetLoraMode], lora ? modules.lora.loraMode : 0);
    Put32(&r[kSetWideWakeUp], kWakeUpSeconds);
    Put16(&r[kSetWideTransmit], kTransmitMs);
    r[kSetWidePreamble] = lora ? modules.lora.radioChannel : modules.xbee.preambleId;
    Put16(&r[kSetWideNetwork], lora ? modules.lora.syncWord : modules.xbee.networkId);
    r[kSetWidePower] = lora ? modules.lora.powerLevel : modules.xbee.powerLevel;
    Put16(&r[kSetWideDuration], kDurationQuarterHours);
    r[kSetWideSampleRate] = kDefaultSampleSeconds;
  } else {
    Put16(&r[kSetZbSampleRate], kZigBeeSampleRate);
    Put32(&r[kSetZbWakeUp], kWakeUpSeconds);
    Put16(&r[kSetZbTransmit], kTransmitMs);
    Put16(&r[kSetZbNetwork], kZigBeeNetworkId);
    Put16(&r[kSetZbPan], modules.zigbee.panId);
    Put16(&r[kSetZbCoordinator], 0);
    r[kSetZbChannel] = modules.zigbee.channel;
  }
  r[kSetEncryption] = 0;
  // Copies 16 characters and leaves out the array's terminating zero, which would otherwise spill
  // into byte 51.
  std::memcpy(&r[kSetKey], kKey, kSetKeyLength);
  std::fill(r.begin() + kSetFillFrom, r.end(), 0xFF);
  return r;
}

}  // namespace downsight::sim
