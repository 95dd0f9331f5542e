/*
 * Turns a raw block of big-endian records into samples of hours, pressure and temperature and
 * appends the good ones to a job's points. The header kind tells how to treat the block: a job
 * start sets the clock in DecodeState back to zero, and a damaged header is blanked so that the
 * records beside it read as empty. The 16-bit times become full times by counting wraps, so blocks
 * have to be decoded in logged order with the same DecodeState.
 */
#include "download/BlockDecoding.h"

#include <cmath>
#include <cstring>

namespace downsight {

namespace {

uint32_t Be24(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

uint32_t RecordTime(const uint8_t* block, int r) {
  const uint8_t* p = block + r * kRecordSize;
  return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

// The step from a to b of the 16-bit time; equal times make a full turn.
double Step(double a, double b) {
  // From 65530 to 5 the plain difference is -65525, and adding the turn of 65536 gives a step of
  // 11.
  return b > a ? b - a : b - a + kTimeWrap;
}

}  // namespace

// The start bytes are tested first. On a tool other than the LoRa900 they start a job only when
// bytes 4 to 7 are erased; otherwise the same first byte makes the block a continuation.
BlockHeaderKind ClassifyBlockHeader(const uint8_t* h, uint32_t deviceType) {
  const bool startBytes = h[0] == kJobStartByte && h[1] == 0 && h[2] == 0 && h[3] == 0;
  if (startBytes) {
    if (deviceType == kDeviceLoRa900) return BlockHeaderKind::JobStart;
    if (h[4] == kErasedByte && h[5] == kErasedByte && h[6] == kErasedByte && h[7] == kErasedByte)
      return BlockHeaderKind::JobStart;
  }
  bool erased = true;
  for (int i = 0; i < 5; ++i) erased = erased && h[i] == kErasedByte;
  if (erased) return BlockHeaderKind::Erased;
  if (h[0] == kContinuationByte || h[0] == kJobStartByte) return BlockHeaderKind::Continuation;
  return BlockHeaderKind::Damaged;
}

uint32_t BlockHeaderStartTime(const uint8_t* h) {
  return (static_cast<uint32_t>(h[4]) << 24) | (static_cast<uint32_t>(h[5]) << 16) |
         (static_cast<uint32_t>(h[6]) << 8) | h[7];
}

// 129600 seconds are 1.5 days, so the fraction .5 stands for noon. This needs kSecondsPerDay to be
// a floating-point constant, since a whole-number division would lose the time of day.
double StartTimeToDateTime(uint32_t secondsSince1970) {
  return secondsSince1970 / kSecondsPerDay + kUnixEpochDay;
}

SampleRecord ReadSampleRecord(const uint8_t* block, int r) {
  const uint8_t* p = block + r * kRecordSize;
  SampleRecord s;
  s.Time = static_cast<uint16_t>((p[0] << 8) | p[1]);
  s.PressureCounts = Be24(p + 2);
  s.TemperatureCounts = Be24(p + 5);
  return s;
}

bool LineGlitchFilter(uint8_t* block, int r) {
  // The first line is left out because it has no line before it; from record 8 on, r - 1 and r - 2
  // are sample records and not the header.
  if (r < kRecordsPerLine || r > kLastLineRecord || r % kRecordsPerLine != 0) return false;
  const double A = RecordTime(block, r - 1);
  const double B = RecordTime(block, r - 2);
  const double C = RecordTime(block, r);
  if (A == kEmptyTime) return false;
  const double d1 = Step(B, A);
  const double d3 = Step(A, C);
  bool drop;
  if (r == kLastLineRecord) {
    drop = std::fabs(d3 - d1) >= kGlitchStepTolerance;
  } else {
    const double D = RecordTime(block, r + 4);
    const double E = RecordTime(block, r + 5);
    const double d2 = Step(D, E);
    // In the first alternative a step back alone is not enough: after a real wrap at a steady step
    // C lies below d1. For times 98, 99, then 400, with 104 and 105 in the second half, d1 and d2
    // are 1 and d3 is 301. C lies beyond D, so the line is dropped if 300 reaches the tolerance
    // and exceeds the extra step.
    drop = std::fabs(d2 - d1) < kGlitchStepTolerance &&
           std::fabs(d3 - d1) >= kGlitchStepTolerance &&
           ((C < A && C > d1 + kGlitchExtraStep) || (C > D && d3 > d1 + kGlitchExtraStep));
  }
  if (drop) std::memset(block + r * kRecordSize, kErasedByte, kGlitchDroppedRecords * kRecordSize);
  return drop;
}

bool InRange(double p, double t) {
  // Written so that a NaN fails every comparison and so the test.
  return p > kMinPressurePsi && p < kMaxPressurePsi && t > kMinTemperatureC && t < kMaxTemperatureC;
}

bool SensorMeasuresPressure(uint32_t subId) {
  return subId == kSensorPressure || subId == kSensorPressureTemperature ||
         subId == kSensorQuartzPressure;
}

bool SensorMeasuresTemperature(uint32_t subId) {
  return subId == kSensorRtd || subId == kSensorPressureTemperature;
}

void JobSeries::Clear() {
  hours.clear();
  pressure.clear();
  temperature.clear();
}

void JobSeries::Reserve(size_t points) {
  hours.reserve(points);
  pressure.reserve(points);
  temperature.reserve(points);
}

void JobSeries::Append(const double* h, const double* p, const double* t, size_t n) {
  hours.insert(hours.end(), h, h + n);
  pressure.insert(pressure.end(), p, p + n);
  temperature.insert(temperature.end(), t, t + n);
}

// BadSampleCount and lowestPressure are left as they are, so they run on across a job start.
void DecodeState::StartJob() {
  wrapCount = 0;
  previousTime = 0;
  goodSampleCount = 0;
}

void BlankDamagedHeader(uint8_t* block) {
  std::memset(block, kErasedByte, kDamagedHeaderBytes);
}

void Calibration::Convert(const double* P, const double* T, size_t n, bool withPressure,
                          bool withTemperature, double* pressure, double* temperature) const {
  for (size_t i = 0; i < n; ++i) {
    // A quantity the sensor does not measure is 0.0 and still goes through InRange, so zero has to
    // lie inside its range for the samples to be kept.
    pressure[i] = withPressure ? GetPressure(P[i], T[i]) : 0.0;
    temperature[i] = withTemperature ? GetTemperature(P[i], T[i]) : 0.0;
  }
}

void DecodeBlockSamples(uint8_t* block, DecodeState& st, const Calibration& calibration,
                        uint32_t subId, JobPoints& points) {
  // First the records taken and their full times (the filter and the wraps depend on the times
  // alone), then the conversion of all of them at once, then the range filter in record order.
  double hours[kSampleRecordsPerBlock];
  double P[kSampleRecordsPerBlock];
  double T[kSampleRecordsPerBlock];
  size_t n = 0;
  const double countFactor = subId == kSensorQuartzPressure ? kQuartzSampleCountFactor : 1.0;
  for (int r = 1; r <= kSampleRecordsPerBlock; ++r) {
    const SampleRecord rec = ReadSampleRecord(block, r);
    if (rec.Empty()) continue;
    // The filter blanks this record and the next three in the block itself, so the loop then skips
    // those three as empty. Their broken times do not reach previousTime, where a jump ahead would
    // cause a false wrap at the next good record.
    if (r % kRecordsPerLine == 0 && LineGlitchFilter(block, r)) continue;
    uint64_t time = static_cast<uint64_t>(st.wrapCount) * kTimeWrap + rec.Time;
    // After 65530 a record time of 5 is smaller, so wrapCount becomes 1 and the full time 65541.
    // Equal times do not count as a wrap.
    if (time < st.previousTime) {
      ++st.wrapCount;
      time = static_cast<uint64_t>(st.wrapCount) * kTimeWrap + rec.Time;
    }
    st.previousTime = time;
    hours[n] = static_cast<double>(time) / kSecondsPerHour;
    P[n] = rec.PressureCounts * countFactor;
    T[n] = rec.TemperatureCounts * countFactor;
    ++n;
  }
  double pressure[kSampleRecordsPerBlock];
  double temperature[kSampleRecordsPerBlock];
  calibration.Convert(P, T, n, SensorMeasuresPressure(subId), SensorMeasuresTemperature(subId),
                      pressure, temperature);
  // The good samples close up in place and go to the points in one go.
  size_t good = 0;
  for (size_t i = 0; i < n; ++i) {
    // A sample out of range is dropped only after its time has been used, so a wrap seen at it
    // still counts.
    if (!InRange(pressure[i], temperature[i])) {
      ++st.BadSampleCount;
      continue;
    }
    if (pressure[i] < st.lowestPressure) st.lowestPressure = pressure[i];
    hours[good] = hours[i];
    pressure[good] = pressure[i];
    temperature[good] = temperature[i];
    ++good;
  }
  points.Append(hours, pressure, temperature, good);
  st.goodSampleCount += static_cast<int32_t>(good);
}

}  // namespace downsight
