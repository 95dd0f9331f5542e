#include "app/TaskBarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace downsight {

namespace {

constexpr const char* kBusConnectionName = "downsight-launcher-entry";
constexpr const char* kProgressKey = "progress";
constexpr const char* kVisibleKey = "progress-visible";

// Whether the bus is held while progress is on show (the counterpart of the taskbar object's
// reference), and where to find it. Only the name of the connection is kept, so nothing of the
// bus outlives the application object.
bool TaskbarInterface = false;
std::optional<QString> BusAddress;

QDBusConnection Bus() {
  if (!BusAddress) return QDBusConnection::sessionBus();
  return QDBusConnection(QString::fromLatin1(kBusConnectionName));
}

bool ConnectBus() {
  if (!BusAddress) return QDBusConnection::sessionBus().isConnected();
  if (BusAddress->isEmpty()) return false;
  const QString name = QString::fromLatin1(kBusConnectionName);
  if (QDBusConnection(name).isConnected()) return true;
  QDBusConnection::disconnectFromBus(name);
  return QDBusConnection::connectToBus(*BusAddress, name).isConnected();
}

void SendUpdate(const QVariantMap& properties) {
  if (!TaskbarInterface) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kLauncherEntryPath),
                                                   QString::fromLatin1(kLauncherEntryInterface),
                                                   QString::fromLatin1(kLauncherEntrySignal));
  signal << QString::fromLatin1(kLauncherEntryAppUri) << properties;
  // A signal that cannot be sent is of no concern to the operation.
  Bus().send(signal);
}

}  // namespace

void SetApplicationIdentity() {
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Wellbench"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

void TTaskBarProgress::Start() {
  if (!TaskbarInterface) TaskbarInterface = ConnectBus();
  SendUpdate({{QString::fromLatin1(kVisibleKey), true}, {QString::fromLatin1(kProgressKey), 0.0}});
}

void TTaskBarProgress::SetProgress(int32_t Value, int32_t Max) {
  if (!TaskbarInterface) return;
  double fraction = Max > 0 ? static_cast<double>(Value) / Max : 0.0;
  if (!(fraction > 0.0)) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  SendUpdate({{QString::fromLatin1(kProgressKey), fraction}});
}

void TTaskBarProgress::Finish() {
  if (!TaskbarInterface) return;
  SendUpdate({{QString::fromLatin1(kVisibleKey), false}});
  TaskbarInterface = false;
}

void TTaskBarProgress::SetBusAddress(std::optional<QString> address) {
  if (address == BusAddress) return;
  // A connection to another address is left behind; the next Start connects anew.
  QDBusConnection::disconnectFromBus(QString::fromLatin1(kBusConnectionName));
  BusAddress = std::move(address);
}

bool TTaskBarProgress::Held() {
  return TaskbarInterface;
}

}  // namespace downsight
