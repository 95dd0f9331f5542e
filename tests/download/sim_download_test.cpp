// Jobs laid by the job generator into the virtual tool, listed and downloaded through the
// application's link, and checked against the profile they were generated from.
#include <gtest/gtest.h>

#include <cmath>

#include "CalibrationFile.h"
#include "JobGenerator.h"
#include "SimSerialPort.h"
#include "VirtualLinkEnvironment.h"
#include "VirtualTool.h"
#include "download/JobDownload.h"
#include "download/LinkFlashReader.h"
#include "download/PolynomialCalibratorAdapter.h"
#include "link/DeviceLink.h"

namespace downsight {
namespace {

// Members are built in declaration order, not in the order of the initializer list: port needs
// tool and env, and link needs env, so env and tool stay above them. Destruction runs backwards,
// so link goes before the port whose address it was given.
struct Rig {
  explicit Rig(const sim::ToolConfig& config) : tool(config), port(tool, env), link(env) {
    port.Open("virtual");
    link.SetComm1(&port);
    link.PortNumber = 1;
  }
  sim::VirtualLinkEnvironment env;
  sim::VirtualTool tool;
  sim::SimSerialPort port;
  DeviceLink link;
};

// Each point is hours, psi and degC. The longest job laid from it ends at 2499 * 30 s = 20.825 h,
// just inside the last point at 21 h; a longer job needs a longer profile.
const std::vector<sim::ProfilePoint> kProfile = {{0, 14.7, 25}, {8, 5000, 90}, {21, 200, 40}};

sim::JobSpec Job(int samples, double interval) {
  sim::JobSpec job;
  job.profile = kProfile;
  job.sampleCount = samples;
  job.sampleIntervalSeconds = interval;
  return job;
}

// The fit uses points of the same sensor model that lays the jobs, so that downloaded counts
// convert back to the profile. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value.
TPolynomialCalibrator FittedCalibrator(const sim::SensorModel& model) {
  std::vector<CalibrationPoint> points;
  for (const sim::DatPoint& p : sim::CalibrationPoints(model))
    points.push_back({p.psi, p.degC, p.pressureCount, p.temperatureCount});
  TPolynomialCalibrator c;
  EXPECT_TRUE(c.SetUpFromPoints(points, 4, 4, 4, 4)) << c.LastError();
  return c;
}

class SimDownload : public ::testing::Test {
 protected:
  // The order matters: the memory is initialized with blocks 6 and 9 of sector 0 bad, the tool
  // then reads that table, and only then are jobs laid. The reader comes last, as it needs the new
  // rig's link; being declared after rig, it is also destroyed first.
  void Lay(uint8_t deviceType, const std::vector<sim::JobSpec>& jobs) {
    sim::ToolConfig config;
    config.deviceType = deviceType;
    rig = std::make_unique<Rig>(config);
    sim::InitializeMemory(rig->tool.Flash(), {{0, 6}, {0, 9}});
    rig->tool.ReadBadBlockTable();
    laid = sim::LayJobs(rig->tool.Flash(), jobs, model);
    reader = std::make_unique<LinkFlashReader>(rig->link);
  }
  // jobIndex counts from 0, so the job listed as "Job  2." is index 1. The sector count has to
  // match the one passed to WalkJobDirectory, which produced the rows.
  JobDownloadSetup Setup(const JobScanResult& scan, int jobIndex) const {
    JobDownloadSetup s;
    EXPECT_TRUE(scan.table.JobRange(jobIndex, s.startRow, s.endRow));
    s.sectorCount = 2;
    s.subId = 4;
    s.deviceType = rig->tool.DeviceType();
    s.atmosphericFloor = 14.7;
    s.floorFromTool = true;
    s.coefficientsLoaded = true;
    return s;
  }

