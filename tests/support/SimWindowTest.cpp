/*
 * Builds the main window over a simulated port and a virtual tool, and takes them down again.
 * Opening fills in the identity itself, so a test can go straight to its operation. The tool's
 * frame log then serves to count commands and to time a close in mid-operation.
 */
#include "SimWindowTest.h"

#include <QCoreApplication>

#include "tool/ToolRecords.h"

namespace downsight::test {

void SimWindowTest::SetUp() {
  dir = std::make_unique<TestDirectory>();
  ASSERT_TRUE(dir->IsValid());
}

void SimWindowTest::TearDown() {
  CloseWindow();
  dir.reset();
}

TForm1& SimWindowTest::OpenWindow(const sim::ToolConfig& config) {
  port = std::make_unique<sim::SimSerialPort>(*tool, env);
  port->Open("virtual");
  FormContext context{prompts, env, port.get(), {QStringLiteral("/m")}};
  form = std::make_unique<TForm1>(context);
  form->Link.PortNumber = 1;
  form->Identity.DeviceType = config.deviceType;
  form->Identity.MemID = static_cast<uint32_t>(config.memoryId);
  form->Identity.SubID = config.sensorType;
  form->Identity.SectorCount = SectorCountForMemId(form->Identity.MemID);
  form->Identity.PolynomialOrder = 4;
  form->ToolSettings.SensorType = config.sensorType;
  form->SettingsRecordKnown = true;  // as a tool read leaves it
  form->SetControlsEnabled(true);
  // Drops prompts from before this point, so Messages() starts with the test's own.
  prompts.Shown.clear();
  prompts.Beeps = 0;
  return *form;
}

TForm1& SimWindowTest::OpenWindowOnNewTool(const sim::ToolConfig& config) {
  tool = std::make_unique<sim::VirtualTool>(config);
  return OpenWindow(config);
}

void SimWindowTest::CloseWindow() {
  // Cleared first, as the hook from CloseWindowDuring uses the form and the tool.
  env.onEvent = nullptr;
  env.onProcess = nullptr;
  // The form was given a raw pointer to the port, and the port a reference to the tool, hence this
  // order.
  form.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  port.reset();
  tool.reset();
}

void SimWindowTest::CloseWindowDuring(uint8_t code, size_t nth) {
  env.onEvent = [this, code, nth] {
    // With nth 2, one matching frame gives 1 < 2 and nothing happens; the second closes, and
    // closedAtMs bars a repeat.
    if (closedAtMs || Count(code) < nth) return false;
    closedAtMs = env.NowMs();
    framesAtClose = tool->FrameLog().size();
    form->close();
    return true;
  };
}

std::vector<QString> SimWindowTest::Messages() const {
  std::vector<QString> texts;
  for (const PromptRecord& r : prompts.Shown)
    if (r.Type == PromptType::Message) texts.push_back(r.Text);
  return texts;
}

size_t SimWindowTest::Count(uint8_t code) const {
  size_t n = 0;
  // A frame shorter than two bytes has no code and adds 0.
  for (const auto& f : tool->FrameLog()) n += f.bytes.size() > 1 && f.bytes[1] == code;
  return n;
}

}  // namespace downsight::test
