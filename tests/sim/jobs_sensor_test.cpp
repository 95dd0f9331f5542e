// The virtual tool's sensor model and the fit that turns its counts back into psi and °C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CalibrationFile.h"
#include "SensorModel.h"

namespace downsight::sim {
namespace {

TEST(JobsSensorModel, CountsFollowTheDocumentedFormula) {
  struct Case {
    SensorModel model;
    double psi, degC;
    uint32_t pressure, temperature;  // stored counts
  };
  // Pressure moves the temperature count too: from 0 to 5000 psi at a steady 25 °C it grows by
  // 400. Neither count can therefore be turned back into its value without the other.
  const Case cases[] = {
      {SensorModel::Standard(), 0.0, 25.0, 2000000, 5000000},
      {SensorModel::Standard(), 5000.0, 25.0, 4997000, 5000400},
      {SensorModel::Standard(), 10000.0, 125.0, 8051000, 6506800},
      {SensorModel::QuartzPressure(), 0.0, 25.0, 2000000, 5000000},
      {SensorModel::QuartzPressure(), 10000.0, 125.0, 12088000, 6506800},
  };
  for (const Case& c : cases) {
    const SampleCounts counts = c.model.Sample(c.psi, c.degC);
    EXPECT_EQ(counts.pressure, c.pressure) << c.psi << " " << c.degC;
    EXPECT_EQ(counts.temperature, c.temperature) << c.psi << " " << c.degC;
    const SampleCounts calibration = c.model.CalibrationCounts(c.psi, c.degC);
    // Calibration counts are the stored ones times countFactor. For the last quartz row that is
    // 12088000 × 4 = 48352000, more than the 16777215 that three bytes can hold, which is why
    // samples store a quarter.
    EXPECT_EQ(calibration.pressure, c.pressure * c.model.countFactor);
    EXPECT_EQ(calibration.temperature, c.temperature * c.model.countFactor);
  }
}

TEST(JobsSensorModel, QuartzCountsAreQuartersOfTheConversionCounts) {
  const SensorModel quartz = SensorModel::QuartzPressure();
  EXPECT_EQ(quartz.countFactor, 4);
  const SampleCounts counts = quartz.Sample(3333.3, 77.7);
  // Rounding to a whole stored count is off by at most a half, which becomes 2 after multiplying
  // by four.
  EXPECT_NEAR(counts.pressure * 4.0, quartz.PressureCount(3333.3, 77.7), 2.0);
  EXPECT_NEAR(counts.temperature * 4.0, quartz.TemperatureCount(3333.3, 77.7), 2.0);
  EXPECT_LT(counts.pressure, 0xFFFFFFu);
}

TEST(JobsSensorModel, StoredCountsStayBelowTheEmptyMark) {
  SensorModel model;
  model.pressureZero = 1e9;      // far beyond 24 bits
  model.temperatureZero = -1e6;  // below zero
  const SampleCounts counts = model.Sample(0.0, 25.0);
  // The upper limit is 0xFFFFFE and not 0xFFFFFF, so a sample beyond the range can never give the
  // three 0xFF bytes of an empty record. Below zero the count stops at 0.
  EXPECT_EQ(counts.pressure, 0xFFFFFEu);
  EXPECT_EQ(counts.temperature, 0u);
}

TEST(JobsSensorModel, InvertReturnsTheValuesOfTheCounts) {
  for (const SensorModel& model : {SensorModel::Standard(), SensorModel::QuartzPressure()}) {
    for (double psi : {-100.0, 0.0, 14.7, 2500.0, 9999.0, 12000.0}) {
      for (double degC : {-20.0, 0.0, 37.5, 150.0, 200.0}) {
        double p = 0, t = 0;
        // Takes the unrounded counts, so the tight tolerance of 1e-6 measures the inversion alone
        // and not the rounding that Sample adds.
        ASSERT_TRUE(model.Invert(model.PressureCount(psi, degC), model.TemperatureCount(psi, degC),
                                 &p, &t));
        EXPECT_NEAR(p, psi, 1e-6);
        EXPECT_NEAR(t, degC, 1e-6);
      }
    }
  }
  SensorModel flat;
  flat.pressureSpan = 0;
  double p = 0, t = 0;
  // With the pressure span at zero Invert reports failure, so its result has to be checked before
  // the two outputs are used.
  EXPECT_FALSE(flat.Invert(1.0, 1.0, &p, &t));
}

// The fit of the calibration points converts the counts of values between the points back to
// those values: far below what the range filter or a plot would notice.
TEST(JobsSensorModel, BiquarticFitOfTheCalibrationPointsRecoversTheProfile) {
  for (const SensorModel& model : {SensorModel::Standard(), SensorModel::QuartzPressure()}) {
    CalibrationFit fit;
    ASSERT_TRUE(FitCalibration(CalibrationPoints(model), &fit));
    double worstPsi = 0, worstDegC = 0;
    for (double psi = 7.0; psi < model.maxPsi; psi += 613.0) {
      for (double degC = 1.3; degC < model.maxDegC; degC += 9.7) {
        const SampleCounts counts = model.Sample(psi, degC);
        // The fit is made on calibration counts, so a stored count has to be multiplied by
        // countFactor first. Left out, a quartz count would enter the polynomial at a quarter of
        // its size.
        const double a = counts.pressure * static_cast<double>(model.countFactor);
        const double b = counts.temperature * static_cast<double>(model.countFactor);
        worstPsi = std::max(worstPsi, std::fabs(double(fit.pressure.Evaluate(a, b)) - psi));
        worstDegC = std::max(worstDegC, std::fabs(double(fit.temperature.Evaluate(a, b)) - degC));
      }
    }
    EXPECT_LT(worstPsi, 0.01) << model.countFactor;
    EXPECT_LT(worstDegC, 0.001) << model.countFactor;
  }
}

TEST(JobsSensorModel, FitOfABilinearFunctionGivesItsCoefficientsInReverseTermOrder) {
  // Counts 1000 + 100 i and 500 + 100 j scale to a = i and b = j; y = 2 + 5 b + 3 a + 7 a b.
  std::vector<DatPoint> points;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double y = 2 + 5.0 * j + 3.0 * i + 7.0 * i * j;
      // Temperature gets the negated value, so a single fit checks both polynomials and would show
      // them swapped.
      points.push_back({y, -y, 1000.0 + 100 * i, 500.0 + 100 * j});
    }
  }
  CalibrationFit fit;
  ASSERT_TRUE(FitCalibration(points, &fit, 1));
  // The offsets come out as the smallest count of each axis. With these and a scale of 0.01, a
  // count of 1100 becomes a = 1.
  EXPECT_EQ(fit.pressure.offsetA, 1000);
  EXPECT_EQ(fit.pressure.offsetB, 500);
  // The order is a b, a, b, constant: the highest term comes first and the constant last.
  const double expected[] = {7, 3, 5, 2};
  ASSERT_EQ(fit.pressure.coefficients.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(double(fit.pressure.coefficients[k]), expected[k], 1e-9) << k;
    EXPECT_NEAR(double(fit.temperature.coefficients[k]), -expected[k], 1e-9) << k;
  }
  // 1150 becomes a = 1.5 and 520 becomes b = 0.2, so the expected value is 2 + 1 + 4.5 + 2.1 =
  // 9.6.
  EXPECT_NEAR(double(fit.pressure.Evaluate(1150.0, 520.0)), 2 + 5 * 0.2 + 3 * 1.5 + 7 * 0.3, 1e-6);
}

