#pragma once
// The link state shared by every sender, the receive handler and the blocking command primitives.
// One instance is owned by the main window; every operation reaches the tool through it.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "link/LinkConstants.h"
#include "link/LinkEnvironment.h"
#include "link/SerialPort.h"

namespace downsight {

class DeviceLink {
 public:
  explicit DeviceLink(LinkEnvironment& environment);

  // The serial component; the link does not own it. Installs the received-bytes handler.
  void SetComm1(SerialPort* port);
  SerialPort* Comm1() const { return comm1_; }
  bool PortOpen() const { return comm1_ != nullptr && comm1_->IsOpen(); }
  LinkEnvironment& Environment() const { return env_; }

  // Link state, zero at start.
  std::array<uint8_t, kTransmitBufferSize> TransmitBuffer{};
  std::array<uint8_t, kReceiveBufferSize> ReceiveBuffer{};
  int32_t ReceiveLength = 0;
  uint16_t ReceiveChecksum = 0;
  uint8_t AckReceived = 0;
  uint8_t ReplyReady = 0;
  uint8_t BulkReceive = 0;
  int32_t PortNumber = 0;
  // The data of the last read, one byte per entry.
  std::array<uint8_t, kReadDataSize> ReadData{};
  std::array<uint8_t, kPageDataSize> PageData{};
  uint8_t StopRequested = 0;
  // Set by the program's close: from then on no frame is written and no wait waits, so an
  // operation still running ends at once instead of waiting out its time-outs on a closed port.
  bool Closing = false;
  // Bytes taken from Comm1 so far, whole replies or corrupt ones: whether anything answered.
  uint64_t ReceivedBytes = 0;

  // Completes a frame in TransmitBuffer, clears both flags and restarts reply assembly.
  int32_t FinishCommandFrame(int32_t Length);
  int32_t FinishDataFrame(int32_t Length);

  // The received-bytes event: Count bytes are waiting in Comm1's input queue.
  void Comm1RxChar(int32_t Count);

  // Builds a CommandFrame with the given parameters and finishes it; returns the byte count.
  int32_t BuildCommandFrame(uint8_t code, std::initializer_list<uint8_t> parameters);
  // Builds a DataFrame with four parameters and `length` data bytes and finishes it.
  int32_t BuildDataFrame(uint8_t code, const uint8_t (&parameters)[4], const uint8_t* data,
                         int length);
  // Writes the first n bytes of TransmitBuffer to Comm1 (the result is not examined). The frame's
  // command code says what completes it (AnswerDataBytes); a read whose reply layout the caller
  // knows better may give the data bytes it takes instead. After an exchange that ended by its
  // time-out, what still arrives is discarded until the line is quiet before the frame leaves.
  void SendFrame(int32_t n, std::optional<int> answerDataBytes = std::nullopt);
  // Waits, processing events, until `flag` is 1 or timeoutMs have passed; returns the flag.
  uint8_t WaitForFlag(const uint8_t& flag, uint32_t timeoutMs);
  // The fixed pause of an exchange: processes events until ms have passed, then returns
  // ReplyReady.
  uint8_t PauseForReply(uint32_t ms);
  // Processes events until ms have passed.
  void Pause(uint32_t ms);
  // Processes pending events once.
  void ProcessMessages();
  // Copies 64 reply data bytes (ReceiveBuffer[4..67]) into ReadData[offset..offset+63].
  void CopyReplyLine(int offset);
  // The last read's data as it leaves the link: a view of ReadData, or its first count bytes.
  const uint8_t* ReadBytes() const { return ReadData.data(); }
  void CopyReadData(uint8_t* out, int count) const;
  // Clears AckReceived, ReplyReady and BulkReceive, as the start-up does before any frame.
  void ClearFlags();
  // Waits, processing events, until the kept reply is complete or timeoutMs have passed.
  bool WaitForReply(uint32_t timeoutMs);

  // Command primitives; true when the tool answered in time.
  bool ReadFlashLine(int Sector, int Block, int32_t Page, int32_t Line);
  bool ReadFlashPage(int Sector, int Block, int Page);
  bool ReadFlashBlock(int Sector, int Block);
  bool WriteFlashPage(int Sector, int Block, int Page);
  // The same with the page's bytes: PageData is filled with them (and 0xFF behind), then written.
  bool WriteFlashPage(int Sector, int Block, int Page, const std::array<uint8_t, kPageSize>& Bytes);
  bool EraseFlashBlock(int Sector, int Block);
  // Always true; `acknowledged`, when given, tells whether the tool acknowledged the command.
  bool StartFormat(bool* acknowledged = nullptr);
  bool ReadDeviceIdentity();
  bool ReadInfoStatus(int Param);
  bool ReadEepromChunk(int A, int B);
  bool WriteEepromChunk(int A, int B);
  // The same with the chunk's bytes (PageData is filled with them); true when the tool answered.
  bool WriteEepromChunkAnswered(int A, int B, const std::array<uint8_t, kLineSize>& Bytes);
  bool ReadBatteryRecord();
  bool SetBatteryTotal(float Total);
  bool PingTool();

