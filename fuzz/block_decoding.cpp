// A job's data block as the download decodes it: the block header and the 1023 sample records.
// Input: a byte choosing the device type, the sensor type and whether the last 64 input bytes
// are also the block's last line; two bytes of a linear calibration; then the block's bytes (the
// rest erased). The block is decoded twice in a row, as two blocks of one job.
// Properties: the header's kind follows its documented tests; every record read, written back
// big-endian, gives the block's bytes; the decoding (line glitch filter, wraps, range filter)
// gives the same points, counts and block bytes as its documented steps taken one by one; the
// full times of a job never decrease and every point lies inside the ranges.
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "download/BlockDecoding.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

class LinearCalibration : public Calibration {
 public:
  LinearCalibration(double p, double t) : p_(p), t_(t) {}
  double GetPressure(double P, double T) const override { return P * p_ - 40.0 + T * 1e-9; }
  double GetTemperature(double P, double T) const override { return T * t_ - 50.0 + P * 1e-9; }

 private:
  double p_, t_;
};

uint32_t Time(const Bytes& b, int r) {
  return b[8 * r] * 256u + b[8 * r + 1];
}
uint32_t Count(const Bytes& b, int at) {
  return (b[at] << 16) | (b[at + 1] << 8) | b[at + 2];
}
double StepOf(double a, double b) {
  return b > a ? b - a : b - a + 65536;
}

