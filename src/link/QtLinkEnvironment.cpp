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
  // The passes of one wait share its deadline, so the timer is started once per wait.
  if (!wake_) {
    wake_ = std::make_unique<QTimer>();
    wake_->setSingleShot(true);
    wake_->setTimerType(Qt::PreciseTimer);
  }
  const qint64 deadline = clock_.elapsed() + maxWaitMs;
  if (!wake_->isActive() || deadline < wakeDeadline_) {
    wake_->start(static_cast<int>(maxWaitMs));
    wakeDeadline_ = deadline;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace downsight
