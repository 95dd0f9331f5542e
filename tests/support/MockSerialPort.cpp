/*
 * Moves bytes between a caller and one of two back ends: a virtual tool's port, or a plain line
 * scripted by the test. Open chooses, and while active_ is set, reads and writes go straight to
 * the tool. On a plain line, Write queues the responder's answers in pending_ by due time; the
 * clock calls DeliverDue, which passes them through Feed into input_ and raises the handler.
 * SetReceivedHandler reaches only devices already listed, so they must be added first.
 */
#include "MockSerialPort.h"

#include <algorithm>

namespace downsight::test {

namespace {
constexpr uint64_t kUsPerMs = 1000;
}  // namespace

// The clock keeps a pointer to this port until the destructor removes it, so the clock must
// outlive the port.
MockSerialPort::MockSerialPort(VirtualClock& clock) : clock_(clock) {
  clock_.AddSource(this);
}

MockSerialPort::~MockSerialPort() {
  clock_.RemoveSource(this);
}

void MockSerialPort::Reset() {
  // The devices' ports may be gone already: they are dropped, not closed.
  active_ = nullptr;
  open_ = false;
  devices_.clear();
  pending_.clear();
  input_.clear();
  OpenAttempts.clear();
  written.clear();
  writeTimes.clear();
  CloseCount = 0;
}

// The attempt is recorded before anything can fail, and the old device is closed first, so a
// failed open leaves the port closed.
bool MockSerialPort::Open(const std::string& device) {
  OpenAttempts.push_back(device);
  Close();
  if (devices_.empty()) {
    open_ = OpenResult;
  } else {
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [&](const Device& d) { return d.path == device; });
    if (found == devices_.end() || !found->openable) return false;
    if (found->tool != nullptr && !found->tool->Open(device)) return false;
    active_ = found->tool;
    open_ = true;
  }
  if (open_) openPath_ = device;
  return open_;
}

void MockSerialPort::Close() {
  if (!open_) return;
  // Runs while the port still counts as open, so the callback can still ask for OpenDevice.
  if (OnClose) OnClose();
  if (active_ != nullptr) active_->Close();
  active_ = nullptr;
  open_ = false;
  ++CloseCount;
}

bool MockSerialPort::IsOpen() const {
  return open_ && (active_ == nullptr || active_->IsOpen());
}

int64_t MockSerialPort::Write(const uint8_t* data, size_t length) {
  if (!IsOpen() || FailWrites) return -1;
  Bytes frame(data, data + length);
  written.push_back(frame);
  writeTimes.push_back(clock_.TickCount());
  if (active_ != nullptr) return active_->Write(data, length);
  if (responder) {
    // A delay of 5 ms at 20000 us is due at 25000 us. Answers with equal due times keep their
    // order.
    for (Delivery& d : responder(frame))
      pending_.emplace(clock_.NowUs() + d.delayMs * kUsPerMs, std::move(d.bytes));
  }
  return static_cast<int64_t>(length);
}

int64_t MockSerialPort::Read(uint8_t* data, size_t maxLength) {
  if (active_ != nullptr) return active_->Read(data, maxLength);
  const size_t n = std::min(maxLength, input_.size());
  std::copy(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n), data);
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<int64_t>(n);
}

int64_t MockSerialPort::BytesAvailable() const {
  if (active_ != nullptr) return active_->BytesAvailable();
  return static_cast<int64_t>(input_.size());
}

void MockSerialPort::DiscardInput() {
  if (active_ != nullptr) active_->DiscardInput();
  input_.clear();
}

void MockSerialPort::SetReceivedHandler(std::function<void(int64_t)> handler) {
  for (const Device& d : devices_)
    if (d.tool != nullptr) d.tool->SetReceivedHandler(handler);
  handler_ = std::move(handler);
}

// The event reports all unread bytes: 3 left over plus 5 new give 8. Bytes fed from inside the
// handler are only appended, without a nested event.
void MockSerialPort::Feed(const Bytes& bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  if (!handler_ || inHandler_) return;
  inHandler_ = true;
  handler_(static_cast<int64_t>(input_.size()));
  inHandler_ = false;
}

std::optional<uint64_t> MockSerialPort::NextDueUs() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.begin()->first;
}

void MockSerialPort::DeliverDue(uint64_t nowUs) {
  while (!pending_.empty() && pending_.begin()->first <= nowUs) {
    Bytes bytes = std::move(pending_.begin()->second);
    // The entry is removed before Feed, since the handler may write and so add to pending_.
    pending_.erase(pending_.begin());
    Feed(bytes);
  }
}

}  // namespace downsight::test
