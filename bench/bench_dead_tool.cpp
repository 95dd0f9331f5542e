// How long the main window takes to report a tool that answers nothing, on the in-process virtual
// tool and its virtual clock (so the figures are exact and the run takes no time): "Read Tool
// Info", "Download" on the Graph page and "Erase Jobs", each on a tool that takes every frame and
// sends nothing back. The time runs from the click until the operation hands the controls back.
//
//   downsight_bench_dead_tool
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

#include "ScriptedPrompts.h"
#include "SimSerialPort.h"
#include "VirtualLinkEnvironment.h"
#include "VirtualTool.h"
#include "app/MainForm.h"
#include "link/LinkConstants.h"
#include "tool/ToolRecords.h"

namespace {

using namespace downsight;

// Every command code the application sends.
constexpr uint8_t kCodes[] = {CmdIdentify,          CmdPing,           CmdReadLiveCounts,
                              CmdEraseBlock,        CmdFormat,         CmdReadLine,
                              CmdWriteChunk,        CmdReadBlock,      CmdReadFirmwareVersion,
                              CmdReadInfoStatus,    CmdWriteEeprom,    CmdReadEeprom,
                              CmdWriteCoefficients, CmdReadBattery,    CmdSetBattery,
                              CmdResetTool,         CmdReadRadioConfig};

struct Run {
  size_t frames = 0;
  size_t messages = 0;
  double seconds = 0;
};

// The window on a fresh tool that answers nothing; `click` starts the operation.
Run Measure(const std::function<void(TForm1&, ScriptedPrompts&)>& click) {
  sim::ToolConfig config;
  sim::VirtualTool tool(config);
  for (uint8_t code : kCodes) {
    sim::FaultSpec lost;
    lost.kind = sim::FaultKind::NoReply;
    lost.code = code;
    lost.times = 0;
    tool.AddFault(lost);
  }
  sim::VirtualLinkEnvironment env;
  sim::SimSerialPort port(tool, env);
  port.Open("virtual");
  ScriptedPrompts prompts;
  FormContext context{prompts, env, &port, {QStringLiteral("/m")}};
  auto form = std::make_unique<TForm1>(context);
  form->Link.PortNumber = 1;
  form->Identity.DeviceType = config.deviceType;
  form->Identity.MemID = static_cast<uint32_t>(config.memoryId);
  form->Identity.SubID = config.sensorType;
  form->Identity.SectorCount = SectorCountForMemId(form->Identity.MemID);
  form->Identity.PolynomialOrder = 4;
  form->SetControlsEnabled(true);
  prompts.Shown.clear();
  const uint64_t start = env.NowMs();
  click(*form, prompts);
  Run r;
  r.seconds = static_cast<double>(env.NowMs() - start) / 1000.0;
  r.frames = tool.FrameLog().size();
  for (const PromptRecord& p : prompts.Shown) r.messages += p.Type == PromptType::Message;
  return r;
}

void Print(const char* road, const Run& r) {
  std::printf("  %-16s %8.1f s  %5zu frames sent  %zu message(s)\n", road, r.seconds, r.frames,
              r.messages);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/downsight-bench-dead-tool-XXXXXX"));
  if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;

  std::printf("A tool that answers nothing, from the click to the report (virtual clock)\n");
  Print("Read Tool Info",
        Measure([](TForm1& f, ScriptedPrompts&) { f.ButtonReadToolInfo->click(); }));
  Print("Download", Measure([](TForm1& f, ScriptedPrompts&) { f.ButtonDownload->click(); }));
  Print("Erase Jobs", Measure([](TForm1& f, ScriptedPrompts& prompts) {
          prompts.AnswerQuestion(true);
          f.ButtonErase->click();
        }));
  return 0;
}
