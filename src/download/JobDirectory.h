#pragma once
// The job directory: the bad-block table's read, the job table and the walk that fills it, and
// the texts of the job dialog.
#include <cstdint>
#include <string>
#include <vector>

#include "download/BlockDecoding.h"
#include "download/FlashReader.h"
#include "link/ToolMemoryMap.h"

namespace downsight {

// Reads the bitmap of `sector` (line sector + 1 of sector 0, block 0), with the tries of a line
// read; false when none was answered.
bool ReadBadBlockBitmap(FlashReader& reader, int sector, BadBlockBitmap& bitmap);

struct JobTableRow {
  int32_t sector = -1;
  int32_t block = -1;
  bool operator==(const JobTableRow& o) const { return sector == o.sector && block == o.block; }
  bool operator!=(const JobTableRow& o) const { return !(*this == o); }
};

// Row k holds the start block of job k + 1; the row after the last job is the end row.
class JobTable {
 public:
  // Back to one row [0, 0].
  void Reset();
  // One more row, [-1, -1]; the existing rows keep their values.
  void GrowJobTable();
  int32_t JobTableCount() const { return static_cast<int32_t>(rows_.size()); }
  JobTableRow& operator[](int32_t row) { return rows_.at(static_cast<size_t>(row)); }
  const JobTableRow& operator[](int32_t row) const { return rows_.at(static_cast<size_t>(row)); }
  // Number of jobs, the rows before the end row.
  int32_t JobCount() const { return rows_.empty() ? 0 : JobTableCount() - 1; }
  // The first and end rows of job `index` (from 0); false when the table does not hold it.
  bool JobRange(int32_t index, JobTableRow& start, JobTableRow& end) const;

 private:
  std::vector<JobTableRow> rows_;
};

// Blocks a job's range spans, unusable and reserved blocks inside it counted too.
int32_t TotalBlocks(const JobTableRow& start, const JobTableRow& end);

// "Job  1. 3069 Samples": the job number right-aligned in two, its room of blocks × 1023 samples.
std::string JobLineText(int32_t jobNumber, int32_t blocks);
// "Total 1 Job" or "Total N Jobs" for n lines.
std::string JobTotalText(int32_t lines);

enum class ScanStatus {
  Complete,          // ended at the first erased block or at the end of memory
  BitmapReadFailed,  // a sector's bad-block bitmap got no answer; nothing to list
  HeaderReadFailed,  // a block's header line got no answer; nothing to list
};

struct JobScanResult {
  ScanStatus status = ScanStatus::Complete;
  JobTable table;                     // jobs + end row when complete
  std::vector<std::string> jobLines;  // line i stands for job i + 1
  int32_t jobs = 0;
  bool reachedEndOfMemory = false;  // no erased block met
  int32_t failedSector = -1;        // the sector whose bitmap or header line got no answer
  int32_t failedBlock = -1;         // the block whose header line got no answer
  // What "Download All" downloads up to: the last job's index, -1 for none or after a failure.
  int32_t LastJobIndex() const { return status == ScanStatus::Complete ? jobs - 1 : -1; }
};

// Walks the usable data blocks in walk order reading the first line of each, until the first
// erased block or the end of memory. Blocks before the first job start are dropped. A bitmap or
// header line that gets no answer in all its tries ends the walk with nothing listed: a header
// taken as zeros would turn a job's start into a further block of the job before it.
JobScanResult WalkJobDirectory(FlashReader& reader, int32_t sectorCount, uint32_t deviceType);

// The message of a failed scan ("" for a complete one), shown with kScanFailedCaption.
std::string ScanFailedText(const JobScanResult& scan);

}  // namespace downsight
