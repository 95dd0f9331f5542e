/*
 * Lists the jobs in the tool's flash from block headers alone. For each sector, WalkJobDirectory
 * fetches the bad-block bitmap, then classifies the first line of its usable blocks: a job start
 * fills the table's spare last row and adds a new one, an erased block ends the walk. Neighbouring
 * rows thus bound one job, which JobRange hands out and TotalBlocks measures. A failed read leaves
 * the table partly filled, so status must be checked before its rows are used.
 */
#include "download/JobDirectory.h"

#include <algorithm>
#include <cstdio>

#include "download/DownloadLogging.h"

namespace downsight {

// Overwrites the bitmap even on failure, then built from a line of zeros, so check the return
// value before using it.
bool ReadBadBlockBitmap(FlashReader& reader, int sector, BadBlockBitmap& bitmap) {
  uint8_t line[kLineSize] = {};
  const bool answered = ReadFlashLineWithTries(reader, 0, 0, 0, sector + 1, line);
  bitmap = BadBlockBitmap::FromLine(line);
  return answered;
}

void JobTable::Reset() {
  rows_.assign(1, JobTableRow{0, 0});
}

void JobTable::GrowJobTable() {
  rows_.push_back(JobTableRow{-1, -1});
}

// With two jobs the table has three rows: indexes 0 and 1 pass, 2 is refused because the end row
// starts no job.
bool JobTable::JobRange(int32_t index, JobTableRow& start, JobTableRow& end) const {
  if (index < 0 || index + 1 >= JobTableCount()) return false;
  start = rows_[static_cast<size_t>(index)];
  end = rows_[static_cast<size_t>(index) + 1];
  return true;
}

// The end block is not counted: block 5 to block 9 of one sector gives 4.
int32_t TotalBlocks(const JobTableRow& start, const JobTableRow& end) {
  return (end.sector - start.sector) * (kLastDataBlock + 1) + end.block - start.block;
}

std::string JobLineText(int32_t jobNumber, int32_t blocks) {
  char text[64];
  std::snprintf(text, sizeof text, "Job %2d. %lld Samples", static_cast<int>(jobNumber),
                static_cast<long long>(blocks) * kSampleRecordsPerBlock);
  return text;
}

std::string JobTotalText(int32_t lines) {
  return "Total " + std::to_string(lines) + (lines == 1 ? " Job" : " Jobs");
}

JobScanResult WalkJobDirectory(FlashReader& reader, int32_t sectorCount, uint32_t deviceType) {
  JobScanResult result;
  JobTable& table = result.table;
  table.Reset();
  const int32_t sectors = std::clamp<int32_t>(sectorCount, 0, kMaxSectorCount);
  int32_t blocks = 0;
  // Runs once the next start, an erased block or the end of memory completes a job; blocks met
  // before the first start yield no line.
  auto closeJob = [&] {
    if (result.jobs > 0) result.jobLines.push_back(JobLineText(result.jobs, blocks));
  };
  for (int32_t s = 0; s < sectors; ++s) {
    BadBlockBitmap bitmap;
    if (!ReadBadBlockBitmap(reader, s, bitmap)) {
      result.status = ScanStatus::BitmapReadFailed;
      result.failedSector = s;
      result.jobLines.clear();
      qCDebug(lcDownload) << "job directory: bad block table of sector" << s << "not read";
      return result;
    }
    for (int b = 0; b <= kLastDataBlock; ++b) {
      if (!IsUsableDataBlock(bitmap, s, b)) continue;
      uint8_t header[kLineSize] = {};
      if (!ReadFlashLineWithTries(reader, s, b, 0, 0, header)) {
        result.status = ScanStatus::HeaderReadFailed;
        result.failedSector = s;
        result.failedBlock = b;
        result.jobLines.clear();
        return result;
      }
      const BlockHeaderKind kind = ClassifyBlockHeader(header, deviceType);
      if (kind == BlockHeaderKind::JobStart) {
        closeJob();
        // This row already exists: Reset leaves one, and each start found adds another.
        table[result.jobs] = JobTableRow{s, b};
        ++result.jobs;
        table.GrowJobTable();
        blocks = 0;
      } else if (kind == BlockHeaderKind::Erased) {
        closeJob();
        table[result.jobs] = JobTableRow{s, b};
        qCDebug(lcDownload) << "job directory:" << result.jobs << "jobs, erased from block" << s
                            << b << "on";
        return result;
      }
      // Damaged and continuation blocks come here too, so they count towards the current job.
      ++blocks;
    }
  }
  closeJob();
  table[result.jobs] = JobTableRow{sectors - 1, kEndOfMemoryBlock};
  result.reachedEndOfMemory = true;
  qCDebug(lcDownload) << "job directory:" << result.jobs << "jobs up to the end of memory";
  return result;
}

std::string ScanFailedText(const JobScanResult& scan) {
  switch (scan.status) {
    case ScanStatus::BitmapReadFailed:
      return kScanFailedMessage;
    case ScanStatus::HeaderReadFailed:
      return "Read tool block header failed at sector " + std::to_string(scan.failedSector) +
             ", block " + std::to_string(scan.failedBlock) + ". Download data aborted!";
    case ScanStatus::Complete:
      break;
  }
  return "";
}

}  // namespace downsight