  sim::SensorModel model = sim::SensorModel::Standard();
  // Initialized from model, so it must stay declared below it.
  TPolynomialCalibrator calibrator = FittedCalibrator(model);
  std::unique_ptr<Rig> rig;
  std::unique_ptr<LinkFlashReader> reader;
  std::vector<sim::LaidJob> laid;
};

TEST_F(SimDownload, ListsAndDownloadsAGeneratedJobWithItsFaults) {
  sim::JobSpec second = Job(2500, 30);  // 75000 s: the 16-bit time wraps once
  second.damagedHeaders = {{1, 0x12}};  // records 1..3 of block 1
  second.glitches = {{0, 5, -1}};       // line 5 of block 0 loses four samples
  second.emptySamples = {100};
  second.outOfRange = {{200, -100, -100}};
  Lay(0x25, {Job(1500, 10), second});

  const JobScanResult scan = WalkJobDirectory(*reader, 2, 0x25);
  // The listing shows the room in whole blocks of 1023, not the samples laid: 1500 samples take 2
  // blocks (2046) and 2500 take 3 (3069).
  ASSERT_EQ(scan.status, ScanStatus::Complete);
  EXPECT_EQ(scan.jobLines,
            (std::vector<std::string>{"Job  1. 2046 Samples", "Job  2. 3069 Samples"}));
  EXPECT_EQ(scan.LastJobIndex(), 1);

  PolynomialCalibratorAdapter cal(calibrator);
  DownloadedJob job;
  const JobDownloadResult r = DownloadJobBlocks(*reader, Setup(scan, 1), cal, job, nullptr);
  EXPECT_EQ(r.end, DownloadEnd::Finished);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.blocksDone, 3);
  EXPECT_EQ(r.decode.BadSampleCount, 1);
  // Nine samples go missing: three under the damaged header, four in the glitched line, the empty
  // one and the out-of-range one. Only one of them enters BadSampleCount.
  ASSERT_EQ(job.series.size(), 2500u - 3 - 4 - 1 - 1);
  EXPECT_EQ(job.JobStartTime, 0.0);
  // Each sample is compared with the profile at its own time, so the gaps do not shift the
  // comparison. Strictly rising hours also show that the time wrap was carried on.
  for (size_t i = 0; i < job.series.size(); ++i) {
    if (i > 0) {
      ASSERT_LT(job.series.hours[i - 1], job.series.hours[i]) << i;
    }
    double psi = 0, degC = 0;
    sim::ProfileAt(kProfile, job.series.hours[i], &psi, &degC);
    ASSERT_NEAR(job.series.pressure[i], psi, 0.05) << i;
    ASSERT_NEAR(job.series.temperature[i], degC, 0.01) << i;
  }
  // Sample 2499 lies at 74970 s. Without the wrap it would appear at 74970 - 65536 = 9434 s.
  EXPECT_DOUBLE_EQ(job.series.hours.back(), 2499 * 30 / 3600.0);
}

TEST_F(SimDownload, CorruptReplyIsRetriedAndLostRepliesEndTheJob) {
  Lay(0x25, {Job(3000, 10)});
  const JobScanResult scan = WalkJobDirectory(*reader, 2, 0x25);
  PolynomialCalibratorAdapter cal(calibrator);
  {
    sim::FaultSpec corrupt;
    corrupt.kind = sim::FaultKind::CorruptByte;
    corrupt.code = CmdReadBlock;
    corrupt.nth = 2;
    rig->tool.AddFault(corrupt);
    DownloadedJob job;
    const JobDownloadResult r = DownloadJobBlocks(*reader, Setup(scan, 0), cal, job, nullptr);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.blockRetries, 1);
    EXPECT_EQ(job.series.size(), 3000u);
    // Three blocks hold the 3000 samples, and the corrupted second reply costs one more read: 3 +
    // 1 = 4.
    EXPECT_EQ(rig->tool.CommandCount(CmdReadBlock), 4u);
  }
  rig->tool.ClearFaults();
  {
    sim::FaultSpec lost;
    lost.kind = sim::FaultKind::NoReply;
    lost.code = CmdReadBlock;
    lost.nth = 1;
    // The reply has to stay missing on the retries too; a single loss would be read again, as in
    // the part above, and the job would finish.
    lost.times = 0;
    lost.sector = 0;
    lost.block = 7;  // the job's third block (6 is bad)
    rig->tool.AddFault(lost);
    DownloadedJob job;
    const JobDownloadResult r = DownloadJobBlocks(*reader, Setup(scan, 0), cal, job, nullptr);
    EXPECT_EQ(r.end, DownloadEnd::BlockReadFailed);
    EXPECT_FALSE(r.Ok);
    // Blocks 4 and 5 were complete before the failure, and their samples stay in the series.
    EXPECT_EQ(job.series.size(), 2u * 1023);
  }
}

