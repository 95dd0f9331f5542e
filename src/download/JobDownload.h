#pragma once
// The download of one job without widgets: the block walk with its retries, decoding, progress and
// stop, then the closing steps (low-pressure correction, unit conversion, record file, messages).
// The window creates the progress window and loads the calibration data, calls DownloadJobToFile
// with a reader over the link and its progress hooks, frees the progress window and shows the
// messages.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "download/BlockDecoding.h"
#include "download/FlashReader.h"
#include "download/JobDirectory.h"
#include "download/JobRecordFile.h"
#include "units/ProgressText.h"

namespace downsight {

// Where the walk over the job's blocks ended.
enum class DownloadEnd {
  Finished,               // end row, erased block, next job's start or end of the end sector
  Stopped,                // the user's stop request
  CoefficientsNotLoaded,  // no block read
  BitmapReadFailed,       // a sector's bad-block bitmap got no answer
  BlockReadFailed,        // six reads in a row did not fetch a block
  PortClosed,             // the serial port went away during a read
};

struct JobDownloadSetup {
  JobTableRow startRow;  // row JobIndex of the job table
  JobTableRow endRow;    // row JobIndex + 1
  int32_t sectorCount = 0;
  uint32_t subId = 0;
  uint32_t deviceType = 0;
  double atmosphericFloor = 0;  // psi, from the tool settings
  // The floor was read from this tool (or written to it); otherwise the low-pressure correction
  // is skipped, as it would lift the pressures onto a floor that is not this tool's.
  bool floorFromTool = false;
  bool coefficientsLoaded = false;
  // False when the caller cleared the stop request itself before loading the calibration data,
  // so that a stop pressed during that load still ends the walk before its first block.
  bool clearStopRequest = true;
};

// What one download leaves behind for the graph and the record file; it outlives the call, so a
// download whose calibration data did not load keeps the previous job's points and start time.
struct DownloadedJob {
  JobSeries series;
  // Where the points go instead of `series` when set (the window's chart).
  JobPoints* points = nullptr;
  double JobStartTime = 0;  // days since 1899-12-30, 0 when unknown
  JobPoints& Points() { return points != nullptr ? *points : series; }
};

struct JobDownloadResult {
  DownloadEnd end = DownloadEnd::Finished;
  bool Ok = true;
  int32_t totalBlocks = 0;
  int32_t blocksDone = 0;
  int32_t blockRetries = 0;  // failed reads followed by a good one
  int32_t failedSector = -1, failedBlock = -1;
  DecodeState decode;  // good and bad sample counts, lowest pressure
  double atmosphericFloor = 0;
  bool floorFromTool = false;
  double pressureCeiling = 0;
};

struct DownloadProgress {
  int32_t percent = 0;
  std::string timeText;      // " " at a sector start, else the remaining time
  bool sectorStart = false;  // the progress window is shown from the first of these
};
using DownloadProgressHook = std::function<void(const DownloadProgress&)>;

// The block walk: clears the stop request (unless told not to); when the calibration data loaded,
// clears the series and the start time, then reads, examines and decodes the job's blocks in walk
// order until the end row, polling the stop request before each block. Samples decoded stay in
// `job` on every end.
JobDownloadResult DownloadJobBlocks(FlashReader& reader, const JobDownloadSetup& setup,
                                    const Calibration& calibration, DownloadedJob& job,
                                    const DownloadProgressHook& progress);

// Stretches pressures from the lowest up to the ceiling onto floor .. ceiling when the lowest lies
// below the floor; nothing when the floor is not a finite number or is negative.
void LowPressureCorrection(JobPoints& points, size_t count, double lowestPressure, double floor,
                           double ceiling);

struct DownloadOutcome {
  bool result = false;  // DownloadJobToFile's result: Ok and the file written whole
  JobDownloadResult walk;
  RecordFileStatus file = RecordFileStatus::Written;
  std::vector<std::string> messages;  // shown in order, caption kJobDownloadCaption, error icon
};

// The messages that close a download.
std::vector<std::string> ClosingMessages(const JobDownloadResult& walk, RecordFileStatus file);

// The closing steps: correction, record file (converting the points into the chosen units) and
// the messages. `hooks` show the saving progress.
DownloadOutcome FinishJobDownload(const JobDownloadResult& walk, DownloadedJob& job,
                                  const std::string& fileName, const JobRecordHeader& header,
                                  const RecordUnits& units, uint32_t subId,
                                  const RecordFileHooks& hooks);

// The whole download of one job: the block walk, then the closing steps.
DownloadOutcome DownloadJobToFile(FlashReader& reader, const JobDownloadSetup& setup,
                                  const Calibration& calibration, DownloadedJob& job,
                                  const DownloadProgressHook& progress, const std::string& fileName,
                                  const JobRecordHeader& header, const RecordUnits& units,
                                  const RecordFileHooks& hooks);

// Series visibility after the downloads, by sensor type.
bool PressureSeriesVisible(uint32_t subId, size_t points);
bool TemperatureSeriesVisible(uint32_t subId, size_t points);

}  // namespace downsight
