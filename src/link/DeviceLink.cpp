/*
 * Frames commands for a tool on a serial line, sends them and assembles the replies byte by byte
 * or as whole block frames. Each operation builds its frame in TransmitBuffer, sends it through
 * SendFrame and then waits while events run; the port's handler fills ReceiveBuffer and sets
 * AckReceived and ReplyReady, which end the wait. The operations share these buffers and flags, so
 * a reply has to be used before the next frame is built. When a wait fails the line is marked
 * unsure, and the next send first discards input until the line falls quiet, so that a late reply
 * isn't taken for the new command's answer.
 */
#include "link/DeviceLink.h"

#include <QByteArray>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "link/LinkLogging.h"

// The warning threshold keeps the debug lines below switched off until a logging rule enables the
// category.
Q_LOGGING_CATEGORY(lcLink, "downsight.link", QtWarningMsg)

namespace downsight {

namespace {

// EEPROM frames carry the settings record with its encryption key: only their head is logged.
bool CarriesSecret(uint8_t code) {
  return code == CmdWriteEeprom || code == CmdReadEeprom;
}

// With redact, the first five bytes are shown: the two lead bytes, the start byte, the code and
// the length. Parameters and data are only counted.
void LogBytes(const char* what, const uint8_t* data, int n, bool redact) {
  if (!lcLink().isDebugEnabled()) return;
  const int shown = redact ? std::min(n, 5) : n;
  QByteArray hex = QByteArray(reinterpret_cast<const char*>(data), shown).toHex(' ').toUpper();
  if (redact && n > shown) hex += " ... (" + QByteArray::number(n - shown) + " bytes withheld)";
  qCDebug(lcLink).noquote() << what << n << "bytes:" << hex;
}

// The XOR of n bytes, taken eight at a time.
uint8_t XorOfBytes(const uint8_t* data, int64_t n) {
  uint64_t words = 0;
  int64_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w;
    // memcpy reads the eight bytes from any address, aligned or not.
    std::memcpy(&w, data + k, sizeof w);
    words ^= w;
  }
  // Folding the halves together leaves the XOR of all eight byte columns in the lowest byte,
  // whatever the machine's byte order. The up to seven bytes left over are added one at a time
  // below.
  words ^= words >> 32;
  words ^= words >> 16;
  words ^= words >> 8;
  auto x = static_cast<uint8_t>(words);
  for (; k < n; ++k) x ^= data[k];
  return x;
}

}  // namespace

DeviceLink::DeviceLink(LinkEnvironment& environment) : env_(environment) {}

