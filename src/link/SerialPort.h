#pragma once
// The byte transport to the tool: a real serial port, a pseudo-terminal or an in-memory double.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace downsight {

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens the device at 115200 8N1, no handshake, DTR and RTS off. False when it cannot be opened.
  virtual bool Open(const std::string& device) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Returns the number of bytes accepted, or -1 on error (the link does not examine it).
  virtual int64_t Write(const uint8_t* data, size_t length) = 0;
  // Reads up to maxLength waiting bytes; returns how many were read.
  virtual int64_t Read(uint8_t* data, size_t maxLength) = 0;
  virtual int64_t BytesAvailable() const = 0;
  // Drops everything received and not yet read.
  virtual void DiscardInput() = 0;
  // The received-bytes event, called on the user-interface thread with the number of waiting
  // bytes; an implementation never calls it while a previous call is still running.
  virtual void SetReceivedHandler(std::function<void(int64_t count)> handler) = 0;
  // Last error text, for messages.
  virtual std::string ErrorString() const { return {}; }
};

}  // namespace downsight
