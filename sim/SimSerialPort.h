#pragma once
// The in-process serial port to the virtual tool: a write hands the bytes to the tool at the
// virtual time, and the tool's reply bytes arrive on the virtual clock as it scheduled them
// (late, paced at 115200 baud, or one byte per event). The received handler is called with the
// number of waiting bytes whenever bytes arrive, never while a previous call is running.
#include <deque>
#include <functional>

#include "VirtualLinkEnvironment.h"
#include "VirtualTool.h"
#include "link/SerialPort.h"

namespace downsight::sim {

class SimSerialPort : public downsight::SerialPort, public VirtualLinkEnvironment::Source {
 public:
  SimSerialPort(VirtualTool& tool, VirtualLinkEnvironment& environment);
  ~SimSerialPort() override;
  SimSerialPort(const SimSerialPort&) = delete;
  SimSerialPort& operator=(const SimSerialPort&) = delete;

  // Fails while the tool is disconnected; any device name is accepted.
  bool Open(const std::string& device) override;
  void Close() override;
  // False once closed, and false while the tool has dropped off the line.
  bool IsOpen() const override;
  int64_t Write(const uint8_t* data, size_t length) override;
  int64_t Read(uint8_t* data, size_t maxLength) override;
  int64_t BytesAvailable() const override { return static_cast<int64_t>(input_.size()); }
  void DiscardInput() override { input_.clear(); }
  void SetReceivedHandler(std::function<void(int64_t count)> handler) override {
    handler_ = std::move(handler);
  }
  std::string ErrorString() const override;

  std::optional<uint64_t> NextDueUs() const override;
  void DeliverDue(uint64_t nowUs) override;

  // Received events raised so far (a split reply raises one per byte).
  uint64_t ReceivedEvents() const { return events_; }

 private:
  void RaiseEvent();

  VirtualTool& tool_;
  VirtualLinkEnvironment& env_;
  bool open_ = false;
  bool inHandler_ = false;
  std::deque<ToolOutput> pending_;
  size_t sentOfFront_ = 0;  // bytes of pending_.front() already delivered
  std::deque<uint8_t> input_;
  std::function<void(int64_t)> handler_;
  uint64_t events_ = 0;
};

}  // namespace downsight::sim
