#pragma once
// What the fuzz targets share: a check that stops the run with a message, a reader over the fuzz
// input, and an in-memory serial port with an event pump that never waits.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "link/LinkEnvironment.h"
#include "link/SerialPort.h"

// A property that does not hold is a finding like a crash: libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

namespace downsight::fuzz {

using Bytes = std::vector<uint8_t>;

// Takes values from the front of the fuzz input; past its end everything reads as zero.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Rest() const { return data_ + pos_; }
  Bytes Take(size_t n) {
    n = std::min(n, Remaining());
    Bytes out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }
  Bytes TakeRest() { return Take(Remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A serial port whose input queue the target fills. A responder may answer each written frame.
class FuzzPort : public SerialPort {
 public:
  bool Open(const std::string&) override { return open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  int64_t Write(const uint8_t* data, size_t length) override {
    if (responder) {
      const Bytes reply = responder(Bytes(data, data + length));
      input_.insert(input_.end(), reply.begin(), reply.end());
    }
    return static_cast<int64_t>(length);
  }
  int64_t Read(uint8_t* data, size_t maxLength) override {
    const size_t n = std::min(maxLength, input_.size() - read_);
    std::memcpy(data, input_.data() + read_, n);
    read_ += n;
    if (read_ == input_.size()) input_.clear(), read_ = 0;
    return static_cast<int64_t>(n);
  }
  int64_t BytesAvailable() const override { return static_cast<int64_t>(input_.size() - read_); }
  void DiscardInput() override {
    input_.clear();
    read_ = 0;
  }
  void SetReceivedHandler(std::function<void(int64_t)> handler) override {
    handler_ = std::move(handler);
  }

  void Queue(const uint8_t* data, size_t n) { input_.insert(input_.end(), data, data + n); }
  // Raises the received-bytes event for what is waiting, as the serial component does.
  void RaiseReceived() {
    if (handler_ && BytesAvailable() > 0) handler_(BytesAvailable());
  }

  std::function<Bytes(const Bytes& frame)> responder;

 private:
  bool open_ = true;
  std::vector<uint8_t> input_;
  size_t read_ = 0;
  std::function<void(int64_t)> handler_;
};

// Every pump delivers what the port holds and lets a second pass; waits end after a few pumps.
class FuzzEnvironment : public LinkEnvironment {
 public:
  uint32_t TickCount() override { return now_; }
  void ProcessMessages(uint32_t maxWaitMs) override {
    if (port != nullptr) port->RaiseReceived();
    now_ += maxWaitMs > 0 ? std::min<uint32_t>(maxWaitMs, 500) : 1;
  }
  FuzzPort* port = nullptr;

 private:
  uint32_t now_ = 0;
};

// The frames the tool sends: 0x37, code, one byte, count, data, checksum (XOR of all is 0).
inline Bytes ReplyFrame(uint8_t code, const Bytes& data) {
  Bytes f = {0x37, code, 0x00, static_cast<uint8_t>(data.size() + 1)};
  f.insert(f.end(), data.begin(), data.end());
  uint8_t x = 0;
  for (uint8_t b : f) x ^= b;
  f.push_back(x);
  return f;
}
inline Bytes AckFrame() {
  return {0x37, 0xA1, 0x00, 0x01, 0x97};
}
// The answer to a block read: 0x37, four bytes, the 8192 block bytes, checksum.
inline Bytes BlockReplyFrame(const Bytes& block8192) {
  Bytes f = {0x37, 0x00, 0x00, 0x00, 0x00};
  f.insert(f.end(), block8192.begin(), block8192.end());
  uint8_t x = 0;
  for (uint8_t b : f) x ^= b;
  f.push_back(x);
  return f;
}

// The fuzz input as a block of `size` bytes, the part beyond the input erased (0xFF).
inline Bytes AsBlock(const uint8_t* data, size_t n, size_t size) {
  Bytes block(size, 0xFF);
  std::memcpy(block.data(), data, std::min(n, size));
  return block;
}

}  // namespace downsight::fuzz
