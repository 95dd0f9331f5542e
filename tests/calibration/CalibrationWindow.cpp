/*
 * Runs calibration tests against a window on a new simulated tool, then reads back the log, files
 * and flash a run leaves. Start comes first, because the log and flash readers and StopAtRequest
 * use the window and tool it opens. StopAtRequest is set up before the run it is to end, since its
 * hook acts from inside the run's waits. CalibrationText supplies input for WriteFile, and
 * TextLines splits such text for checking.
 */
#include "CalibrationWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include "CalibrationFile.h"
#include "SensorModel.h"

namespace downsight::test {

TForm1& CalibrationWindowTest::Start(const sim::ToolConfig& config) {
  CloseWindow();
  return OpenWindowOnNewTool(config);
}

QStringList CalibrationWindowTest::LogLines() const {
  const QString text = form->RichEdit1->toPlainText();
  // Splitting an empty string would give one empty line, not none.
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString CalibrationWindowTest::WriteFile(const QString& name, const std::string& bytes) const {
  const QString path = QDir(dir->path()).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

std::string CalibrationWindowTest::ReadFile(const QString& name) const {
  QFile file(QDir(dir->path()).filePath(name));
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

std::vector<uint8_t> CalibrationWindowTest::BlockBytes(int from, int to) const {
  const uint8_t* block = tool->Flash().Block(0, 1);
  return std::vector<uint8_t>(block + from, block + to);
}

void CalibrationWindowTest::StopAtRequest(uint64_t request, std::function<void()> onStop) {
  // std::function copies its callable, so the flag is shared by all copies. It is set before the
  // click, which keeps the stop to a single one.
  auto done = std::make_shared<bool>(false);
  env.onEvent = [this, request, onStop, done] {
    if (*done || tool->CommandCount(0x02) < request) return false;
    *done = true;
    if (onStop) onStop();
    form->ButtonCalibrateStop->click();
    return true;
  };
}

std::string CalibrationText(size_t size) {
  sim::CalibrationFileOptions options;
  std::string error;
  const std::string base = sim::CalibrationDatText(sim::SensorModel::Standard(), options, &error);
  EXPECT_FALSE(base.empty()) << error;
  if (size == 0 || size <= base.size()) return base;
  options.sensorName += std::string(size - base.size(), 'x');
  // Padding beyond the tool's limit is refused by the writer; lay it in by hand then.
  const std::string padded = sim::CalibrationDatText(sim::SensorModel::Standard(), options, &error);
  if (!padded.empty()) return padded;
  // "Sensor," has seven characters, so the padding goes in right after the comma.
  const size_t thirdLine = base.find("Sensor,");
  std::string text = base;
  text.insert(thirdLine + 7, std::string(size - base.size(), 'x'));
  return text;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    // Skips the CR LF. "a\r\nb" and "a\r\nb\r\n" both give two lines.
    pos = end + 2;
  }
  return lines;
}

}  // namespace downsight::test