void DeviceLink::SetComm1(SerialPort* port) {
  // The old port's handler captures this object, so it is detached before the pointer to that port
  // is given up.
  if (comm1_ != nullptr) comm1_->SetReceivedHandler(nullptr);
  comm1_ = port;
  if (comm1_ == nullptr) return;
  comm1_->SetReceivedHandler([this](int64_t count) {
    // Comm1RxChar ends by processing events, which can deliver the next arrival while the first is
    // still being handled.
    if (inRxChar_) return;  // never re-entered; the loop below picks these bytes up
    inRxChar_ = true;
    Comm1RxChar(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
    // Bytes that arrived while the handler processed events get no event of their own.
    while (PortNumber != 0 && comm1_ != nullptr && comm1_->IsOpen()) {
      const int64_t more = comm1_->BytesAvailable();
      if (more <= 0) break;
      Comm1RxChar(static_cast<int32_t>(std::min<int64_t>(more, INT32_MAX)));
    }
    inRxChar_ = false;
  });
}

// Length is the index just past the parameters. The markers go there and the checksum behind them,
// so the frame grows by three bytes. Clearing the flags and the receive state here means a reply
// can only be assembled after its command was built.
int32_t DeviceLink::FinishCommandFrame(int32_t Length) {
  AckReceived = 0;
  ReplyReady = 0;
  TransmitBuffer[Length] = kMarker1;
  TransmitBuffer[Length + 1] = kMarker2;
  uint8_t x = 0;
  // The XOR starts at the start byte; the two 0xFF lead bytes would cancel each other anyway,
  // which is why FinishDataFrame can start at 0 and get the same kind of checksum.
  for (int32_t i = 2; i <= Length + 1; ++i) x ^= TransmitBuffer[i];
  TransmitBuffer[Length + 2] = x;
  ReceiveLength = 0;
  ReceiveChecksum = 0;
  return Length + 3;
}

// Unlike FinishCommandFrame, it expects the markers to be in the frame already, ahead of the data,
// and adds the checksum alone.
int32_t DeviceLink::FinishDataFrame(int32_t Length) {
  AckReceived = 0;
  ReplyReady = 0;
  uint8_t x = 0;
  for (int32_t i = 0; i < Length; ++i) x ^= TransmitBuffer[i];
  TransmitBuffer[Length] = x;
  ReceiveLength = 0;
  ReceiveChecksum = 0;
  return Length + 1;
}

// Also clears AckReceived, so after a bad or rejected frame a data reply counts only once a new
// acknowledgement has come.
void DeviceLink::DropFrame() {
  AckReceived = 0;
  ReplyReady = 0;
  ReceiveLength = 0;
  ReceiveChecksum = 0;
}

void DeviceLink::Comm1RxChar(int32_t Count) {
  if (PortNumber == 0 || comm1_ == nullptr) return;
  if (discarding_) {
    DiscardArrived(Count);
    return;
  }
  // BulkReceive chooses the mode once for all bytes of the event.
  const bool bulk = BulkReceive != 0;
  int64_t left = std::max(Count, 0);
  while (left > 0) {
    int64_t n = 0;
    if (bulk && ReceiveLength > 0 && ReceiveLength < kBlockFrameLength) {
      // The rest of a block frame under way is read straight into its place.
      uint8_t* at = ReceiveBuffer.data() + ReceiveLength;
      // The read is capped at the end of the frame, so bytes behind it stay in the port for the
      // next turn of the loop and can't enter this frame's checksum.
      n = comm1_->Read(
          at, static_cast<size_t>(std::min<int64_t>(left, kBlockFrameLength - ReceiveLength)));
      if (n <= 0) break;
      ReceiveChecksum ^= XorOfBytes(at, n);
      ReceiveLength += static_cast<int32_t>(n);
      if (ReceiveLength == kBlockFrameLength) BlockFrameComplete();
    } else {
      // Byte by byte; in bulk mode one byte at a time while no frame has begun, so that the
      // block frame's bytes after its start byte take the way above.
      const size_t room = bulk && ReceiveLength == 0 ? 1 : rxChunk_.size();
      n = comm1_->Read(rxChunk_.data(), static_cast<size_t>(std::min<int64_t>(left, room)));
      if (n <= 0) break;
      if (!bulk) WatchLateReplies(rxChunk_.data(), n);
      for (int64_t k = 0; k < n; ++k) AssembleByte(rxChunk_[static_cast<size_t>(k)], bulk);
    }
    // Counts every byte taken from the port, kept or not; EndExchange and DiscardUntilQuiet
    // compare it before and after to see whether anything arrived.
    ReceivedBytes += static_cast<uint64_t>(n);
    left -= n;
  }
  ProcessMessages();
}

void DeviceLink::AssembleByte(uint8_t b, bool bulk) {
  // A kept reply followed by more bytes than the buffer has room for: the excess is dropped.
  if (ReceiveLength >= kReceiveBufferSize) return;
  ReceiveBuffer[ReceiveLength] = b;
  // While nothing is held, bytes other than the start byte are skipped, so noise ahead of a frame
  // does no harm to its checksum.
  if (ReceiveBuffer[0] != kStartByte) {
    ReceiveLength = 0;
    ReceiveChecksum = 0;
    return;
  }
  // The checksum byte itself is included, so an intact frame brings the XOR to 0.
  ReceiveChecksum ^= b;
  ++ReceiveLength;
  if (bulk) {
    if (ReceiveLength == kBlockFrameLength) BlockFrameComplete();
    return;
  }
  // The fourth byte counts what follows it, the checksum included. An acknowledgement has 1 there
  // and is complete at 5 bytes; a reply with 16 data bytes would have 17 and be complete at 21.
  if (ReceiveLength < 4 || ReceiveLength != ReceiveBuffer[3] + 4) return;
  LogBytes("reply", ReceiveBuffer.data(), ReceiveLength, false);
  const bool ack = ReceiveBuffer[1] == kReplyAck && ReceiveBuffer[3] == 1;
  const bool reject = ReceiveBuffer[1] == kReplyReject && ReceiveBuffer[3] == 1;
  // A data reply too short for the read in flight is not its answer.
  const bool tooShort = !ack && !reject && AckReceived == 1 && answerDataBytes_ > 0 &&
                        ReceiveBuffer[3] - 1 < answerDataBytes_;
  if (ReceiveChecksum != 0 || reject || tooShort) {
    DropFrame();
  } else if (ack) {
    // Acknowledgements alone never complete a read that expects data.
    if (AckReceived == 1 && answerDataBytes_ == 0) ReplyReady = 1;
    // A command that expects no data is completed by two acknowledgements: the first sets this
    // flag, the second finds it set and makes ReplyReady 1. Resetting the length makes room for
    // the frame that follows.
    AckReceived = 1;
    ReceiveLength = 0;
    ReceiveChecksum = 0;
  } else if (AckReceived == 1) {
    // ReceiveLength is left as it is, so the reply stays in ReceiveBuffer for the caller and later
    // bytes are appended behind it.
    ReplyReady = 1;
  }
}

// A block frame needs no acknowledgement ahead of it: its fixed length and its checksum alone
// decide.
void DeviceLink::BlockFrameComplete() {
  qCDebug(lcLink) << "block frame, checksum" << (ReceiveChecksum == 0 ? "good" : "bad");
  if (ReceiveChecksum == 0) {
    ReplyReady = 1;
  } else {
    DropFrame();
  }
}

int32_t DeviceLink::BuildCommandFrame(uint8_t code, std::initializer_list<uint8_t> parameters) {
  TransmitBuffer[0] = 0xFF;
  TransmitBuffer[1] = 0xFF;
  TransmitBuffer[2] = kStartByte;
  TransmitBuffer[3] = code;
  // The length byte counts the parameters and the two markers. With four parameters it is 6, the
  // markers stand at 9 and 10, the checksum at 11, and the frame is 12 bytes long.
  TransmitBuffer[4] = static_cast<uint8_t>(parameters.size() + 2);
  int32_t i = 5;
  for (uint8_t p : parameters) TransmitBuffer[i++] = p;
  return FinishCommandFrame(i);
}

int32_t DeviceLink::BuildDataFrame(uint8_t code, const uint8_t (&parameters)[4],
                                   const uint8_t* data, int length) {
  TransmitBuffer[0] = 0xFF;
  TransmitBuffer[1] = 0xFF;
  TransmitBuffer[2] = kStartByte;
  TransmitBuffer[3] = code;
  // Four parameters, two markers and the data are counted, but not the checksum.
  TransmitBuffer[4] = static_cast<uint8_t>(length + 6);
  for (int k = 0; k < 4; ++k) TransmitBuffer[5 + k] = parameters[k];
  TransmitBuffer[9] = kMarker1;
  TransmitBuffer[10] = kMarker2;
  std::copy(data, data + length, TransmitBuffer.begin() + 11);
  return FinishDataFrame(11 + length);
}

// The fewest data bytes a reply to this command must carry; AssembleByte drops shorter ones. 0
// stands for commands whose ordinary reply is a second acknowledgement, and also for the block
// read, which is judged by its frame length instead.
int AnswerDataBytes(uint8_t code) {
  switch (code) {
    case CmdIdentify:
      return kIdentityDataBytes;
    case CmdReadLiveCounts:
      return kLiveCountsDataBytes;
    case CmdReadLine:
    case CmdReadFirmwareVersion:
    case CmdReadInfoStatus:
    case CmdReadEeprom:
    case CmdReadBattery:
      return kLineSize;
    case CmdReadRadioConfig:
      return kRadioConfigMinDataBytes;
    default:
      return 0;
  }
}

void DeviceLink::SendFrame(int32_t n, std::optional<int> answerDataBytes) {
  if (Closing) return;
  // A reply that came after its time-out, or the answer to a retry behind it, would be taken
  // for this command's: the line has to fall quiet first.
  if (lineUnsure_) DiscardUntilQuiet();
  if (Closing) return;
  // Without an explicit count the command code in the built frame decides, so the frame has to be
  // in TransmitBuffer before this call.
  answerDataBytes_ = answerDataBytes.value_or(AnswerDataBytes(TransmitBuffer[3]));
  exchangeOpen_ = true;
  ++sentFrames_;
  if (lateFrame_ != 0) ++framesSinceLate_;
  sentLength_ = std::clamp(n, 0, kTransmitBufferSize);
  LogBytes("send", TransmitBuffer.data(), n, CarriesSecret(TransmitBuffer[3]));
  if (comm1_ != nullptr) comm1_->Write(TransmitBuffer.data(), static_cast<size_t>(n));
}

// The flag is taken by reference because the receive handler changes it while events are
// processed. It is tested before the clock, so a reply delivered during the last wait still
// counts.
uint8_t DeviceLink::WaitForFlag(const uint8_t& flag, uint32_t timeoutMs) {
  const uint32_t start = env_.TickCount();
  while (!Closing) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms.
    const uint32_t elapsed = env_.TickCount() - start;
    env_.ProcessMessages(elapsed >= timeoutMs ? 0 : timeoutMs - elapsed);
    if (flag == 1) break;
    if (env_.TickCount() - start >= timeoutMs) break;
  }
  EndExchange(flag == 1);
  // Read again after EndExchange, which may have cleared it on finding that the reply could belong
  // to an earlier command.
  return flag;
}

