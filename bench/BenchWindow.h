// The window benchmarks' main window on its real serial path, answering its dialogs through
// scripted prompts, and the start of downsight-toolsim on a pseudo-terminal.
#pragma once

#include <QByteArray>
#include <QPushButton>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string>

#include "../tests/e2e/ToolSimProcess.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"

namespace downsight::bench {

template <class Prompts = ScriptedPrompts>
struct Window {
  Prompts prompts;
  QtLinkEnvironment env;
  QtSerialTransport port;
  std::unique_ptr<TForm1> form;

  // Opens the window on the given pseudo-terminal and lets it find the tool.
  bool Connect(const std::string& slave) {
    qputenv("DOWNSIGHT_PORTS", QByteArray::fromStdString(slave));
    FormContext context{prompts, env, &port, {QStringLiteral("/m")}};
    form = std::make_unique<TForm1>(context);
    form->ButtonConnectToTool->click();
    return form->Link.PortOpen();
  }
};

// Starts the virtual tool with a one-hour clock; says why on stderr when it does not start.
inline bool StartTool(test::ToolSimProcess& sim, const QStringList& options) {
  if (sim.Start(options, QStringLiteral("3600"))) return true;
  std::fprintf(stderr, "downsight-toolsim did not start: %s\n", sim.Errors().constData());
  return false;
}

}  // namespace downsight::bench
