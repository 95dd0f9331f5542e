#pragma once
// Layout of the tool's job data, limits of the download and the texts its callers show.
#include <cstdint>

#include "link/LinkConstants.h"
#include "link/ToolMemoryMap.h"
#include "tool/ToolCodes.h"

namespace downsight {

// Flash layout of job data (blocks of kBlockSize bytes, lines of kLineSize).
constexpr int kRecordSize = 8;
constexpr int kRecordsPerLine = kLineSize / kRecordSize;  // 8
constexpr int kSampleRecordsPerBlock = 1023;              // records 1..1023 behind the header
constexpr uint32_t kEmptyCount = 0xFFFFFF;
constexpr uint32_t kEmptyTime = 0xFFFF;
constexpr uint8_t kJobStartByte = 0x37;
constexpr uint8_t kContinuationByte = 0x36;
constexpr int kDamagedHeaderBytes = 32;  // the header and sample records 1..3

// Quartz sensors count four times the samples a block holds.
constexpr uint32_t kQuartzSampleCountFactor = 4;

// Time.
constexpr uint32_t kTimeWrap = 65536;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochDay = 25569.0;  // 1970-01-01 counted from 1899-12-30
constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kTimeStampDayOffset = 693594;  // day number of 1899-12-30 counted from 0001-01-01
constexpr int64_t kLastTimeStampDay = 3652059;   // 9999-12-31

// Line glitch filter.
constexpr double kGlitchStepTolerance = 3.0;
constexpr double kGlitchExtraStep = 5.0;
constexpr int kGlitchDroppedRecords = 4;
constexpr int kLastLineRecord = 1016;

// Range filter: every bound excluded.
constexpr double kMinPressurePsi = -50.0;
constexpr double kMaxPressurePsi = 35000.0;
constexpr double kMinTemperatureC = -60.0;
constexpr double kMaxTemperatureC = 400.0;
constexpr int kBadSampleReportLimit = 10;

// Low-pressure correction: the ceiling is the floor times this.
constexpr double kPressureCeilingFactor = 1.2;

// Progress.
constexpr int kWriteEstimateAfterPercent = 10;  // record file: time text above this
constexpr int kWriteProgressLines = 1024;

// Texts.
constexpr const char* kScanWaitingText = "Retrieving jobs from the gauge, please wait...";
constexpr const char* kScanFailedMessage =
    "Read tool bad block table failed. Download data aborted!";
constexpr const char* kScanFailedCaption = "Download Job";
constexpr const char* kDownloadCaptionPrefix = "Download Progress - Job ";
constexpr const char* kDownloadingMessage = "Data is downloading, please wait...";
constexpr const char* kSavingCaption = "Download Progress";
constexpr const char* kSavingMessage = "Data is saving to file, please wait...";
constexpr const char* kJobDownloadCaption = "Job Download";
constexpr const char* kOpenFailedMessage = "An error occurred while opening file.";
constexpr const char* kWriteFailedMessage = "An error occurred while writing file.";
constexpr const char* kDownloadFailedMessage =
    "An error occurred while downloading - download operation halted";
constexpr const char* kBadSamplesMessageTail =
    " bad samples were detected and removed. Send tool dump file to support for assistance";
constexpr const char* kRecordFileFilter = "Data files (*.rec)|*.rec|any files (*.*)|*.*";
constexpr const char* kRecordFileExtension = "rec";

}  // namespace downsight
