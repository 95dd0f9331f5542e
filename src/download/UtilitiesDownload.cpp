#include "download/UtilitiesDownload.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "units/UnitConversion.h"

namespace downsight {

namespace {

constexpr double kRtdSmoothingStep = 0.1;                      // °C
constexpr const char* kListingJobSeparator = ".            ";  // a point and twelve blanks
constexpr const char* kListingSamplesGap = "      ";           // six blanks
constexpr const char* kFileListSeparator = ".     ";           // a point and five blanks

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The window's close: a stop with the port gone. Nothing more can be read, and the job ends as
// stopped. A Stop click alone is seen only before a block.
bool Closed(FlashReader& reader) {
  return reader.StopRequested() && !reader.PortOpen();
}

// A block read with up to six tries, each failure logged. False when the job must end: the
// tries ran out (logged), or the window closed while the block failed.
bool ReadBlockWithTries(FlashReader& reader, int s, int b, uint8_t* out, DownloadLog& log,
                        bool& stopped) {
  stopped = false;
  for (int tries = 1;; ++tries) {
    if (reader.ReadFlashBlock(s, b, out)) return true;
    if (Closed(reader)) {
      stopped = true;
      return false;
    }
    log.AddLine(kChecksumErrorLine);
    if (tries >= kMaxBlockReads) {
      log.AddLine(kTooManyErrorsLine);
      return false;
    }
  }
}

}  // namespace

std::string ListingJobLine(int32_t jobNumber) {
  return " " + std::to_string(jobNumber) + kListingJobSeparator;
}

std::string ListingJobLineWithSamples(int32_t jobNumber, int32_t blocks) {
  // An upper limit, since it counts each record of a block whether filled or not: 3 blocks × 1023
  // records give 3069. The product is formed in 64 bits.
  return ListingJobLine(jobNumber) + kListingSamplesGap +
         std::to_string(static_cast<int64_t>(blocks) * kSampleRecordsPerBlock);
}

std::string ListingFinishedLine(int32_t jobs) {
  return "Finished - " + std::to_string(jobs) + " files found";
}

std::string FileListLine(int32_t jobNumber, const std::string& fileName) {
  return " " + std::to_string(jobNumber) + kFileListSeparator + fileName;
}

std::string SamplesLine(int32_t samples) {
  return kSamplesLinePrefix + std::to_string(samples);
}

ListingResult WriteJobListing(FlashReader& reader, int32_t sectorCount, uint32_t deviceType,
                              DownloadLog& log, JobTable& table) {
  ListingResult result;
  table.Reset();
  reader.ClearStopRequest();
  int32_t& n = result.jobs;
  int32_t blocks = 0;
  log.AddLine("");
  log.AddLine(kListingTitle);
  const int32_t sectors = std::clamp<int32_t>(sectorCount, 0, kMaxSectorCount);
  for (int32_t s = 0; s < sectors; ++s) {
    BadBlockBitmap bitmap;
    if (!ReadBadBlockBitmap(reader, s, bitmap)) {
      if (Closed(reader)) {
        result.end = ListingEnd::Stopped;
        return result;
      }
      log.AddLine(kResendingLine);
      result.end = ListingEnd::BitmapReadFailed;
      return result;
    }
    for (int b = 0; b <= kLastDataBlock; ++b) {
      if (!IsUsableDataBlock(bitmap, s, b)) continue;
      if (reader.StopRequested()) {
        result.end = ListingEnd::Stopped;
        return result;
      }
      uint8_t header[kLineSize];
      // A lost header read must not make a job's start look like a further block of the job
      // before: it is read again, and a header that does not come ends the listing.
      if (!ReadFlashLineWithTries(reader, s, b, 0, 0, header)) {
        if (Closed(reader)) {
          result.end = ListingEnd::Stopped;
          return result;
        }
        log.AddLine(kLogCommunicationsError);
        result.end = ListingEnd::HeaderReadFailed;
        return result;
      }
      const BlockHeaderKind kind = ClassifyBlockHeader(header, deviceType);
      if (kind == BlockHeaderKind::JobStart) {
        table[n] = JobTableRow{s, b};
        log.AddLine(ListingJobLine(n + 1));
        blocks = 0;
        ++n;
        table.GrowJobTable();
        table[n] = JobTableRow{0, 0};
      } else if (kind == BlockHeaderKind::Erased) {
        log.AddLine(ListingFinishedLine(n));
        table[n] = JobTableRow{s, b};
        return result;
      }
      ++blocks;
      // Blocks before the first job start belong to no job and are not shown.
      if (n > 0) log.SetLastLine(ListingJobLineWithSamples(n, blocks));
    }
  }
  log.AddLine(ListingFinishedLine(n));
  table[n] = JobTableRow{sectors - 1, kLastDataBlock};
  return result;
}

std::optional<int32_t> ParseJobNumber(const std::string& answer, int32_t jobs) {
  size_t begin = 0, end = answer.size();
  while (begin < end && IsBlank(answer[begin])) ++begin;
  while (end > begin && IsBlank(answer[end - 1])) --end;
  // At most nine characters are taken, so the number always fits; a longer answer is refused even
  // when it is only leading zeros.
  if (begin == end || end - begin > 9) return std::nullopt;
  int64_t number = 0;
  for (size_t i = begin; i < end; ++i) {
    // A sign, a point or a blank between digits ends the parse here. With 12 or more jobs " 12 "
    // gives index 11, and "007" gives 6 when there are at least 7.
    if (!std::isdigit(static_cast<unsigned char>(answer[i]))) return std::nullopt;
    number = number * 10 + (answer[i] - '0');
  }
  if (number < 1 || number > jobs) return std::nullopt;
  return static_cast<int32_t>(number - 1);
}

// The answer is quoted as typed, and the advice depends on whether there is no job, one job or a
// range to choose from.
std::string JobNumberOutOfRangeText(const std::string& answer, int32_t jobs) {
  const std::string typed = "\"" + answer + "\" is not one of the listed jobs. ";
  if (jobs <= 0) return typed + "No job was found in the tool.";
  if (jobs == 1) return typed + "Enter 1 to download the only job.";
  return typed + "Enter a job number from 1 to " + std::to_string(jobs) + ".";
}

double RtdStepSmoothing(double temperature, double& previous) {
  // From 50.00 a reading of 50.06 becomes 50.03, and a second 50.06 then becomes 50.045, so small
  // steps approach the reading gradually. A reading of 50.30 passes unchanged.
  if (std::fabs(temperature - previous) < kRtdSmoothingStep) {
    temperature = previous + (temperature - previous) / 2;
  }
  previous = temperature;
  return temperature;
}

// previousRtdTemperature is left alone on purpose of the smoothing, which compares the next job's
// first value with it.
void CountsDecodeState::StartJob() {
  wrapCount = 0;
  previousTime = 0;
  sampleCount = 0;
}

void DecodeCountsBlock(const uint8_t* block, CountsDecodeState& st, const Calibration& calibration,
                       uint32_t subId, const CountsUnits& units, bool countsFirst,
                       CountsRecordFile& file, CountsBlockPoints& points) {
  // The times and counts first, then the conversion of all of them at once, then the samples in
  // record order.
  double P[kSampleRecordsPerBlock];
  double T[kSampleRecordsPerBlock];
  uint32_t pCounts[kSampleRecordsPerBlock];
  uint32_t tCounts[kSampleRecordsPerBlock];
  size_t n = 0;
  // The factor goes into the counts themselves, so the calibration and the file both see the
  // multiplied values.
  const uint32_t factor = subId == kSensorQuartzPressure ? kQuartzSampleCountFactor : 1;
  for (int r = 1; r <= kSampleRecordsPerBlock; ++r) {
    const SampleRecord rec = ReadSampleRecord(block, r);
    // Passed over before the time is looked at, so an empty record can neither move previousTime
    // nor count as a wrap. The arrays are filled by n, not r, and stay without gaps.
    if (rec.TemperatureCounts == kEmptyCount || rec.TemperatureCounts == 0) continue;
    uint32_t time = st.wrapCount * kTimeWrap + rec.Time;
    // Stored times carry no wrap count, so a time that runs backwards is the sign of a wrap. Equal
    // times do not count as one. The check relies on records coming in order and on StartJob
    // clearing the state for a new job.
    if (time < st.previousTime) {
      // Meant: the first sample after a wrap gets one second more, and only that one, as counts
      // files have always had it; the Graph page's decoding (BlockDecoding.cpp) adds none.
      ++st.wrapCount;
      time = st.wrapCount * kTimeWrap + rec.Time + 1;
    }
    st.previousTime = time;
    points.hours[n] = time / kSecondsPerHour;
    pCounts[n] = rec.PressureCounts * factor;
    tCounts[n] = rec.TemperatureCounts * factor;
    P[n] = pCounts[n];
    T[n] = tCounts[n];
    ++n;
  }
  // Sensors that do not measure pressure get zeros from the calibration, which then pass through
  // the unit conversion like other values.
  calibration.Convert(P, T, n, SensorMeasuresPressure(subId), true, points.pressure,
                      points.temperature);
  const bool rtd = subId == kSensorRtd;
  for (size_t i = 0; i < n; ++i) {
    double& pressure = points.pressure[i];
    double& temperature = points.temperature[i];
    // Smoothing comes before the unit conversion because its threshold and the stored previous
    // value are in °C.
    if (rtd) temperature = RtdStepSmoothing(temperature, st.previousRtdTemperature);
    pressure = ConvertPressure(pressure, units.PressureUnitCode);
    temperature = ConvertTemperature(temperature, units.TemperatureIsCelsius);
    file.WriteSample(points.hours[i], pressure, temperature, pCounts[i], tCounts[i], countsFirst);
  }
  st.sampleCount += static_cast<int32_t>(n);
  points.count = n;
}

UtilitiesJobResult DownloadCountsJob(FlashReader& reader, const UtilitiesJobSetup& setup,
                                     const Calibration& calibration, const UtilitiesJobHooks& hooks,
                                     DownloadLog& log) {
  UtilitiesJobResult result;
  CountsRecordFile file;
  CountsDecodeState state;
  auto points = std::make_unique<CountsBlockPoints>();
  std::array<uint8_t, kBlockSize> block{};

  // Every end closes the file; an end after the job's lines shows the final count.
  auto finish = [&](UtilitiesJobEnd end) {
    const bool wasOpen = file.IsOpen();
    if (!file.Close() && result.end != UtilitiesJobEnd::FileFailed && wasOpen) {
      result.end = UtilitiesJobEnd::FileFailed;
      result.reason = file.Reason();
      return result;
    }
    result.end = end;
    return result;
  };
  auto fileFailed = [&] {
    result.end = UtilitiesJobEnd::FileFailed;
    result.reason = file.Reason();
    file.Close();
    return result;
  };
  auto finishWithCount = [&] {
    if (file.IsOpen()) log.SetLastLine(SamplesLine(file.SamplesHeld()));
    return finish(UtilitiesJobEnd::Finished);
  };
  auto stopped = [&] {
    log.AddLine(kProcessStoppedLine);
    return finish(UtilitiesJobEnd::Stopped);
  };
  // Decodes the block in `block` and shows the count; false when the file could not be written.
  auto decode = [&] {
    const bool countsFirst = hooks.countsFirst ? hooks.countsFirst() : false;
    DecodeCountsBlock(block.data(), state, calibration, setup.subId, setup.units, countsFirst, file,
                      *points);
    if (hooks.plot) hooks.plot(*points);
    // Each block reaches the disk whole, so "View File" and a later failure find complete blocks;
    // the count shown is what the file holds, also after a write that failed.
    const bool flushed = file.Flush();
    result.samples = file.SamplesHeld();
    log.SetLastLine(SamplesLine(file.SamplesHeld()));
    return flushed;
  };

  const int32_t sectors = std::clamp<int32_t>(setup.sectorCount, 0, kMaxSectorCount);
  if (setup.start.sector < 0 || setup.start.block < 0) return finish(UtilitiesJobEnd::Finished);
  for (int32_t s = setup.start.sector; s < sectors; ++s) {
    BadBlockBitmap bitmap;
    if (!ReadBadBlockBitmap(reader, s, bitmap)) {
      if (Closed(reader)) return stopped();
      log.AddLine(kLogCommunicationsError);
      return finish(UtilitiesJobEnd::BitmapReadFailed);
    }
    for (int b = 0; b <= kLastDataBlock; ++b) {
      if (!IsUsableDataBlock(bitmap, s, b) || (s == setup.start.sector && b < setup.start.block))
        continue;
      reader.ProcessMessages();
      if (hooks.beep) hooks.beep();
      if (reader.StopRequested()) return stopped();
      bool stop = false;
      if (!file.IsOpen()) {
        // Searching for the job's start: the header line alone, read again while it does not
        // come, so that a lost reply never passes over the job's start.
        uint8_t header[kLineSize];
        if (!ReadFlashLineWithTries(reader, s, b, 0, 0, header)) {
          if (Closed(reader)) return stopped();
          log.AddLine(kLogCommunicationsError);
          return finish(UtilitiesJobEnd::HeaderReadFailed);
        }
        const BlockHeaderKind kind = ClassifyBlockHeader(header, setup.deviceType);
        if (kind == BlockHeaderKind::Erased) return finish(UtilitiesJobEnd::Finished);
        if (kind != BlockHeaderKind::JobStart) continue;
        const std::optional<CountsJobStart> start =
            hooks.startJob ? hooks.startJob(header) : std::nullopt;
        if (!start) return finish(UtilitiesJobEnd::Cancelled);
        result.fileName = start->logName;
        const bool countsFirst = hooks.countsFirst ? hooks.countsFirst() : false;
        if (!file.Create(start->path, start->header, countsFirst, setup.units)) {
          result.end = UtilitiesJobEnd::FileFailed;
          result.reason = file.Reason();
          return result;
        }
        result.fileCreated = true;
        if (!ReadBlockWithTries(reader, s, b, block.data(), log, stop)) {
          if (stop) return stopped();
          return finish(UtilitiesJobEnd::BlockReadFailed);
        }
        log.AddLine(FileListLine(setup.jobNumber, start->logName));
        log.AddLine(SamplesLine(0));
        state.StartJob();
        if (!decode()) return fileFailed();
        continue;
      }
      if (!ReadBlockWithTries(reader, s, b, block.data(), log, stop)) {
        if (stop) return stopped();
        return finish(UtilitiesJobEnd::BlockReadFailed);
      }
      const BlockHeaderKind kind = ClassifyBlockHeader(block.data(), setup.deviceType);
      if (kind == BlockHeaderKind::JobStart || kind == BlockHeaderKind::Erased) {
        return finishWithCount();
      }
      if (!decode()) return fileFailed();
    }
  }
  return finishWithCount();
}

}  // namespace downsight
