// The job record file byte for byte, its time stamp, units, code page, progress and failures, and
// the low-pressure correction before it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "TestPaths.h"
#include "download/JobDownload.h"
#include "download/JobRecordFile.h"

namespace downsight {
namespace {

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

std::string TempPath(const char* name) {
  return test::TestFilePath(name);
}

// Read in binary mode so that CR LF reaches the comparison unchanged. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The start time is left at its default, which the writer takes as no start time; a test that
// needs a time stamp sets JobStartTime itself.
JobRecordHeader EnglishHeader() {
  JobRecordHeader h;
  h.serialNumber = "1234";
  h.calibrationDate = "15/12/2026";
  h.pressureUnitText = "psi";
  h.temperatureUnitText = "DegC";
  h.pressureRating = "10000";
  return h;
}

// Each triple is hours, psi, degC. The three vectors of a series run in parallel, so index i is
// the same sample in all of them.
JobSeries Points(std::vector<std::array<double, 3>> points) {
  JobSeries s;
  for (const auto& p : points) {
    s.hours.push_back(p[0]);
    s.pressure.push_back(p[1]);
    s.temperature.push_back(p[2]);
  }
  return s;
}

TEST(JobRecordFile, SmallJobByteForByte) {
  const std::string path = TempPath("downsight_record_small.rec");
  JobRecordHeader header = EnglishHeader();
  // Day 46371 counted from 30 December 1899, plus 29400 of the day's 86400 seconds. The stamp's
  // whole part is that day plus 693594, which is 739965; the digits after its point are the
  // milliseconds of the day, 29400000, not a decimal fraction.
  header.JobStartTime = 46371 + 29400 / 86400.0;  // 15 December 2026 08:10:00
  JobSeries series = Points({{0.5, 14.7, 25}, {65539 / 3600.0, 1000, -12.5}, {0, 0, 0}});
  ASSERT_EQ(WriteJobRecordFile(path, header, series, 3, 4, RecordUnits{}, {}),
            RecordFileStatus::Written);
  // The header labels end at column 18, followed by two blanks. In a sample line the hours fill 19
  // characters with 11 decimals, the pressure 16 and the temperature 15 with 3 decimals each. The
  // second sample shows the rounding: 65539 / 3600 is 18.205277777..., written as 18.20527777778.
  const std::string expected = Blanks(7) + "Time stamp:  739965.29400000\r\n" +  //
                               Blanks(2) + "Tool Serial No.:  1234\r\n" +        //
                               Blanks(6) + "Calibration:  15/12/2026\r\n" +      //
                               Blanks(7) + "Data Units:  hours,psi,DegC\r\n" +   //
                               Blanks(6) + "Gauge Range:  10000 psi\r\n" +       //
                               "\r\n" +                                          //
                               Blanks(6) + "0.50000000000" + Blanks(10) + "14.700" + Blanks(9) +
                               "25.000\r\n" + Blanks(5) + "18.20527777778" + Blanks(8) +
                               "1000.000" + Blanks(8) + "-12.500\r\n" + Blanks(6) +
                               "0.00000000000" + Blanks(11) + "0.000" + Blanks(10) + "0.000\r\n";
  EXPECT_EQ(ReadFile(path), expected);
  std::remove(path.c_str());
}

TEST(JobRecordFile, NoStartTimeLeavesTheTimeStampEmpty) {
  const std::string path = TempPath("downsight_record_nostamp.rec");
  JobSeries none;
  ASSERT_EQ(WriteJobRecordFile(path, EnglishHeader(), none, 0, 4, RecordUnits{}, {}),
            RecordFileStatus::Written);
  const std::string text = ReadFile(path);
  // The label and its two blanks stay when the stamp is empty: 7 + 11 + 2 characters and CR LF
  // make the 22 compared.
  EXPECT_EQ(text.substr(0, 22), Blanks(7) + "Time stamp:  \r\n");
  std::remove(path.c_str());
}

TEST(JobRecordFile, UnitsConvertTheSeriesInPlace) {
  const std::string path = TempPath("downsight_record_units.rec");
  JobRecordHeader header = EnglishHeader();
  header.pressureUnitText = "bar";
  // The literal is split because F is a hexadecimal digit and would otherwise be read as part of
  // the escape. The two UTF-8 bytes come out in the file as the single byte 0xBA.
  header.temperatureUnitText =
      "\xC2\xBA"
      "F";  // "ºF" of the Spanish captions
  JobSeries series = Points({{1, 1000, 25}, {2, 14.7, -40}});
  RecordUnits units;
  units.PressureUnitCode = 2;
  units.TemperatureIsCelsius = 0;
  ASSERT_EQ(WriteJobRecordFile(path, header, series, 2, 4, units, {}), RecordFileStatus::Written);
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find(Blanks(7) + "Data Units:  hours,bar,\xBA"
                                  "F\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(Blanks(10) + "68.948" + Blanks(9) + "77.000\r\n"), std::string::npos);
  EXPECT_NE(text.find(Blanks(11) + "1.014" + Blanks(8) + "-40.000\r\n"), std::string::npos);
  // The caller's series itself now holds bar and degF, unrounded. Writing the same series again
  // with these units would convert it a second time, so the cases below build new ones.
  EXPECT_DOUBLE_EQ(series.pressure[0], 68.9476);
  EXPECT_DOUBLE_EQ(series.temperature[0], 77.0);
  std::remove(path.c_str());

  // kPa; sensor types that measure neither stay unconverted.
  JobSeries kpa = Points({{1, 14.7, 20}});
  // Pressure code 0 is kPa, and the second 0 selects Fahrenheit. Sensor type 1 converts the
  // pressure alone and type 2 the temperature alone; the other column keeps its 20 or 14.7
  // although a unit is selected for it.
  units = RecordUnits{0, 0, '.'};
  ASSERT_EQ(WriteJobRecordFile(path, header, kpa, 1, 1, units, {}), RecordFileStatus::Written);
  EXPECT_DOUBLE_EQ(kpa.pressure[0], 14.7 * 6.89476);
  EXPECT_EQ(kpa.temperature[0], 20.0);
  JobSeries rtd = Points({{1, 14.7, 20}});
  ASSERT_EQ(WriteJobRecordFile(path, header, rtd, 1, 2, units, {}), RecordFileStatus::Written);
  EXPECT_EQ(rtd.pressure[0], 14.7);
  EXPECT_DOUBLE_EQ(rtd.temperature[0], 68.0);
  std::remove(path.c_str());
}

TEST(JobRecordFile, RegionalDecimalSeparator) {
  char line[kMaxSampleLine];
  // The line's length is the return value, and the string is built from it. The separator replaces
  // the decimal point in all three columns.
  const size_t n = FormatSampleLine(line, 0.5, 14.7, 25, ',');
  EXPECT_EQ(std::string(line, n),
            Blanks(6) + "0,50000000000" + Blanks(10) + "14,700" + Blanks(9) + "25,000\r\n");
}

TEST(JobRecordFile, LongNumbersPushTheLineRight) {
  char line[kMaxSampleLine];
  // A number wider than its column is written in full and shifts what follows. Hours and pressure
  // then touch, since the pressure's blanks are mere padding; the temperature keeps one blank
  // before it.
  const size_t n = FormatSampleLine(line, 123456789.5, 1e13, 1e12, '.');
  EXPECT_EQ(std::string(line, n),
            "123456789.50000000000" + std::string("10000000000000.000") + " 1000000000000.000\r\n");
  // Near the largest double each number has 309 digits before its point. With signs, decimals and
  // CR LF the line comes to about 950 characters, which the buffer must hold.
  const size_t longest = FormatSampleLine(line, -1.7e308, -1.7e308, -1.7e308, '.');
  EXPECT_LT(longest, kMaxSampleLine);
}

TEST(JobRecordFile, TimeStampText) {
  EXPECT_EQ(TimeStampText(46371 + 29400 / 86400.0), "739965.29400000");
  EXPECT_EQ(TimeStampText(0.5), "693594.43200000");
  // The milliseconds are not padded with zeros: the first millisecond of a day is ".1", not
  // ".00000001".
  EXPECT_EQ(TimeStampText(1.0 + 0.4 / 86400000.0), "693595.0");  // rounded to whole ms
  // Where rounding and truncation differ: to the nearest millisecond, up as well as down.
  EXPECT_EQ(TimeStampText(1.0 + 0.6 / 86400000.0), "693595.1");
  EXPECT_EQ(TimeStampText(46371 + (29400000 - 0.3) / 86400000.0), "739965.29400000");
  EXPECT_EQ(TimeStampText(46371 + (29400000 + 0.7) / 86400000.0), "739965.29400001");
  // A time 0.3 ms before midnight rounds into the next day.
  EXPECT_EQ(TimeStampText(2.0 - 0.3 / 86400000.0), "693596.0");
  // NaN and a day number far out of the calendar's range give an empty stamp, the same as no start
  // time.
  EXPECT_EQ(TimeStampText(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(TimeStampText(1e12), "");
}

TEST(JobRecordFile, CodePageText) {
  EXPECT_EQ(EncodeCodePage8("\xC2\xBA"
                            "C"),
            "\xBA"
            "C");
  // The euro sign takes three bytes in UTF-8 and one, 0x80, in the code page. A character that the
  // code page lacks becomes a question mark, as the next case shows.
  EXPECT_EQ(EncodeCodePage8("\xE2\x82\xAC 5"), "\x80 5");
  EXPECT_EQ(EncodeCodePage8("\xE6\x97\xA5"), "?");
  // A lone 0xBA is not valid UTF-8, so the text is taken as 8-bit already and passes through
  // unchanged.
  EXPECT_EQ(EncodeCodePage8("\xBA"
                            "C"),
            "\xBA"
            "C");  // already 8-bit
  EXPECT_EQ(EncodeCodePage8("Serie-12"), "Serie-12");
}

// The code page's bytes 0x80..0x9F are the characters Windows-1252 gives them; the bytes it
// leaves undefined stand for the control characters of the same value.
TEST(JobRecordFile, CodePageBytesAsText) {
  // 0x81 and 0x9D are among the undefined bytes. From 0xA0 up, as for ASCII, byte and character
  // have the same value.
  const std::pair<uint8_t, char16_t> cases[] = {
      {0x41, u'A'},      {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x8A, u'\u0160'},
      {0x92, u'\u2019'}, {0x93, u'\u201C'}, {0x96, u'\u2013'}, {0x9D, u'\u009D'},
      {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xBA, u'\u00BA'}, {0xFF, u'\u00FF'},
  };
  for (const auto& [byte, expected] : cases) {
    EXPECT_EQ(DecodeCodePage8(byte), expected) << int(byte);
  }
  // What the writers encode comes back as the same character.
  EXPECT_EQ(DecodeCodePage8(static_cast<uint8_t>(EncodeCodePage8("\xE2\x80\x99")[0])), u'\u2019');
}

// Line ends of every kind, an empty line, the last line's end, and a CR LF split between two
// pieces: the same text wherever the file is cut.
TEST(JobRecordFile, RecordFileTextInPieces) {
  // Every second line end becomes '#' and the others '|', with CR LF, LF and CR each counting as
  // one. The ends after a, b, c, d and the empty line give | # | # |, and the one after the last
  // text gives nothing.
  const std::string file = "a\r\nb\nc\rd\r\n\r\n\x80\x96\r\n";
  const std::u16string expected = u"a|b#c|d#|\u20AC\u2013";
  // The cuts at 0 and at the full size make one of the two pieces empty.
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    RecordFileTextDecoder decoder(u'|', u'#', 2);
    std::u16string text(file.size() + 2, u'?');
    size_t n = decoder.Decode(file.data(), cut, text.data());
    // The same decoder goes on behind the first piece's output. It has to remember a CR at the
    // cut, so that a following LF is not a second line end, and its place in the alternation of
    // the two marks. As no call tells it that the file has ended, a line end can be put out only
    // once more text follows.
    n += decoder.Decode(file.data() + cut, file.size() - cut, text.data() + n);
    text.resize(n);
    EXPECT_EQ(text, expected) << "cut at " << cut;
  }
}

TEST(JobRecordFile, ProgressEvery1024Lines) {
  const std::string path = TempPath("downsight_record_progress.rec");
  JobSeries series;
  for (int i = 0; i < 2500; ++i) {
    series.hours.push_back(i / 360.0);
    series.pressure.push_back(15);
    series.temperature.push_back(20);
  }
  std::vector<std::string> events;
  // The clock starts at 7 rather than 0, so the remaining time comes out right only from
  // differences to the first reading. Calls beyond the third repeat the last value.
  const std::vector<uint32_t> ticks = {7, 7 + 2048, 7 + 4096};
  size_t tickCalls = 0;
  RecordFileHooks hooks;
  hooks.onOpened = [&] { events.push_back("opened"); };
  hooks.setProgress = [&](int32_t percent, const std::string& text) {
    events.push_back(std::to_string(percent) + "|" + text);
  };
  hooks.tickCount = [&] { return ticks[std::min(tickCalls++, ticks.size() - 1)]; };
  ASSERT_EQ(WriteJobRecordFile(path, EnglishHeader(), series, 2500, 4, RecordUnits{}, hooks),
            RecordFileStatus::Written);
  // 2048 ms for 1024 lines, 1476 left: 2 s; 4096 ms for 2048, 452 left: 0 s.
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "0|", "40|2 Seconds", "81|0 Seconds"}));
  std::remove(path.c_str());
}

TEST(JobRecordFile, FileThatCannotBeCreatedConvertsNothing) {
  // The units ask for bar and degF, so a conversion would show in both values. It must wait until
  // the file is open; a failed attempt then leaves the series in psi and degC for another try.
  JobSeries series = Points({{1, 1000, 25}});
  RecordUnits units{2, 0, '.'};
  bool opened = false;
  RecordFileHooks hooks;
  hooks.onOpened = [&] { opened = true; };
  EXPECT_EQ(WriteJobRecordFile("/nonexistent-downsight-dir/x.rec", EnglishHeader(), series, 1, 4,
                               units, hooks),
            RecordFileStatus::OpenFailed);
  EXPECT_FALSE(opened);
  EXPECT_EQ(series.pressure[0], 1000.0);
  EXPECT_EQ(series.temperature[0], 25.0);
}

// A file size limit makes the disk "full" part way through the sample lines.
TEST(JobRecordFile, WriteFailureIsReportedAndTheSeriesStaysInOneUnit) {
  const std::string path = TempPath("downsight_record_full.rec");
  JobSeries series;
  for (int i = 0; i < 10000; ++i) {
    series.hours.push_back(i);
    series.pressure.push_back(1000);
    series.temperature.push_back(25);
  }
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Just the soft limit is lowered, which a process may raise again up to the hard limit. A sample
  // line here is 52 bytes, so 10000 of them go far beyond 4096.
  small.rlim_cur = 4096;
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error that the writer can report, so this has to come before the limit is set.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const RecordFileStatus status = WriteJobRecordFile(path, EnglishHeader(), series, series.size(),
                                                     4, RecordUnits{2, 1, '.'}, {});
  // Limit and signal handling belong to the whole process, so both are restored before the checks,
  // which may themselves write output.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(status, RecordFileStatus::WriteFailed);
  EXPECT_DOUBLE_EQ(series.pressure.front(), 68.9476);
  // The last sample did not reach the file but is in bar like the first: a failed write must not
  // leave the series half converted.
  EXPECT_DOUBLE_EQ(series.pressure.back(), 68.9476);
  EXPECT_LE(std::filesystem::file_size(path), 4096u);
  // A successful removal also shows that the part written before the failure stays on the disk.
  EXPECT_TRUE(std::filesystem::remove(path));
}

// A job whose points carry these pressures.
JobSeries WithPressures(std::vector<double> pressures) {
  JobSeries series;
  // The lengths are taken before the pressures are moved away; afterwards size() would no longer
  // be reliable.
  series.hours.assign(pressures.size(), 0.0);
  series.temperature.assign(pressures.size(), 0.0);
  series.pressure = std::move(pressures);
  return series;
}

TEST(LowPressureCorrection, StretchesOntoFloorToCeiling) {
  JobSeries series = WithPressures({12.0, 13.0, 15.0, 20.0, 17.64, 14.0});
  // Values from the lowest (12) to the ceiling (17.64) are mapped linearly onto 14.7 to 17.64. The
  // factor is 2.94 / 5.64 = 0.52128, so 13 becomes 14.7 + 0.5213 = 15.2213 and 15 becomes 14.7 + 3
  // * 0.52128 = 16.2638. The 20 lies above the ceiling and stays.
  LowPressureCorrection(series, 5, 12.0, 14.7, 14.7 * 1.2);
  const std::vector<double>& p = series.pressure;
  EXPECT_DOUBLE_EQ(p[0], 14.7);
  EXPECT_NEAR(p[1], 15.2213, 5e-5);
  EXPECT_NEAR(p[2], 16.2638, 5e-5);
  EXPECT_EQ(p[3], 20.0);
  EXPECT_NEAR(p[4], 17.64, 1e-9);  // the ceiling maps onto itself
  EXPECT_EQ(p[5], 14.0);           // beyond the count
}

// Pressures that any applied correction would move stay as they are.
TEST(LowPressureCorrection, NothingWhenTheLowestIsNotBelowOrTheFloorIsNoNumberOrNegative) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    // A negative floor has its ceiling below it, as -10 * 1.2 = -12, so stretching would turn the
    // order of the pressures upside down. With NaN or infinity the mapping would spoil the series.
    double lowest, floor;
  } cases[] = {{14.7, 14.7}, {15, 14.7},  {nan, nan}, {12, nan},
               {12, inf},    {-30, -inf}, {-30, -10}, {-30, -0.001}};
  for (const auto& c : cases) {
    JobSeries series = WithPressures({-30.0, -20.0, 12.0});
    LowPressureCorrection(series, 3, c.lowest, c.floor, c.floor * 1.2);
    EXPECT_EQ(series.pressure, (std::vector<double>{-30.0, -20.0, 12.0}))
        << c.lowest << " " << c.floor;
  }
}

