// The packed polynomial, the text area of the coefficient block, and the live-calibration helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calibration/CoefficientBlock.h"
#include "calibration/LiveCalibration.h"

namespace downsight {
namespace {

// Assembles a little-endian value whatever the host's byte order. The top byte is cast first
// because shifting a promoted int of 128 or more by 24 would overflow the sign bit.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
float F32(const uint8_t* p) {
  const uint32_t bits = U32(p);
  float f;
  // Copying the bits avoids reading an integer through a float pointer, which breaks the aliasing
  // rules.
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(PackedCFF, LayoutOfAHandMadeSet) {
  TCFF s;
  s.DegreeB = 4;
  s.FlagB = 1;
  s.ScaleB = 0.01;
  s.OffsetB = -123456;
  s.DegreeA = 4;
  s.FlagA = 1;
  s.ScaleA = 0.01;
  s.OffsetA = 7654321;
  // Packing multiplies coefficients by 1e15 before narrowing them to float: 1e-12 is stored as
  // 1000.
  for (int k = 0; k < 25; ++k) s.Coefficients[k] = (k + 1) * 1e-12L;
  s.Coefficients[25] = 99;  // beyond the 25 terms: not packed
  s.Gain = 1.0;
  s.OutputOffset = 0.0;
  std::array<uint8_t, kPackedCFFSize> p;
  ASSERT_TRUE(PackCoefficientRecord(s, p));
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(F32(&p[4]), 0.01f);
  // B's fields fill bytes 0 to 11 and A's the next 12. Offsets are signed, so a negative one is
  // read back through int32_t.
  EXPECT_EQ(static_cast<int32_t>(U32(&p[8])), -123456);
  EXPECT_EQ(p[12], 4);
  EXPECT_EQ(p[14], 1);
  EXPECT_EQ(F32(&p[16]), 0.01f);
  EXPECT_EQ(U32(&p[20]), 7654321u);
  for (int k = 0; k < 25; ++k)
    EXPECT_EQ(F32(&p[24 + 4 * k]), static_cast<float>((k + 1) * 1000.0)) << k;
  // The record has 50 slots from byte 24 to 223. Those past the polynomial's own terms are zeroed,
  // so the 99 in Coefficients[25] must not appear.
  for (int k = 25; k < 50; ++k) EXPECT_EQ(U32(&p[24 + 4 * k]), 0u) << k;
  EXPECT_EQ(F32(&p[224]), 1.0f);
  EXPECT_EQ(U32(&p[228]), 0u);

  // The term count is (DegreeA + 1) * (DegreeB + 1): 10 * 5 = 50 fills the slots, 10 * 6 = 60 is
  // refused.
  s.DegreeA = 9;  // 50 terms still fit, 60 do not
  s.DegreeB = 4;
  EXPECT_TRUE(PackCoefficientRecord(s, p));
  s.DegreeB = 5;
  EXPECT_FALSE(PackCoefficientRecord(s, p));
}

TEST(CoefficientBlockText, PagesOfAFileAndReadBack) {
  std::string file(6000, 'x');
  // Cycling digits expose a byte that is shifted by anything but a multiple of ten.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('0' + i % 10);
  std::vector<uint8_t> block(8193, 0xFF);
  for (int p = 0; p < kCoefficientTextPages; ++p) {
    const auto page = CoefficientTextPage(file, p);
    for (int j = 0; j < 512; ++j) block[p * 512 + j] = page[j];
  }
  EXPECT_EQ(block[0], 0xFF);  // byte 0 carries no file byte
  EXPECT_EQ(block[1], '0');
  // File byte i goes to block byte i + 1, so the last of 6000 bytes is at 6000 and 0xFF padding
  // starts right behind it.
  EXPECT_EQ(block[6000], file[5999]);
  EXPECT_EQ(block[6001], 0xFF);
  EXPECT_EQ(CoefficientBlockText(block.data()), file);
  // An erased first text byte makes the whole area read as empty, even with digits still behind
  // it.
  block[1] = 0xFF;
  EXPECT_EQ(CoefficientBlockText(block.data()), "");

  const std::string big(9000, 'y');  // only 6143 bytes fit the text area
  // Byte 511 of page 11 is block byte 11 * 512 + 511 = 6143, the last one that text can occupy;
  // the rest of the file is dropped.
  EXPECT_EQ(CoefficientTextPage(big, 11)[511], 'y');
  EXPECT_EQ(CoefficientTextPage(big, 0)[0], 0xFF);
}

TEST(CalibrationSummary, DateMaximaAndBlankLines) {
  const std::string text =
      "Calibration "
      "Date,12/15/2026\r\nl2\r\nl3\r\nl4\r\n100,20,1,2\r\n\r\n900,150,3,4\r\n50,160,5,6\r\n\r\n";
  CalibrationSummary s;
  std::string error;
  ASSERT_TRUE(SummarizeCalibrationText(text, '.', s, error)) << error;
  EXPECT_EQ(s.CalDate, "12/15/2026");
  // The two maxima are independent: 900 comes from the second point and 160 from the third.
  EXPECT_EQ(s.MaxCalPressure, 900);
  EXPECT_EQ(s.MaxCalTemperature, 160);  // the last point counts too
  EXPECT_EQ(s.points, 3);

  CalibrationSummary kept;
  // The 7 is a marker that shows whether a failed call overwrites the maxima.
  kept.MaxCalPressure = 7;
  EXPECT_FALSE(SummarizeCalibrationText("NoComma\r\n2\r\n3\r\n4\r\n", '.', kept, error));
  EXPECT_EQ(kept.CalDate, "NoComma");  // the date is taken, the maxima are kept
  EXPECT_EQ(kept.MaxCalPressure, 7);
  EXPECT_FALSE(SummarizeCalibrationText("a,b\r\n2\r\n3\r\n4\r\n1,2,x,4\r\n", '.', kept, error));
  EXPECT_NE(error.find("line 5"), std::string::npos);
}

TEST(CoefficientBlockText, EepromPolynomialBySensorType) {
  TCalInfo info;
  // Different offsets mark the two polynomials, so the result tells which was chosen: the
  // temperature one for type 2, the pressure one for the other types tested.
  info.CFF.OffsetA = 1;
  info.CFT.OffsetA = 2;
  EXPECT_EQ(EepromPolynomial(info, 2).OffsetA, 2);
  for (uint8_t t : {0, 1, 3, 4, 5}) EXPECT_EQ(EepromPolynomial(info, t).OffsetA, 1);
}

TEST(LiveCalibration, RequestParameters) {
  using P = std::array<uint8_t, 6>;
  // For types 1, 2 and 4 the second argument appears in the low half of the first byte: 10 gives
  // 0x1A and 15 gives 0x1F.
  EXPECT_EQ(LiveCountsParameters(1, 10), (P{0x1A, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LiveCountsParameters(4, 6), (P{0x16, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LiveCountsParameters(2, 15), (P{0x1F, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LiveCountsParameters(5, 10), (P{0x70, 0x1E, 0x00, 0xF0, 0x1E, 0x00}));
}

TEST(LiveCalibration, ReplyAndHistories) {
  // Three 3-byte numbers, high byte first and temperature before pressure; the last is 0x012C =
  // 300. The packed polynomial uses the opposite byte order.
  const uint8_t data[9] = {0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2C};
  const LiveCountsReply r = DecodeLiveCounts(data);
  EXPECT_EQ(r.TemperatureCounts, 512u);
  EXPECT_EQ(r.PressureCounts, 256u);
  EXPECT_EQ(r.OnTime, 300u);

  CountHistory h;
  // Passing true fills all five entries with the value, so the average is meaningful from the
  // first sample.
  h.Push(1000, true);
  EXPECT_EQ(h.Average(), 1000);
  EXPECT_EQ(h.Difference(), 0);
  EXPECT_EQ(h.Spread(), 0);
  h.Push(1010, false);
  EXPECT_EQ(h.Entries(), (std::array<int32_t, 5>{1010, 1000, 1000, 1000, 1000}));
  // The newest entry comes first: (1010 + 4 * 1000) / 5 = 1002, and the newest lies 8 above that.
  EXPECT_EQ(h.Average(), 1002);
  EXPECT_EQ(h.Difference(), 8);
  EXPECT_EQ(h.Spread(), 3);  // (8 + 2 + 2 + 2 + 2) div 5
}

TEST(LiveCalibration, ValuesBySensorTypeAndUnits) {
  TPolynomialCalibrator zero;  // never set up: both evaluations give 0
  const struct {
    uint32_t subId;
    uint8_t pressureUnit, celsius;
    const char* p;
    const char* t;
  } cases[] = {{2, 0, 1, "0.00000", "0.00000"},
               {2, 2, 1, "0.00000", "0.00000"},
               {0, 1, 0, "0.00000", "32.00000"},
               {3, 1, 0, "0.00000", "32.00000"},
               {0, 1, 1, "0.00000", "0.00000"}};
  for (const auto& c : cases) {
    const LiveValues v = ComputeLiveValues(zero, c.subId, 1000, 2000, c.pressureUnit, c.celsius);
    EXPECT_EQ(LiveValueText(v.pressure), c.p) << c.subId;
    EXPECT_EQ(LiveValueText(v.temperature), c.t) << c.subId;
  }
  TPolynomialCalibrator c;
  c.CalInfo.CFF.Gain = 1;
  // With zero coefficients the polynomial contributes nothing and the output offset alone is the
  // value, whatever the counts.
  c.CalInfo.CFF.OutputOffset = 100;  // a constant 100 psi
  c.CalInfo.CFT.Gain = 1;
  c.CalInfo.CFT.OutputOffset = 100;  // a constant 100 degrees Celsius
  // Unit 0 multiplies the pressure by 6.89476, and celsius = 0 converts 100 degrees to 100 * 9 / 5
  // + 32 = 212.
  LiveValues v = ComputeLiveValues(c, 1, 0, 0, 0, 0);
  EXPECT_EQ(LiveValueText(v.pressure), "689.47600");
  EXPECT_EQ(LiveValueText(v.temperature), "212.00000");
  v = ComputeLiveValues(c, 2, 0, 0, 1, 1);
  // Type 2 reports zero pressure although the pressure polynomial would give 100.
  EXPECT_EQ(v.pressure, 0);
  EXPECT_EQ(v.temperature, 100);
  EXPECT_EQ(LiveValueText(-1.5, ','), "-1,50000");
}

}  // namespace
}  // namespace downsight
