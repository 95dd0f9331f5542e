#pragma once
// The main window wired in-process to one virtual tool: a test directory of its own, scripted
// prompts, the virtual clock and the simulated port, with the tool taken as identified from its
// configuration (the tool read is not run).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "ScriptedPrompts.h"
#include "SimSerialPort.h"
#include "TestDirectory.h"
#include "VirtualLinkEnvironment.h"
#include "VirtualTool.h"
#include "app/MainForm.h"

namespace downsight::test {

class SimWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window on `tool` (already made and filled by the caller) with the port open.
  TForm1& OpenWindow(const sim::ToolConfig& config);
  // Makes `tool` from `config` and opens the window on it.
  TForm1& OpenWindowOnNewTool(const sim::ToolConfig& config);
  void CloseWindow();
  // Closes the window as its user does, inside the wait that follows the `nth` frame of the
  // command `code`; notes the virtual time and how many frames the tool had received then.
  void CloseWindowDuring(uint8_t code, size_t nth);
  // Texts of the message boxes shown, in order.
  std::vector<QString> Messages() const;
  // How many frames the tool has received with the command `code`.
  size_t Count(uint8_t code) const;

  std::unique_ptr<TestDirectory> dir;
  ScriptedPrompts prompts;
  sim::VirtualLinkEnvironment env;
  std::unique_ptr<sim::VirtualTool> tool;
  std::unique_ptr<sim::SimSerialPort> port;
  std::unique_ptr<TForm1> form;
  std::optional<uint64_t> closedAtMs;
  size_t framesAtClose = 0;
};

}  // namespace downsight::test
