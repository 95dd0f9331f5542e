/*
 * Repeats the read of one flash line until it is answered, the tries run out or the port is gone.
 */
#include "download/FlashReader.h"

#include "download/DownloadLogging.h"

namespace downsight {

bool ReadFlashLineWithTries(FlashReader& reader, int sector, int block, int page, int line,
                            uint8_t* out) {
  for (int reads = 1; reads <= kMaxBlockReads; ++reads) {
    if (reader.ReadFlashLine(sector, block, page, line, out)) return true;
    qCDebug(lcDownload) << "line" << sector << block << page << line << "not read, try" << reads
                        << "of" << kMaxBlockReads;
    // Checked after the read, so even with the port closed one read is tried.
    if (!reader.PortOpen()) break;
  }
  return false;
}

}  // namespace downsight
