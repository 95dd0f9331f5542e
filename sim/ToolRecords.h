#pragma once
// The small records the virtual tool keeps beside its flash: the battery record, the radio
// module's own configuration for each of the three module types, and the default settings record
// of EEPROM chunk (0, 0). Numbers in these records are little-endian.
#include <array>
#include <cstdint>

#include "ToolProtocol.h"

namespace downsight::sim {

constexpr uint8_t kDeviceZigBee24 = 0x24;  // '$'
constexpr uint8_t kDeviceXBee915 = 0x25;   // '%'
constexpr uint8_t kDeviceLoRa900 = 0x29;   // ')'

// Sectors of 256 blocks by memory id: 4 for id 1, 16 for id 4, 2 for any other.
int SectorCountForMemoryId(int memoryId);

using Record64 = std::array<uint8_t, kLineBytes>;

struct BatteryRecord {
  uint16_t TotalCapacity = 1000;     // hundredths of Ah
  uint16_t UsedCapacity = 300;       // hundredths of Ah
  uint16_t RemainingCapacity = 700;  // hundredths of Ah
  uint16_t Voltage = 360;            // hundredths of V
  int8_t Temperature = 25;           // °C

  // The 64 bytes of the battery read: bytes 0..8 the record, 9..63 0xFF.
  Record64 Encode() const;
  static BatteryRecord Decode(const uint8_t* bytes);
  // A new total as the set-battery data carries it (bytes 0..1); the remaining capacity follows.
  void SetTotal(uint16_t total);
};

struct LoraModuleConfig {
  uint8_t radioChannel = 3;
  uint8_t loraMode = 1;  // LoraModeCode: 1 standard, 3 long range
  uint16_t syncWord = 0x1985;
  uint8_t powerLevel = 22;  // LoraPowerCode 16, 18, 20, 22
};

struct XBeeModuleConfig {
  uint8_t preambleId = 0;
  uint16_t networkId = 0x7FFF;
  uint8_t broadcastMultiTransmits = 3;
  uint8_t powerLevel = 2;
  uint8_t unicastRetries = 10;
  uint8_t networkHops = 7;
  uint64_t serialNumber = 0x0013A20041B2C3D4ULL;
  uint8_t transmitOptions = 0xC0;
  std::array<char, 5> nodeIdentifier{{'D', 'S', '0', '0', '1'}};
  uint8_t sleepMode = 0;
  uint8_t apiEnable = 1;
  uint8_t baudRateCode = 7;  // 115200
  uint32_t deviceTypeIdentifier = 0x00120000;
};

struct ZigBeeModuleConfig {
  uint8_t channel = 12;
  uint16_t panId = 0x2010;
  uint16_t sourceAddress = 1;
  uint8_t coordinatorEnable = 0;
  uint8_t encryptionEnable = 0;
  uint8_t macMode = 0;
  uint8_t randomDelay = 4;
  uint8_t sleepMode = 0;
  uint16_t timeBeforeSleep = 100;
  uint16_t sleepPeriod = 1000;
  uint8_t apiEnable = 1;
  uint8_t baudRateCode = 7;  // 115200
};

// Reply data lengths of the radio-configuration read (the data begin at frame byte 4).
constexpr int kLoraReplyBytes = 5;
constexpr int kXBeeReplyBytes = 28;
constexpr int kZigBeeReplyBytes = 16;

struct RadioModules {
  LoraModuleConfig lora;
  XBeeModuleConfig xbee;
  ZigBeeModuleConfig zigbee;

  // The data of the radio-configuration reply for a device type; an unknown type gets the
  // XBee layout's length of zeros.
  Bytes ReplyData(uint8_t deviceType) const;
  // Takes the radio fields of a settings record (EEPROM chunk (0, 0)) into the module of the
  // device type, as the tool does when told to reconfigure its radio. An erased record changes
  // nothing.
  void ApplySettings(uint8_t deviceType, const uint8_t* record);
  // Restores all three modules from their reply data (the memory image keeps them that way).
  void DecodeReplies(const uint8_t* lora, const uint8_t* xbee, const uint8_t* zigbee);
};

struct SettingsDefaults {
  uint8_t deviceType = kDeviceXBee915;
  uint8_t sensorType = 4;  // P+T
  uint16_t serialNumber = 1234;
  float atmosphericPsi = 14.7f;
};

// A plausible settings record for a fresh tool of the given radio module, laid out as the
// application writes it; the radio fields agree with the module defaults above.
Record64 DefaultSettingsRecord(const SettingsDefaults& defaults);

}  // namespace downsight::sim
