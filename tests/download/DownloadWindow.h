#pragma once
// The main window wired in-process to a virtual tool that holds generated jobs and the matching
// calibration data, for the Graph page's downloads: a temporary current directory of the test's
// own, scripted prompts, the virtual clock and the simulated port.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "JobGenerator.h"
#include "SimWindowTest.h"

namespace downsight::test {

// A job of `samples` samples every `interval` seconds: down to 3000 psi and 80 degC, then back.
sim::JobSpec GeneratedJob(int samples, double interval = 10.0);

// A fault of the virtual tool on the `nth` frame of `code`, for `times` frames (0: every one).
sim::FaultSpec ToolFault(sim::FaultKind kind, uint8_t code, int nth, int times = 1);

class DownloadWindowTest : public SimWindowTest {
 protected:
  // Lays the jobs into a fresh tool of `config` (bad blocks as listed), with the calibration data
  // of the standard sensor model in its coefficient block, and creates the window with the port
  // open and the tool identified as the configuration says.
  TForm1& Start(const std::vector<sim::JobSpec>& jobs, const sim::ToolConfig& config = {},
                const std::vector<std::pair<int, int>>& badBlocks = {{0, 6}},
                const sim::GeneratorOptions& options = {});
  void Stop() { CloseWindow(); }

  // A path in the test's directory.
  QString Path(const QString& name) const;
  // The answers of one "Download": the dialog picks line `row` (none when negative) and
  // accepts, the save dialog returns `fileName` (cancels when empty).
  void AnswerDownload(int row, const QString& fileName);
  const PromptRecord* FirstShown(PromptType type) const;
  // Runs `action` once, during a wait of the download, when the tool has received `reads`
  // block reads (the calibration data's read is the first).
  void AtBlockRead(uint64_t reads, std::function<void()> action);
  // After an operation: the controls follow the port state, the normal cursor is back and no
  // progress or waiting window is left.
  void ExpectUsable(bool portOpen = true) const;

  std::vector<sim::LaidJob> laid;
};

}  // namespace downsight::test