// The side-by-side evaluation gives the calibrator's own results, bit for bit, for the fitted
// polynomials and for sets of other degrees, one of them longer than the coefficient table.
TEST_F(SimDownload, BatchConversionEqualsTheCalibrator) {
  TPolynomialCalibrator odd = calibrator;
  odd.CalInfo.CFT.DegreeA = 2;
  odd.CalInfo.CFT.DegreeB = 6;
  odd.CalInfo.CFF.DegreeA = 11;
  odd.CalInfo.CFF.DegreeB = 11;
  // Entries 0 to 24 keep the fitted values. The rest get small, distinct, non-zero values, so that
  // a term using the wrong entry can show up in the result.
  for (int k = 25; k < kMaxCoefficients; ++k) odd.CalInfo.CFF.Coefficients[k] = 1e-30L * k;
  for (const TPolynomialCalibrator* c : {&calibrator, &odd}) {
    const PolynomialCalibratorAdapter batch(*c);
    std::vector<double> P, T;
    for (int i = 0; i < 1001; ++i) {  // an odd count leaves a remainder
      P.push_back(2000000 + i * 6007.25);
      T.push_back(4000000 + i * 2999.5);
    }
    std::vector<double> pressure(P.size()), temperature(P.size());
    batch.Convert(P.data(), T.data(), P.size(), true, true, pressure.data(), temperature.data());
    for (size_t i = 0; i < P.size(); ++i) {
      // Exact equality is intended: a tolerance would hide a different order of evaluation or an
      // intermediate rounding.
      ASSERT_EQ(pressure[i], c->GetPressure(P[i], T[i])) << i;
      ASSERT_EQ(temperature[i], c->GetTemperature(P[i], T[i])) << i;
    }
    // With the pressure flag off, the output must be set to 0 and not left with the value of the
    // previous call, while the temperature is still converted.
    batch.Convert(P.data(), T.data(), 3, false, true, pressure.data(), temperature.data());
    EXPECT_EQ(pressure[2], 0.0);
    EXPECT_EQ(temperature[2], c->GetTemperature(P[2], T[2]));
  }
}

TEST_F(SimDownload, LoRaJobCarriesItsStartTime) {
  sim::JobSpec job = Job(100, 10);
  job.loraStartTime = true;
  job.startUnixSeconds = 1797322200;  // 15 December 2026 08:10:00
  Lay(kDeviceLoRa900, {job});
  const JobScanResult scan = WalkJobDirectory(*reader, 2, kDeviceLoRa900);
  ASSERT_EQ(scan.jobLines.size(), 1u);
  PolynomialCalibratorAdapter cal(calibrator);
  DownloadedJob out;
  const JobDownloadResult r = DownloadJobBlocks(*reader, Setup(scan, 0), cal, out, nullptr);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(out.series.size(), 100u);
  // The start time is in days: 1797322200 s is 20802 whole days and 29400 s, and 20802 + 25569 =
  // 46371, where 25569 is the day number of the Unix epoch. The tolerance of 1e-9 day is under 0.1
  // ms.
  EXPECT_NEAR(out.JobStartTime, 46371 + 29400 / 86400.0, 1e-9);
}

}  // namespace
}  // namespace downsight
