/*
 * Moves calibration data between the tool's flash, a text file and the calibrator. Loading reads
 * the coefficient block, writes its text to a file, checks it and has the calibrator fit that
 * file. Saving is split into steps: reading a file, checking that the tool can hold it, and
 * writing it as text pages, packed records and an EEPROM record. The writing step does not repeat
 * the checks, so they must come first, before the block is erased. Numbers are also turned into
 * short general-format text here.
 */
#include "calibration/CalibrationData.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "calibration/CalibrationLogging.h"
#include "units/NumberText.h"

// The category starts at warning level, so the debug message below appears only when logging rules
// enable it.
Q_LOGGING_CATEGORY(lcCalibration, "downsight.calibration", QtWarningMsg)

namespace downsight {

const char* const kToolDatFileName = "new.dat";
const char* const kCommunicationsErrorLine = "communications error";
const char* const kLoadPolynomialErrorMessage = "Error in loading Polynomial Coefficients!";
const char* const kPageWriteFailedLine = "Error! Please load Coefficiant File again";
const char* const kSavingPackedLine = "Saving CFF/CFT files to tool ... ...";
const char* const kPackedPageMark = " . ";
const char* const kSavingEepromLine = "Saving CFF/CFT files to EEPROM ... ...";
const char* const kEepromCompletedLine = "Completed !";
const char* const kEepromFailedLine = "FAILED !";

namespace {

constexpr int kGeneralPrecision = 15;
// The general format shows smaller values with an exponent.
constexpr double kGeneralFixedMinimum = 1e-5;

// Reads errno, so call it right after the failing operation, before another library call replaces
// the value.
std::string SystemError() {
  return std::strerror(errno);
}

}  // namespace

std::string SavingFileLine(const std::string& fullName) {
  return "Saving " + fullName + " to tool.";
}

std::string SavedBytesLine(long long bytesRead) {
  return "Done  -  " + std::to_string(bytesRead) + " bytes";
}

// Each step runs only if the one before succeeded, and the result names the step that ended it.
// CommunicationsError and Stopped carry no message text; the later failures do.
CalibrationLoad LoadCalibrationFromTool(DeviceLink& link, TPolynomialCalibrator& calibrator,
                                        const std::string& datPath, int order) {
  CalibrationLoad load;
  // Bytes left from earlier traffic are dropped first, so they cannot be taken for the start of
  // the reply.
  if (SerialPort* port = link.Comm1()) port->DiscardInput();
  // A corrupt or lost reply is read again at once: one transient fault must not end a download.
  bool read = false;
  for (int tries = 1; !read && tries <= kMaxBlockReads; ++tries) {
    read = link.ReadFlashBlock(kCoefficientSector, kCoefficientBlock);
    // A stop request or a closed port ends the retries early, since further reads would only delay
    // the end.
    if (link.StopRequested != 0 || !link.PortOpen()) break;
  }
  if (!read) {
    // The stop flag stays set when this returns, so the caller finds it raised after a failed read
    // even if nobody asked to stop.
    link.StopRequested = 1;
    load.result = CalibrationLoadResult::CommunicationsError;
    return load;
  }
  if (link.ReceiveLength < kBlockFrameLength) {
    // A stop or the close of the window set ReplyReady to end the wait before the block came
    // (bytes that follow a block are kept behind it).
    load.result = CalibrationLoadResult::Stopped;
    return load;
  }
  const std::string text = CoefficientBlockText(link.ReadBytes());
  {
    // Truncating replaces the previous file at once; if a later check or the fit fails, the new
    // text stays on disk.
    std::ofstream file(datPath, std::ios::binary | std::ios::trunc);
    if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a full disk can show up only here; the stream is therefore
    // tested after the close, not just after the write.
    if (file) file.close();
    if (!file) {
      load.result = CalibrationLoadResult::FileNotWritten;
      load.message = "The calibration data of the tool could not be written to \"" + datPath +
                     "\": " + SystemError();
      return load;
    }
  }
  std::string error;
  if (!SummarizeCalibrationText(text, calibrator.DecimalSeparator, load.summary, error)) {
    // A nonzero badLine means a line could not be read as numbers; zero means the text gave too
    // little to work with.
    load.result = load.summary.badLine != 0 ? CalibrationLoadResult::BadNumber
                                            : CalibrationLoadResult::NoPoints;
    load.message = error;
    return load;
  }
  // The calibrator reads the file, not the text in memory, so the file must be complete and closed
  // by now. The one order given applies to all four fits.
  if (!calibrator.SetUpFromDatFile(datPath, order, order, order, order)) {
    load.result = CalibrationLoadResult::FitFailed;
    load.message = calibrator.LastError();
    return load;
  }
  load.result = CalibrationLoadResult::Loaded;
  qCDebug(lcCalibration) << "calibration data loaded:" << text.size() << "bytes into"
                         << datPath.c_str();
  return load;
}

// Opens at the end so that the position gives the size, then rewinds. At most
// kCalibrationFileReadLimit bytes are read, while fileSize reports the true size, so the caller
// can still refuse a longer file. An empty file succeeds with empty bytes.
bool ReadCalibrationFile(const std::string& path, std::string& bytes, long long& fileSize,
                         std::string& error) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    error = "The file \"" + path + "\" cannot be opened: " + SystemError();
    return false;
  }
  fileSize = static_cast<long long>(file.tellg());
  file.seekg(0);
  const long long wanted = std::clamp<long long>(fileSize, 0, kCalibrationFileReadLimit);
  bytes.assign(static_cast<size_t>(wanted), '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(wanted));
  // A failed tellg gives -1, which the clamp turned into a read of 0 bytes; without the sign test
  // that would pass as an empty file.
  if (fileSize < 0 || file.gcount() != static_cast<std::streamsize>(wanted)) {
    error = "The file \"" + path + "\" cannot be read: " + SystemError();
    return false;
  }
  return true;
}

