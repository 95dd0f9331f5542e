#pragma once
// A software model of the gauge: it takes the bytes the application writes, recognises its
// frames and answers each command as the tool does, from a flash memory, an EEPROM of 16 chunks,
// a battery record, a radio module and a live sensor. It knows no transport: callers hand it the
// received bytes with the current time and collect the reply bytes with the time each is due on
// the line (VirtualLinkEnvironment/SimSerialPort in-process, PtyToolServer on a pseudo-terminal).
//
// Answers: an acknowledgement 37 A1 00 01 97 followed by a data reply for reads (64 data bytes for
// lines, EEPROM chunks, firmware text, information status and battery), two acknowledgements for
// writes, erases, ping and reset, one acknowledgement for the format, and for a block read one
// block reply without acknowledgement. A frame with a bad checksum, length or marker, an unknown
// code or parameters outside the memory gets a rejection 37 A8 00 01 9E.
//
// The radio module keeps its own configuration. A radio read with mode 1 first takes the radio
// fields of the settings record (EEPROM chunk (0, 0)) into the module, as the application asks
// after saving the settings; a LoRa tool, which the application never sends mode 1, takes them
// when chunk (0, 0) is written.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FlashImage.h"
#include "ToolFaults.h"
#include "ToolProtocol.h"
#include "ToolRecords.h"

namespace downsight::sim {

constexpr int kLineBaud = 115200;
constexpr int kBitsPerByte = 10;
constexpr int kReservedBlockCount = 4;  // blocks 0..3 of sector 0
constexpr int kBadBlockBitmapBytes = 32;
// The time the tool takes, once an answer has left, to take up the next frame it has queued.
constexpr uint64_t kTurnaroundUs = 2000;

struct LiveCounts {
  uint32_t temperature = 0;  // 24-bit
  uint32_t pressure = 0;     // 24-bit
};

struct ToolConfig {
  uint8_t deviceType = kDeviceXBee915;
  int memoryId = 2;
  uint8_t sensorType = 4;     // SubID: 4 = P+T
  uint8_t identityExtra = 0;  // the fourth identity byte
  std::string firmware = "DS-SENSOR V2.14";
  // The information status word; unset means "0xFFFF while page 0 of the tool information block
  // is erased, else 0".
  std::optional<uint16_t> infoStatus;
  uint16_t serialNumber = 1234;
  std::vector<std::pair<int, int>> badBlocks;  // (sector, block) marked bad in the table
  std::vector<LiveCounts> liveCounts;          // cycled; empty = a default sequence
  uint32_t onTimeStartSeconds = 0;
  bool pace = false;          // replies leave at 115200 baud, 10 bits a byte
  uint32_t formatBusyMs = 0;  // after a format the tool answers nothing for this long
  size_t frameLogLimit = 100000;
};

// Reply bytes on their way to the application.
struct ToolOutput {
  uint64_t startUs = 0;  // when the first byte may leave
  Bytes bytes;
  bool splitEvents = false;  // each byte is its own receive event
  int baud = 0;              // 0: all bytes at startUs; else each byte after the line time

  // Time at which byte i has fully arrived.
  uint64_t ByteDueUs(size_t i) const;
  uint64_t EndUs() const { return bytes.empty() ? startUs : ByteDueUs(bytes.size() - 1); }
};

struct ReceivedFrame {
  uint64_t timeUs = 0;
  Bytes bytes;
  FrameError error = FrameError::None;
};

class VirtualTool {
 public:
  explicit VirtualTool(const ToolConfig& config = {});

  const ToolConfig& Config() const { return config_; }
  uint8_t DeviceType() const { return config_.deviceType; }
  int SectorCount() const { return flash_.sectorCount; }

  // Bytes from the application, received at nowUs (any clock, microseconds, not decreasing).
  void Receive(const uint8_t* data, size_t length, uint64_t nowUs);
  // Reply bytes produced since the last call, in the order they go out.
  std::vector<ToolOutput> TakeOutput();

