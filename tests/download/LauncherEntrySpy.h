#pragma once
// A private session bus for the tests (dbus-daemon started for the test alone) and a listener
// that collects the launcher-entry signals sent on it.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QVariantMap>
#include <vector>

namespace downsight::test {

class LauncherEntrySpy : public QObject {
  Q_OBJECT
 public:
  struct Update {
    QString path;
    QString appUri;
    QVariantMap properties;
  };

  ~LauncherEntrySpy() override {
    if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.kill();
      daemon_.waitForFinished(kWaitMs);
    }
  }

  // Starts the bus and listens on it; false when no bus could be had.
  bool Start(const QString& connectionName) {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(kWaitMs)) return false;
    QElapsedTimer timer;
    timer.start();
    while (!daemon_.canReadLine() && timer.elapsed() < kWaitMs) daemon_.waitForReadyRead(kWaitMs);
    address_ = QString::fromLatin1(daemon_.readLine().trimmed());
    if (address_.isEmpty()) return false;
    name_ = connectionName;
    QDBusConnection bus = QDBusConnection::connectToBus(address_, name_);
    if (!bus.isConnected()) return false;
    if (!bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                     QStringLiteral("Update"), this, SLOT(OnUpdate(QDBusMessage))))
      return false;
    // A call answered by the bus after the match rule was sent: the rule is in force then.
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    return reply.type() == QDBusMessage::ReplyMessage;
  }

  const QString& Address() const { return address_; }

  // Waits (bounded) until `count` updates have come.
  bool WaitFor(size_t count) {
    QElapsedTimer timer;
    timer.start();
    while (updates.size() < count && timer.elapsed() < kWaitMs) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kSliceMs);
    }
    return updates.size() >= count;
  }

  std::vector<Update> updates;

 private slots:
  void OnUpdate(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    Update u;
    u.path = message.path();
    if (args.size() > 0) u.appUri = args[0].toString();
    if (args.size() > 1) u.properties = qdbus_cast<QVariantMap>(args[1]);
    updates.push_back(u);
  }

 private:
  static constexpr int kWaitMs = 5000;
  static constexpr int kSliceMs = 20;
  QProcess daemon_;
  QString address_;
  QString name_;
};

}  // namespace downsight::test
