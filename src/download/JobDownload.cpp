/*
 * Fetches one job's blocks from the tool, decodes them into points, and turns the points into a
 * record file and closing messages. DownloadJobBlocks walks from the start row to the end row and
 * notes in a JobDownloadResult how the walk ended. FinishJobDownload takes that result, corrects
 * low pressures and writes the file even after a stop or a failed read, so samples already decoded
 * are kept. A stop leaves Ok true, whereas failed reads and missing coefficients clear it.
 */
#include "download/JobDownload.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "download/DownloadLogging.h"

Q_LOGGING_CATEGORY(lcDownload, "downsight.download", QtWarningMsg)

namespace downsight {

namespace {

// Limits only the memory reserved up front: 4,194,304 points, a cap that applies from 4,101 blocks
// of 1023 samples on.
constexpr size_t kMaxReservedPoints = size_t{1} << 22;

// Reads a block with up to six tries; on failure says why in `r`.
bool ReadBlockWithTries(FlashReader& reader, int s, int b, uint8_t* out, JobDownloadResult& r) {
  for (int tries = 1; tries <= kMaxBlockReads; ++tries) {
    if (reader.ReadFlashBlock(s, b, out)) {
      // Failed reads count only once a good one follows: success at the third try adds 2, giving
      // up adds nothing.
      r.blockRetries += tries - 1;
      return true;
    }
    qCDebug(lcDownload) << "block" << s << b << "not read, try" << tries << "of" << kMaxBlockReads;
    // Closing the window asks for a stop and then shuts the port: that is a stop, not a failure.
    if (reader.StopRequested()) {
      r.end = DownloadEnd::Stopped;
      break;
    }
    if (!reader.PortOpen()) {
      r.end = DownloadEnd::PortClosed;
      r.Ok = false;
      break;
    }
    if (tries == kMaxBlockReads) {
      r.end = DownloadEnd::BlockReadFailed;
      r.Ok = false;
    }
  }
  // A stop leaves Ok true and so names no failed block.
  if (!r.Ok) {
    r.failedSector = s;
    r.failedBlock = b;
  }
  return false;
}

}  // namespace

JobDownloadResult DownloadJobBlocks(FlashReader& reader, const JobDownloadSetup& setup,
                                    const Calibration& calibration, DownloadedJob& job,
                                    const DownloadProgressHook& progress) {
  if (setup.clearStopRequest) reader.ClearStopRequest();
  JobDownloadResult r;
  r.atmosphericFloor = setup.atmosphericFloor;
  r.floorFromTool = setup.floorFromTool;
  r.pressureCeiling = setup.atmosphericFloor * kPressureCeilingFactor;
  // LowPressureCorrection needs a lowest pressure strictly below the floor, so starting at the
  // floor makes it do nothing unless decoding lowers this value. Set before the coefficient check,
  // it also keeps a previous job's points from being stretched again when the closing steps run
  // after that early return.
  r.decode.lowestPressure = setup.atmosphericFloor;
  r.Ok = setup.coefficientsLoaded;
  if (!r.Ok) {
    r.end = DownloadEnd::CoefficientsNotLoaded;
    return r;
  }
  job.JobStartTime = 0;
  JobPoints& points = job.Points();
  points.Clear();

  const JobTableRow start = setup.startRow;
  const JobTableRow end = setup.endRow;
  r.totalBlocks = std::max<int32_t>(0, TotalBlocks(start, end));
  points.Reserve(
      std::min(kMaxReservedPoints, static_cast<size_t>(r.totalBlocks) * kSampleRecordsPerBlock));
  const int32_t lastSector =
      std::min({end.sector, setup.sectorCount - 1, static_cast<int32_t>(kMaxSectorCount - 1)});
  // A row still at [-1, -1] names no block; the walk then ends as Finished with an emptied series.
  if (start.sector < 0 || start.block < 0) return r;

  std::array<uint8_t, kBlockSize> block{};
  bool anyBlockRead = false;
  bool jobBlockSeen = false;
  uint32_t startTick = 0;
  double firstBlockSeconds = 0;
  int32_t percent = 0;
  auto report = [&](const std::string& text, bool sectorStart) {
    if (progress) progress(DownloadProgress{percent, text, sectorStart});
  };

  for (int32_t s = start.sector; s <= lastSector; ++s) {
    BadBlockBitmap bitmap;
    if (!ReadBadBlockBitmap(reader, s, bitmap)) {
      r.Ok = false;
      r.end = DownloadEnd::BitmapReadFailed;
      r.failedSector = s;
      return r;
    }
    report(" ", true);
    for (int b = 0; b <= kLastDataBlock; ++b) {
      if (!IsUsableDataBlock(bitmap, s, b) || (s == start.sector && b < start.block)) continue;
      if (s == end.sector && b == end.block) return r;
      reader.ProcessMessages();
      if (reader.StopRequested()) {
        r.end = DownloadEnd::Stopped;
        return r;
      }
      // Timing starts at the first block, so reading the first sector's bitmap does not enter the
      // estimate.
      if (!anyBlockRead) startTick = reader.TickCount();
      anyBlockRead = true;
      if (!ReadBlockWithTries(reader, s, b, block.data(), r)) return r;
      // A stop that came while the block was read: its header still counts (a start time, an
      // erased end) and the block is counted, but none of its samples is taken.
      const bool stoppedDuringRead = reader.StopRequested();
      switch (ClassifyBlockHeader(block.data(), setup.deviceType)) {
        case BlockHeaderKind::JobStart:
          // Another job's start inside the range (a header the directory walk missed) ends this
          // job, so its points and count stay those of this job alone.
          if (jobBlockSeen) return r;
          r.decode.StartJob();
          // For other device types the start time stays 0, which means unknown.
          if (setup.deviceType == kDeviceLoRa900) {
            job.JobStartTime = StartTimeToDateTime(BlockHeaderStartTime(block.data()));
          }
          break;
        case BlockHeaderKind::Erased:
          return r;
        case BlockHeaderKind::Damaged:
          // Has to come before DecodeBlockSamples, which reads the same buffer.
          BlankDamagedHeader(block.data());
          break;
        case BlockHeaderKind::Continuation:
          break;
      }
      jobBlockSeen = true;
      if (!stoppedDuringRead) {
        DecodeBlockSamples(block.data(), r.decode, calibration, setup.subId, points);
      }
      ++r.blocksDone;
      // Unsigned subtraction survives a wrap of the counter: from 4294967290 to 10 gives 16 ms.
      const uint32_t elapsed = reader.TickCount() - startTick;
      if (r.blocksDone == 1) firstBlockSeconds = elapsed / 1000.0;
      // totalBlocks includes unusable blocks inside the range, so a span of 10 with 2 of them ends
      // at 8 done.
      percent = DownloadPercent(r.blocksDone, r.totalBlocks);
      report(TimeRemainingText(RemainingSeconds(percent, r.blocksDone, r.totalBlocks,
                                                firstBlockSeconds, elapsed)),
             false);
      if (stoppedDuringRead) {
        r.end = DownloadEnd::Stopped;
        return r;
      }
    }
  }
  return r;
}

// Maps the points linearly and in place: the lowest pressure lands on the floor, and values at or
// above the ceiling stay as they are, so the curve has no jump there. With floor 15, ceiling 18
// and lowest 9 the factor is 3 / 9, and 12 becomes (12 - 9) / 3 + 15 = 16. A second run with the
// same arguments would shift the points again.
void LowPressureCorrection(JobPoints& points, size_t count, double lowestPressure, double floor,
                           double ceiling) {
  // A floor that is not a finite number (the bytes of a settings record never written) leaves the
  // comparisons unordered; a negative one puts the ceiling below the floor, and the stretch would
  // turn the curve upside down. A floor of 0 is sound: the ceiling is 0 too, and the pressures
  // below 0 become 0.
  if (!std::isfinite(floor) || floor < 0) return;
  if (!std::isfinite(ceiling) || !std::isfinite(lowestPressure)) return;
  if (!(lowestPressure < floor)) return;
  count = std::min(count, points.size());
  const double factor = (ceiling - floor) / (ceiling - lowestPressure);
  for (size_t i = 0; i < count; ++i) {
    double& y = points.Pressure(i);
    if (y < ceiling) y = (y - lowestPressure) * factor + floor;
  }
}

// A file that could not be opened hides the other messages; a write failure comes first and may be
// followed by one more. Bad samples are reported from 11 on, and only when the walk did not fail.
std::vector<std::string> ClosingMessages(const JobDownloadResult& walk, RecordFileStatus file) {
  std::vector<std::string> messages;
  if (file == RecordFileStatus::OpenFailed) return {kOpenFailedMessage};
  if (file == RecordFileStatus::WriteFailed) messages.push_back(kWriteFailedMessage);
  if (!walk.Ok) {
    messages.push_back(kDownloadFailedMessage);
  } else if (walk.decode.BadSampleCount > kBadSampleReportLimit) {
    messages.push_back(std::to_string(walk.decode.BadSampleCount) + kBadSamplesMessageTail);
  }
  return messages;
}

DownloadOutcome FinishJobDownload(const JobDownloadResult& walk, DownloadedJob& job,
                                  const std::string& fileName, const JobRecordHeader& header,
                                  const RecordUnits& units, uint32_t subId,
                                  const RecordFileHooks& hooks) {
  DownloadOutcome o;
  o.walk = walk;
  JobPoints& points = job.Points();
  const size_t count =
      std::min(static_cast<size_t>(std::max(0, walk.decode.goodSampleCount)), points.size());
  // The floor is in psi, so the correction has to run before WriteJobRecordFile converts the
  // points into the chosen units.
  if (walk.floorFromTool) {
    LowPressureCorrection(points, count, walk.decode.lowestPressure, walk.atmosphericFloor,
                          walk.pressureCeiling);
  }
  JobRecordHeader h = header;
  h.JobStartTime = job.JobStartTime;
  o.file = WriteJobRecordFile(fileName, h, points, count, subId, units, hooks);
  o.messages = ClosingMessages(walk, o.file);
  // A stopped walk still gives true when its shorter file was written.
  o.result = walk.Ok && o.file == RecordFileStatus::Written;
  return o;
}

DownloadOutcome DownloadJobToFile(FlashReader& reader, const JobDownloadSetup& setup,
                                  const Calibration& calibration, DownloadedJob& job,
                                  const DownloadProgressHook& progress, const std::string& fileName,
                                  const JobRecordHeader& header, const RecordUnits& units,
                                  const RecordFileHooks& hooks) {
  const JobDownloadResult walk = DownloadJobBlocks(reader, setup, calibration, job, progress);
  return FinishJobDownload(walk, job, fileName, header, units, setup.subId, hooks);
}

bool PressureSeriesVisible(uint32_t subId, size_t points) {
  return points > 0 && SensorMeasuresPressure(subId);
}

bool TemperatureSeriesVisible(uint32_t subId, size_t points) {
  return points > 0 && SensorMeasuresTemperature(subId);
}

}  // namespace downsight
