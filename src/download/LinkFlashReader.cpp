#include "download/LinkFlashReader.h"

#include <algorithm>

#include "link/DeviceLink.h"

namespace downsight {

LinkFlashReader::LinkFlashReader(DeviceLink& link) : link_(link) {}

// A wait cut short by the window's close counts as answered, with whatever the receive buffer
// held: no reply to this read, so it is taken as failed.
bool LinkFlashReader::ReadFlashLine(int sector, int block, int page, int line, uint8_t* out) {
  const bool answered = link_.ReadFlashLine(sector, block, page, line) && !link_.Closing;
  if (answered) {
    link_.CopyReadData(out, kLineSize);
  } else {
    std::fill(out, out + kLineSize, 0);
  }
  return answered;
}

bool LinkFlashReader::ReadFlashBlock(int sector, int block, uint8_t* out) {
  const bool good = link_.ReadFlashBlock(sector, block) && !link_.Closing;
  link_.CopyReadData(out, kBlockSize);
  return good;
}

bool LinkFlashReader::StopRequested() {
  return link_.StopRequested != 0;
}

void LinkFlashReader::ClearStopRequest() {
  link_.StopRequested = 0;
}

void LinkFlashReader::ProcessMessages() {
  link_.ProcessMessages();
}

uint32_t LinkFlashReader::TickCount() {
  return link_.Environment().TickCount();
}

bool LinkFlashReader::PortOpen() {
  return link_.PortOpen();
}

}  // namespace downsight