TEST(JobsSensorModel, FitRefusesPointsThatDoNotDetermineEveryTerm) {
  CalibrationFit fit;
  EXPECT_FALSE(FitCalibration({}, &fit));
  EXPECT_FALSE(FitCalibration({{1, 2, 1000, 2000}}, &fit));
  std::vector<DatPoint> line;  // all on one pressure count
  // Thirty points are more than the 25 coefficients of the default degree, but with one single
  // pressure count they say nothing about the terms in a. The number of points alone is not
  // enough.
  for (int j = 0; j < 30; ++j) line.push_back({1.0 * j, 2.0, 1000, 2000.0 + 100 * j});
  EXPECT_FALSE(FitCalibration(line, &fit));
}

TEST(JobsSensorModel, EvaluationPassesCountsThroughThirtyTwoBitFloats) {
  PolynomialSet set;
  set.degree = 1;
  set.coefficients = {0.0L, 1.0L, 0.0L, 0.0L};  // the term a alone
  // 16777217 is not a 32-bit float and becomes 16777216.
  EXPECT_DOUBLE_EQ(double(set.Evaluate(16777217.0, 0.0)), 167772.16);
  // The highest stored count times four still has only 24 significant bits, so it passes through
  // the float unchanged.
  EXPECT_DOUBLE_EQ(double(set.Evaluate(4.0 * 0xFFFFFE, 0.0)), 4.0 * 0xFFFFFE * 0.01);
}

TEST(JobsSensorModel, PackedCoefficientSetIsLittleEndianWithScaledFloats) {
  PolynomialSet set;
  set.degree = 4;
  set.offsetB = 0x01020304;
  set.offsetA = -2;
  // Coefficients are multiplied by 1e15 when packed, so number k arrives as the float k and its
  // slot can be read off directly.
  for (int k = 1; k <= 25; ++k) set.coefficients.push_back(k * 1e-15L);
  const auto packed = PackCoefficientSet(set);
  const std::vector<uint8_t> head(packed.begin(), packed.begin() + 24);
  // The offset of b comes before that of a: 0x01020304 appears as 04 03 02 01 in the middle row,
  // and -2 as FE FF FF FF at the end.
  EXPECT_EQ(head, (std::vector<uint8_t>{0x04, 0x00, 0x01, 0x00, 0x0A, 0xD7, 0x23, 0x3C,
                                        0x04, 0x03, 0x02, 0x01, 0x04, 0x00, 0x01, 0x00,
                                        0x0A, 0xD7, 0x23, 0x3C, 0xFE, 0xFF, 0xFF, 0xFF}));
  // Slots are four bytes each from byte 24 on. Copying the bytes avoids reading a float through a
  // byte pointer, but expects a little-endian host.
  const auto slot = [&](int k) {
    float value;
    std::memcpy(&value, &packed[24 + 4 * k], 4);
    return value;
  };
  EXPECT_EQ((std::vector<uint8_t>(packed.begin() + 24, packed.begin() + 32)),
            (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));
  EXPECT_FLOAT_EQ(slot(24), 25.0f);
  // There are 50 slots whatever the degree. Degree 4 fills 25 of them, and the rest must be zero.
  for (int k = 25; k < 50; ++k) EXPECT_EQ(slot(k), 0.0f) << k;
  EXPECT_EQ((std::vector<uint8_t>(packed.begin() + 224, packed.end())),
            (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace downsight::sim
