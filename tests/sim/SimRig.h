/*
 * Lets simulation tests drive the application's link against a simulated tool without hardware.
 * Commands go from the link through the port to the tool, and the answers return into the link's
 * receive buffer, all on one virtual environment. Construction opens the port and attaches it as
 * port 1, so a rig is ready for commands at once.
 */
#pragma once
// The application's link wired to the virtual tool in-process: DeviceLink on a virtual clock,
// writing through SimSerialPort into a VirtualTool.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "SimSerialPort.h"
#include "VirtualLinkEnvironment.h"
#include "VirtualTool.h"
#include "link/DeviceLink.h"

namespace downsight::sim::test {

struct SimRig {
  explicit SimRig(const ToolConfig& config = {}) : tool(config), port(tool, env), link(env) {
    port.Open("virtual");
    link.SetComm1(&port);
    link.PortNumber = 1;
  }
  // Bytes ReceiveBuffer[from .. from + n - 1].
  std::vector<uint8_t> Received(int from, int n) const {
    return std::vector<uint8_t>(link.ReceiveBuffer.begin() + from,
                                link.ReceiveBuffer.begin() + from + n);
  }
  std::vector<uint8_t> ReadBytes(int from, int n) const {
    std::vector<uint8_t> out;
    for (int i = from; i < from + n; ++i) out.push_back(static_cast<uint8_t>(link.ReadData[i]));
    return out;
  }

  // Members are built in this order: the port needs the tool and the environment, and the link
  // needs the environment.
  VirtualLinkEnvironment env;
  VirtualTool tool;
  SimSerialPort port;
  DeviceLink link;
};

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

// Describes a fault for one command code; nth defaults to 1.
inline FaultSpec Fault(FaultKind kind, uint8_t code, int nth = 1) {
  FaultSpec f;
  f.kind = kind;
  f.code = code;
  f.nth = nth;
  return f;
}

}  // namespace downsight::sim::test
