#pragma once
// Port number n (1..255) is the n-th serial device of a stable list: the machine's serial ports
// sorted by device path, or the paths listed in DOWNSIGHT_PORTS (separated by ':').
#include <string>
#include <vector>

namespace downsight {

std::vector<std::string> SerialDeviceList();
// Parses a DOWNSIGHT_PORTS value; empty entries are skipped.
std::vector<std::string> ParsePortList(const std::string& value);
// The device of port n, or "" when the list has no such entry.
std::string PortDevice(int n);
// The existence test of a port number: a device is listed for it and the path exists.
bool PortExists(int n);

}  // namespace downsight
