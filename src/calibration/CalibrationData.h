#pragma once
// Calibration data between a calibration data file, the tool's coefficient block and the
// calibrator: the load of the tool's copy into "new.dat" and the calibrator, the checks of a file
// before it replaces the tool's calibration, and the save into the block and the EEPROM.
#include <cstdint>
#include <functional>
#include <string>

#include "calibration/CoefficientBlock.h"
#include "calibration/PolynomialCalibrator_unit.h"
#include "link/DeviceLink.h"

namespace downsight {

// The file in the current directory that receives the tool's calibration data.
extern const char* const kToolDatFileName;
constexpr int kCoefficientSector = 0;
constexpr int kCoefficientBlock = 1;
// The most bytes a save reads from a calibration data file.
constexpr int kCalibrationFileReadLimit = 8192;
// The longest file the text area keeps with an erased byte behind it to end the text.
constexpr int kCalibrationFileMaxBytes = kCoefficientTextCapacity - 1;  // 6142
constexpr int kCoefficientWriteTries = 5;
// The EEPROM frame: 11 header bytes, the packed set, the checksum.
constexpr int kCoefficientFrameLength = 11 + kPackedCFFSize;  // 243, checksum not counted

// The system's own texts of the load and the save.
extern const char* const kCommunicationsErrorLine;
extern const char* const kLoadPolynomialErrorMessage;
extern const char* const kPageWriteFailedLine;
extern const char* const kSavingPackedLine;
extern const char* const kPackedPageMark;
extern const char* const kSavingEepromLine;
extern const char* const kEepromCompletedLine;
extern const char* const kEepromFailedLine;
// "Saving " + name + " to tool." and "Done  -  " + count + " bytes".
std::string SavingFileLine(const std::string& fullName);
std::string SavedBytesLine(long long bytesRead);

enum class CalibrationLoadResult {
  Loaded,
  CommunicationsError,  // the block read got no answer
  Stopped,              // a stop request or the close of the window ended the block read
  FileNotWritten,       // "new.dat" could not be written
  BadNumber,            // a calibration point holds a field that is not a number
  NoPoints,             // the stored text holds no calibration point
  FitFailed,            // the calibrator refused the data
};

struct CalibrationLoad {
  CalibrationLoadResult result = CalibrationLoadResult::CommunicationsError;
  // The date is taken whenever the block was read; the maxima only from a successful load.
  CalibrationSummary summary;
  std::string message;  // why it failed, for the user
};

// Reads sector 0 block 1 (pending input discarded first; up to kMaxBlockReads reads, none
// more after a stop request or once the port has gone), writes its text to datPath and fits the
// calibrator from that file with `order` as all four degrees. A read that failed every try sets
// StopRequested; a wait ended by a stop request before the whole block came is not taken as a
// read.
// Both polynomials are kept as they were unless the result is Loaded.
CalibrationLoad LoadCalibrationFromTool(DeviceLink& link, TPolynomialCalibrator& calibrator,
                                        const std::string& datPath, int order);

// Reads up to kCalibrationFileReadLimit bytes of a file; fileSize is its whole length.
bool ReadCalibrationFile(const std::string& path, std::string& bytes, long long& fileSize,
                         std::string& error);

// Whether a file can replace the tool's calibration: it must leave an erased byte in the text
// area, hold no 0xFF (which would end the stored text early) and load as the tool's copy does.
// False with a message for the user; nothing is to be erased then.
bool CheckCalibrationFileForTool(const std::string& bytes, long long fileSize,
                                 char decimalSeparator, std::string& message);

// Where the save reports its progress: the lines of the log and the beep of each page.
struct CalibrationSaveLog {
  std::function<void(const std::string&)> AddLine;
  std::function<void(const std::string&)> AppendToLastLine;
  std::function<void()> Beep;
};

enum class CalibrationSaveResult { Completed, PageWriteFailed, EepromFailed };

// Erases the coefficient block, writes the file's bytes into pages 0 to 11, the packed
// temperature and pressure polynomials into pages 12 and 14, and sends the polynomial of the
// sensor type to the EEPROM with up to five tries of 2000 ms each.
CalibrationSaveResult WriteCalibrationToTool(DeviceLink& link, const std::string& fullName,
                                             const std::string& fileBytes, long long bytesRead,
                                             const TCalInfo& info, uint8_t sensorType,
                                             const CalibrationSaveLog& log);

// A number as the platform's general format shows it: the shortest form with up to 15
// significant digits, an exponent ("1E15", "1E-5") only for very large or small values.
std::string GeneralFloatText(double value, char decimalSeparator = '.');

}  // namespace downsight
