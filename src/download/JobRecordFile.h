#pragma once
// The job record file of the Graph page's downloads: six header lines, then one line per point
// (hours, pressure, temperature), 8-bit text with CR LF line ends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "download/BlockDecoding.h"

namespace downsight {

// Texts as the window shows them (UTF-8); the file holds them in the 8-bit code page.
struct JobRecordHeader {
  double JobStartTime = 0;          // 0: no time stamp
  std::string serialNumber;         // EditSN
  std::string calibrationDate;      // EditCalDate
  std::string pressureUnitText;     // selected item of RadioGroupPressureUnits ("psi")
  std::string temperatureUnitText;  // selected item of RadioGroupTempUnits ("DegC", "ºC")
  std::string pressureRating;       // EditPrRating
};

struct RecordUnits {
  uint8_t PressureUnitCode = 1;  // 0 kPa, 1 psi, 2 bar
  uint8_t TemperatureIsCelsius = 1;
  char decimalSeparator = '.';
};

enum class RecordFileStatus {
  Written,
  OpenFailed,   // the file could not be created or its first line not written
  WriteFailed,  // a later line could not be written; the file is closed
};

struct RecordFileHooks {
  // After the first line: the window shows the saving progress (captions, 0 %, show).
  std::function<void()> onOpened;
  // Every 1024 lines; the window sets the progress and processes pending messages.
  std::function<void(int32_t percent, const std::string& timeText)> setProgress;
  std::function<uint32_t()> tickCount;
};

// The time stamp of a date-time rounded to milliseconds: day number counted from 0001-01-01 as
// day 1, ".", milliseconds since midnight ("739965.29400000"); empty when it cannot be converted.
std::string TimeStampText(double dateTime);

// UTF-8 into the 8-bit code page (Windows-1252); characters it cannot hold become "?", bytes
// that are not UTF-8 are taken as they are.
std::string EncodeCodePage8(const std::string& utf8);

// One byte of the 8-bit code page as UTF-16; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same value.
char16_t DecodeCodePage8(uint8_t byte);

// A record file's bytes as the text a view shows, piece by piece: the code page decoded, each
// line end (CR LF, or a lone LF or CR) one break, and no empty line after the last line's end.
// Every `linesPerParagraph`-th break is `paragraphBreak`, the others `lineBreak`, so a view can
// hold many lines in one paragraph.
class RecordFileTextDecoder {
 public:
  RecordFileTextDecoder(char16_t lineBreak, char16_t paragraphBreak, int linesPerParagraph);
  // Decodes the next n bytes into out, which has room for n + 1 units; returns the units written.
  // A CR LF may be split between two pieces.
  size_t Decode(const char* data, size_t n, char16_t* out);

 private:
  char16_t lineBreak_;
  char16_t paragraphBreak_;
  int linesPerParagraph_;
  int linesInParagraph_ = 0;
  bool pendingBreak_ = false;  // a line end not yet known to be the last
  bool afterCr_ = false;
};

// One sample line with its CR LF: "%19.*f" (11), "%16.*f" (3), a blank, "%14.*f" (3), written
// into out (at least kMaxSampleLine bytes); returns its length.
constexpr size_t kMaxSampleLine = 1200;
size_t FormatSampleLine(char* out, double hours, double pressure, double temperature,
                        char decimalSeparator);

// Converts the first `count` points into the chosen units in place and writes the
// file, replacing an existing one. After an open failure nothing is converted; after a later
// write failure the conversion still runs over every point, so the graph shows one unit.
RecordFileStatus WriteJobRecordFile(const std::string& fileName, const JobRecordHeader& header,
                                    JobPoints& points, size_t count, uint32_t subId,
                                    const RecordUnits& units, const RecordFileHooks& hooks);

}  // namespace downsight
