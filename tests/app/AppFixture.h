#pragma once
// The main window under test: a temporary current directory, scripted prompts, a virtual clock
// and a serial port that is open only when a test says so.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "app/ScriptedPrompts.h"
#include "link/LinkEnvironment.h"
#include "link/SerialPort.h"

namespace downsight::test {

// Virtual milliseconds: a wait advances the clock by its whole length at once.
class VirtualEnvironment : public LinkEnvironment {
 public:
  uint32_t TickCount() override { return Now; }
  void ProcessMessages(uint32_t maxWaitMs) override {
    Now += std::max<uint32_t>(maxWaitMs, 1);
    ++Calls;
    if (OnProcess) OnProcess();
    QCoreApplication::processEvents();
  }

  uint32_t Now = 1000;
  int Calls = 0;
  std::function<void()> OnProcess;
};

// A serial port with nothing behind it; closed unless a test opens it.
class IdlePort : public SerialPort {
 public:
  bool Open(const std::string&) override {
    IsOpenFlag = true;
    return true;
  }
  void Close() override {
    IsOpenFlag = false;
    ++CloseCount;
  }
  bool IsOpen() const override { return IsOpenFlag; }
  int64_t Write(const uint8_t*, size_t length) override { return static_cast<int64_t>(length); }
  int64_t Read(uint8_t*, size_t) override { return 0; }
  int64_t BytesAvailable() const override { return 0; }
  void DiscardInput() override {}
  void SetReceivedHandler(std::function<void(int64_t)> handler) override {
    Handler = std::move(handler);
  }

  bool IsOpenFlag = false;
  int CloseCount = 0;
  std::function<void(int64_t)> Handler;
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the settings file in the current directory.
  void WriteSettings(const QByteArray& bytes);
  QByteArray ReadSettings() const;
  bool SettingsExist() const;
  // Creates the main window; its start-up runs in the constructor.
  TForm1& Start(const QStringList& arguments = {QStringLiteral("/m")});

  template <typename T>
  T* Find(const char* name) {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  QTemporaryDir dir;
  QString previousDirectory;
  ScriptedPrompts prompts;
  VirtualEnvironment environment;
  IdlePort port;
  std::unique_ptr<TForm1> form;
};

// Clicks radio item `index` of a group as the user does.
void ClickRadio(TForm1& form, const char* groupName, int index);

}  // namespace downsight::test
