// Block headers, the LoRa start time, sample records, the line glitch filter, time wraps, the
// range filter and the conversion by sensor type.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DownloadTestSupport.h"
#include "download/BlockDecoding.h"

namespace downsight {
namespace {

using test::BlockBytes;
using test::TableCalibration;

// Feeds hand-built block bytes to the decoding functions, first one by one and then through
// DecodeBlockSamples, which joins them: it drops glitched half lines, passes over empty records,
// extends the 16-bit times across wraps, converts the counts as the sensor type asks and sorts the
// samples by range. DecodeState carries the time, the wrap count and the sample counters along,
// and JobSeries takes the good samples. The table calibration uses the counts as indexes, so the
// expected values can be read off the records.
TEST(BlockHeader, KindsByDeviceType) {
  // Only the second row splits the device types: a start header with a time in bytes 4 to 7 begins
  // a job for LoRa, while for the other type it is a continuation. Five leading 0xFF bytes are
  // enough for Erased; with the fifth at 0 the header is Damaged.
  struct Case {
    std::vector<uint8_t> header;
    BlockHeaderKind lora, other;
  } cases[] = {
      {{0x37, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       BlockHeaderKind::JobStart,
       BlockHeaderKind::JobStart},
      {{0x37, 0, 0, 0, 0x6B, 0x20, 0xF5, 0xD8},
       BlockHeaderKind::JobStart,
       BlockHeaderKind::Continuation},
      {{0x37, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF},
       BlockHeaderKind::Continuation,
       BlockHeaderKind::Continuation},
      {{0x36, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       BlockHeaderKind::Continuation,
       BlockHeaderKind::Continuation},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, BlockHeaderKind::Erased, BlockHeaderKind::Erased},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0}, BlockHeaderKind::Damaged, BlockHeaderKind::Damaged},
      {{0x12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, BlockHeaderKind::Damaged, BlockHeaderKind::Damaged},
      {{0, 0, 0, 0, 0, 0, 0, 0}, BlockHeaderKind::Damaged, BlockHeaderKind::Damaged},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyBlockHeader(c.header.data(), kDeviceLoRa900), c.lora)
        << int(c.header[0]) << " " << int(c.header[4]);
    EXPECT_EQ(ClassifyBlockHeader(c.header.data(), 0x25), c.other) << int(c.header[0]);
  }
}

TEST(BlockHeader, LoRaStartTimeAsDaysSince1899) {
  // The last four bytes are big-endian seconds since 1970: 0x6B20F5D8 is 1797322200, or 20802 days
  // and 29400 s. Day 25569 of the date-time count is 1 January 1970, which gives day 46371 at
  // 08:10.
  const uint8_t dec15[8] = {0x37, 0, 0, 0, 0x6B, 0x20, 0xF5, 0xD8};
  const double t = StartTimeToDateTime(BlockHeaderStartTime(dec15));
  EXPECT_NEAR(t, 46371.340277, 1e-6);
  EXPECT_NEAR(t, 46371 + (8 * 3600 + 10 * 60) / 86400.0, 1e-9);  // 15 Dec 2026 08:10:00
  // The seconds must be read unsigned: 4294967295 is 49710 days and 23295 s, whereas a signed
  // reading would give -1, one second before 1970.
  const uint8_t last[8] = {0x37, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // 7 February 2106 06:28:15 is day 75279 of the date-time count.
  EXPECT_NEAR(StartTimeToDateTime(BlockHeaderStartTime(last)),
              75279 + (6 * 3600 + 28 * 60 + 15) / 86400.0, 1e-9);
}

TEST(SampleRecord, BigEndianFieldsAndEmptiness) {
  BlockBytes b;
  b.Record(1, 0x1234, 0xABCDEF, 0x012345).Record(2, 7, 0xFFFFFF, 5).Record(3, 7, 5, 0xFFFFFF);
  const SampleRecord r = ReadSampleRecord(b.bytes.data(), 1);
  EXPECT_EQ(r.Time, 0x1234);
  EXPECT_EQ(r.PressureCounts, 0xABCDEFu);
  EXPECT_EQ(r.TemperatureCounts, 0x012345u);
  EXPECT_FALSE(r.Empty());
  // One count field of 0xFFFFFF is enough to make a record empty, even though its time and its
  // other count are valid.
  EXPECT_TRUE(ReadSampleRecord(b.bytes.data(), 2).Empty());
  EXPECT_TRUE(ReadSampleRecord(b.bytes.data(), 3).Empty());
}

// Times of the records that the filter reads at line r, everything else erased.
struct GlitchCase {
  const char* name;
  int r;
  std::vector<std::pair<int, uint32_t>> times;
  bool dropped;
};

TEST(LineGlitchFilter, Cases) {
  // Inside a block the filter wants proof from both sides. In the first case the step before is 10
  // s, 60000 lies past the 1050 four records later, and that second half again steps by 10 s, so
  // the line start is the odd one out. The last line has no such second half and is judged by its
  // own step: 9030 - 9010 = 20 is 10 s off and dropped. Two equal times count as a step of a full
  // turn, otherwise 9001 after 9000 would be within tolerance.
  const GlitchCase cases[] = {
      {"breaks forward past the record four later",
       8,
       {{6, 1000}, {7, 1010}, {8, 60000}, {12, 1050}, {13, 1060}},
       true},
      {"a small step is kept", 8, {{6, 1000}, {7, 1010}, {8, 1013}, {12, 1050}, {13, 1060}}, false},
      {"runs backwards", 16, {{14, 5000}, {15, 5010}, {16, 3000}, {20, 5060}, {21, 5070}}, true},
      {"backwards to the small value of a wrap",
       16,
       {{14, 65520}, {15, 65530}, {16, 12}, {20, 42}, {21, 52}},
       false},
      {"its second half breaks the step too",
       8,
       {{6, 1000}, {7, 1010}, {8, 60000}, {12, 1050}, {13, 1070}},
       false},
      {"the record before reads 65535",
       8,
       {{6, 65525}, {7, 65535}, {8, 60000}, {12, 1050}, {13, 1060}},
       false},
      {"last line after a record reading 65535",
       1016,
       {{1014, 65525}, {1015, 65535}, {1016, 9030}},
       false},
      {"last line after two equal times, a full turn",
       1016,
       {{1014, 9000}, {1015, 9000}, {1016, 9001}},
       true},
      {"last line breaks the step", 1016, {{1014, 9000}, {1015, 9010}, {1016, 9030}}, true},
      {"last line within tolerance", 1016, {{1014, 9000}, {1015, 9010}, {1016, 9021}}, false},
      // The tolerance of 3 s on both sides: a difference of 2 is within it, one of 3 is not.
      {"second half 2 s off the step before",
       8,
       {{6, 1000}, {7, 1010}, {8, 60000}, {12, 1050}, {13, 1062}},
       true},
      {"second half 3 s off the step before",
       8,
       {{6, 1000}, {7, 1010}, {8, 60000}, {12, 1050}, {13, 1063}},
       false},
      {"last line 2 s off the step", 1016, {{1014, 9000}, {1015, 9010}, {1016, 9022}}, false},
      {"last line 3 s off the step", 1016, {{1014, 9000}, {1015, 9010}, {1016, 9023}}, true},
  };
  for (const GlitchCase& c : cases) {
    BlockBytes b;
    for (const auto& [r, t] : c.times) b.Record(r, t, 1, 1);
    // The rest of the half line gets valid counts, so that finding these records empty afterwards
    // shows the filter's work and not the erased background.
    for (int k = 1; k <= 3; ++k) b.Record(c.r + k, 2222, 1, 1);
    EXPECT_EQ(LineGlitchFilter(b.bytes.data(), c.r), c.dropped) << c.name;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(ReadSampleRecord(b.bytes.data(), c.r + k).Empty(), c.dropped) << c.name << k;
    }
    // The second half line must survive. The last line is excepted because its record 1020 was not
    // written and is empty from the start.
    EXPECT_FALSE(ReadSampleRecord(b.bytes.data(), c.r + 4).Empty() && c.r != 1016) << c.name;
  }
}

TEST(LineGlitchFilter, OnlyAtLineStarts) {
  BlockBytes b;
  b.Record(6, 1000, 1, 1).Record(7, 1010, 1, 1).Record(9, 60000, 1, 1).Record(13, 1050, 1, 1);
  EXPECT_FALSE(LineGlitchFilter(b.bytes.data(), 9));
  EXPECT_FALSE(LineGlitchFilter(b.bytes.data(), 0));
  EXPECT_FALSE(LineGlitchFilter(b.bytes.data(), 1024));
}

TEST(RangeFilter, BoundsAreExcluded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both bounds are strict, and NaN must be rejected. Comparisons with NaN are false, so a test
  // that looks for values outside the limits would let it through.
  const struct {
    double psi, degC;
    bool good;
  } cases[] = {
      {35000, 25, false}, {-50, 25, false},     {20, 400, false},
      {20, -60, false},   {34999.99, 25, true}, {-49.99, -59.99, true},
      {0, 399.99, true},  {nan, 25, false},     {20, nan, false},
  };
  for (const auto& c : cases) EXPECT_EQ(InRange(c.psi, c.degC), c.good) << c.psi << " " << c.degC;
}

DecodeState FreshState(double floor = 14.7) {
  DecodeState s;
  s.lowestPressure = floor;
  return s;
}

TEST(DecodeBlockSamples, TimeWrapsIntoHours) {
  BlockBytes b;
  // The fall from 65535 to 3 counts as one wrap: 65536 + 3 = 65539 s. The state keeps the extended
  // time, so the next record, 10, becomes 65546 without a second wrap.
  b.Record(1, 65530, 1, 1).Record(2, 65535, 1, 1).Record(3, 3, 1, 1).Record(4, 10, 1, 1);
  TableCalibration cal;
  DecodeState st = FreshState();
  JobSeries series;
  DecodeBlockSamples(b.bytes.data(), st, cal, 4, series);
  ASSERT_EQ(series.size(), 4u);
  EXPECT_DOUBLE_EQ(series.hours[2], 65539 / 3600.0);
  EXPECT_NEAR(series.hours[2], 18.2053, 5e-5);
  EXPECT_DOUBLE_EQ(series.hours[3], 65546 / 3600.0);
  EXPECT_EQ(st.wrapCount, 1u);
  EXPECT_EQ(st.previousTime, 65546u);
}

TEST(DecodeBlockSamples, RangeFilterCountsBadSamplesAndKeepsTheirTime) {
  TableCalibration cal;
  // A record's pressure count picks from the first table and its temperature count from the
  // second, so (4, 1) means 20 psi at 400 degC, which the temperature alone makes bad.
  cal.psi = {12.5, 35000, -50, 34999.99, 20};
  cal.degC = {25, 400, -60, 399.99};
  BlockBytes b;
  b.Record(1, 100, 0, 0)     // good, 12.5 psi
      .Record(2, 110, 1, 0)  // 35000 psi
      .Record(3, 120, 2, 0)  // -50 psi
      .Record(4, 130, 4, 1)  // 400 °C
      .Record(5, 140, 4, 2)  // -60 °C
      .Record(6, 150, 3, 3)  // good
      .Record(7, 5, 4, 0);   // good, after a wrap from the bad samples' times
  DecodeState st = FreshState();
  JobSeries series;
  DecodeBlockSamples(b.bytes.data(), st, cal, 4, series);
  EXPECT_EQ(st.BadSampleCount, 4);
  EXPECT_EQ(st.goodSampleCount, 3);
  ASSERT_EQ(series.size(), 3u);
  EXPECT_EQ(series.pressure, (std::vector<double>{12.5, 34999.99, 20}));
  EXPECT_EQ(series.temperature, (std::vector<double>{25, 399.99, 25}));
  EXPECT_DOUBLE_EQ(series.hours[2], (65536 + 5) / 3600.0);
  // The floor started at 14.7 and follows the good samples only; the rejected -50 psi must not
  // pull it down.
  EXPECT_EQ(st.lowestPressure, 12.5);
}

TEST(DecodeBlockSamples, ConversionBySensorType) {
  TableCalibration cal;
  // Zeros fill the tables so that a wrong lookup still lands inside them. Counts 3 and 5 taken
  // four times are 12 and 20; entry 20 holds 40 so that an unwanted temperature conversion for
  // type 5 would show.
  cal.psi.assign(64, 0.0);
  cal.degC.assign(64, 0.0);
  cal.psi[3] = 100;
  cal.degC[5] = 30;
  cal.psi[12] = 400;  // quartz counts are taken four times
  cal.degC[20] = 40;
  const struct {
    uint32_t subId;
    double psi, degC;
    bool pressureCalled, temperatureCalled;
  } cases[] = {
      {1, 100, 0, true, false}, {2, 0, 30, false, true},  {3, 0, 0, false, false},
      {0, 0, 0, false, false},  {4, 100, 30, true, true}, {5, 400, 0, true, false},
  };
  for (const auto& c : cases) {
    BlockBytes b;
    b.Record(1, 10, 3, 5);
    cal.pressureCalls = cal.temperatureCalls = 0;
    DecodeState st = FreshState();
    JobSeries series;
    DecodeBlockSamples(b.bytes.data(), st, cal, c.subId, series);
    // The sample is stored even when neither value is converted; both then read 0, which is within
    // range.
    ASSERT_EQ(series.size(), 1u) << c.subId;
    EXPECT_EQ(series.pressure[0], c.psi) << c.subId;
    EXPECT_EQ(series.temperature[0], c.degC) << c.subId;
    EXPECT_EQ(cal.pressureCalls > 0, c.pressureCalled) << c.subId;
    EXPECT_EQ(cal.temperatureCalls > 0, c.temperatureCalled) << c.subId;
  }
}

TEST(DecodeBlockSamples, GlitchedLineLosesFourSamplesAndEmptyRecordsNone) {
  BlockBytes b;
  // Record r has the time 100 + 10 * (r - 1), so the block ends at 10320 without a wrap. Record 24
  // should read 330; its neighbours step by 10 s on both sides, so records 24 to 27 go.
  b.Steady(100, 10);
  b.Time(24, 60000);                 // line 3 glitched forward
  b.Record(500, 5090, 0xFFFFFF, 1);  // empty records are passed over
  b.Record(501, 5100, 1, 0xFFFFFF);
  TableCalibration cal;
  DecodeState st = FreshState();
  JobSeries series;
  DecodeBlockSamples(b.bytes.data(), st, cal, 4, series);
  EXPECT_EQ(series.size(), 1023u - 4 - 2);
  EXPECT_EQ(st.BadSampleCount, 0);
  for (size_t i = 1; i < series.size(); ++i) ASSERT_LT(series.hours[i - 1], series.hours[i]);
  EXPECT_DOUBLE_EQ(series.hours[22], (100 + 10 * 22) / 3600.0);  // record 23
  EXPECT_DOUBLE_EQ(series.hours[23], (100 + 10 * 27) / 3600.0);  // record 28
  // Had 60000 been accepted, the next time, 340, would have looked like a wrap and shifted the
  // rest of the block by 65536 s.
  EXPECT_EQ(st.wrapCount, 0u);
}

}  // namespace
}  // namespace downsight
