#pragma once
// What the job walk and the download need from the link: line and block reads, the stop flag, the
// event pump and the tick counter. LinkFlashReader (LinkFlashReader.h) serves them from
// DeviceLink; tests serve them from a memory image.
#include <cstdint>

#include "download/DownloadConstants.h"

namespace downsight {

class FlashReader {
 public:
  virtual ~FlashReader() = default;
  // One 64-byte line into out; false when the tool did not answer (out then holds zeros).
  virtual bool ReadFlashLine(int sector, int block, int page, int line, uint8_t* out) = 0;
  // One whole block into out (its 8192 bytes, whatever arrived); true only when all of them
  // arrived with a good checksum.
  virtual bool ReadFlashBlock(int sector, int block, uint8_t* out) = 0;
  virtual bool StopRequested() = 0;
  virtual void ClearStopRequest() = 0;
  // Processes pending window messages once (where a Stop click is seen).
  virtual void ProcessMessages() = 0;
  // 32-bit millisecond ticks; differences are taken modulo 2^32.
  virtual uint32_t TickCount() = 0;
  // False once the serial port has gone away, so retries can end at once.
  virtual bool PortOpen() = 0;
};

// Reads one 64-byte line as a block is read: up to kMaxBlockReads reads, the next at once after
// one that was not answered (lost, late, corrupt or rejected), and none after the port has gone
// away. True at the first answered read; false when none was answered (out then holds zeros).
// For the reads whose answer decides a listing: the bad-block bitmaps and the header lines.
bool ReadFlashLineWithTries(FlashReader& reader, int sector, int block, int page, int line,
                            uint8_t* out);

}  // namespace downsight