bool CheckCalibrationFileForTool(const std::string& bytes, long long fileSize,
                                 char decimalSeparator, std::string& message) {
  const std::string kept = " Nothing was written to the tool; it keeps its calibration.";
  // The size is judged by fileSize because bytes may hold only the first part of a long file.
  if (fileSize > kCalibrationFileMaxBytes) {
    message = "The calibration data file holds " + std::to_string(fileSize) +
              " bytes, but the tool stores at most " + std::to_string(kCalibrationFileMaxBytes) +
              "." + kept;
    return false;
  }
  // Erased flash reads as 0xFF, so such a byte inside the text could not be told from its end. The
  // cast makes the search compare plain char values, and the message counts from 1: offset 0 is
  // reported as byte 1.
  const size_t erased = bytes.find(static_cast<char>(kErasedByte));
  if (erased != std::string::npos) {
    message = "The calibration data file holds the byte 0xFF (at byte " +
              std::to_string(erased + 1) + "), which would end the text stored on the tool." + kept;
    return false;
  }
  CalibrationSummary summary;
  std::string error;
  if (!SummarizeCalibrationText(bytes, decimalSeparator, summary, error)) {
    message = error + "." + kept;
    return false;
  }
  return true;
}

// The order matters: the erase clears the whole block, so the text pages and both packed pages
// must follow it. The EEPROM record comes last and is not sent when a text page fails; by then the
// old block is already gone.
CalibrationSaveResult WriteCalibrationToTool(DeviceLink& link, const std::string& fullName,
                                             const std::string& fileBytes, long long bytesRead,
                                             const TCalInfo& info, uint8_t sensorType,
                                             const CalibrationSaveLog& log) {
  log.AddLine(SavingFileLine(fullName));
  link.EraseFlashBlock(kCoefficientSector, kCoefficientBlock);
  for (int page = 0; page < kCoefficientTextPages; ++page) {
    log.Beep();
    if (!link.WriteFlashPage(kCoefficientSector, kCoefficientBlock, page,
                             CoefficientTextPage(fileBytes, page))) {
      log.AddLine(kPageWriteFailedLine);
      return CalibrationSaveResult::PageWriteFailed;
    }
    // Counts down the pages still to go: with four text pages the line would end in " 3 2 1 0".
    log.AppendToLastLine(" " + std::to_string(kCoefficientTextPages - 1 - page));
  }

  log.AddLine(kSavingPackedLine);
  // One buffer serves both flash records and then the EEPROM record; each use overwrites it
  // completely, with erased bytes if packing fails.
  std::array<uint8_t, kPackedCFFSize> packed;
  const auto writePacked = [&](const TCFF& set, int page) {
    // A set that cannot be packed leaves its page erased.
    if (!PackCoefficientRecord(set, packed)) packed.fill(kErasedByte);
    log.Beep();
    link.WriteFlashPage(kCoefficientSector, kCoefficientBlock, page, PackedPage(packed));
    log.AppendToLastLine(kPackedPageMark);
  };
  writePacked(info.CFT, kPackedTemperaturePage);
  writePacked(info.CFF, kPackedPressurePage);
  log.AddLine(SavedBytesLine(bytesRead));

  log.AddLine(kSavingEepromLine);
  if (!PackCoefficientRecord(EepromPolynomial(info, sensorType), packed)) packed.fill(kErasedByte);
  const uint8_t parameters[4] = {0, 0, 0, 0};
  int32_t frameBytes =
      link.BuildDataFrame(CmdWriteCoefficients, parameters, packed.data(), kPackedCFFSize);
  for (int attempt = 0; attempt < kCoefficientWriteTries; ++attempt) {
    // The frame is built once; a retry only finishes it again before sending, so the record itself
    // is not packed anew.
    if (attempt > 0) frameBytes = link.FinishDataFrame(kCoefficientFrameLength);
    link.SendFrame(frameBytes);
    // The pause always runs its whole length; only then is the answer looked at.
    if (link.PauseForReply(kCoefficientPauseMs) == 1) break;
  }
  const bool answered = link.ReplyReady == 1;
  log.AddLine(answered ? kEepromCompletedLine : kEepromFailedLine);
  return answered ? CalibrationSaveResult::Completed : CalibrationSaveResult::EepromFailed;
}