// Waits the full time even when the reply comes early, which also spaces the frames out.
uint8_t DeviceLink::PauseForReply(uint32_t ms) {
  Pause(ms);
  EndExchange(ReplyReady == 1);
  return ReplyReady;
}

// Settles what the finished wait means for the line. A failure marks it unsure and keeps a copy of
// the frame; a success while it is unsure has to prove that the reply wasn't a late one. Only the
// first wait after a send counts, as exchangeOpen_ is cleared here.
void DeviceLink::EndExchange(bool completed) {
  if (!exchangeOpen_) return;
  exchangeOpen_ = false;
  if (stopEndedWait_) {
    stopEndedWait_ = false;
    completed = false;
  }
  if (!completed) {
    // The oldest frame the line is unsure of stays watched: every frame is answered once at
    // most, so more answers than frames sent since it still tell that it was answered.
    if (lateFrame_ == 0) lateFrame_ = sentFrames_;
    lineUnsure_ = true;
    std::copy_n(TransmitBuffer.begin(), sentLength_, timedOutFrame_.begin());
    timedOutLength_ = sentLength_;
    return;
  }
  if (!lineUnsure_) return;
  // The first exchange after a time-out may have been completed by the late reply; its own
  // answer, still to come, must not be left for the next command. The reply kept in
  // ReceiveBuffer is not touched.
  const bool bytesBehind =
      ReceiveLength > (BulkReceive != 0 ? kBlockFrameLength : ReceiveBuffer[3] + 4);
  const uint64_t before = ReceivedBytes;
  // Stays unsure when the line didn't fall quiet within the limit, and the next SendFrame then
  // discards again.
  lineUnsure_ = !DiscardUntilQuiet();
  // A read whose data reply had another answer right behind it may have taken the late reply
  // to the different command that timed out: it counts as not answered, and the caller's next
  // try finds a quiet line. The late reply to the same frame, sent again, carries the same data;
  // and a completion is a completion whichever command it answered.
  const bool takesData = BulkReceive != 0 || answerDataBytes_ > 0;
  const bool sameFrame = sentLength_ == timedOutLength_ &&
                         std::equal(TransmitBuffer.begin(), TransmitBuffer.begin() + sentLength_,
                                    timedOutFrame_.begin());
  if (takesData && !sameFrame && (bytesBehind || ReceivedBytes != before)) {
    AckReceived = 0;
    ReplyReady = 0;
    lineUnsure_ = true;
  }
  if (!lineUnsure_) EndLateWatch();
}

