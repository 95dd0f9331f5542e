// The load of the tool's calibration data: the coefficient block as the tool answers the block
// read, its text written to the data file and fitted. Input: a byte choosing the degree and
// whether the tool answers, then the block's bytes (the rest of the block erased).
// Properties: the file holds the block's text from byte 1 up to the first 0xFF; the result is
// Loaded exactly when the text has points, all numbers, that the calibrator fits, and the fit is
// the one of those points; on every other result both polynomials are kept as they were.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "CalibrationChecks.h"
#include "FuzzSupport.h"
#include "calibration/CalibrationData.h"
#include "calibration/CoefficientBlock.h"
#include "link/DeviceLink.h"

using namespace downsight;
using namespace downsight::fuzz;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string datPath = "/tmp/downsight-fuzz-" + std::to_string(getpid()) + ".dat";
  InputReader in(data, size);
  const uint8_t choice = in.Byte();
  const int order = 1 + choice % 4;
  const bool answers = (choice & 0x80) == 0;
  const Bytes block = AsBlock(in.Rest(), in.Remaining(), kBlockSize);

  FuzzEnvironment env;
  FuzzPort port;
  env.port = &port;
  DeviceLink link(env);
  link.SetComm1(&port);
  link.PortNumber = 1;
  port.responder = [&](const Bytes& frame) {
    if (!answers || frame.size() < 4 || frame[3] != CmdReadBlock) return Bytes();
    return BlockReplyFrame(block);
  };

  TPolynomialCalibrator calibrator;
  TCalInfo before;
  before.CFF.DegreeA = 9;
  before.CFT.Coefficients[0] = -3.25L;
  calibrator.CalInfo = before;
  unlink(datPath.c_str());
  const CalibrationLoad load = LoadCalibrationFromTool(link, calibrator, datPath, order);

  if (!answers) {
    FUZZ_CHECK(load.result == CalibrationLoadResult::CommunicationsError);
    FUZZ_CHECK(link.StopRequested == 1);
  } else {
    std::string text;
    for (size_t k = 1; k < block.size() && block[k] != 0xFF; ++k)
      text.push_back(static_cast<char>(block[k]));
    FUZZ_CHECK(ReadWhole(datPath) == text);

    const size_t firstEnd = text.find_first_of("\r\n");
    const std::string first = text.substr(0, firstEnd);
    const size_t comma = first.find(',');
    FUZZ_CHECK(load.summary.CalDate ==
               (comma == std::string::npos ? first : first.substr(comma + 1)));

    TPolynomialCalibrator reference;
    std::vector<CalibrationPoint> points;
    bool truncated = false;
    const bool read = reference.ReadPoints(text, points, truncated);
    CalibrationSummary summary;
    std::string error;
    const bool summarized = SummarizeCalibrationText(text, '.', summary, error);
    const bool fits = read && summarized && !points.empty() &&
                      reference.SetUpFromPoints(points, order, order, order, order);
    FUZZ_CHECK((load.result == CalibrationLoadResult::Loaded) == fits);
    if (fits) {
      FUZZ_CHECK(SameSet(calibrator.CalInfo.CFF, reference.CalInfo.CFF));
      FUZZ_CHECK(SameSet(calibrator.CalInfo.CFT, reference.CalInfo.CFT));
    } else {
      FUZZ_CHECK(!load.message.empty());
    }
  }
  if (load.result != CalibrationLoadResult::Loaded) {
    FUZZ_CHECK(SameSet(calibrator.CalInfo.CFF, before.CFF));
    FUZZ_CHECK(SameSet(calibrator.CalInfo.CFT, before.CFT));
  }
  return 0;
}
