#pragma once
// The Utilities page's service download without widgets: the job listing in the log, the job
// number, the walk over one job's blocks with its log lines, and the decoding that keeps the raw
// counts (no glitch or range filter, no low-pressure correction; small RTD steps smoothed).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "download/BlockDecoding.h"
#include "download/CountsRecordFile.h"
#include "download/FlashReader.h"
#include "download/JobDirectory.h"

namespace downsight {

// Texts of the download log.
constexpr const char* kListingTitle = "Job       Maximum # of Samples ";
constexpr const char* kFileListTitle = "Job    File Name";
constexpr const char* kSamplesLinePrefix = "        # of Samples: ";
constexpr const char* kResendingLine = "resending";
constexpr const char* kChecksumErrorLine = "checksum error - resending data";
constexpr const char* kTooManyErrorsLine = "too many errors - operation aborted";
constexpr const char* kProcessStoppedLine = "Process Stopped";
constexpr const char* kLogCommunicationsError = "communications error";
constexpr const char* kFinishedDownloadingLine = "Finished Downloading";
// Prompts.
constexpr const char* kUtilitiesCaption = "Korvane Inc.";
constexpr const char* kJobNumberPrompt = "Enter Job Number to Download";
constexpr const char* kStartTimePrompt = "Enter Start Time: ";
constexpr const char* kNoneSerial = "None";

// The log as the download writes it: whole lines added, and the last line replaced.
class DownloadLog {
 public:
  virtual ~DownloadLog() = default;
  virtual void AddLine(const std::string& line) = 0;
  virtual void SetLastLine(const std::string& line) = 0;
};

// " 2.            " at a job start; with the job's room of samples " 2." + 18 blanks + "3069".
std::string ListingJobLine(int32_t jobNumber);
std::string ListingJobLineWithSamples(int32_t jobNumber, int32_t blocks);
// "Finished - 3 files found".
std::string ListingFinishedLine(int32_t jobs);
// " 2.     " + the record file's name.
std::string FileListLine(int32_t jobNumber, const std::string& fileName);
std::string SamplesLine(int32_t samples);

enum class ListingEnd {
  Finished,          // an erased block or the end of memory
  Stopped,           // the user's stop request
  BitmapReadFailed,  // "resending"
  HeaderReadFailed,  // a header line that six reads did not bring
};

struct ListingResult {
  ListingEnd end = ListingEnd::Finished;
  int32_t jobs = 0;  // jobs listed, each with its row in the table
};

// Clears the stop request, rebuilds `table` (row k: the start block of job k + 1; the row after
// the last job: the end row once the listing finished) and writes the listing to the log. Blocks
// before the first job start are not shown. Header and bitmap lines are read up to six times.
ListingResult WriteJobListing(FlashReader& reader, int32_t sectorCount, uint32_t deviceType,
                              DownloadLog& log, JobTable& table);

// The job index (from 0) of a typed job number among `jobs` listed jobs: a whole decimal number
// from 1 to jobs, blanks around it allowed. Nothing else is a job number.
std::optional<int32_t> ParseJobNumber(const std::string& answer, int32_t jobs);
// What the user is told about an answer that is not one of the listed jobs.
std::string JobNumberOutOfRangeText(const std::string& answer, int32_t jobs);

// A temperature step below 0.1 °C from the previous RTD temperature is halved; the result becomes
// the previous temperature.
double RtdStepSmoothing(double temperature, double& previousRtdTemperature);

// Decoding state of one job download.
struct CountsDecodeState {
  uint32_t wrapCount = 0;
  uint32_t previousTime = 0;  // full seconds of the last sample written
  int32_t sampleCount = 0;
  double previousRtdTemperature = 0;  // °C
  void StartJob();                    // at the job's start block; the RTD value carries on
};

// The points of one block, in the chosen units.
struct CountsBlockPoints {
  double hours[kSampleRecordsPerBlock];
  double pressure[kSampleRecordsPerBlock];
  double temperature[kSampleRecordsPerBlock];
  size_t count = 0;
};

// Decodes records 1..1023: a record whose temperature count is 0xFFFFFF or 0 is passed over; the
// first sample after a wrap of the 16-bit time gets one second more; quartz counts (sensor type
// 5) × 4; pressure for sensor types 1, 4 and 5 (else 0), temperature for every type, RTD steps
// smoothed for type 2; then the units. Each sample goes to `file` (when open) in the field order
// `countsFirst` and into `points`.
void DecodeCountsBlock(const uint8_t* block, CountsDecodeState& state,
                       const Calibration& calibration, uint32_t subId, const CountsUnits& units,
                       bool countsFirst, CountsRecordFile& file, CountsBlockPoints& points);

// What the window supplies when the job's start block is met.
struct CountsJobStart {
  std::string path;           // the file to create (the system's file-name encoding)
  CountsRecordHeader header;  // its start time, name, serial number and calibration date
  std::string logName;        // the name shown in the log (UTF-8)
};

struct UtilitiesJobHooks {
  std::function<void()> beep;         // one per block examined
  std::function<bool()> countsFirst;  // the "Counts" box now
  // The save dialog and the start time at the job's start block (its header line given); nothing
  // when the user cancelled.
  std::function<std::optional<CountsJobStart>(const uint8_t* header)> startJob;
  std::function<void(const CountsBlockPoints&)> plot;  // once per decoded block
};

struct UtilitiesJobSetup {
  JobTableRow start;  // row `job index` of the job table
  int32_t jobNumber = 0;
  int32_t sectorCount = 0;
  uint32_t subId = 0;
  uint32_t deviceType = 0;
  CountsUnits units;
};

enum class UtilitiesJobEnd {
  Finished,          // the next job's start, an erased block or the end of memory
  Stopped,           // "Process Stopped"
  Cancelled,         // the save dialog was cancelled: nothing logged, nothing written
  BitmapReadFailed,  // "communications error"
  HeaderReadFailed,  // "communications error": a header line six reads did not bring
  BlockReadFailed,   // "too many errors - operation aborted"
  FileFailed,        // the record file could not be created or written
};

struct UtilitiesJobResult {
  UtilitiesJobEnd end = UtilitiesJobEnd::Finished;
  int32_t samples = 0;
  bool fileCreated = false;  // with FileFailed: false when it could not even be created
  std::string fileName;      // the record file, when one was chosen
  std::string reason;        // the system's reason of a file failure
};

// The walk over one job from its start row: header lines until the job's start block, then whole
// blocks with up to six reads each, decoded into the counts record file and the points, the log's
// last line the samples so far. The file is closed on every end.
UtilitiesJobResult DownloadCountsJob(FlashReader& reader, const UtilitiesJobSetup& setup,
                                     const Calibration& calibration, const UtilitiesJobHooks& hooks,
                                     DownloadLog& log);

}  // namespace downsight
