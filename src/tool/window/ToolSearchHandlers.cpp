// The port search, the refresh of both Tool pages from the tool, and the buttons that run them.
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "app/RadioGroup.h"
#include "app/ScopeGuards.h"
#include "app/ShellText.h"
#include "link/PortNaming.h"
#include "tool/ToolPageView.h"

namespace downsight {

namespace {

// After the full read, the radio read waits this long at most for a reply still on its way.
constexpr uint32_t kSettleWaitMs = 200;

// The serial-number buttons: the first ping wakes the tool, the second must be answered.
void ReadToolBySerialButton(TForm1& form) {
  ControlsDisabledScope controls(form);
  WaitCursorScope cursor;
  form.Link.PingTool();
  if (form.Link.PingTool()) form.ReadToolAndRadioInfo(true);
}

}  // namespace

bool TForm1::FindToolPort() {
  SerialPort* const port = Link.Comm1();
  // A port left open by an earlier search is shut first; the receive handler ignores it meanwhile.
  if (port != nullptr && port->IsOpen()) Link.ClosePort();
  // Numbers beyond the list of serial devices name no device; they fail without a look.
  const size_t listed = SerialDeviceList().size();
  for (int n = 1; n <= kMaxPortNumber; ++n) {
    if (static_cast<size_t>(n) > listed || !PortExists(n)) continue;
    Link.UsePort(n);
    // A port that exists but cannot be opened (taken, no permission) is passed over.
    if (port == nullptr || !port->Open(PortDevice(n))) continue;
    Link.PingTool();
    if (Link.PingTool()) {
      ReadToolInformation(true);
      EditDeviceID->setText(FromTool8(DeviceIdText(IdentityAnswered, Identity.DeviceType)));
      if (IsKnownDeviceType(Identity.DeviceType)) {
        ReadRadioConfig(0);
        ReadBatteryInfo();
        return true;
      }
      NormalCursorScope cursor;
      prompts().Message(MessageKind::Plain, QString(), QStringLiteral("Device type unrecognized!"));
    }
    Link.ClearFlags();
    port->Close();
  }
  Link.UsePort(0);
  const std::string message = PortNotFoundMessage(RadioGroupLanguage->currentIndex());
  if (!message.empty()) {
    NormalCursorScope cursor;
    prompts().Message(MessageKind::Plain, QString(), FromTool8(message));
  }
  return false;
}

void TForm1::ReadToolAndRadioInfo(bool ToolAnswered) {
  ReadToolInformation(ToolAnswered);
  Link.ProcessMessages();
  Link.WaitForReply(kSettleWaitMs);
  ReadRadioConfig(0);
}

void TForm1::ButtonConnectToToolClick() {
  ControlsDisabledScope controls(*this);
  WaitCursorScope cursor;
  FindToolPort();
}

void TForm1::ButtonReadToolInfoClick() {
  ControlsDisabledScope controls(*this);
  WaitCursorScope cursor;
  ReadToolAndRadioInfo();
}

void TForm1::ButtonReadSNProgramClick() {
  ReadToolBySerialButton(*this);
}

void TForm1::ButtonReadSNUtilitiesClick() {
  ReadToolBySerialButton(*this);
}

void TForm1::ButtonReadSNCalibrateClick() {
  // The Calibrate page's button reads at once, as "Read Tool Info" does: no pings first.
  ButtonReadToolInfoClick();
}

}  // namespace downsight
