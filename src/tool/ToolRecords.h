#pragma once
// The records the tool keeps about itself: the information page and comments of the tool
// information block, the 64-byte settings record, the radio-module read-out, the battery record.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "link/LinkConstants.h"
#include "tool/ToolCodes.h"

namespace downsight {

constexpr uint16_t kNoToolInformation = 0xFFFF;

bool IsKnownDeviceType(uint32_t deviceType);
// Sectors of flash by memory id: 4 for id 1, 16 for id 4, else 2.
int SectorCountForMemId(uint32_t memId);
// The text of a sensor type code ("N/A", "Pressure", ... "Unknown").
std::string SensorTypeText(uint32_t subId);
// Default frequency band text of a device type ("" for an unknown type).
std::string FrequencyBandText(uint32_t deviceType);

// Two upper-case hexadecimal digits.
std::string Hex2(uint32_t value);

// ---- Tool information block (sector 0, block 3) ----
constexpr int kToolInfoSector = 0;
constexpr int kToolInfoBlock = 3;
constexpr int kToolInfoPage = 0;  // the information page; the comments follow from page 4
constexpr int kInfoFieldCount = 10;
constexpr int kInfoFieldSize = 20;
constexpr int kInfoFieldOffset = 20;
constexpr int kCommentFirstPage = 4;
constexpr int kCommentPageCount = 12;
constexpr int kCommentMaxBytes = kCommentPageCount * kPageSize;  // 6144
constexpr int kCommentOffset = kCommentFirstPage * kPageSize;    // 2048 within the block

// Field order of the information page: serial number, pressure rating, temperature rating, memory
// capacity, housing, transducer, maximum calibration pressure and temperature, calibration date,
// frequency band. `kInfoFieldStores0xFF` tells the three fields that keep 0xFF.
extern const bool kInfoFieldStores0xFF[kInfoFieldCount];

// Leading and trailing blanks and control characters removed.
std::string TrimText(const std::string& text);

struct InfoPageResult {
  bool ok = false;
  int failedField = -1;  // index into the field order
  bool tooLong = false;  // the field's text does not fit its 20 bytes (else it was empty)
};
// Lays out page 0 from the ten texts (8-bit characters), each trimmed; refuses an empty text or one
// longer than its field, before anything is laid out.
InfoPageResult BuildToolInfoPage(const std::array<std::string, kInfoFieldCount>& fields,
                                 std::array<uint8_t, kPageSize>& page);
// A field read back: its 20 bytes with every zero byte dropped.
std::string DecodeInfoField(const uint8_t* blockData, int field);
// The comments from byte 2048 of the block up to the first 0xFF or 6144 bytes.
std::string DecodeComments(const uint8_t* blockData);
// Comment pages to write: page p (4..15) with its 512 bytes, the last one filled up with 0xFF.
std::vector<std::pair<int, std::array<uint8_t, kPageSize>>> CommentPages(const std::string& text);

// ---- Settings record (EEPROM chunk (0, 0)) ----
constexpr int kSettingsChunkA = 0;
constexpr int kSettingsChunkB = 0;
constexpr int kSettingsRecordSize = 64;

// Byte offsets of the record's members, shared by its encoder and decoder. Bytes 19..33 have two
// layouts: ZigBee24, and XBee915 / LoRa900; from byte 51 on the record holds 0xFF.
namespace settings_offset {
constexpr int kSerialNumber = 0;  // 16 bits, low byte first, as every member of 16 or 32 bits
constexpr int kSensorType = 2;
constexpr int kSensorUnit = 3;
constexpr int kReserved = 4;
constexpr int kReserved1 = 5;     // single precision
constexpr int kReserved2 = 9;     // single precision
constexpr int kAtmospheric = 13;  // single precision
constexpr int kLoraModeCode = 17;
namespace xbee {
constexpr int kWakeUpPeriod = 19;
constexpr int kTransmitInterval = 23;
constexpr int kPreambleId = 25;
constexpr int kNetworkId = 26;
constexpr int kPowerLevel = 28;
constexpr int kDefaultDuration = 29;
constexpr int kDefaultSampleRate = 31;  // one byte
constexpr int kZeroBytes = 32;          // bytes 32 and 33 hold zero
}  // namespace xbee
namespace zigbee {
constexpr int kSampleRate = 19;
constexpr int kWakeUpPeriod = 21;
constexpr int kTransmitInterval = 25;
constexpr int kNetworkId = 27;
constexpr int kPanId = 29;
constexpr int kCoordinatorAddress = 31;
constexpr int kRadioChannel = 33;
}  // namespace zigbee
constexpr int kEncryptionEnabled = 34;
constexpr int kEncryptionKey = 35;  // 16 bytes
}  // namespace settings_offset

struct TToolSettings {
  uint16_t SerialNumber = 0;
  uint8_t SensorType = 0;
  uint8_t SensorUnit = 0;
  uint8_t Reserved = 0;
  float Reserved1 = 0, Reserved2 = 0;
  float AtmosphericPressure = 0;  // psi
  uint16_t LoraModeCode = 0;
  uint16_t SampleRate = 0;
  int32_t WakeUpPeriod = 0;
  uint16_t TransmitInterval = 0;
  uint16_t NetworkId = 0;  // ZigBee24 layout
  uint16_t PanId = 0;
  uint16_t CoordinatorAddress = 0;
  uint8_t RadioChannel = 0;
  uint8_t PreambleId = 0;
  uint16_t XBeeNetworkId = 0;  // XBee915 / LoRa900 layout
  uint8_t PowerLevel = 0;
  uint8_t EncryptionEnabled = 0;
  std::array<uint8_t, 16> EncryptionKey{};
  uint16_t DefaultSampleRate = 0;
  uint16_t DefaultDuration = 0;  // quarter hours
};

constexpr uint16_t kZigBeePanId = 0x2010;
// True for the XBee915 / LoRa900 layout of bytes 19..33.
bool UsesXBeeLayout(uint32_t deviceType);
// The 64 record bytes; bytes 51..63 are 0xFF.
std::array<uint8_t, kSettingsRecordSize> EncodeToolSettings(const TToolSettings& s,
                                                            uint32_t deviceType);
// Decodes the record into `s`: every member but SerialNumber (returned), the members of the
// tool's layout, and the encryption flag and key; members of the other layout are kept.
uint16_t DecodeToolSettings(const uint8_t* data, uint32_t deviceType, TToolSettings& s);
// Quarter hours of a default duration in hours, clamped to 1..2880 hours.
uint16_t DefaultDurationQuarterHours(double hours);
// Whole seconds of a default sample rate, clamped to 1..60.
uint16_t DefaultSampleRateSeconds(double seconds);
// The encryption key bytes: the first 16 characters, padded with zero bytes.
std::array<uint8_t, 16> EncryptionKeyBytes(const std::string& key);
// The key as the edit shows it: the 16 bytes with zero bytes dropped.
std::string EncryptionKeyText(const std::array<uint8_t, 16>& key);
// The atmospheric pressure as shown: two decimals after rounding to three significant digits.
std::string AtmosphericText(float psi, char decimalSeparator = '.');

// ---- Radio module ----
uint16_t LoraModeToIndex(uint16_t code);
uint16_t IndexToLoraMode(int32_t index);
uint16_t LoraPowerToIndex(uint16_t code);
uint16_t IndexToLoraPower(int32_t index);

// The read-outs of the module's configuration, each shown in an edit of its module's group box:
// LoRa900, XBee915, ZigBee24 in that order.
enum class RadioReadout {
  LoraInfoRadioChannel,
  LoraInfoLoraMode,
  LoraInfoSyncword,
  LoraInfoPowerLevel,
  XBEEPreambleIDRead,
  XBEENetworkIDRead,
  BroadcastMultiTransmitsRead,
  XBEEPowerLevelRead,
  UnicaseRetriesRead,
  NetworkHopsRead,
  SerialNumberRead,
  TransmitOptionsRead,
  NodeIdentifierRead,
  SleepModeRead,
  APIEnabledRead,
  BaudRateRead,
  DeviceTypeIdentifierRead,
  ZigBeeChannel,
  PAN_ID,
  SourceAddress,
  CoordinatorEnable,
  EncryptionEnable,
  MACMode,
  RandomDelay,
  SleepMode,
  TimebeforeSleep,
  SleepPeriod,
  APIEnable,
  ZigBeeBaudRate,
};
constexpr int kRadioReadoutCount = static_cast<int>(RadioReadout::ZigBeeBaudRate) + 1;  // 29

// The module's read-outs and their texts, from the whole reply frame (data from byte 4). Empty
// for an unknown device type.
std::vector<std::pair<RadioReadout, std::string>> RadioConfigTexts(uint32_t deviceType,
                                                                   const uint8_t* replyFrame);
// Data bytes of the reply that the module's read-out takes: 5 LoRa900, 28 XBee915, 16 ZigBee24,
// 0 for an unknown type.
int RadioReplyDataBytes(uint32_t deviceType);
// True when the reply frame carries all of them (its count byte 3 counts the data and the
// checksum), so that no field is taken from what an earlier frame left in the buffer.
bool RadioReplyComplete(uint32_t deviceType, const uint8_t* replyFrame);

// ---- Battery record ----
struct BatteryTexts {
  std::string total, used, remaining, voltage, temperature;
};
BatteryTexts DecodeBatteryRecord(const uint8_t* data, char decimalSeparator = '.');
// Hundredths shown with two decimals: 1234 -> "12.34".
std::string HundredthsText(uint16_t value, char decimalSeparator = '.');
constexpr double kMaxBatteryTotal = 655.35;

}  // namespace downsight
