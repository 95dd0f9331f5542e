#include "link/QtSerialTransport.h"

#include <unistd.h>

#include "link/LinkConstants.h"
#include "link/LinkLogging.h"

namespace downsight {

QtSerialTransport::QtSerialTransport(QObject* parent) : QObject(parent) {
  connect(&port_, &QSerialPort::readyRead, this, [this]() {
    // The handler is empty until one is set, and again after it is set to nullptr.
    if (handler_) handler_(port_.bytesAvailable());
  });
}

bool QtSerialTransport::Open(const std::string& device) {
  if (port_.isOpen()) port_.close();
  port_.setPortName(QString::fromStdString(device));
  port_.setBaudRate(kBaudRate);
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  port_.setReadBufferSize(kSerialReadBufferSize);
  if (!port_.open(QIODevice::ReadWrite)) {
    qCWarning(lcLink) << "cannot open" << port_.portName() << port_.errorString();
    return false;
  }
  // A pseudo-terminal refuses the modem lines; that is harmless.
  port_.setDataTerminalReady(false);
  port_.setRequestToSend(false);
  // Drops any error the two line changes left, so ErrorString does not report it after a
  // successful open.
  port_.clearError();
  return true;
}

void QtSerialTransport::Close() {
  if (port_.isOpen()) port_.close();
}

bool QtSerialTransport::IsOpen() const {
  return port_.isOpen();
}

int64_t QtSerialTransport::Write(const uint8_t* data, size_t length) {
  if (!port_.isOpen()) return -1;
  // A frame goes out at once while nothing waits in the component's queue: queued, it would wait
  // for a pass of the event loop that watches the port for room, and waking the dispatcher for
  // that watch and again when it ends costs more than the frame. What the port does not take at
  // once is queued behind, as is everything while the queue holds bytes.
  size_t done = 0;
  if (port_.bytesToWrite() == 0) {
    const ssize_t n = ::write(port_.handle(), data, length);
    if (n > 0) done = static_cast<size_t>(n);
  }
  if (done == length) return static_cast<int64_t>(length);
  const qint64 queued =
      port_.write(reinterpret_cast<const char*>(data + done), static_cast<qint64>(length - done));
  if (queued < 0) return done > 0 ? static_cast<int64_t>(done) : -1;
  return static_cast<int64_t>(done) + queued;
}

int64_t QtSerialTransport::Read(uint8_t* data, size_t maxLength) {
  if (!port_.isOpen()) return 0;
  const qint64 n = port_.read(reinterpret_cast<char*>(data), static_cast<qint64>(maxLength));
  // A read error looks like no data to the caller.
  return n < 0 ? 0 : n;
}

int64_t QtSerialTransport::BytesAvailable() const {
  return port_.isOpen() ? port_.bytesAvailable() : 0;
}

void QtSerialTransport::DiscardInput() {
  if (!port_.isOpen()) return;
  port_.clear(QSerialPort::Input);
  port_.readAll();
}

void QtSerialTransport::SetReceivedHandler(std::function<void(int64_t)> handler) {
  handler_ = std::move(handler);
}

std::string QtSerialTransport::ErrorString() const {
  return port_.errorString().toStdString();
}

}  // namespace downsight
