#include "link/QtLinkEnvironment.h"

#include <QCoreApplication>
#include <QTimer>

namespace downsight {

QtLinkEnvironment::QtLinkEnvironment() {
  clock_.start();
}

uint32_t QtLinkEnvironment::TickCount() {
  return static_cast<uint32_t>(clock_.elapsed());
}

void QtLinkEnvironment::ProcessMessages(uint32_t maxWaitMs) {
  if (maxWaitMs == 0 || QCoreApplication::instance() == nullptr) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // The timer guarantees the dispatcher wakes by the deadline; received bytes wake it sooner.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(static_cast<int>(maxWaitMs));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace downsight