// The documented steps of the decoding of one block, on a copy of the block.
struct ModelState {
  uint64_t wraps = 0, previous = 0;
  int good = 0, bad = 0;
  double lowest = 0;
};
void ModelDecode(Bytes& b, ModelState& st, const Calibration& cal, uint32_t subId, JobSeries& out) {
  for (int r = 1; r <= 1023; ++r) {
    const uint32_t t = Time(b, r);
    uint64_t time = st.wraps * 65536 + t;
    double P = Count(b, 8 * r + 2), T = Count(b, 8 * r + 5);
    if (P == 0xFFFFFF || T == 0xFFFFFF) continue;
    if (r % 8 == 0) {
      const double A = Time(b, r - 1), B = Time(b, r - 2), C = Time(b, r);
      const double d1 = StepOf(B, A), d3 = StepOf(A, C);
      bool drop;
      if (r == 1016) {
        drop = A != 65535 && std::fabs(d3 - d1) >= 3;
      } else {
        const double D = Time(b, r + 4), E = Time(b, r + 5), d2 = StepOf(D, E);
        drop = A != 65535 && std::fabs(d2 - d1) < 3 && std::fabs(d3 - d1) >= 3 &&
               ((C < A && C > d1 + 5) || (C > D && d3 > d1 + 5));
      }
      if (drop) {
        std::memset(&b[8 * r], 0xFF, 32);
        continue;
      }
    }
    if (time < st.previous) {
      ++st.wraps;
      time = st.wraps * 65536 + t;
    }
    const double hours = static_cast<double>(time) / 3600;
    if (subId == 5) P *= 4, T *= 4;
    const double pressure = (subId == 1 || subId == 4 || subId == 5) ? cal.GetPressure(P, T) : 0;
    const double temperature = (subId == 2 || subId == 4) ? cal.GetTemperature(P, T) : 0;
    if (-50 < pressure && pressure < 35000 && -60 < temperature && temperature < 400) {
      if (pressure < st.lowest) st.lowest = pressure;
      out.hours.push_back(hours);
      out.pressure.push_back(pressure);
      out.temperature.push_back(temperature);
      ++st.good;
    } else {
      ++st.bad;
    }
    st.previous = time;
  }
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t choice = in.Byte();
  const uint32_t deviceType = (choice & 0x80) ? kDeviceLoRa900 : (choice & 0x40) ? 0x25 : 0x24;
  const uint32_t subId = choice % 7;
  const double pScale = (in.Byte() + 1) * 1e-5, tScale = (in.Byte() + 1) * 1e-6;
  Bytes block = AsBlock(in.Rest(), in.Remaining(), kBlockSize);
  // Short inputs reach the last line, which the filter treats apart, through this copy.
  if ((choice & 0x20) != 0 && in.Remaining() >= 64 && in.Remaining() < kBlockSize - 64)
    std::memcpy(&block[kBlockSize - 64], in.Rest() + in.Remaining() - 64, 64);
  const LinearCalibration calibration(pScale, tScale);

  // The header.
  const uint8_t* h = block.data();
  const bool startBytes = h[0] == 0x37 && h[1] == 0 && h[2] == 0 && h[3] == 0;
  const bool startTimeErased = h[4] == 0xFF && h[5] == 0xFF && h[6] == 0xFF && h[7] == 0xFF;
  BlockHeaderKind expected;
  if (startBytes && (startTimeErased || deviceType == kDeviceLoRa900))
    expected = BlockHeaderKind::JobStart;
  else if (h[0] == 0xFF && h[1] == 0xFF && h[2] == 0xFF && h[3] == 0xFF && h[4] == 0xFF)
    expected = BlockHeaderKind::Erased;
  else if (h[0] == 0x36 || h[0] == 0x37)
    expected = BlockHeaderKind::Continuation;
  else
    expected = BlockHeaderKind::Damaged;
  const BlockHeaderKind kind = ClassifyBlockHeader(h, deviceType);
  FUZZ_CHECK(kind == expected);
  const uint32_t start = (h[4] << 24u) | (h[5] << 16u) | (h[6] << 8u) | h[7];
  FUZZ_CHECK(BlockHeaderStartTime(h) == start);
  FUZZ_CHECK(StartTimeToDateTime(start) == start / 86400.0 + 25569);
  if (kind == BlockHeaderKind::Erased) return 0;
  if (kind == BlockHeaderKind::Damaged) {
    BlankDamagedHeader(block.data());
    for (int k = 0; k < 32; ++k) FUZZ_CHECK(block[k] == 0xFF);
  }

  // Every record written back big-endian gives the block's bytes.
  for (int r = 1; r <= 1023; ++r) {
    const SampleRecord s = ReadSampleRecord(block.data(), r);
    const uint8_t back[8] = {static_cast<uint8_t>(s.Time >> 8),
                             static_cast<uint8_t>(s.Time),
                             static_cast<uint8_t>(s.PressureCounts >> 16),
                             static_cast<uint8_t>(s.PressureCounts >> 8),
                             static_cast<uint8_t>(s.PressureCounts),
                             static_cast<uint8_t>(s.TemperatureCounts >> 16),
                             static_cast<uint8_t>(s.TemperatureCounts >> 8),
                             static_cast<uint8_t>(s.TemperatureCounts)};
    FUZZ_CHECK(std::memcmp(back, &block[8 * r], 8) == 0);
    FUZZ_CHECK(s.Empty() == (s.PressureCounts == 0xFFFFFF || s.TemperatureCounts == 0xFFFFFF));
  }

  DecodeState state;
  JobSeries series;
  ModelState model;
  JobSeries modelSeries;
  const Bytes original = block;
  for (int pass = 0; pass < 2; ++pass) {
    Bytes b = original, m = original;
    if (pass == 0 && kind == BlockHeaderKind::JobStart) state.StartJob();
    DecodeBlockSamples(b.data(), state, calibration, subId, series);
    ModelDecode(m, model, calibration, subId, modelSeries);
    FUZZ_CHECK(b == m);
    FUZZ_CHECK(state.wrapCount == model.wraps && state.previousTime == model.previous);
    FUZZ_CHECK(state.goodSampleCount == model.good && state.BadSampleCount == model.bad);
    FUZZ_CHECK(std::memcmp(&state.lowestPressure, &model.lowest, sizeof(double)) == 0);
    FUZZ_CHECK(SameBits(series.hours, modelSeries.hours));
    FUZZ_CHECK(SameBits(series.pressure, modelSeries.pressure));
    FUZZ_CHECK(SameBits(series.temperature, modelSeries.temperature));
  }
  for (size_t i = 0; i < series.size(); ++i) {
    FUZZ_CHECK(i == 0 || series.hours[i] >= series.hours[i - 1]);
    FUZZ_CHECK(InRange(series.pressure[i], series.temperature[i]));
  }
  return 0;
}
