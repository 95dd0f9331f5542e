#include "SimSerialPort.h"

namespace downsight::sim {

SimSerialPort::SimSerialPort(VirtualTool& tool, VirtualLinkEnvironment& environment)
    : tool_(tool), env_(environment) {
  env_.AddSource(this);
}

SimSerialPort::~SimSerialPort() {
  env_.RemoveSource(this);
}

bool SimSerialPort::Open(const std::string&) {
  if (tool_.Disconnected()) return false;
  open_ = true;
  return true;
}

void SimSerialPort::Close() {
  open_ = false;
  pending_.clear();
  sentOfFront_ = 0;
  input_.clear();
}

bool SimSerialPort::IsOpen() const {
  return open_ && !tool_.Disconnected();
}

std::string SimSerialPort::ErrorString() const {
  if (tool_.Disconnected()) return "the virtual tool is disconnected";
  return open_ ? std::string() : "the port is not open";
}

int64_t SimSerialPort::Write(const uint8_t* data, size_t length) {
  if (!IsOpen()) return -1;
  tool_.Receive(data, length, env_.NowUs());
  for (ToolOutput& out : tool_.TakeOutput())
    if (!out.bytes.empty()) pending_.push_back(std::move(out));
  return static_cast<int64_t>(length);
}

int64_t SimSerialPort::Read(uint8_t* data, size_t maxLength) {
  size_t n = 0;
  while (n < maxLength && !input_.empty()) {
    data[n++] = input_.front();
    input_.pop_front();
  }
  return static_cast<int64_t>(n);
}

std::optional<uint64_t> SimSerialPort::NextDueUs() const {
  if (pending_.empty()) return std::nullopt;
  // Bytes on a dead line are collected (and dropped) at once.
  if (!IsOpen()) return 0;
  return pending_.front().ByteDueUs(sentOfFront_);
}

void SimSerialPort::RaiseEvent() {
  if (input_.empty() || !handler_ || inHandler_) return;
  inHandler_ = true;
  ++events_;
  handler_(static_cast<int64_t>(input_.size()));
  inHandler_ = false;
}

void SimSerialPort::DeliverDue(uint64_t nowUs) {
  if (!IsOpen()) {
    pending_.clear();
    sentOfFront_ = 0;
    return;
  }
  bool gathered = false;  // bytes put into the input queue that wait for their event
  // Each pass moves at least one byte or stops. A handler may close the port, so nothing of the
  // pending queue is held across a received event.
  while (!pending_.empty() && IsOpen()) {
    ToolOutput& out = pending_.front();
    if (out.ByteDueUs(sentOfFront_) > nowUs) break;
    if (out.splitEvents && gathered) {
      gathered = false;
      RaiseEvent();
      continue;
    }
    const bool split = out.splitEvents;
    do {
      input_.push_back(out.bytes[sentOfFront_++]);
    } while (!split && sentOfFront_ < out.bytes.size() && out.ByteDueUs(sentOfFront_) <= nowUs);
    if (sentOfFront_ >= out.bytes.size()) {
      pending_.pop_front();
      sentOfFront_ = 0;
    }
    if (split) {
      RaiseEvent();
    } else {
      gathered = true;
    }
  }
  if (gathered) RaiseEvent();
}

}  // namespace downsight::sim