  // Frames sent so far: the number of the last one.
  uint64_t SentFrames() const { return sentFrames_; }
  // Whether frame `serial`, whose wait ended by its time-out, was answered after all: until the
  // line was quiet again, more answers came than frames had been sent since it.
  bool AnsweredLate(uint64_t serial) const;

  // The Utilities page's Stop: marks the request, nothing else.
  void ButtonStopClick() { RequestStop(); }

  // The uses of the link state that the window side has, by name: the window side touches none
  // of the members above directly.
  // The stop request: the long loop that polls it ends at its next look; a wait in progress runs
  // on to its answer or time-out.
  void RequestStop() { StopRequested = 1; }
  // A stop that also ends the wait in progress at once, as if the tool had answered.
  // The tool may still answer the command whose wait it ended: the line is then unsure, as after
  // a time-out, so that answer is not taken for the next command's.
  void RequestStopNow() {
    StopRequested = 1;
    ReplyReady = 1;
    if (exchangeOpen_) stopEndedWait_ = true;
  }
  bool StopWasRequested() const { return StopRequested != 0; }
  void ClearStopRequest() { StopRequested = 0; }
  // The port the receive handler serves (PortNumber); with none in use (0) it ignores the port.
  bool PortInUse() const { return PortNumber != 0; }
  void UsePort(int32_t number) { PortNumber = number; }
  // No port in use any more, then Comm1 closed.
  void ClosePort() {
    PortNumber = 0;
    if (comm1_ != nullptr) comm1_->Close();
  }
  // The program's close: every wait, the running one and those still to come, ends at once.
  void EndEveryWait() { Closing = true; }
  bool ProgramClosing() const { return Closing; }

  // Receives each "Error: " line of a failed page-write pass (the hidden log of flash write
  // errors).
  std::function<void(const std::string&)> FlashWriteErrorLog;

 private:
  bool ReadIntoLine(uint8_t code, std::initializer_list<uint8_t> parameters, uint32_t timeoutMs);
  // One received byte into the frame being assembled, in normal or bulk mode.
  void AssembleByte(uint8_t b, bool bulk);
  // The block frame has all its 8198 bytes: kept when its checksum is good.
  void BlockFrameComplete();
  // A frame that completes nothing: both flags cleared, assembly restarted.
  void DropFrame();
  // The end of the wait of the exchange in flight, `completed` or ended by its time-out.
  void EndExchange(bool completed);
  // Drops what arrives until the line has been quiet for kSettleMs; false when it was not quiet
  // within kSettleLimitMs or the port went away.
  bool DiscardUntilQuiet();
  void DiscardArrived(int64_t count);
  // Counts the answers (two acknowledgements, or one and a data reply) among the bytes that
  // arrive after a time-out, whether assembled or discarded; block replies are not looked at.
  void WatchLateReplies(const uint8_t* data, int64_t n);
  // Ends the watch of the timed-out frame once the line is sure again: noted as answered when
  // more answers came than frames were sent since.
  void EndLateWatch();

  LinkEnvironment& env_;
  SerialPort* comm1_ = nullptr;
  bool inRxChar_ = false;
  std::array<uint8_t, 512> rxChunk_{};  // bytes read from Comm1 on their way to assembly
  // The data bytes the command in flight takes from its data reply; 0 when a completion (two
  // acknowledgements, or one and any data reply) ends it.
  int answerDataBytes_ = 0;
  bool exchangeOpen_ = false;  // a frame was sent and its wait has not ended yet
  // An exchange ended by its time-out: a late reply may still be on its way.
  bool lineUnsure_ = false;
  bool stopEndedWait_ = false;  // the running wait was ended by a stop, not by an answer
  bool discarding_ = false;
  int32_t sentLength_ = 0;  // bytes of the frame in flight, in TransmitBuffer
  // The last frame whose wait ended by its time-out.
  std::array<uint8_t, kTransmitBufferSize> timedOutFrame_{};
  int32_t timedOutLength_ = 0;
  uint32_t lastArrivalTick_ = 0;
  uint64_t sentFrames_ = 0;
  uint64_t lateFrame_ = 0;  // the timed-out frame watched for a late answer; 0 for none
  uint64_t framesSinceLate_ = 0;
  uint64_t lateAnswers_ = 0;
  bool lateAckPending_ = false;
  std::array<uint8_t, 260> watchFrame_{};  // the reply frame the watch is reading
  int watchLength_ = 0;
  uint8_t watchChecksum_ = 0;
  std::vector<uint64_t> answeredLate_;  // the last few frames answered after their time-out
};

// The data bytes a read with this command code takes from its data reply (64 for a line, 4 for
// the identity, ...); 0 for the commands that a completion ends and for the block read.
int AnswerDataBytes(uint8_t code);

// Two bytes of the battery total in hundredths of an ampere-hour, as SetBatteryTotal sends them.
std::array<uint8_t, 2> BatteryTotalBytes(float Total);

}  // namespace downsight
