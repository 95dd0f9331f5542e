#pragma once
// The record file of the Utilities download, which keeps the raw counts: four header lines, an
// empty line, two lines of column titles and one line per sample, 8-bit text with CR LF.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/RecordOutput.h"

namespace downsight {

// Texts as the window shows them (UTF-8); the file holds them in the 8-bit code page.
struct CountsRecordHeader {
  double JobStartTime = 0;      // days since 1899-12-30
  std::string fileName;         // the full name the save dialog returned
  std::string serialNumber;     // EditSN
  std::string calibrationDate;  // EditCalDate
  char timeSeparator = ':';     // the user's time separator
};

struct CountsUnits {
  uint8_t PressureUnitCode = 1;  // 0 kPa, 1 psi, 2 bar
  uint8_t TemperatureIsCelsius = 1;
  char decimalSeparator = '.';
};

// "03/15/2024 02:05:09 PM": month, day, four-digit year, 12-hour clock; empty when the value is
// no date.
std::string CountsStartTimeText(double dateTime, char timeSeparator);

// The two column-title lines (without line ends) of the layout chosen at the job's start.
std::string CountsTitleLine1(bool countsFirst);
std::string CountsTitleLine2(bool countsFirst, const CountsUnits& units);

// One sample line with its CR LF into out (at least kMaxCountsLine bytes); returns its length.
// Hours: 5 decimals, 9 significant digits, width 10; pressure and temperature: 3 decimals, 10
// significant digits, width 16; counts: whole numbers, width 10.
constexpr size_t kMaxCountsLine = 4096;
size_t FormatCountsLine(char* out, double hours, double pressure, double temperature,
                        uint32_t pressureCounts, uint32_t temperatureCounts, bool countsFirst,
                        char decimalSeparator);

class CountsRecordFile {
 public:
  // Creates or replaces the file and writes the header and the titles; false when the file could
  // not be created (Reason() says why).
  bool Create(const std::string& path, const CountsRecordHeader& header, bool countsFirst,
              const CountsUnits& units);
  bool IsOpen() const { return out_ != nullptr; }
  void WriteSample(double hours, double pressure, double temperature, uint32_t pressureCounts,
                   uint32_t temperatureCounts, bool countsFirst);
  // Hands what is buffered to the system; false once a write failed.
  bool Flush();
  // Flushes and closes; false when a write or the close failed. Closing a closed file is true.
  bool Close();
  const std::string& Reason() const { return reason_; }
  // The sample lines the file holds whole, as of the last Flush or Close: after a failed write,
  // fewer than were written.
  int32_t SamplesHeld() const { return samplesHeld_; }

 private:
  void CountHeldSamples();

  std::unique_ptr<RecordOutput> out_;
  // Where each sample line written since the last count ends in the file.
  std::vector<uint64_t> pendingLineEnds_;
  int32_t samplesHeld_ = 0;
  char decimalSeparator_ = '.';
  std::string reason_;
};

}  // namespace downsight
