#pragma once
// The application's wait: a monotonic 32-bit millisecond tick and the Qt event loop.
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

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
  std::unique_ptr<QTimer> wake_;  // made on the first wait, on the user-interface thread
  qint64 wakeDeadline_ = 0;       // clock_ time at which wake_ fires
};

}  // namespace downsight
