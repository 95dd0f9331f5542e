/*
 * Fake port and clock form one loop: Write passes the frame to the responder and schedules its
 * replies on the clock, and ProcessMessages moves time on and calls Deliver, which queues the
 * bytes and informs the handler. The remaining functions build byte sequences for the tests.
 */
#include "FakeLink.h"

#include <cstdlib>
#include <cstring>

namespace downsight::test {

int64_t FakePort::Write(const uint8_t* data, size_t length) {
  Bytes frame(data, data + length);
  written.push_back(frame);
  writeTimes.push_back(clock_.TickCount());
  if (responder) {
    for (Delivery& d : responder(frame))
      clock_.Schedule(clock_.TickCount() + d.delayMs, this, std::move(d.bytes));
  }
  return static_cast<int64_t>(length);
}

int64_t FakePort::Read(uint8_t* data, size_t maxLength) {
  size_t n = 0;
  while (n < maxLength && !input_.empty()) {
    data[n++] = input_.front();
    input_.pop_front();
  }
  return static_cast<int64_t>(n);
}

void FakePort::Deliver(const Bytes& bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  if (handler_) handler_(static_cast<int64_t>(input_.size()));
}

bool FakeClock::DeliverDue() {
  bool any = false;
  while (!pending_.empty() && pending_.begin()->first <= now_) {
    Pending p = std::move(pending_.begin()->second);
    // Removed before delivery, since the handler may schedule more replies or process messages
    // again.
    pending_.erase(pending_.begin());
    p.port->Deliver(p.bytes);
    any = true;
  }
  return any;
}

void FakeClock::ProcessMessages(uint32_t maxWaitMs) {
  ++processCalls;
  if (onProcess) onProcess();
  if (DeliverDue() || maxWaitMs == 0) return;
  uint32_t target = now_ + maxWaitMs;
  // At 100 with a wait of 50, a reply due at 120 moves the clock to 120; with none pending it
  // moves to 150.
  if (!pending_.empty() && pending_.begin()->first < target) target = pending_.begin()->first;
  now_ = target;
  DeliverDue();
}

Bytes Ack() {
  return {0x37, 0xA1, 0x00, 0x01, 0x97};
}
Bytes Reject() {
  return {0x37, 0xA8, 0x00, 0x01, 0x37 ^ 0xA8 ^ 0x01};
}

Bytes DataReply(const Bytes& payload, uint8_t code) {
  Bytes f{0x37, code, 0x00, static_cast<uint8_t>(payload.size() + 1)};
  f.insert(f.end(), payload.begin(), payload.end());
  uint8_t x = 0;
  // The XOR of the frame so far, so that the XOR over the finished frame gives 0.
  for (uint8_t b : f) x ^= b;
  f.push_back(x);
  return f;
}

Bytes BlockFrame(const Bytes& block, bool goodChecksum) {
  Bytes f{0x37, 0x11, 0x22, 0x33, 0x44};
  f.insert(f.end(), block.begin(), block.end());
  uint8_t x = 0;
  for (uint8_t b : f) x ^= b;
  // Flipping one bit makes the checksum wrong for certain while the length stays right.
  f.push_back(goodChecksum ? x : static_cast<uint8_t>(x ^ 0x01));
  return f;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Hex(const char* text) {
  Bytes out;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char pair[3] = {p[0], p[1], 0};
    out.push_back(static_cast<uint8_t>(std::strtoul(pair, nullptr, 16)));
    p += 2;
  }
  return out;
}

}  // namespace downsight::test