// Follows the reply frames with a parser of its own, so resets of ReceiveBuffer don't disturb it
// and discarded bytes are seen too. One answer is an acknowledgement followed by another intact
// frame, either data or a second acknowledgement; a reject or a bad checksum starts the pair over.
void DeviceLink::WatchLateReplies(const uint8_t* data, int64_t n) {
  if (lateFrame_ == 0) return;
  for (int64_t k = 0; k < n; ++k) {
    const uint8_t b = data[k];
    if (watchLength_ == 0 && b != kStartByte) continue;
    watchFrame_[static_cast<size_t>(watchLength_++)] = b;
    watchChecksum_ ^= b;
    if (watchLength_ < 4 || watchLength_ != watchFrame_[3] + 4) continue;
    const bool good = watchChecksum_ == 0;
    const bool single = watchFrame_[3] == 1;
    watchLength_ = 0;
    watchChecksum_ = 0;
    if (!good || (single && watchFrame_[1] == kReplyReject)) {
      lateAckPending_ = false;
    } else if (single && watchFrame_[1] == kReplyAck && !lateAckPending_) {
      lateAckPending_ = true;
    } else if (lateAckPending_) {
      ++lateAnswers_;
      lateAckPending_ = false;
    }
  }
}

void DeviceLink::EndLateWatch() {
  // If frame 7 timed out and frame 8 followed, framesSinceLate_ is 1. Two answers are more than
  // frame 8 can account for, so 7 was answered; a single one proves nothing.
  if (lateFrame_ != 0 && lateAnswers_ > framesSinceLate_) {
    answeredLate_.push_back(lateFrame_);
    constexpr size_t kKept = 64;
    if (answeredLate_.size() > kKept) answeredLate_.erase(answeredLate_.begin());
  }
  lateFrame_ = 0;
  framesSinceLate_ = 0;
  lateAnswers_ = 0;
  lateAckPending_ = false;
  watchLength_ = 0;
  watchChecksum_ = 0;
}

