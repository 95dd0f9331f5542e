#pragma once
// The application's wait: a monotonic 32-bit millisecond tick and the Qt event loop.
#include <QElapsedTimer>

#include "link/LinkEnvironment.h"

namespace downsight {

class QtLinkEnvironment : public LinkEnvironment {
 public:
  QtLinkEnvironment();
  uint32_t TickCount() override;
  // Blocks in the event dispatcher until an event arrives or maxWaitMs pass (a timer wakes it).
  void ProcessMessages(uint32_t maxWaitMs) override;

 private:
  QElapsedTimer clock_;
};

}  // namespace downsight
