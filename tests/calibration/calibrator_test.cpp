// The calibrator's fit against an independent least-squares solution, its file reading and limits.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PointNumbers.h"
#include "TestPaths.h"
#include "calibration/PolynomialCalibrator_unit.h"

namespace downsight {
namespace {

// A smooth, non-polynomial sensor: pressure and temperature from two counts near (500000, 250000).
CalibrationPoint Point(double countA, double countB) {
  // One unit of a or b is 300 counts, so Point(500150, 250120) has a = 0.5 and b = 0.4. The sine
  // and exponential terms lie outside the 25 polynomial terms, so a fit leaves a residual and has
  // to be judged against another fit, not against this formula.
  const double a = (countA - 500000) / 300.0, b = (countB - 250000) / 300.0;
  return {1000 + 900 * a + 40 * std::sin(a) * b + 3 * b * b, 20 + 15 * b + 0.5 * std::exp(0.2 * a),
          countA, countB};
}

// Points are stored row by row, so pts[i * nb + j] belongs to (i, j), and the first one sits at
// exactly (500000, 250000). Each count also shifts a little with the other index, which skews the
// grid instead of leaving it rectangular.
std::vector<CalibrationPoint> Grid(int na, int nb) {
  std::vector<CalibrationPoint> pts;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      pts.push_back(Point(500000 + 37.0 * i * (1 + 0.01 * j), 250000 + 41.0 * j + 3 * i));
  return pts;
}

// The independent solution: a QR least-squares fit of the 25 terms a^i b^j.
double ReferenceValue(const std::vector<CalibrationPoint>& pts, bool pressure, double countA,
                      double countB) {
  // The first point's whole counts are the origin, matching the offsets the calibrator is expected
  // to store.
  const double offA = std::trunc(pts[0].countA), offB = std::trunc(pts[0].countB);
  Eigen::MatrixXd X(pts.size(), 25);
  Eigen::VectorXd y(pts.size());
  auto row = [&](double A, double B) {
    Eigen::RowVectorXd r(25);
    const double a = (A - offA) * 0.01, b = (B - offB) * 0.01;
    // Column m holds a^(m / 5) * b^(m % 5); m = 7 gives a * b^2.
    for (int m = 0; m < 25; ++m) r(m) = std::pow(a, m / 5) * std::pow(b, m % 5);
    return r;
  };
  for (size_t i = 0; i < pts.size(); ++i) {
    X.row(i) = row(pts[i].countA, pts[i].countB);
    y(i) = pressure ? pts[i].pressure : pts[i].temperature;
  }
  // QR works on X itself and avoids the normal equations, whose condition number is the square of
  // X's.
  const Eigen::VectorXd x = X.colPivHouseholderQr().solve(y);
  // The query is narrowed to float because the calibrator narrows its counts too. Near 500000
  // floats are 1/32 apart, so 500074.74 becomes 500074.75; without the casts the two values would
  // differ by more than solver rounding. The fitted points stay double.
  return row(static_cast<float>(countA), static_cast<float>(countB)).dot(x);
}

std::string WriteDat(const std::vector<CalibrationPoint>& pts, const std::string& extra = "",
                     const std::string& tail = "") {
  // Test cases run as separate processes in parallel: the file is named after the test.
  static int n = 0;
  const std::string path = test::TestFilePath("cal_" + std::to_string(n++) + ".dat");
  // Binary mode keeps the written \r\n as it is on platforms that translate line ends.
  std::ofstream f(path, std::ios::binary);
  f << "Serial 1234,12/15/2026\r\nline 2\r\nline 3\r\nline 4\r\n";
  for (const CalibrationPoint& p : pts) {
    f << test::PointGeneral(p.pressure, 9) << ',' << test::PointGeneral(p.temperature, 9) << ','
      << test::PointFixed(p.countA, 3) << ',' << test::PointFixed(p.countB, 3) << "\r\n"
      << extra;
  }
  f << tail;
  return path;
}

TEST(Calibrator, NeverSetUpGivesZero) {
  TPolynomialCalibrator c;
  EXPECT_EQ(c.GetPressure(123456, 654321), 0.0);
  EXPECT_EQ(c.GetTemperature(-5, 1e7), 0.0);
}

TEST(Calibrator, FitEqualsIndependentLeastSquares) {
  // 72 points for 25 unknowns make the system overdetermined, so the least-squares solution itself
  // is compared, not an interpolation.
  const auto pts = Grid(9, 8);
  TPolynomialCalibrator c;
  ASSERT_TRUE(c.SetUpFromPoints(pts, 4, 4, 4, 4));
  // Four fitted points, the first and last among them, and one position inside the grid that was
  // not fitted.
  for (const auto& q : {pts[0], pts[17], pts[40], pts[71], Point(500150, 250120)}) {
    const double p = ReferenceValue(pts, true, q.countA, q.countB);
    const double t = ReferenceValue(pts, false, q.countA, q.countB);
    // The tolerance is relative: for a pressure near 1458 it allows about 1.5e-6.
    EXPECT_NEAR(c.GetPressure(q.countA, q.countB), p, 1e-9 * std::fabs(p));
    EXPECT_NEAR(c.GetTemperature(q.countA, q.countB), t, 1e-9 * std::fabs(t));
  }
  const TCFF& s = c.CalInfo.CFF;
  EXPECT_EQ(s.DegreeA, 4);
  EXPECT_EQ(s.DegreeB, 4);
  EXPECT_EQ(s.FlagA, 1);
  EXPECT_EQ(s.ScaleA, 0.01);
  EXPECT_EQ(s.Gain, 1.0);
  EXPECT_EQ(s.OutputOffset, 0.0);
  EXPECT_EQ(s.OffsetA, 500000);
  EXPECT_EQ(c.CalInfo.CFT.OffsetB, 250000);
}

TEST(Calibrator, ReproducesAnExactBiQuartic) {
  std::vector<CalibrationPoint> pts;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 6; ++j) {
      const double a = i * 1.5, b = j * 2.0;  // counts 150 and 200 apart
      // Both outputs stay within degree 4 in a and in b, so the 42 points can be fitted without
      // residual and the expected values come straight from the formula.
      pts.push_back({3 + a - 0.5 * b + 0.01 * a * a * a * a * b * b * b * b, 10 + b * b,
                     1000 + 100 * a, 2000 + 100 * b});
    }
  TPolynomialCalibrator c;
  ASSERT_TRUE(c.SetUpFromPoints(pts, 4, 4, 4, 4));
  // Here a = 4.5 and b = 6, a fitted point: 0.01 * 27^4 = 5314.41, plus 4.5 gives 5318.91.
  EXPECT_NEAR(c.GetPressure(1000 + 100 * 4.5, 2000 + 100 * 6.0),
              3 + 4.5 - 3 + 0.01 * std::pow(4.5, 4) * std::pow(6.0, 4), 1e-6);
  // Count 2300 means b = 3, halfway between the fitted b = 2 and b = 4, so 10 + 9 = 19 checks a
  // value between points.
  EXPECT_NEAR(c.GetTemperature(1150, 2300), 19, 1e-9);
}

TEST(Calibrator, EvaluationOrderOfTheStoredCoefficients) {
  TCFF s;  // degree 1: xA * (xB * c1 + c2) + (xB * c3 + c4)
  s.DegreeA = s.DegreeB = 1;
  s.ScaleA = s.ScaleB = 1;
  s.OffsetA = 10;
  s.OffsetB = 20;
  // Coefficients run from the highest powers down, with B's power falling fastest: 2ab + 3a + 5b +
  // 7. Four different values make a swapped order visible in the result.
  s.Coefficients[0] = 2;
  s.Coefficients[1] = 3;
  s.Coefficients[2] = 5;
  s.Coefficients[3] = 7;
  // Gain applies before the offset: 40 * 2 + 1 = 81, whereas adding the offset first would give
  // 82.
  s.Gain = 2;
  s.OutputOffset = 1;
  // xA = 2, xB = 3: 2 * (3 * 2 + 3) + (3 * 5 + 7) = 40; * 2 + 1
  EXPECT_EQ(TPolynomialCalibrator::EvaluateCFF(s, 12, 23), 81.0L);
}

TEST(Calibrator, CountsPassThroughSingleFloats) {
  TCFF s;
  s.DegreeA = 1;
  s.DegreeB = 0;
  s.ScaleA = 1;
  s.Coefficients[0] = 1;  // the value is xA = A
  s.Gain = 1;
  TPolynomialCalibrator c;
  c.CalInfo.CFF = s;
  // 2^24 + 1 has no float representation and rounds to the even neighbour 2^24.
  EXPECT_EQ(c.GetPressure(16777217.0, 0), 16777216.0);
  EXPECT_EQ(c.GetPressure(16777215.0 * 4, 0), 67108860.0);  // a 24-bit count times 4 is exact
}

TEST(Calibrator, DataFileAndItsLimits) {
  auto pts = Grid(16, 20);  // 320 points
  std::vector<CalibrationPoint> first310(pts.begin(), pts.begin() + 310);
  std::vector<std::string> messages;
  TPolynomialCalibrator exact, cut, reference;
  // Both calibrators report into one list, so the check that it is empty has to come before the
  // oversized file is loaded.
  exact.ShowMessage = cut.ShowMessage = [&](const std::string& m) { messages.push_back(m); };
  ASSERT_TRUE(exact.SetUpFromDatFile(WriteDat(first310), 4, 4, 4, 4));
  EXPECT_TRUE(messages.empty());
  std::vector<CalibrationPoint> first311(pts.begin(), pts.begin() + 311);
  // Exceeding the limit is a warning: set up still succeeds, using the first 310 points.
  ASSERT_TRUE(cut.SetUpFromDatFile(WriteDat(first311), 4, 4, 4, 4));
  ASSERT_EQ(messages,
            std::vector<std::string>{"Dat File too large to fit into program, cut at 310 samples"});
  ASSERT_TRUE(reference.SetUpFromPoints(first310, 4, 4, 4, 4));
  // Exact equality shows that point 311 had no influence on the fit.
  EXPECT_EQ(cut.CalInfo.CFF.Coefficients, exact.CalInfo.CFF.Coefficients);
  // The file's text round-trips the values closely enough to match the in-memory fit.
  EXPECT_NEAR(exact.GetPressure(500100, 250100), reference.GetPressure(500100, 250100), 1e-6);
}

TEST(Calibrator, BlankLinesChangeNothing) {
  const auto pts = Grid(6, 6);
  TPolynomialCalibrator plain, spaced;
  ASSERT_TRUE(plain.SetUpFromDatFile(WriteDat(pts), 4, 4, 4, 4));
  // An empty line and a line of three spaces follow every point, so both kinds of blank line are
  // covered.
  ASSERT_TRUE(spaced.SetUpFromDatFile(WriteDat(pts, "\r\n   \r\n"), 4, 4, 4, 4));
  EXPECT_EQ(plain.CalInfo.CFF.Coefficients, spaced.CalInfo.CFF.Coefficients);
}

TEST(Calibrator, OffsetsComeFromTheFirstPointTruncated) {
  auto pts = Grid(6, 6);
  // The fraction .9 tells truncation from rounding, which would give 1234568.
  for (auto& p : pts) p.countA += 734567.9;  // the first pressure count is 1234567.9
  pts[0].countB = 250000.99;
  TPolynomialCalibrator c;
  ASSERT_TRUE(c.SetUpFromPoints(pts, 4, 4, 4, 4));
  EXPECT_EQ(c.CalInfo.CFF.OffsetA, 1234567);
  EXPECT_EQ(c.CalInfo.CFT.OffsetB, 250000);
}

TEST(Calibrator, FailuresKeepThePreviousPolynomials) {
  TPolynomialCalibrator c;
  std::vector<std::string> messages;
  c.ShowMessage = [&](const std::string& m) { messages.push_back(m); };
  ASSERT_TRUE(c.SetUpFromPoints(Grid(6, 6), 4, 4, 4, 4));
  // This value is the baseline for the exact comparison at the end, after all the failed set ups.
  const double before = c.GetPressure(500100, 250100);

  EXPECT_FALSE(c.SetUpFromDatFile("/nonexistent/x.dat", 4, 4, 4, 4));
  EXPECT_EQ(messages,
            std::vector<std::string>{"Polynomial Calibrator set up failure: No dat file found"});

  const auto grid = Grid(6, 6);
  EXPECT_FALSE(c.SetUpFromPoints({}, 4, 4, 4, 4));
  // 24 points are one short of the 25 coefficients.
  EXPECT_FALSE(c.SetUpFromPoints(std::vector<CalibrationPoint>(grid.begin(), grid.begin() + 24), 4,
                                 4, 4, 4));
  // There are enough points here, but 30 equal rows have rank 1 and determine no unique
  // polynomial.
  EXPECT_FALSE(
      c.SetUpFromPoints(std::vector<CalibrationPoint>(30, Point(500000, 250000)), 4, 4, 4, 4));
  auto flat = Grid(6, 6);
  // The offset truncates to 250000, leaving b = 0.005 in every row. The columns for b to b^4 are
  // then multiples of the constant column, and the system is singular despite its 36 points.
  for (auto& p : flat) p.countB = 250000.5;  // temperature count never changes: b is constant
  EXPECT_FALSE(c.SetUpFromPoints(flat, 4, 4, 4, 4));
  // Four header lines and 36 points put the bad line at 41. Its three values split into "1", "2",
  // "" and "3", and the empty third field is not a number.
  const std::string bad = WriteDat(Grid(6, 6), "", "1,2,3\r\n");
  EXPECT_FALSE(c.SetUpFromDatFile(bad, 4, 4, 4, 4));
  EXPECT_NE(c.LastError().find("line 41"), std::string::npos) << c.LastError();
  EXPECT_EQ(c.GetPressure(500100, 250100), before);
}

TEST(Calibrator, SplitDatLine) {
  using F = std::array<std::string, 4>;
  EXPECT_EQ(TPolynomialCalibrator::SplitDatLine("1,2,3,4"), (F{"1", "2", "3", "4"}));
  // The fourth field keeps everything after the third comma, which lets a decimal comma in the
  // last value survive.
  EXPECT_EQ(TPolynomialCalibrator::SplitDatLine("1,2,3,4,5"), (F{"1", "2", "3", "4,5"}));
  // With too few commas the last piece still lands in the fourth field and the gap before it stays
  // empty.
  EXPECT_EQ(TPolynomialCalibrator::SplitDatLine("1,2,3"), (F{"1", "2", "", "3"}));
  EXPECT_EQ(TPolynomialCalibrator::SplitDatLine(""), (F{"", "", "", ""}));
}

TEST(Calibrator, NumberFieldsAsThePlatformReadsThem) {
  // With ',' as separator a point is accepted as well, but not both in one number; with '.' a
  // comma is rejected.
  const struct {
    const char* text;
    char sep;
    bool ok;
    double value;
  } cases[] = {{" 12.5 ", '.', true, 12.5}, {"-3", '.', true, -3},     {"+1.5E3", '.', true, 1500},
               {"2e-2", '.', true, 0.02},   {"12,5", ',', true, 12.5}, {"12.5", ',', true, 12.5},
               {"4,5", '.', false, 0},      {"", '.', false, 0},       {"abc", '.', false, 0},
               {"1e", '.', false, 0},       {".5", '.', true, 0.5},    {"1 2", '.', false, 0},
               {"1.2,5", ',', false, 0},    {",5", ',', true, 0.5}};
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(ParseDecimal(c.text, c.sep, v), c.ok) << c.text;
    // The output is compared only on success; its content after a failure is left open.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // A five-value line reads when the comma is the decimal separator.
  double v = 0;
  EXPECT_TRUE(ParseDecimal(TPolynomialCalibrator::SplitDatLine("1,2,3,4,5")[3], ',', v));
  EXPECT_DOUBLE_EQ(v, 4.5);
}

}  // namespace
}  // namespace downsight
