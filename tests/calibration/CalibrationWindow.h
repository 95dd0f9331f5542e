#pragma once
// The main window wired to the virtual tool in-process for the calibration handlers: a temporary
// current directory of its own, scripted prompts, the virtual clock and the simulated port.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SimWindowTest.h"

namespace downsight::test {

class CalibrationWindowTest : public SimWindowTest {
 protected:
  // Creates the window on a fresh tool of `config` with the port open and the tool identified
  // as its sensor type says (the tool read is not run).
  TForm1& Start(const sim::ToolConfig& config = {});
  void Stop() { CloseWindow(); }

  // Lines of RichEdit1; none when it is empty.
  QStringList LogLines() const;
  // Writes bytes to a file in the test's directory and returns its absolute path.
  QString WriteFile(const QString& name, const std::string& bytes) const;
  std::string ReadFile(const QString& name) const;
  // The tool's coefficient block, bytes [from, to).
  std::vector<uint8_t> BlockBytes(int from, int to) const;
  // Clicks the Calibrate page's Stop button during a wait once `request` live-count requests have
  // reached the tool; `onStop` runs just before the click.
  void StopAtRequest(uint64_t request, std::function<void()> onStop = {});
};

// A calibration data file of the standard sensor model padded to exactly `size` bytes in its
// third line (which the fit does not interpret); the default grid has 77 points.
std::string CalibrationText(size_t size = 0);
// The lines of a text whose lines end in CR LF.
std::vector<std::string> TextLines(const std::string& text);

}  // namespace downsight::test
