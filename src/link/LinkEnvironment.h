#pragma once
// The clock and the event pump that every wait for the tool runs on. The application uses the Qt
// event loop and a monotonic clock; tests use a virtual clock that jumps to the next event.
#include <cstdint>

namespace downsight {

class LinkEnvironment {
 public:
  virtual ~LinkEnvironment() = default;
  // A 32-bit millisecond tick that wraps; differences are taken modulo 2^32.
  virtual uint32_t TickCount() = 0;
  // Processes pending events. With maxWaitMs > 0 it may block until an event arrives or that many
  // milliseconds have passed, whichever comes first; it never busy-spins.
  virtual void ProcessMessages(uint32_t maxWaitMs) = 0;
};

}  // namespace downsight
