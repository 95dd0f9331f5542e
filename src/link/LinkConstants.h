#pragma once
// Sizes, time-outs and command codes of the serial link to the tool, in one place.
#include <cstdint>

namespace downsight {

constexpr int kTransmitBufferSize = 516;
constexpr int kReceiveBufferSize = 8208;
constexpr int kReadDataSize = 8193;
constexpr int kPageDataSize = 516;

constexpr int kLineSize = 64;
constexpr int kPageSize = 512;
constexpr int kBlockSize = 8192;
constexpr int kLinesPerPage = 8;
constexpr int kPagesPerBlock = 16;
constexpr int kBlocksPerSector = 256;
constexpr int kChunksPerPage = 8;
// Every byte of erased flash.
constexpr uint8_t kErasedByte = 0xFF;
// Reads of one flash block (or of a line whose answer decides a walk) before it counts as lost.
constexpr int kMaxBlockReads = 6;

// Data bytes the reads take from their data replies.
constexpr int kIdentityDataBytes = 4;
constexpr int kLiveCountsDataBytes = 9;
// The shortest radio module layout; the radio request names its module's own.
constexpr int kRadioConfigMinDataBytes = 5;

// Offsets of the reply data inside ReceiveBuffer.
constexpr int kReplyDataOffset = 4;
constexpr int kBlockDataOffset = 5;
constexpr int kBlockFrameLength = 8198;  // 0x37, four header bytes, 8192 data bytes, checksum

constexpr uint8_t kStartByte = 0x37;
constexpr uint8_t kMarker1 = 0xA8;
constexpr uint8_t kMarker2 = 0x55;
constexpr uint8_t kReplyAck = 0xA1;
constexpr uint8_t kReplyReject = 0xA8;

// Waits in milliseconds.
constexpr uint32_t kTimeoutShort = 1000;
constexpr uint32_t kTimeoutRadio = 2000;
constexpr uint32_t kTimeoutLong = 5000;
constexpr uint32_t kChunkPauseMs = 50;
constexpr uint32_t kPageRetryWindowMs = 2000;
constexpr uint32_t kCoefficientPauseMs = 2000;
// After an exchange that ended by its time-out, the line counts as settled once nothing has
// arrived for this long: far longer than the gaps inside a reply or between two answers a tool
// sends back to back, far shorter than any time-out. A line that never goes quiet is given up
// on after the limit.
constexpr uint32_t kSettleMs = 100;
constexpr uint32_t kSettleLimitMs = 5000;

// Serial settings of the port to the tool.
constexpr int kBaudRate = 115200;
constexpr int kSerialReadBufferSize = 65536;
constexpr int kMaxPortNumber = 255;

enum CommandCode : uint8_t {
  CmdIdentify = 0x00,
  CmdPing = 0x01,
  CmdReadLiveCounts = 0x02,
  CmdEraseBlock = 0x04,
  CmdFormat = 0x08,
  CmdReadLine = 0x10,
  CmdWriteChunk = 0x20,
  CmdReadBlock = 0x40,
  CmdReadFirmwareVersion = 0x46,
  CmdReadInfoStatus = 0x47,
  CmdWriteEeprom = 0x52,
  CmdReadEeprom = 0x54,
  CmdWriteCoefficients = 0x5A,
  CmdReadBattery = 0x5D,
  CmdSetBattery = 0x5E,
  CmdResetTool = 0x6E,
  CmdReadRadioConfig = 0x74,
};

}  // namespace downsight
