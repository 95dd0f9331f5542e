// The end-to-end window tests' fixture: a scratch folder, downsight-toolsim on a pseudo-terminal
// and the main window on its real serial path (QtSerialTransport and QtLinkEnvironment).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "ScriptedPrompts.h"
#include "TestDirectory.h"
#include "ToolSimProcess.h"
#include "app/MainForm.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"

namespace downsight::test {

class MainFormEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::make_unique<TestDirectory>();
    ASSERT_TRUE(dir->IsValid());
  }
  void TearDown() override {
    form.reset();
    port.Close();
    sim.Stop();
    dir.reset();
  }

  // Starts the virtual tool and the window, and lets the window find and identify the tool.
  void Connect(const QStringList& options) {
    ASSERT_TRUE(sim.Start(options)) << sim.Errors().toStdString();
    qputenv("DOWNSIGHT_PORTS", QByteArray::fromStdString(sim.Slave()));
    FormContext context{prompts, env, &port, {QStringLiteral("/m")}};
    form = std::make_unique<TForm1>(context);
    form->ButtonConnectToTool->click();
    ASSERT_TRUE(form->Link.PortOpen());
    prompts.Shown.clear();
  }

  std::unique_ptr<TestDirectory> dir;
  ToolSimProcess sim{QStringLiteral(DOWNSIGHT_TOOLSIM_PATH)};
  ScriptedPrompts prompts;
  QtLinkEnvironment env;
  QtSerialTransport port;
  std::unique_ptr<TForm1> form;
};

}  // namespace downsight::test