// Writes up to 15 significant digits without trailing zeros. For 123.456 the exponent is 2, so 12
// decimals are printed and "123.456000000000" is trimmed to "123.456".
std::string GeneralFloatText(double value, char decimalSeparator) {
  // Negative zero also compares equal to 0 and loses its sign; infinities and NaN have no exponent
  // to parse and leave here.
  if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : std::to_string(value);
  // Round to 15 significant digits first; the form is chosen on the rounded value.
  const std::string scientific =
      PointText(value, std::chars_format::scientific, kGeneralPrecision - 1);
  const size_t e = scientific.find('e');
  double rounded = value;
  std::from_chars(scientific.data(), scientific.data() + scientific.size(), rounded);
  const int exponent = e != std::string::npos ? std::atoi(scientific.c_str() + e + 1) : 0;
  // Rounding can move a value across the limit: 999999999999999.9 becomes 1.00000000000000e+15, so
  // its exponent is 15 and it takes the exponent form. A value of exactly 0.00001 stays fixed.
  if (exponent >= kGeneralPrecision || std::fabs(rounded) < kGeneralFixedMinimum) {
    return ExponentText(value, kGeneralPrecision, decimalSeparator);
  }
  const int decimals = std::max(0, kGeneralPrecision - 1 - exponent);
  std::string text = PointText(rounded, std::chars_format::fixed, decimals);
  // Zeros are trimmed only behind a point; 100000000000000 is printed with no decimals and must
  // keep its own.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return WithDecimalSeparator(text, decimalSeparator);
}

}  // namespace downsight
