#pragma once
// The one in-memory serial port of the tests, on the one virtual clock (the virtual tool's
// VirtualLinkEnvironment). It stands for a single line or for a bank of devices by path:
//  - bytes can be fed at once (Feed) or scheduled on the clock by `responder`, which sees every
//    frame written and answers with deliveries after a delay in milliseconds;
//  - a device may have a virtual tool's in-process port behind it, nothing at all (a silent
//    line), or refuse to open; without devices any name opens as OpenResult says;
//  - writes can be made to fail, and every open attempt, write and close is recorded.
// It starts closed; the received-bytes handler is never re-entered by its own deliveries.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "SimSerialPort.h"
#include "VirtualLinkEnvironment.h"
#include "link/SerialPort.h"

namespace downsight::test {

using Bytes = std::vector<uint8_t>;
using VirtualClock = sim::VirtualLinkEnvironment;

struct Delivery {
  uint32_t delayMs = 0;  // after the write
  Bytes bytes;
};

class MockSerialPort : public SerialPort, public VirtualClock::Source {
 public:
  struct Device {
    std::string path;
    sim::SimSerialPort* tool = nullptr;  // nullptr: a line with nothing behind it
    bool openable = true;
  };

  explicit MockSerialPort(VirtualClock& clock);
  ~MockSerialPort() override;
  MockSerialPort(const MockSerialPort&) = delete;
  MockSerialPort& operator=(const MockSerialPort&) = delete;

  // Devices in the order the tests list them. Reset forgets the devices (without closing them) and
  // what was recorded.
  void AddDevice(const Device& device) { devices_.push_back(device); }
  void Reset();

  bool Open(const std::string& device) override;
  void Close() override;
  // False while closed, and while the virtual tool behind the open device is off the line.
  bool IsOpen() const override;
  int64_t Write(const uint8_t* data, size_t length) override;
  int64_t Read(uint8_t* data, size_t maxLength) override;
  int64_t BytesAvailable() const override;
  void DiscardInput() override;
  void SetReceivedHandler(std::function<void(int64_t)> handler) override;
  std::string ErrorString() const override { return Error; }

  // Puts bytes into the input and raises the received-bytes event.
  void Feed(const Bytes& bytes);
  // The device open now ("" while closed).
  std::string OpenDevice() const { return open_ ? openPath_ : std::string(); }

  std::optional<uint64_t> NextDueUs() const override;
  void DeliverDue(uint64_t nowUs) override;

  // Answers to the frames written to a line without a virtual tool.
  std::function<std::vector<Delivery>(const Bytes& frame)> responder;
  // The result of opening any name when no device is listed.
  bool OpenResult = true;
  // Writes fail (return -1) while set.
  bool FailWrites = false;
  std::string Error;

  std::vector<std::string> OpenAttempts;
  std::vector<Bytes> written;
  std::vector<uint32_t> writeTimes;  // the clock's tick count at each write
  int CloseCount = 0;                // closes of an open port
  // Called at every close of an open port, before it closes.
  std::function<void()> OnClose;

 private:
  VirtualClock& clock_;
  std::vector<Device> devices_;
  sim::SimSerialPort* active_ = nullptr;
  bool open_ = false;
  std::string openPath_;
  std::vector<uint8_t> input_;
  std::multimap<uint64_t, Bytes> pending_;  // deliveries by due time in microseconds
  std::function<void(int64_t)> handler_;
  bool inHandler_ = false;
};

}  // namespace downsight::test
