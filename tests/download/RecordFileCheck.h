#pragma once
// Checks of a job record file and of the graph against the jobs the generator laid: the header
// lines, the 50-character sample lines and the points of both series.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QFile>
#include <QString>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "JobGenerator.h"
#include "PointNumbers.h"

namespace downsight::test {

constexpr double kPsiTolerance = 0.15;  // the fit's error and the low-pressure correction
constexpr double kDegCTolerance = 0.05;
constexpr size_t kHeaderLines = 6;
constexpr size_t kSampleLineLength = 50;

// The file's lines split at CR LF; `complete` tells whether the last line ended with CR LF.
inline std::vector<std::string> RecordLines(const QString& path, bool* complete = nullptr) {
  QFile file(path);
  std::vector<std::string> lines;
  if (!file.open(QIODevice::ReadOnly)) return lines;
  const std::string text = file.readAll().toStdString();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      if (complete) *complete = false;
      return lines;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  if (complete) *complete = true;
  return lines;
}

// A header line: the label right-aligned in 20 characters, then the value.
inline std::string HeaderLine(const std::string& label, const std::string& value) {
  return std::string(20 - label.size(), ' ') + label + value;
}

inline std::vector<std::string> ExpectedHeader(const std::string& timeStamp,
                                               const std::string& serial,
                                               const std::string& calibration,
                                               const std::string& units,
                                               const std::string& rating) {
  return {HeaderLine("Time stamp:  ", timeStamp),        HeaderLine("Tool Serial No.:  ", serial),
          HeaderLine("Calibration:  ", calibration),     HeaderLine("Data Units:  ", units),
          HeaderLine("Gauge Range:  ", rating + " psi"), ""};
}

inline std::string Fixed(double value, int width, int decimals) {
  return PointFixed(value, decimals, width);
}

// Sample lines lines[firstLine ..] against samples firstSample .. firstSample + count - 1 of
// `job`, read in psi and degrees Celsius (the columns asked for); stops at the first wrong line.
inline void ExpectSampleLines(const std::vector<std::string>& lines, size_t firstLine,
                              const sim::JobSpec& job, int firstSample, int count,
                              bool withPressure = true, bool withTemperature = true) {
  static const std::regex kLine(R"( *\d+\.\d{11} *-?\d+\.\d{3} +-?\d+\.\d{3})");
  ASSERT_GE(lines.size(), firstLine + static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const std::string& line = lines[firstLine + static_cast<size_t>(k)];
    const int sample = firstSample + k;
    ASSERT_EQ(line.size(), kSampleLineLength) << "sample " << sample << ": " << line;
    ASSERT_TRUE(std::regex_match(line, kLine)) << "sample " << sample << ": " << line;
    const double hours = static_cast<double>(sim::SampleSeconds(job, sample)) / 3600.0;
    ASSERT_EQ(line.substr(0, 19), Fixed(hours, 19, 11)) << "sample " << sample;
    ASSERT_EQ(line[35], ' ');
    double psi = 0, degC = 0;
    sim::ProfileAt(job.profile, hours, &psi, &degC);
    if (withPressure) {
      ASSERT_NEAR(PointNumber(line.substr(19, 16)), psi, kPsiTolerance) << "sample " << sample;
    }
    if (withTemperature) {
      ASSERT_NEAR(PointNumber(line.substr(36)), degC, kDegCTolerance) << "sample " << sample;
    }
  }
}

// The points of both graphs are the sample lines lines[firstLine ..], one for one, as the file
// writes them.
inline void ExpectGraphsHoldTheLines(QCPGraph* pressure, QCPGraph* temperature,
                                     const std::vector<std::string>& lines, size_t firstLine) {
  ASSERT_GE(lines.size(), firstLine);
  const int count = static_cast<int>(lines.size() - firstLine);
  ASSERT_EQ(pressure->dataCount(), count);
  ASSERT_EQ(temperature->dataCount(), count);
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[firstLine + static_cast<size_t>(i)];
    const auto p = pressure->data()->at(i);
    const auto t = temperature->data()->at(i);
    ASSERT_EQ(Fixed(p->key, 19, 11), line.substr(0, 19)) << "point " << i;
    ASSERT_EQ(t->key, p->key) << "point " << i;
    ASSERT_EQ(Fixed(p->value, 16, 3), line.substr(19, 16)) << "point " << i;
    ASSERT_EQ(Fixed(t->value, 14, 3), line.substr(36)) << "point " << i;
  }
}

}  // namespace downsight::test
