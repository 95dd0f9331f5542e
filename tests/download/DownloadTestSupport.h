#pragma once
// A tool memory served straight to the job walk and the download, with scripted failures, stop
// requests and a virtual tick count; a block builder; calibrations of known values.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "FlashImage.h"
#include "JobGenerator.h"
#include "download/BlockDecoding.h"
#include "download/FlashReader.h"

namespace downsight::test {

using Address = std::pair<int, int>;

class MemoryFlashReader : public FlashReader {
 public:
  explicit MemoryFlashReader(sim::FlashImage& flash) : flash_(flash) {}

  bool ReadFlashLine(int sector, int block, int page, int line, uint8_t* out) override {
    ++lineReads;
    if (lineReads == stopDuringLineRead) stop = true;
    const bool bitmapLine = sector == 0 && block == 0 && page == 0;
    std::map<Address, int>& failing = bitmapLine ? failingBitmapReads : failingHeaderReads;
    const Address address = bitmapLine ? Address{line - 1, -1} : Address{sector, block};
    ++lineReadsOf[address];
    auto fail = failing.find(address);
    const bool unanswered = fail != failing.end() && fail->second > 0;
    if (unanswered) --fail->second;
    if (unanswered || !flash_.Contains(sector, block)) {
      std::memset(out, 0, kLineSize);
      return false;
    }
    std::memcpy(out, flash_.Block(sector, block) + (page * 8 + line) * kLineSize, kLineSize);
    return true;
  }

  bool ReadFlashBlock(int sector, int block, uint8_t* out) override {
    ++blockReadsOf[{sector, block}];
    ++blockReads;
    tick += blockReads <= static_cast<int>(msPerRead.size()) ? msPerRead[blockReads - 1]
                                                             : defaultMsPerRead;
    if (blockReads == closePortAtRead) portOpen = false;
    if (blockReads == stopDuringRead) stop = true;
    if (!portOpen || !flash_.Contains(sector, block)) return false;
    std::memcpy(out, flash_.Block(sector, block), kBlockSize);
    auto fail = failingReads.find({sector, block});
    if (fail != failingReads.end() && fail->second > 0) {
      --fail->second;
      out[100] ^= 0x5A;  // what a corrupt reply leaves behind
      return false;
    }
    return true;
  }

  bool StopRequested() override { return stop; }
  void ClearStopRequest() override { stop = false; }
  void ProcessMessages() override {
    ++processCalls;
    if (processCalls == stopAtProcessCall) stop = true;
  }
  uint32_t TickCount() override { return tick; }
  bool PortOpen() override { return portOpen; }

  // Scripts.
  // Line reads that go unanswered before one is answered: the bitmap of sector s under {s, -1},
  // the header line of a block under {sector, block}.
  std::map<Address, int> failingBitmapReads;
  std::map<Address, int> failingHeaderReads;
  static constexpr int kEveryRead = 1 << 30;
  std::map<Address, int> failingReads;  // reads that fail before one succeeds
  std::vector<uint32_t> msPerRead;      // tick advance of block read n (from 1)
  uint32_t defaultMsPerRead = 100;
  int stopAtProcessCall = 0;
  int stopDuringRead = 0;      // block read n (from 1)
  int stopDuringLineRead = 0;  // line read n (from 1)
  int closePortAtRead = 0;

  // State and counters.
  bool stop = false;
  bool portOpen = true;
  uint32_t tick = 0;
  int lineReads = 0, blockReads = 0, processCalls = 0;
  std::map<Address, int> blockReadsOf;
  std::map<Address, int> lineReadsOf;  // keyed as the failing line reads

 private:
  sim::FlashImage& flash_;
};

// A block of erased memory with a header and records set one by one.
struct BlockBytes {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kBlockSize, 0xFF);

  BlockBytes& Header(std::initializer_list<uint8_t> h) {
    size_t i = 0;
    for (uint8_t b : h) bytes[i++] = b;
    return *this;
  }
  BlockBytes& Record(int r, uint32_t time, uint32_t p, uint32_t t) {
    uint8_t* q = bytes.data() + r * kRecordSize;
    q[0] = static_cast<uint8_t>(time >> 8);
    q[1] = static_cast<uint8_t>(time);
    q[2] = static_cast<uint8_t>(p >> 16);
    q[3] = static_cast<uint8_t>(p >> 8);
    q[4] = static_cast<uint8_t>(p);
    q[5] = static_cast<uint8_t>(t >> 16);
    q[6] = static_cast<uint8_t>(t >> 8);
    q[7] = static_cast<uint8_t>(t);
    return *this;
  }
  BlockBytes& Time(int r, uint32_t time) {
    bytes[r * kRecordSize] = static_cast<uint8_t>(time >> 8);
    bytes[r * kRecordSize + 1] = static_cast<uint8_t>(time);
    return *this;
  }
  // Records 1..1023 at `step` seconds from `first`, counts (p, t).
  BlockBytes& Steady(uint32_t first, uint32_t step, uint32_t p = 1, uint32_t t = 1) {
    for (int r = 1; r <= kSampleRecordsPerBlock; ++r)
      Record(r, (first + step * static_cast<uint32_t>(r - 1)) & 0xFFFF, p, t);
    return *this;
  }
  void CopyTo(sim::FlashImage& flash, int s, int b) const {
    std::memcpy(flash.Block(s, b), bytes.data(), kBlockSize);
  }
};

inline const std::initializer_list<uint8_t> kStartHeader = {0x37, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
inline const std::initializer_list<uint8_t> kContinuationHeader = {0x36, 0,    0,    0,
                                                                   0xFF, 0xFF, 0xFF, 0xFF};

// Pressure = psi[pressure count], temperature = degC[temperature count]; counts out of the
// tables give 0. Counts the calls.
class TableCalibration : public Calibration {
 public:
  std::vector<double> psi = std::vector<double>(16, 0.0);
  std::vector<double> degC = std::vector<double>(16, 0.0);
  mutable int pressureCalls = 0, temperatureCalls = 0;

  double GetPressure(double a, double) const override {
    ++pressureCalls;
    return Lookup(psi, a);
  }
  double GetTemperature(double, double b) const override {
    ++temperatureCalls;
    return Lookup(degC, b);
  }

 private:
  static double Lookup(const std::vector<double>& v, double count) {
    return count >= 0 && count < static_cast<double>(v.size()) ? v[static_cast<size_t>(count)]
                                                               : 0.0;
  }
};

// Pressure = pressure count / 100, temperature = temperature count / 1000 (exact enough for
// checks to the thousandth).
class LinearCalibration : public Calibration {
 public:
  double GetPressure(double a, double) const override { return a / 100.0; }
  double GetTemperature(double, double b) const override { return b / 1000.0; }
};

// A fresh memory of `sectors` sectors: every block usable but `bad`, everything erased.
inline sim::FlashImage BlankMemory(int sectors, const std::vector<Address>& bad = {}) {
  sim::FlashImage flash(sectors);
  sim::InitializeMemory(flash, bad);
  return flash;
}

}  // namespace downsight::test
