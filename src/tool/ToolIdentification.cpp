#include "tool/ToolIdentification.h"

#include <algorithm>

#include "tool/ToolLogging.h"

Q_LOGGING_CATEGORY(lcTool, "downsight.tool", QtWarningMsg)

namespace downsight {

// Keeps a reference, so the link must outlive this object. The byte count taken here is the mark
// for all later calls of Read.
ToolReadTries::ToolReadTries(const DeviceLink& link, bool toolAnswered)
    : link_(link), bytesAtStart_(link.ReceivedBytes), toolAnswered_(toolAnswered) {}

bool ToolReadTries::Read(const std::function<bool()>& read) {
  bool answered = false;
  for (int tries = 1; tries <= kToolReadTries; ++tries) {
    answered = read();
    if (answered || !link_.PortOpen()) break;
    if (!ToolHasSent()) {
      qCDebug(lcTool) << "tool read: nothing has answered, no further try";
      break;
    }
    qCDebug(lcTool) << "tool read: no answer, try" << tries << "of" << kToolReadTries;
  }
  return answered;
}

bool ToolReadTries::ToolHasSent() const {
  return toolAnswered_ || link_.ReceivedBytes != bytesAtStart_;
}

bool ReadWithTries(const DeviceLink& link, const std::function<bool()>& read) {
  // Passing true switches off the rule for a silent line, so even a read that gets no byte is
  // repeated.
  return ToolReadTries(link, true).Read(read);
}

ToolReadResult ReadToolRecords(DeviceLink& link, ToolIdentity& identity, TToolSettings& settings,
                               bool toolAnswered) {
  ToolReadResult r;
  if (link.Comm1() != nullptr) link.Comm1()->DiscardInput();
  ToolReadTries tries(link, toolAnswered);

  const auto readFirmware = [&link, &r] {
    link.SendFrame(link.BuildCommandFrame(CmdReadFirmwareVersion, {0, 0, 0, 0}));
    if (link.WaitForFlag(link.ReplyReady, kTimeoutShort) != 1) return false;
    link.CopyReplyLine(0);
    r.firmware.clear();
    for (int k = 0; k < kLineSize; ++k) {
      const uint8_t c = link.ReceiveBuffer[kReplyDataOffset + k];
      if (c != 0) r.firmware.push_back(static_cast<char>(c));
    }
    return true;
  };
  bool firmwareAnswered = tries.Read(readFirmware);
  const bool firmwareUnheard = !firmwareAnswered && !tries.ToolHasSent();

  const auto readIdentity = [&link, &r] {
    if (!link.ReadDeviceIdentity()) return false;
    for (int k = 0; k < 4; ++k) {
      r.identity[k] = link.ReceiveBuffer[kReplyDataOffset + k];
      link.ReadData[k] = r.identity[k];
    }
    return true;
  };
  r.identityAnswered = tries.Read(readIdentity);
  // The firmware's reply may only have been held back past its time-out while nothing else had
  // come: once the tool has sent anything since, the firmware is read again.
  if (firmwareUnheard && tries.ToolHasSent()) {
    firmwareAnswered = tries.Read(readFirmware);
    if (r.identityAnswered) std::copy_n(r.identity, 4, link.ReadData.begin());
  }
  if (!firmwareAnswered) r.firmware = "UNKNOWN";

  identity.DeviceType = r.identity[0];
  identity.MemID = r.identity[1];
  identity.SubID = r.identity[2];
  identity.PolynomialOrder = kPolynomialOrder;
  identity.SectorCount = SectorCountForMemId(identity.MemID);

  tries.Read([&link] { return link.ReadInfoStatus(1); });
  r.presence = static_cast<uint16_t>(link.ReadData[1] * 256 + link.ReadData[0]);

  r.infoBlockAnswered =
      tries.Read([&link] { return link.ReadFlashBlock(kToolInfoSector, kToolInfoBlock); });
  if (r.infoBlockAnswered && r.presence != kNoToolInformation) {
    for (int i = 0; i < kInfoFieldCount; ++i)
      r.infoFields[i] = DecodeInfoField(link.ReadBytes(), i);
    r.comments = DecodeComments(link.ReadBytes());
  }

  r.settingsAnswered =
      tries.Read([&link] { return link.ReadEepromChunk(kSettingsChunkA, kSettingsChunkB); });
  // Without the identity the record's layout is not known, so it is not decoded.
  r.settingsDecoded = r.settingsAnswered && r.identityAnswered;
  if (r.settingsDecoded) {
    r.serialNumber = DecodeToolSettings(link.ReadBytes(), identity.DeviceType, settings);
    // A later save whose serial-number text is not a number writes the tool's number back.
    settings.SerialNumber = r.serialNumber;
  } else {
    // Nothing of an earlier tool may stand for this one's settings (its atmospheric floor, its
    // sensor type).
    settings = TToolSettings{};
  }
  qCDebug(lcTool) << "tool read: identity" << r.identityAnswered << "device type" << Qt::hex
                  << identity.DeviceType << "information block" << r.infoBlockAnswered
                  << "settings record" << r.settingsAnswered;
  return r;
}

bool SendRadioConfigRequest(DeviceLink& link, uint32_t deviceType, uint8_t mode) {
  if (!IsKnownDeviceType(deviceType)) return false;
  link.SendFrame(link.BuildCommandFrame(CmdReadRadioConfig, {0, 0, 0, mode}),
                 RadioReplyDataBytes(deviceType));
  return link.WaitForFlag(link.ReplyReady, kTimeoutRadio) == 1;
}

RadioConfigRead ReadRadioConfiguration(DeviceLink& link, uint32_t deviceType, uint8_t mode) {
  RadioConfigRead read;
  // A reply shorter than the module's layout would show bytes of earlier frames: it shows nothing.
  // A plain read is tried again after a lost, corrupt or short reply; the request that follows a
  // save is sent once.
  const auto request = [&link, deviceType, mode] {
    return SendRadioConfigRequest(link, deviceType, mode) &&
           RadioReplyComplete(deviceType, link.ReceiveBuffer.data());
  };
  const bool complete = mode == 0 ? ReadWithTries(link, request) : request();
  read.answered = complete || link.ReplyReady == 1;
  if (complete) read.texts = RadioConfigTexts(deviceType, link.ReceiveBuffer.data());
  link.AckReceived = 0;
  link.ReplyReady = 0;
  return read;
}

std::string PortNotFoundMessage(int languageIndex) {
  switch (languageIndex) {
    case 0:
      return "Cannot find sensor connected to SERIAL port - is serial device connected?";
    case 1:
      return "No encuentra la Herranienta conectada al Puerto Serial";
    case 2:
      return "Cannot find sensor connected to comm port";
    default:
      return "";
  }
}

}  // namespace downsight
