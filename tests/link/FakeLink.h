#pragma once
// A scripted serial port and a virtual clock for the link tests: every written frame is handed to
// a responder that schedules reply bytes; waits jump straight to the next delivery or deadline.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "link/LinkEnvironment.h"
#include "link/SerialPort.h"

namespace downsight::test {

using Bytes = std::vector<uint8_t>;

struct Delivery {
  uint32_t delayMs = 0;  // after the write
  Bytes bytes;
};

class FakeClock;

class FakePort : public SerialPort {
 public:
  explicit FakePort(FakeClock& clock) : clock_(clock) {}
  bool Open(const std::string&) override {
    open_ = true;
    return true;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  int64_t Write(const uint8_t* data, size_t length) override;
  int64_t Read(uint8_t* data, size_t maxLength) override;
  int64_t BytesAvailable() const override { return static_cast<int64_t>(input_.size()); }
  void DiscardInput() override { input_.clear(); }
  void SetReceivedHandler(std::function<void(int64_t)> handler) override {
    handler_ = std::move(handler);
  }

  // Puts bytes into the input queue and raises the received-bytes event.
  void Deliver(const Bytes& bytes);

  std::function<std::vector<Delivery>(const Bytes& frame)> responder;
  std::vector<Bytes> written;
  std::vector<uint32_t> writeTimes;

 private:
  FakeClock& clock_;
  bool open_ = true;
  std::deque<uint8_t> input_;
  std::function<void(int64_t)> handler_;
};

class FakeClock : public LinkEnvironment {
 public:
  uint32_t TickCount() override { return now_; }
  void ProcessMessages(uint32_t maxWaitMs) override;
  void Schedule(uint32_t at, FakePort* port, Bytes bytes) {
    pending_.emplace(at, Pending{port, std::move(bytes)});
  }
  void SetNow(uint32_t now) { now_ = now; }
  int processCalls = 0;
  std::function<void()> onProcess;  // runs inside every ProcessMessages, like a handler would

 private:
  struct Pending {
    FakePort* port;
    Bytes bytes;
  };
  bool DeliverDue();
  uint32_t now_ = 0;
  std::multimap<uint32_t, Pending> pending_;
};

// Frames the tool sends.
Bytes Ack();
Bytes Reject();
// A data reply: 0x37, code, 0, count = payload + 1, payload, checksum.
Bytes DataReply(const Bytes& payload, uint8_t code = 0x00);
// A block frame: 0x37, four header bytes, 8192 data bytes, checksum.
Bytes BlockFrame(const Bytes& block, bool goodChecksum = true);
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Hex(const char* text);

}  // namespace downsight::test
