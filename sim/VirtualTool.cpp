/*
 * Turns request bytes into timed reply bytes for a simulated tool. Receive feeds the parser, and
 * Handle takes each frame through logging, the silent states, the checksum verdict and the fault
 * plan before Execute acts on memory and Emit schedules the answer. Memory changes at once, when
 * the frame is handled, even if its reply is held back; only the output times move. Handle, Emit
 * and Format share three time marks: busyUntilUs_ drops requests, lineFreeUs_ keeps replies from
 * overlapping, and backlogEndUs_ queues answers behind a held one. Callers must pass times that do
 * not decrease and collect replies with TakeOutput.
 */
#include "VirtualTool.h"

#include <algorithm>

namespace downsight::sim {

namespace {

constexpr uint8_t kCodeIdentify = 0x00;
constexpr uint8_t kCodePing = 0x01;
constexpr uint8_t kCodeLiveCounts = 0x02;
constexpr uint8_t kCodeErase = 0x04;
constexpr uint8_t kCodeFormat = 0x08;
constexpr uint8_t kCodeReadLine = 0x10;
constexpr uint8_t kCodeWriteChunk = 0x20;
constexpr uint8_t kCodeReadBlock = 0x40;
constexpr uint8_t kCodeFirmware = 0x46;
constexpr uint8_t kCodeInfoStatus = 0x47;
constexpr uint8_t kCodeWriteEeprom = 0x52;
constexpr uint8_t kCodeReadEeprom = 0x54;
constexpr uint8_t kCodeWriteCoefficients = 0x5A;
constexpr uint8_t kCodeReadBattery = 0x5D;
constexpr uint8_t kCodeSetBattery = 0x5E;
constexpr uint8_t kCodeReset = 0x6E;
constexpr uint8_t kCodeRadio = 0x74;

constexpr uint8_t kRadioModeReconfigure = 1;
constexpr int kToolInfoSector = 0;
constexpr int kToolInfoBlock = 3;
constexpr uint16_t kNoToolInformation = 0xFFFF;
constexpr uint16_t kToolInformationHeld = 0x0000;
constexpr uint32_t kCountMask = 0xFFFFFF;
constexpr uint8_t kCorruptionMask = 0x20;
constexpr int kDefaultNoiseBytes = 3;
constexpr int kDefaultDelayMs = 6000;
constexpr int kMaxNoiseBytes = 4096;
constexpr uint64_t kUsPerMs = 1000;
// A data reply: start byte, code, one byte, count, the data, the checksum.
constexpr size_t kReplyDataStart = 4;
// Four bytes stand before the data and the checksum follows it, so a reply with 64 data bytes is
// 69 bytes long.
constexpr size_t kReplyFrameOverhead = 5;
constexpr uint64_t kUsPerSecond = 1000000;

// Junk on the line never contains the start byte, so it is dropped before the reply's frames.
constexpr uint8_t kNoisePattern[] = {0x00, 0xFF, 0x55, 0xAA, 0x13, 0xFE, 0x80, 0x7F};

// Readings that wander a little around 14.7 psi and 25 °C, so averages and spreads move.
const std::vector<LiveCounts>& DefaultLiveCounts() {
  static const std::vector<LiveCounts> counts = {
      {5000000, 2008820}, {5000006, 2008834}, {4999997, 2008811}, {5000011, 2008845},
      {5000003, 2008826}, {4999994, 2008809}, {5000008, 2008838}, {5000001, 2008822},
  };
  return counts;
}

bool IsAck(const Bytes& f) {
  return f == AckFrame();
}

Bytes Answer64(uint8_t code, const uint8_t* data) {
  return DataReplyFrame(code, data, kLineBytes);
}

// Appends the low 24 bits, highest byte first: 0x0012ABCD becomes 12 AB CD. Bits above 24 are
// lost, so callers mask or cap the value beforehand.
void Put24(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

// Rounds up, so a byte is never due before its last bit has arrived. At 115200 baud byte 0 takes
// 86.8 us and is due 87 us after the start, byte 1 at 174 us. Each time is computed from startUs,
// not from the byte before, so the rounding does not add up over a long block.
uint64_t ToolOutput::ByteDueUs(size_t i) const {
  if (baud <= 0) return startUs;
  const uint64_t bits = static_cast<uint64_t>(i + 1) * kBitsPerByte;
  return startUs + (bits * kUsPerSecond + static_cast<uint64_t>(baud) - 1) / baud;
}

// Starts with erased memory and lays the settings record into chunk (0, 0). SetBadBlocks must run
// before WriteBadBlockTable, which builds the table from the list.
VirtualTool::VirtualTool(const ToolConfig& config)
    : config_(config), flash_(SectorCountForMemoryId(config.memoryId)) {
  for (Record64& chunk : eeprom_) chunk.fill(0xFF);
  SettingsDefaults defaults;
  defaults.deviceType = config_.deviceType;
  defaults.sensorType = config_.sensorType;
  defaults.serialNumber = config_.serialNumber;
  eeprom_[ChunkIndex(0, 0)] = DefaultSettingsRecord(defaults);
  coeffs_.fill(0xFF);
  SetLiveCounts(config_.liveCounts);
  SetBadBlocks(config_.badBlocks);
  WriteBadBlockTable();
}

// Replaces the list only; the table in flash changes when WriteBadBlockTable runs. Entries outside
// the memory are dropped here, which keeps the table writer within its sector lines.
void VirtualTool::SetBadBlocks(const std::vector<std::pair<int, int>>& badBlocks) {
  badBlocks_.clear();
  for (const auto& b : badBlocks)
    if (flash_.Contains(b.first, b.second)) badBlocks_.push_back(b);
}

void VirtualTool::WriteBadBlockTable() {
  uint8_t* table = flash_.Block(0, 0);
  std::fill(table, table + kBlockBytes, 0xFF);
  for (const auto& [sector, block] : badBlocks_) {
    uint8_t* bitmap = table + static_cast<size_t>(sector + 1) * kLineBytes;
    bitmap[block / 8] = static_cast<uint8_t>(bitmap[block / 8] & ~(1u << (block % 8)));
  }
}

// The inverse of WriteBadBlockTable. The list comes back ordered by sector and block, without
// duplicates, and a fully erased table gives an empty list.
void VirtualTool::ReadBadBlockTable() {
  badBlocks_.clear();
  const uint8_t* table = flash_.Block(0, 0);
  for (int s = 0; s < flash_.sectorCount; ++s) {
    const uint8_t* bitmap = table + static_cast<size_t>(s + 1) * kLineBytes;
    for (int b = 0; b < kBadBlockBitmapBytes * 8; ++b)
      if ((bitmap[b / 8] & (1u << (b % 8))) == 0) badBlocks_.emplace_back(s, b);
  }
}

// A configured word wins over the memory. Otherwise a single byte other than 0xFF in page 0 is
// enough to report that information is held.
uint16_t VirtualTool::InfoStatusWord() const {
  if (config_.infoStatus) return *config_.infoStatus;
  const uint8_t* page0 = flash_.Block(kToolInfoSector, kToolInfoBlock);
  const bool erased = std::all_of(page0, page0 + kPageBytes, [](uint8_t b) { return b == 0xFF; });
  return erased ? kNoToolInformation : kToolInformationHeld;
}

// Only the default readings are scaled for sensor type 5, for example 2008820 to 502205; a
// caller's counts are taken as given. The list is never left empty, which LiveCountsReply relies
// on for its modulo.
void VirtualTool::SetLiveCounts(const std::vector<LiveCounts>& counts) {
  liveCounts_ = counts.empty() ? DefaultLiveCounts() : counts;
  if (counts.empty() && config_.sensorType == 5) {
    // A quartz sensor reports its pressure count divided by 4.
    for (LiveCounts& c : liveCounts_) c.pressure /= 4;
  }
  liveIndex_ = 0;
}

// The first call switches the tool on, and its time is the origin of the on-time count. One call
// may complete no frame or several; all of them are handled with the same nowUs.
void VirtualTool::Receive(const uint8_t* data, size_t length, uint64_t nowUs) {
  if (!poweredOn_) {
    poweredOn_ = true;
    powerOnUs_ = nowUs;
  }
  std::vector<RequestFrame> frames;
  parser_.Feed(data, length, nowUs, &frames);
  for (const RequestFrame& f : frames) Handle(f, nowUs);
}

std::vector<ToolOutput> VirtualTool::TakeOutput() {
  std::vector<ToolOutput> out;
  // The swap hands over the pending replies and leaves output_ empty, so no reply is delivered
  // twice.
  out.swap(output_);
  return out;
}

void VirtualTool::Log(const RequestFrame& frame, uint64_t nowUs) {
  ReceivedFrame entry{nowUs, frame.bytes, frame.error};
  // The callback runs before the limit is looked at, so it sees every frame even when the limit is
  // 0 and nothing is kept.
  if (onFrame) onFrame(entry);
  if (config_.frameLogLimit == 0) return;
  if (log_.size() >= config_.frameLogLimit) log_.pop_front();
  log_.push_back(std::move(entry));
}

// The order matters: every frame is logged, even one the tool ignores, but only a valid frame that
// meets a listening tool is counted and shown to the fault plan. Bad frames therefore do not use
// up a fault's turn.
void VirtualTool::Handle(const RequestFrame& frame, uint64_t nowUs) {
  Log(frame, nowUs);
  // Frames that arrive while the tool is busy are lost, not queued. One arriving exactly at
  // busyUntilUs_ is handled.
  if (disconnected_ || nowUs < busyUntilUs_) return;
  if (!frame.Valid()) {
    // A frame cut short by a pause is simply dropped; a complete bad frame is rejected.
    if (frame.error != FrameError::Incomplete) Emit({RejectFrame()}, std::nullopt, nowUs);
    return;
  }
  const uint8_t code = frame.Code();
  ++counts_[code];
  // Only for these four commands are parameters 0 and 1 a sector and block, so only they can be
  // matched against a fault's position.
  const bool addressed = code == kCodeErase || code == kCodeReadLine || code == kCodeWriteChunk ||
                         code == kCodeReadBlock;
  const std::optional<FaultSpec> fault =
      faults_.Strike(code, addressed, frame.Parameter(0), frame.Parameter(1));
  if (fault) {
    // These three kinds return before Execute, so a write or erase they hit leaves the memory
    // unchanged. The other kinds let the command take effect and alter only its reply, in Emit.
    switch (fault->kind) {
      case FaultKind::NoReply:
        return;
      case FaultKind::Disconnect:
        disconnected_ = true;
        // Bytes of a half-received frame must not join those sent after a reconnect. Later frames
        // of the same Receive call are still logged, then dropped by the disconnected_ test.
        parser_.Reset();
        return;
      case FaultKind::Reject:
        Emit({RejectFrame()}, fault, nowUs);
        return;
      default:
        break;
    }
  }
  std::vector<Bytes> frames = Execute(frame, nowUs);
  if (!frames.empty()) Emit(std::move(frames), fault, nowUs);
}

// Applies the fault to the frames, then joins them into one output and finds its start time. The
// frames must not be empty, since some faults use the last one.
void VirtualTool::Emit(std::vector<Bytes> frames, const std::optional<FaultSpec>& fault,
                       uint64_t readyUs) {
  ToolOutput out;
  if (fault) {
    switch (fault->kind) {
      // The last frame is hit, so in a read it is the data reply and not the acknowledgement.
      // Without a parameter the middle byte is changed, index 34 of 69; a parameter past the end
      // wraps round.
      case FaultKind::CorruptByte: {
        Bytes& last = frames.back();
        const size_t index =
            fault->param ? static_cast<size_t>(*fault->param) % last.size() : last.size() / 2;
        last[index] ^= kCorruptionMask;
        break;
      }
      case FaultKind::DataBeforeAck:
        // Only an acknowledgement followed by data is swapped. Two acknowledgements or a single
        // frame go out as they are.
        if (frames.size() == 2 && IsAck(frames[0]) && !IsAck(frames[1]))
          std::swap(frames[0], frames[1]);
        break;
      case FaultKind::NoiseBefore: {
        // The noise goes in ahead of the frames in the same output, so with pacing it takes line
        // time and pushes the reply back. A negative parameter gives no noise.
        const int n = std::clamp(fault->param.value_or(kDefaultNoiseBytes), 0, kMaxNoiseBytes);
        for (int i = 0; i < n; ++i)
          out.bytes.push_back(kNoisePattern[static_cast<size_t>(i) % sizeof kNoisePattern]);
        break;
      }
      case FaultKind::Delay:
      case FaultKind::Hold:
        readyUs += static_cast<uint64_t>(fault->param.value_or(kDefaultDelayMs)) * kUsPerMs;
        break;
      case FaultKind::SplitReply:
        out.splitEvents = true;
        break;
      case FaultKind::ShortReply: {
        // A well-formed data reply with fewer data bytes than the command's layout.
        Bytes& last = frames.back();
        // Acknowledgements and replies without data are left alone. By default one data byte is
        // kept, so a 69-byte reply becomes a 6-byte one, rebuilt with a matching count and
        // checksum.
        if (last.size() > kReplyFrameOverhead && !IsAck(last)) {
          const size_t data = last.size() - kReplyFrameOverhead;
          const size_t kept = std::min(data, static_cast<size_t>(fault->param.value_or(1)));
          last = DataReplyFrame(last[1], last.data() + kReplyDataStart, kept);
        }
        break;
      }
      default:
        break;
    }
  }
  // A frame that came while the tool was held up waits for the answers ahead of it.
  const bool held = fault && fault->kind == FaultKind::Hold;
  const bool queued = readyUs < backlogEndUs_;
  // Say a hold keeps an unpaced answer until 3,000,000 us. A request at 1,000,000 us is then
  // answered at 3,002,000 and another at 1,500,000 us at 3,004,000, because each queued answer
  // moves the backlog's end.
  if (queued) readyUs = std::max(readyUs, backlogEndUs_ + kTurnaroundUs);
  for (const Bytes& f : frames) out.bytes.insert(out.bytes.end(), f.begin(), f.end());
  out.baud = config_.pace ? kLineBaud : 0;
  // An answer never starts before the previous one has left the line. After a plain delay later
  // answers therefore wait too, but without the turnaround time.
  out.startUs = std::max(readyUs, lineFreeUs_);
  lineFreeUs_ = out.EndUs();
  if (held || queued) backlogEndUs_ = out.EndUs();
  output_.push_back(std::move(out));
}

std::vector<Bytes> VirtualTool::Execute(const RequestFrame& frame, uint64_t nowUs) {
  const uint8_t code = frame.Code();
  switch (code) {
    case kCodeIdentify: {
      const uint8_t id[4] = {config_.deviceType, static_cast<uint8_t>(config_.memoryId),
                             config_.sensorType, config_.identityExtra};
      return {AckFrame(), DataReplyFrame(code, id, sizeof id)};
    }
    case kCodePing:
      return {AckFrame(), AckFrame()};
    case kCodeLiveCounts:
      return LiveCountsReply(nowUs);
    case kCodeErase:
      return EraseBlock(frame);
    case kCodeFormat:
      Format(nowUs);
      return {AckFrame()};
    case kCodeReadLine:
      return ReadLine(frame);
    case kCodeWriteChunk:
      return WriteChunk(frame);
    case kCodeReadBlock:
      return ReadBlock(frame);
    case kCodeFirmware: {
      uint8_t text[kLineBytes] = {};
      // The text is cut at 64 bytes and a shorter one is padded with zeros. A text of 64 bytes or
      // more has no terminating zero in the reply.
      const size_t n = std::min(config_.firmware.size(), sizeof text);
      std::copy(config_.firmware.begin(), config_.firmware.begin() + static_cast<long>(n), text);
      return {AckFrame(), Answer64(code, text)};
    }
    case kCodeInfoStatus: {
      // The parameter selects nothing on this model: every request gets the presence word.
      uint8_t status[kLineBytes] = {};
      const uint16_t word = InfoStatusWord();
      // Low byte first: a word of 0x1234 is sent as 34 12, and the other 62 bytes stay zero.
      status[0] = static_cast<uint8_t>(word);
      status[1] = static_cast<uint8_t>(word >> 8);
      return {AckFrame(), Answer64(code, status)};
    }
    case kCodeWriteEeprom: {
      const int a = frame.Parameter(2);
      const int b = frame.Parameter(3);
      // The check has to come before ChunkIndex, which keeps only the low two bits and would
      // silently turn index 4 into chunk 0.
      if (a >= kEepromChunkIndexLimit || b >= kEepromChunkIndexLimit) return {RejectFrame()};
      Record64& chunk = eeprom_[ChunkIndex(a, b)];
      std::copy(frame.Data(), frame.Data() + kLineBytes, chunk.begin());
      if (a == 0 && b == 0 && config_.deviceType == kDeviceLoRa900)
        radio_.ApplySettings(config_.deviceType, chunk.data());
      return {AckFrame(), AckFrame()};
    }
    case kCodeReadEeprom: {
      const int a = frame.Parameter(2);
      const int b = frame.Parameter(3);
      if (a >= kEepromChunkIndexLimit || b >= kEepromChunkIndexLimit) return {RejectFrame()};
      return {AckFrame(), Answer64(code, eeprom_[ChunkIndex(a, b)].data())};
    }
    case kCodeWriteCoefficients:
      std::copy(frame.Data(), frame.Data() + kCoefficientSetBytes, coeffs_.begin());
      ++coeffWrites_;
      return {AckFrame(), AckFrame()};
    case kCodeReadBattery:
      return {AckFrame(), Answer64(code, battery_.Encode().data())};
    case kCodeSetBattery: {
      const uint8_t* d = frame.Data();
      // Low byte first: data bytes 10 27 set the total to 0x2710, which is 10000.
      battery_.SetTotal(static_cast<uint16_t>(d[0] | (d[1] << 8)));
      return {AckFrame(), AckFrame()};
    }
    case kCodeReset:
      // A restart: the on-time and the live readings begin again, memory is kept.
      powerOnUs_ = nowUs;
      liveIndex_ = 0;
      return {AckFrame(), AckFrame()};
    case kCodeRadio:
      // The settings are taken before the reply is built, so the answer already shows the new
      // configuration.
      if (frame.Parameter(3) == kRadioModeReconfigure)
        radio_.ApplySettings(config_.deviceType, eeprom_[ChunkIndex(0, 0)].data());
      return {AckFrame(), DataReplyFrame(code, radio_.ReplyData(config_.deviceType))};
    default:
      return {RejectFrame()};
  }
}

std::vector<Bytes> VirtualTool::ReadLine(const RequestFrame& frame) {
  const int sector = frame.Parameter(0);
  const int block = frame.Parameter(1);
  const int page = frame.Parameter(2);
  const int line = frame.Parameter(3);
  if (!flash_.Contains(sector, block) || page >= kPagesPerBlockCount || line >= kLinesPerPageCount)
    return {RejectFrame()};
  const uint8_t* data = flash_.Block(sector, block) + page * kPageBytes + line * kLineBytes;
  return {AckFrame(), Answer64(frame.Code(), data)};
}

std::vector<Bytes> VirtualTool::WriteChunk(const RequestFrame& frame) {
  const int sector = frame.Parameter(0);
  const int block = frame.Parameter(1);
  const int page = frame.Parameter(2);
  const int chunk = frame.Parameter(3);
  if (!flash_.Contains(sector, block) || page >= kPagesPerBlockCount || chunk >= kLinesPerPageCount)
    return {RejectFrame()};
  // Programming flash only clears bits; an erase sets them again.
  uint8_t* target = flash_.Block(sector, block) + page * kPageBytes + chunk * kLineBytes;
  const uint8_t* data = frame.Data();
  // Writing 0x3C over 0xF0 leaves 0x30. Repeating the same write changes nothing, while new data
  // over a chunk that was not erased mixes with the old.
  for (int i = 0; i < kLineBytes; ++i) target[i] &= data[i];
  return {AckFrame(), AckFrame()};
}

std::vector<Bytes> VirtualTool::ReadBlock(const RequestFrame& frame) {
  const int sector = frame.Parameter(0);
  const int block = frame.Parameter(1);
  if (!flash_.Contains(sector, block)) return {RejectFrame()};
  // The header repeats the sector and block asked for. With no acknowledgement in front, a
  // corrupting fault lands in the block reply itself.
  const uint8_t header[4] = {frame.Code(), static_cast<uint8_t>(sector),
                             static_cast<uint8_t>(block), 0x00};
  return {BlockReplyFrame(header, flash_.Block(sector, block))};
}

// Any block may be erased, the bad-block table included. badBlocks_ is not touched, so a later
// format can write the table again.
std::vector<Bytes> VirtualTool::EraseBlock(const RequestFrame& frame) {
  const int sector = frame.Parameter(0);
  const int block = frame.Parameter(1);
  if (!flash_.Contains(sector, block)) return {RejectFrame()};
  uint8_t* b = flash_.Block(sector, block);
  std::fill(b, b + kBlockBytes, 0xFF);
  return {AckFrame(), AckFrame()};
}

std::vector<Bytes> VirtualTool::LiveCountsReply(uint64_t nowUs) {
  const LiveCounts& c = liveCounts_[liveIndex_ % liveCounts_.size()];
  liveIndex_ = (liveIndex_ + 1) % liveCounts_.size();
  // Whole seconds are counted, so 2,999,999 us gives 2. The sum is kept in 64 bits and capped at
  // 0xFFFFFF below, so the count stops there and does not wrap to 0.
  const uint64_t onTime = (nowUs - powerOnUs_) / kUsPerSecond + config_.onTimeStartSeconds;
  Bytes data;
  Put24(data, c.temperature & kCountMask);
  Put24(data, c.pressure & kCountMask);
  Put24(data, static_cast<uint32_t>(std::min<uint64_t>(onTime, kCountMask)));
  return {AckFrame(), DataReplyFrame(kCodeLiveCounts, data)};
}

void VirtualTool::Format(uint64_t nowUs) {
  // The tool's own format clears the job data and keeps its reserved blocks; the bad-block
  // table is rebuilt from the tool's knowledge of its bad blocks, since the application erases
  // every block, the table included, before it starts the format.
  for (int s = 0; s < flash_.sectorCount; ++s) {
    for (int b = 0; b < static_cast<int>(FlashImage::kBlocksPerSector); ++b) {
      // The reserved blocks are skipped, which keeps the tool information in block 3. Block 0 is
      // skipped as well, but is rewritten below.
      if (s == 0 && b < kReservedBlockCount) continue;
      uint8_t* block = flash_.Block(s, b);
      std::fill(block, block + kBlockBytes, 0xFF);
    }
  }
  WriteBadBlockTable();
  // The format's own acknowledgement still goes out, since Handle tests the busy time only when a
  // frame arrives.
  busyUntilUs_ = nowUs + static_cast<uint64_t>(config_.formatBusyMs) * kUsPerMs;
}

}  // namespace downsight::sim