// Knows only the latest serials kept by EndLateWatch, 64 at most; false can also mean that the
// line is still being watched or the entry has been dropped.
bool DeviceLink::AnsweredLate(uint64_t serial) const {
  return std::find(answeredLate_.begin(), answeredLate_.end(), serial) != answeredLate_.end();
}

// True once kSettleMs have passed without a byte; false when kSettleLimitMs run out first, the
// port closes or the program is closing.
bool DeviceLink::DiscardUntilQuiet() {
  // From here Comm1RxChar hands arrivals to DiscardArrived, which reads into rxChunk_, so neither
  // ReceiveBuffer nor a frame waiting in TransmitBuffer is touched.
  discarding_ = true;
  const uint32_t start = env_.TickCount();
  lastArrivalTick_ = start;
  if (comm1_ != nullptr) DiscardArrived(comm1_->BytesAvailable());
  bool quiet = false;
  while (PortNumber != 0 && PortOpen() && !Closing) {
    const uint32_t now = env_.TickCount();
    const uint32_t silent = now - lastArrivalTick_;
    if (silent >= kSettleMs) {
      // Bytes that came in while no events were processed break the silence too.
      const uint64_t before = ReceivedBytes;
      ProcessMessages();
      // The port is asked directly because the receive handler returns without reading when this
      // runs inside it.
      if (comm1_ != nullptr) DiscardArrived(comm1_->BytesAvailable());
      if (ReceivedBytes == before) {
        quiet = true;
        break;
      }
      continue;
    }
    const uint32_t spent = now - start;
    if (spent >= kSettleLimitMs) break;
    // Both differences are above zero here, as the two tests before have passed; the wait ends at
    // whichever limit comes first.
    env_.ProcessMessages(std::min(kSettleMs - silent, kSettleLimitMs - spent));
  }
  discarding_ = false;
  return quiet;
}

// Late answers are still counted among the dropped bytes, except in bulk mode, whose frames don't
// carry the length byte that WatchLateReplies goes by. The arrival time moves only when something
// was really read.
void DeviceLink::DiscardArrived(int64_t count) {
  if (comm1_ == nullptr || count <= 0) return;
  int64_t dropped = 0;
  while (dropped < count) {
    const int64_t n = comm1_->Read(
        rxChunk_.data(), static_cast<size_t>(std::min<int64_t>(count - dropped, rxChunk_.size())));
    if (n <= 0) break;
    dropped += n;
    if (BulkReceive == 0) WatchLateReplies(rxChunk_.data(), n);
  }
  if (dropped == 0) return;
  ReceivedBytes += static_cast<uint64_t>(dropped);
  lastArrivalTick_ = env_.TickCount();
}

void DeviceLink::Pause(uint32_t ms) {
  const uint32_t start = env_.TickCount();
  while (!Closing) {
    const uint32_t elapsed = env_.TickCount() - start;
    if (elapsed >= ms) break;
    env_.ProcessMessages(ms - elapsed);
  }
}

void DeviceLink::ProcessMessages() {
  env_.ProcessMessages(0);
}

void DeviceLink::CopyReplyLine(int offset) {
  // Meaningful only while ReplyReady is 1 and before another frame is built.
  std::copy_n(ReceiveBuffer.begin() + kReplyDataOffset, kLineSize, ReadData.begin() + offset);
}

