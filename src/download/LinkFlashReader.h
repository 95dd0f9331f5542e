#pragma once
// The flash reader over the link: the job walk's and the download's reads served by DeviceLink's
// primitives, its stop flag, event pump and tick counter.
#include <cstdint>

#include "download/FlashReader.h"

namespace downsight {

class DeviceLink;

class LinkFlashReader : public FlashReader {
 public:
  explicit LinkFlashReader(DeviceLink& link);
  bool ReadFlashLine(int sector, int block, int page, int line, uint8_t* out) override;
  bool ReadFlashBlock(int sector, int block, uint8_t* out) override;
  bool StopRequested() override;
  void ClearStopRequest() override;
  void ProcessMessages() override;
  uint32_t TickCount() override;
  bool PortOpen() override;

 private:
  DeviceLink& link_;
};

}  // namespace downsight
