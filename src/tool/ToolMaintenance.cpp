#include "tool/ToolMaintenance.h"

#include <cmath>

#include "link/ToolMemoryMap.h"
#include "units/ProgressText.h"

namespace downsight {

namespace {

constexpr uint32_t kMsPerSecond = 1000;

BadBlockBitmap BitmapFromReadData(const DeviceLink& link) {
  return BadBlockBitmap::FromLine(link.ReadBytes());
}

// The window's close takes the port away from a running operation: its remaining commands could
// only wait out their time-outs, and the wait it cut short took whatever the buffer held.
bool Closed(const DeviceLink& link) {
  return link.Closing || link.PortNumber == 0;
}

// A block erase without an answer is sent once more; none after the close.
bool EraseBlockTwice(DeviceLink& link, int32_t s, int32_t b) {
  if (link.EraseFlashBlock(s, b)) return true;
  return !Closed(link) && link.EraseFlashBlock(s, b);
}

std::string Decimal(int32_t v) {
  return std::to_string(v);
}

}  // namespace

// Scales the average time per erased block by the blocks left: 10 of 200 erased in 5000 ms gives
// 500 ms each, 95 s remaining and 5 percent. With nothing erased or a total of zero the default
// point is returned, which avoids dividing by zero.
EraseProgressPoint EraseProgress(uint32_t erased, uint32_t total, uint32_t elapsedMs) {
  EraseProgressPoint p;
  if (erased == 0 || total == 0) return p;
  const uint32_t average = elapsedMs / erased;
  const uint32_t left = total > erased ? total - erased : 0;
  const double remaining = static_cast<double>(left) * average / kMsPerSecond;
  p.remainingSeconds = static_cast<int64_t>(std::trunc(remaining));
  // Widened to 64 bits so that multiplying by 100 cannot overflow.
  p.percent = static_cast<int32_t>(static_cast<uint64_t>(erased) * 100 / total);
  return p;
}

EraseOutcome EraseJobData(DeviceLink& link, int32_t sectorCount, const EraseHooks& hooks) {
  EraseOutcome out;
  if (SerialPort* port = link.Comm1()) port->DiscardInput();
  const uint32_t sectors = sectorCount > 0 ? static_cast<uint32_t>(sectorCount) : 0;
  out.total = sectors * kEraseBlocksPerSector;
  const uint32_t t0 = link.Environment().TickCount();
  // After the close nothing more is sent and nothing is reported.
  const auto closed = [&out] {
    out.closed = true;
    out.messages.clear();
    return out;
  };
  for (int32_t s = 0; s < sectorCount; ++s) {
    // The bitmap decides which blocks are erased: a lost reply is asked for once more, and a
    // sector without a bitmap is passed over rather than read as "every block bad".
    bool answered = link.ReadFlashLine(0, 0, 0, s + 1);
    if (!answered && !Closed(link)) answered = link.ReadFlashLine(0, 0, 0, s + 1);
    if (Closed(link)) return closed();
    if (!answered) {
      out.skippedSectors.push_back(s);
      out.messages.push_back("The bad block table of sector " + Decimal(s) +
                             " could not be read: the jobs in sector " + Decimal(s) +
                             " were not erased.");
    }
    const BadBlockBitmap bitmap = BitmapFromReadData(link);
    for (int32_t b = 0; b <= kLastDataBlock; ++b) {
      if (answered && IsUsableDataBlock(bitmap, s, b)) {
        const bool done = EraseBlockTwice(link, s, b);
        if (Closed(link)) return closed();
        if (!done) {
          out.stopSector = s;
          out.stopBlock = b;
          out.messages.push_back("The tool did not answer the erase of sector " + Decimal(s) +
                                 ", block " + Decimal(b) + ": the erase was stopped there.");
          return out;
        }
        ++out.erased;
        const EraseProgressPoint p =
            EraseProgress(out.erased, out.total, link.Environment().TickCount() - t0);
        if (hooks.progress) hooks.progress(p.percent, TimeRemainingText(p.remainingSeconds));
      }
      if (hooks.status) hooks.status(s * kBlocksPerSector + b);
    }
  }
  out.result = out.skippedSectors.empty();
  return out;
}

FormatOutcome FormatTool(DeviceLink& link, int32_t sectorCount,
                         const std::function<void(int32_t)>& counter) {
  FormatOutcome out;
  if (SerialPort* port = link.Comm1()) port->DiscardInput();
  for (int32_t s = 0; s < sectorCount; ++s) {
    for (int32_t b = 0; b < kBlocksPerSector; ++b) {
      const bool done = EraseBlockTwice(link, s, b);
      if (Closed(link)) {
        out.closed = true;
        return out;
      }
      if (!done) {
        out.failedSector = s;
        out.failedBlock = b;
        out.message = "The tool did not answer the erase of sector " + Decimal(s) + ", block " +
                      Decimal(b) + ": the format was stopped and not started in the tool.";
        return out;
      }
      if (counter) counter(s * kBlocksPerSector + b);
    }
  }
  bool acknowledged = false;
  link.StartFormat(&acknowledged);
  if (Closed(link)) {
    out.closed = true;
    return out;
  }
  if (!acknowledged) {
    out.message = "The tool did not acknowledge the format command: the tool was not formatted.";
    return out;
  }
  out.formatStarted = true;
  return out;
}

void ResetTool(DeviceLink& link) {
  link.SendFrame(link.BuildCommandFrame(CmdResetTool, {0, 0, 0}));
  // Waits for the reply or the time-out, and the caller is not told which of them came.
  link.WaitForFlag(link.ReplyReady, kTimeoutLong);
}

}  // namespace downsight
