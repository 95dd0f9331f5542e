/*
 * Fills a tool's flash with sample jobs and writes the matching calibration file. Both entry
 * points take the sensor model and options from the same two helpers, so the coefficient block and
 * the file describe the same sensor and serial number.
 */
#include "ToolSimJobs.h"

#include "CalibrationFile.h"
#include "JobGenerator.h"

namespace downsight::sim {

namespace {

constexpr uint8_t kQuartzSensorType = 5;

CalibrationFileOptions DatOptionsFor(const VirtualTool& tool) {
  CalibrationFileOptions options;
  options.serialNumber = std::to_string(tool.Config().serialNumber);
  return options;
}

}  // namespace

SensorModel SensorModelFor(const VirtualTool& tool) {
  return tool.Config().sensorType == kQuartzSensorType ? SensorModel::QuartzPressure()
                                                       : SensorModel::Standard();
}

// error must not be null, as the shortfall message is written through it. Failure does not undo
// earlier steps: the memory stays initialised and jobs already laid remain.
bool LaySampleJobs(VirtualTool& tool, int count, std::string* error, bool fillMemory) {
  const SensorModel model = SensorModelFor(tool);
  InitializeMemory(tool.Flash(), tool.BadBlocks());
  const std::string text = CalibrationDatText(model, DatOptionsFor(tool), error);
  if (text.empty()) return false;
  LayCoefficientBlock(tool.Flash(), text);
  const bool lora = tool.DeviceType() == kDeviceLoRa900;
  GeneratorOptions options;
  options.fillMemory = fillMemory;
  const int laid = GenerateJobs(tool.Flash(), SampleJobs(count, lora), model, options);
  // Runs before the count is checked, so it also happens when some jobs did not fit.
  tool.ReadBadBlockTable();
  if (laid < count) {
    *error = "only " + std::to_string(laid) + " of " + std::to_string(count) + " jobs fit";
    return false;
  }
  return true;
}

bool WriteMatchingDatFile(const VirtualTool& tool, const std::string& path, std::string* error) {
  return WriteCalibrationDatFile(path, SensorModelFor(tool), DatOptionsFor(tool), error);
}

}  // namespace downsight::sim