// At a floor of 0 the ceiling is 0: pressures below 0 become 0, the others stay.
TEST(LowPressureCorrection, FloorOfZeroLiftsTheNegativePressuresToZero) {
  JobSeries series = WithPressures({-5.0, -2.0, -0.001, 0.0, 3.0});
  // Floor and ceiling coincide, so the stretching factor is 0 / 5 = 0 and each pressure below the
  // ceiling lands on the floor.
  LowPressureCorrection(series, 5, -5.0, 0.0, 0.0 * 1.2);
  EXPECT_EQ(series.pressure, (std::vector<double>{0.0, 0.0, 0.0, 0.0, 3.0}));
}

// A sensor without pressure plots 0, which the correction lifts onto the floor; a floor that was
// not read from this tool lifts nothing.
TEST(FinishJobDownload, SensorWithoutPressureShowsTheFloorInPsi) {
  const std::string path = TempPath("downsight_record_rtd.rec");
  for (const bool fromTool : {true, false}) {
    // The result of a walk is filled in by hand, so no tool is needed. The lowest pressure, 0, is
    // below the floor of 14.7, which makes floorFromTool the one thing that decides whether the
    // correction applies.
    JobDownloadResult walk;
    walk.atmosphericFloor = 14.7;
    walk.floorFromTool = fromTool;
    walk.pressureCeiling = 14.7 * 1.2;
    walk.decode.lowestPressure = 0;
    walk.decode.goodSampleCount = 2;
    DownloadedJob job;
    job.series = Points({{0.5, 0, 25}, {1.0, 0, 26}});
    // Code 0 selects kPa, yet the file shows 14.700: sensor type 2 has its pressure left
    // unconverted, so the lifted value stays in psi.
    RecordUnits units{0, 1, '.'};
    const DownloadOutcome o = FinishJobDownload(walk, job, path, EnglishHeader(), units, 2, {});
    EXPECT_TRUE(o.result);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_DOUBLE_EQ(job.series.pressure[1], fromTool ? 14.7 : 0.0);
    const std::string line = fromTool ? Blanks(10) + "14.700" + Blanks(9) + "26.000\r\n"
                                      : Blanks(11) + "0.000" + Blanks(9) + "26.000\r\n";
    EXPECT_NE(ReadFile(path).find(line), std::string::npos) << fromTool;
    std::remove(path.c_str());

    // This second call gets the job the first one has already corrected, so its outcome alone is
    // checked, not the series. A file that cannot be opened makes the whole download fail, with
    // exactly one message.
    const DownloadOutcome bad = FinishJobDownload(walk, job, "/nonexistent-downsight-dir/x.rec",
                                                  EnglishHeader(), units, 2, {});
    EXPECT_FALSE(bad.result);
    EXPECT_EQ(bad.file, RecordFileStatus::OpenFailed);
    EXPECT_EQ(bad.messages, std::vector<std::string>{kOpenFailedMessage});
  }
}

}  // namespace
}  // namespace downsight