  void SetPacing(bool pace) { config_.pace = pace; }
  void AddFault(const FaultSpec& spec) { faults_.Add(spec); }
  void ClearFaults() { faults_.Clear(); }
  // After a disconnect fault the tool answers nothing until reconnected.
  bool Disconnected() const { return disconnected_; }
  void Reconnect() { disconnected_ = false; }

  // Every frame received, good or bad, oldest first (at most frameLogLimit kept).
  const std::deque<ReceivedFrame>& FrameLog() const { return log_; }
  void ClearFrameLog() { log_.clear(); }
  std::function<void(const ReceivedFrame&)> onFrame;
  // Good frames received per command code.
  uint64_t CommandCount(uint8_t code) const { return counts_[code]; }

  FlashImage& Flash() { return flash_; }
  const FlashImage& Flash() const { return flash_; }
  Record64& EepromChunk(int a, int b) { return eeprom_[ChunkIndex(a, b)]; }
  const Record64& EepromChunk(int a, int b) const { return eeprom_[ChunkIndex(a, b)]; }
  BatteryRecord& Battery() { return battery_; }
  RadioModules& Radio() { return radio_; }
  // The packed coefficient set last written with the coefficient command (0xFF before).
  const std::array<uint8_t, kCoefficientSetBytes>& CoefficientSet() const { return coeffs_; }
  uint64_t CoefficientWrites() const { return coeffWrites_; }

  // The tool's own list of bad blocks and the table in sector 0, block 0 built from it.
  const std::vector<std::pair<int, int>>& BadBlocks() const { return badBlocks_; }
  void SetBadBlocks(const std::vector<std::pair<int, int>>& badBlocks);
  void WriteBadBlockTable();
  // Takes the bad-block list from the table in flash (after a load or an outside layout).
  void ReadBadBlockTable();

  uint16_t InfoStatusWord() const;
  void SetLiveCounts(const std::vector<LiveCounts>& counts);

  // The memory image: flash, EEPROM, battery, radio modules and coefficient set.
  bool SaveImage(const std::string& path, std::string* error) const;
  bool LoadImage(const std::string& path, std::string* error);

 private:
  static int ChunkIndex(int a, int b) { return (a & 3) * kEepromChunkIndexLimit + (b & 3); }
  void Handle(const RequestFrame& frame, uint64_t nowUs);
  // The frames answering a good request; empty when the tool stays silent.
  std::vector<Bytes> Execute(const RequestFrame& frame, uint64_t nowUs);
  std::vector<Bytes> ReadLine(const RequestFrame& frame);
  std::vector<Bytes> WriteChunk(const RequestFrame& frame);
  std::vector<Bytes> ReadBlock(const RequestFrame& frame);
  std::vector<Bytes> EraseBlock(const RequestFrame& frame);
  std::vector<Bytes> LiveCountsReply(uint64_t nowUs);
  void Format(uint64_t nowUs);
  void Emit(std::vector<Bytes> frames, const std::optional<FaultSpec>& fault, uint64_t readyUs);
  void Log(const RequestFrame& frame, uint64_t nowUs);

  ToolConfig config_;
  FlashImage flash_;
  std::array<Record64, kEepromChunkCount> eeprom_{};
  BatteryRecord battery_;
  RadioModules radio_;
  std::array<uint8_t, kCoefficientSetBytes> coeffs_{};
  uint64_t coeffWrites_ = 0;
  std::vector<std::pair<int, int>> badBlocks_;
  std::vector<LiveCounts> liveCounts_;
  size_t liveIndex_ = 0;
  uint64_t powerOnUs_ = 0;
  bool poweredOn_ = false;

  RequestParser parser_;
  FaultPlan faults_;
  bool disconnected_ = false;
  uint64_t busyUntilUs_ = 0;
  uint64_t lineFreeUs_ = 0;
  // While a held answer and those queued behind it go out: when the last of them ends.
  uint64_t backlogEndUs_ = 0;
  std::vector<ToolOutput> output_;
  std::deque<ReceivedFrame> log_;
  std::array<uint64_t, 256> counts_{};
};

}  // namespace downsight::sim
