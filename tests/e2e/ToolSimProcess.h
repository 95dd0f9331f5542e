#pragma once
// downsight-toolsim as a child process: started with the given options, it announces the slave
// side of its pseudo-terminal, which the application then opens as its serial port.
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <string>

namespace downsight::test {

class ToolSimProcess {
 public:
  explicit ToolSimProcess(QString program) : program_(std::move(program)) {}
  ~ToolSimProcess() { Stop(); }
  ToolSimProcess(const ToolSimProcess&) = delete;
  ToolSimProcess& operator=(const ToolSimProcess&) = delete;

  // `lifetime`: seconds after which the child ends by itself, should its parent die first.
  bool Start(const QStringList& options, const QString& lifetime = QStringLiteral("120")) {
    process_.setProgram(program_);
    process_.setArguments(QStringList{QStringLiteral("--lifetime"), lifetime} + options);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(kStartTimeoutMs)) return false;
    // Bounded: each wait gives up after the time-out.
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(kStartTimeoutMs)) return false;
    }
    const QByteArray line = process_.readLine().trimmed();
    const QByteArray prefix = "DOWNSIGHT_PORTS=";
    if (!line.startsWith(prefix)) return false;
    slave_ = line.mid(prefix.size()).toStdString();
    return !slave_.empty();
  }

  // Asks the program to end (it saves its image then) and waits; true when it ended cleanly.
  bool Stop() {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.terminate();
    if (process_.waitForFinished(kStopTimeoutMs)) return process_.exitCode() == 0;
    process_.kill();
    process_.waitForFinished(kStopTimeoutMs);
    return false;
  }

  const std::string& Slave() const { return slave_; }
  QByteArray Errors() { return process_.readAllStandardError(); }

 private:
  static constexpr int kStartTimeoutMs = 20000;
  static constexpr int kStopTimeoutMs = 5000;
  QString program_;
  QProcess process_;
  std::string slave_;
};

}  // namespace downsight::test
