#pragma once
// Fills the virtual tool with logged jobs and the matching calibration data, through the job
// generator, for the program's --jobs and --dat options.
#include <string>

#include "SensorModel.h"
#include "VirtualTool.h"

namespace downsight::sim {

// The sensor model of a tool: the quartz model for sensor type 5, the standard one otherwise.
SensorModel SensorModelFor(const VirtualTool& tool);

// Lays the bad-block table, the coefficient block of the model's calibration data and `count`
// sample jobs (with start times in their headers on a LoRa tool); with `fillMemory` the last job
// goes on logging until the memory is full.
bool LaySampleJobs(VirtualTool& tool, int count, std::string* error, bool fillMemory = false);

// Writes the calibration data file that matches the tool's sensor model.
bool WriteMatchingDatFile(const VirtualTool& tool, const std::string& path, std::string* error);

}  // namespace downsight::sim
