#pragma once
// The main window against virtual tools in-process: TForm1 on the virtual clock with scripted
// prompts. Its serial component is the in-memory port over the devices listed in DOWNSIGHT_PORTS,
// each one a virtual tool, a line with nothing behind it, a device that cannot be opened or a
// missing one.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MockSerialPort.h"
#include "ScriptedPrompts.h"
#include "SimSerialPort.h"
#include "ToolSimInfo.h"
#include "VirtualLinkEnvironment.h"
#include "VirtualTool.h"
#include "app/MainForm.h"

namespace downsight::test {

using sim::Bytes;
using sim::ToolConfig;
using sim::VirtualTool;

class ToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Devices in the order of their port numbers (1, 2, ...).
  VirtualTool& AddTool(const ToolConfig& config = {});
  void AddSilentPort();
  void AddUnopenablePort();
  void AddMissingPort();
  // Writes the settings file before the start.
  void WriteSettings(const QByteArray& bytes);
  // Lists the devices in DOWNSIGHT_PORTS and creates the window; the port search runs at start
  // unless the arguments say "/m".
  TForm1& Start(const QStringList& arguments = {});

  // The frames the tool received since `from`, as hex text from the start byte on.
  static std::vector<std::string> Frames(const VirtualTool& tool, size_t from = 0);
  static std::vector<uint8_t> CodesOf(const VirtualTool& tool, size_t from = 0);
  // Clicks a button as the user does (a disabled button does nothing).
  void Click(const char* buttonName);
  // Expects controls by objectName to show texts: an edit or memo its text, a button its
  // caption, a combo box its index, a spin edit its value, a check box "checked"/"unchecked".
  void ExpectShown(const std::vector<std::pair<const char*, QString>>& expected);
  QString Shown(const char* name);
  void SetText(const char* editName, const QString& text);
  // After an operation: the controls are enabled again and no hourglass is left.
  void ExpectIdle();

  QTemporaryDir dir;
  QString previousDirectory;
  sim::VirtualLinkEnvironment env;
  std::deque<std::unique_ptr<VirtualTool>> tools;
  std::deque<std::unique_ptr<sim::SimSerialPort>> simPorts;
  std::vector<std::string> devicePaths;
  MockSerialPort bank{env};
  ScriptedPrompts prompts;
  std::unique_ptr<TForm1> form;
};

// The frames of the start-up's search and read, from the start byte on.
extern const char* const kPingFrame;
extern const char* const kFirmwareFrame;
extern const char* const kIdentityFrame;
extern const char* const kInfoStatusFrame;
extern const char* const kInfoBlockFrame;
extern const char* const kSettingsReadFrame;
extern const char* const kRadioMode0Frame;
extern const char* const kRadioMode1Frame;
extern const char* const kBatteryReadFrame;

// A settings record of 64 bytes: the given bytes, then 0xFF.
sim::Record64 SettingsRecord(std::initializer_list<uint8_t> bytes);

}  // namespace downsight::test
