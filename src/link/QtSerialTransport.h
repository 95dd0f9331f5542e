/*
 * Lets code that knows only the abstract byte transport work over a Qt port, which the object owns
 * by value.
 */
#pragma once
// The serial component: QSerialPort behind the SerialPort interface.
#include <QObject>
#include <QSerialPort>

#include "link/SerialPort.h"

namespace downsight {

// QObject has to stand first among the bases, because moc requires it when a class inherits from
// several.
class QtSerialTransport : public QObject, public SerialPort {
  Q_OBJECT
 public:
  explicit QtSerialTransport(QObject* parent = nullptr);
  bool Open(const std::string& device) override;
  void Close() override;
  bool IsOpen() const override;
  int64_t Write(const uint8_t* data, size_t length) override;
  int64_t Read(uint8_t* data, size_t maxLength) override;
  int64_t BytesAvailable() const override;
  void DiscardInput() override;
  void SetReceivedHandler(std::function<void(int64_t count)> handler) override;
  std::string ErrorString() const override;

 private:
  QSerialPort port_;
  std::function<void(int64_t)> handler_;
};

}  // namespace downsight
