#pragma once
// The main window under test: a temporary current directory, scripted prompts, the virtual clock
// (starting at tick 1000) and the in-memory serial port, closed until a test opens it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

#include "MockSerialPort.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"

namespace downsight::test {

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
  VirtualClock environment{1000};
  MockSerialPort port{environment};
  std::unique_ptr<TForm1> form;
};

// Clicks radio item `index` of a group as the user does.
void ClickRadio(TForm1& form, const char* groupName, int index);

}  // namespace downsight::test
