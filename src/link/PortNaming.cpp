/*
 * Turns a port number into a device path by indexing a list that is built anew on each call, so a
 * number can mean another device once ports come or go.
 */
#include "link/PortNaming.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cstdlib>

namespace downsight {

std::vector<std::string> ParsePortList(const std::string& value) {
  std::vector<std::string> ports;
  size_t begin = 0;
  while (begin <= value.size()) {
    size_t end = value.find(':', begin);
    if (end == std::string::npos) end = value.size();
    if (end > begin) ports.push_back(value.substr(begin, end - begin));
    // Without a further colon this steps past the end and stops the loop.
    begin = end + 1;
  }
  return ports;
}

std::vector<std::string> SerialDeviceList() {
  // A variable that is set but empty still replaces the machine's ports, giving no ports.
  if (const char* listed = std::getenv("DOWNSIGHT_PORTS")) return ParsePortList(listed);
  std::vector<std::string> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports.push_back(info.systemLocation().toStdString());
  std::sort(ports.begin(), ports.end());
  return ports;
}

std::string PortDevice(int n) {
  const std::vector<std::string> ports = SerialDeviceList();
  if (n < 1 || static_cast<size_t>(n) > ports.size()) return {};
  return ports[static_cast<size_t>(n) - 1];
}

bool PortExists(int n) {
  const std::string device = PortDevice(n);
  return !device.empty() && QFileInfo::exists(QString::fromStdString(device));
}

}  // namespace downsight