void DeviceLink::CopyReadData(uint8_t* out, int count) const {
  std::copy_n(ReadData.begin(), std::clamp(count, 0, kReadDataSize), out);
}

void DeviceLink::ClearFlags() {
  AckReceived = 0;
  ReplyReady = 0;
  BulkReceive = 0;
}

bool DeviceLink::WaitForReply(uint32_t timeoutMs) {
  if (ReplyReady == 1) return true;
  return WaitForFlag(ReplyReady, timeoutMs) == 1;
}

bool DeviceLink::ReadIntoLine(uint8_t code, std::initializer_list<uint8_t> parameters,
                              uint32_t timeoutMs) {
  SendFrame(BuildCommandFrame(code, parameters));
  WaitForFlag(ReplyReady, timeoutMs);
  if (ReplyReady == 1) {
    CopyReplyLine(0);
  } else {
    // A failed read leaves zeros, so data of an earlier line can't pass for this one's.
    std::fill(ReadData.begin(), ReadData.begin() + kLineSize, 0);
  }
  return ReplyReady == 1;
}

// Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
static uint8_t Low8(int64_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

bool DeviceLink::ReadFlashLine(int Sector, int Block, int32_t Page, int32_t Line) {
  const int64_t page = static_cast<int64_t>(Page) + Line / kLinesPerPage;
  const bool answered =
      ReadIntoLine(CmdReadLine, {Low8(Sector), Low8(Block), Low8(page), Low8(Line % kLinesPerPage)},
                   kTimeoutShort);
  AckReceived = 0;
  ReplyReady = 0;
  return answered;
}

// Puts the lines one behind another in ReadData. It stops at the first unanswered line, so after
// false only the lines before that one are from this page.
bool DeviceLink::ReadFlashPage(int Sector, int Block, int Page) {
  for (int l = 0; l < kLinesPerPage; ++l) {
    SendFrame(BuildCommandFrame(CmdReadLine, {Low8(Sector), Low8(Block), Low8(Page), Low8(l)}));
    WaitForFlag(ReplyReady, kTimeoutLong);
    if (ReplyReady != 1) return false;
    CopyReplyLine(kLineSize * l);
    AckReceived = 0;
    ReplyReady = 0;
  }
  return true;
}

bool DeviceLink::ReadFlashBlock(int Sector, int Block) {
  // Set before sending and kept through the wait, since both the receive handler and EndExchange
  // go by it. ReadData holds the block only when the result is true.
  BulkReceive = 1;
  SendFrame(BuildCommandFrame(CmdReadBlock, {Low8(Sector), Low8(Block), 0, 0}));
  WaitForFlag(ReplyReady, kTimeoutLong);
  std::copy_n(ReceiveBuffer.begin() + kBlockDataOffset, kBlockSize, ReadData.begin());
  BulkReceive = 0;
  AckReceived = 0;
  return ReplyReady == 1;
}

// Sends the page in PageData chunk by chunk. One unanswered chunk restarts the page from chunk 0,
// until the retry window is over.
bool DeviceLink::WriteFlashPage(int Sector, int Block, int Page) {
  const uint32_t start = env_.TickCount();
  for (;;) {
    bool allAnswered = true;
    for (int c = 0; c < kChunksPerPage; ++c) {
      const uint8_t parameters[4] = {Low8(Sector), Low8(Block), Low8(Page), Low8(c)};
      SendFrame(
          BuildDataFrame(CmdWriteChunk, parameters, PageData.data() + kLineSize * c, kLineSize));
      const uint8_t replied = PauseForReply(kChunkPauseMs);
      if (Closing) return false;
      if (replied == 0) {
        if (FlashWriteErrorLog) {
          FlashWriteErrorLog("Error: " + std::to_string(Block) + ", " + std::to_string(Page) +
                             ", " + std::to_string(c));
        }
        allAnswered = false;
        break;
      }
    }
    if (allAnswered) return true;
    // Tested only between attempts, so at least one is made and the last may run past the window.
    if (env_.TickCount() - start >= kPageRetryWindowMs) return false;
  }
}

bool DeviceLink::WriteFlashPage(int Sector, int Block, int Page,
                                const std::array<uint8_t, kPageSize>& Bytes) {
  // Replaces the shared PageData; any part of it beyond the page's bytes is set to the erased
  // value.
  std::fill(PageData.begin(), PageData.end(), kErasedByte);
  std::copy(Bytes.begin(), Bytes.end(), PageData.begin());
  return WriteFlashPage(Sector, Block, Page);
}

bool DeviceLink::EraseFlashBlock(int Sector, int Block) {
  SendFrame(BuildCommandFrame(CmdEraseBlock, {Low8(Sector), Low8(Block), 0}));
  return WaitForFlag(ReplyReady, kTimeoutLong) == 1;
}

bool DeviceLink::StartFormat(bool* acknowledged) {
  SendFrame(BuildCommandFrame(CmdFormat, {0}));
  // Waits for the first acknowledgement only, not for a completed reply. The result is true either
  // way; callers who need to know pass acknowledged.
  const uint8_t ack = WaitForFlag(AckReceived, kTimeoutLong);
  if (acknowledged != nullptr) *acknowledged = ack == 1;
  AckReceived = 0;
  ReplyReady = 0;
  return true;
}

// The reply stays in ReceiveBuffer and isn't copied to ReadData, so it must be taken from there
// before the next command.
bool DeviceLink::ReadDeviceIdentity() {
  SendFrame(BuildCommandFrame(CmdIdentify, {0, 0, 0, 0}));
  return WaitForFlag(ReplyReady, kTimeoutShort) == 1;
}

bool DeviceLink::ReadInfoStatus(int Param) {
  return ReadIntoLine(CmdReadInfoStatus, {Low8(Param), 0, 0, 0}, kTimeoutShort);
}

bool DeviceLink::ReadEepromChunk(int A, int B) {
  return ReadIntoLine(CmdReadEeprom, {0, 0, Low8(A), Low8(B)}, kTimeoutShort);
}

// Sends the first kLineSize bytes of PageData, which the caller fills beforehand. The result is
// always true; ReplyReady tells whether the tool answered, as WriteEepromChunkAnswered reports.
bool DeviceLink::WriteEepromChunk(int A, int B) {
  const uint8_t parameters[4] = {0, 0, Low8(A), Low8(B)};
  SendFrame(BuildDataFrame(CmdWriteEeprom, parameters, PageData.data(), kLineSize));
  WaitForFlag(ReplyReady, kTimeoutLong);
  return true;
}

bool DeviceLink::WriteEepromChunkAnswered(int A, int B,
                                          const std::array<uint8_t, kLineSize>& Bytes) {
  std::copy(Bytes.begin(), Bytes.end(), PageData.begin());
  WriteEepromChunk(A, B);
  return ReplyReady == 1;
}

bool DeviceLink::ReadBatteryRecord() {
  return ReadIntoLine(CmdReadBattery, {0, 0, 0, 0}, kTimeoutLong);
}

// The total in hundredths, low byte first: 12.5 gives 1250, or 0x04E2, and so {0xE2, 0x04}.
// Infinity and NaN give two zeros, and totals from 655.36 up lose their higher bits.
std::array<uint8_t, 2> BatteryTotalBytes(float Total) {
  const float scaled = Total * 100.0f;  // formed in single precision
  int64_t v = 0;
  if (std::isfinite(scaled)) {
    const double r = std::nearbyint(static_cast<double>(scaled));  // halves to even
    // The clamp keeps the value within int64_t, as converting a larger double would be undefined.
    v = static_cast<int64_t>(std::clamp(r, -9.0e18, 9.0e18));
  }
  return {Low8(v), Low8(v / 256)};
}

bool DeviceLink::SetBatteryTotal(float Total) {
  uint8_t data[kLineSize];
  // Bytes of the line behind the two of the total are sent as 0xFF.
  std::fill(std::begin(data), std::end(data), 0xFF);
  const auto total = BatteryTotalBytes(Total);
  data[0] = total[0];
  data[1] = total[1];
  const uint8_t parameters[4] = {0, 0, 0, 0};
  SendFrame(BuildDataFrame(CmdSetBattery, parameters, data, kLineSize));
  return WaitForFlag(ReplyReady, kTimeoutLong) == 1;
}

bool DeviceLink::PingTool() {
  SendFrame(BuildCommandFrame(CmdPing, {0}));
  return WaitForFlag(ReplyReady, kTimeoutShort) == 1;
}

}  // namespace downsight
