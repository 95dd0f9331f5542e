/*
 * Reads calibration points from text, fits one polynomial for pressure and one for temperature,
 * and evaluates them for pairs of counts. SetUpFromDatFile passes the file through ReadPoints to
 * SetUpFromPoints, which calls Fit twice and stores both results in CalInfo together. GetPressure
 * and GetTemperature read CalInfo, so they need a successful set-up first. Fit and EvaluateLanes
 * depend on each other: the offsets, the scale and the coefficient order stored by the set-up must
 * be those the evaluation undoes.
 */
#include "calibration/PolynomialCalibrator_unit.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace downsight {

const char* const kNoDatFileMessage = "Polynomial Calibrator set up failure: No dat file found";
const char* const kDatFileTooLargeMessage =
    "Dat File too large to fit into program, cut at 310 samples";

namespace {

bool IsWhite(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

// Takes CR, LF or CR LF as one line end and leaves pos behind it. At the end of the text it
// returns an empty line and pos stays put, so callers must test pos themselves to stop.
std::string NextTextLine(const std::string& text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
  std::string line = text.substr(start, pos - start);
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  return line;
}

// Rebuilds the number in a plain form and lets a stream with the classic locale convert it, so the
// system locale has no influence. With ',' as separator, " -1,5E3 " becomes "-1.5e3" and gives
// -1500. A '.' is accepted whatever the separator. Use value only when the result is true, since a
// failed conversion may also write to it.
bool ParseDecimal(const std::string& text, char userSeparator, double& value) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  std::string normal;
  if (i < n && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
    normal.push_back(text[i++]), ++digits;
  if (i < n && (text[i] == '.' || text[i] == userSeparator)) {
    normal.push_back('.');
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
      normal.push_back(text[i++]), ++digits;
  }
  // Refuses an empty field, a lone sign and a lone separator, while "5." and ".5" pass.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    normal.push_back('e');
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    size_t expDigits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
      normal.push_back(text[i++]), ++expDigits;
    if (expDigits == 0) return false;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  std::istringstream in(normal);
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail() && std::isfinite(value);
}

// The last field takes all that is left, including further commas. When commas are missing, the
// fields before the last stay empty: "1,2,3" split into four gives "1", "2", "" and "3", and the
// empty one then fails in ParseDecimal.
std::array<std::string, 4> TPolynomialCalibrator::SplitDatLine(const std::string& Line,
                                                               int FieldCount) {
  std::array<std::string, 4> fields;
  std::string rest = Line;
  const int count = FieldCount < 1 ? 1 : (FieldCount > 4 ? 4 : FieldCount);
  for (int f = 0; f < count - 1; ++f) {
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) continue;  // empty field; the rest stays whole
    fields[f] = rest.substr(0, comma);
    rest = rest.substr(comma + 1);
  }
  fields[count - 1] = rest;
  return fields;
}

bool TPolynomialCalibrator::ReadPoints(const std::string& text,
                                       std::vector<CalibrationPoint>& points, bool& truncated) {
  points.clear();
  truncated = false;
  size_t pos = 0;
  int lineNumber = 0;
  for (int k = 0; k < 4 && pos < text.size(); ++k, ++lineNumber) NextTextLine(text, pos);
  // Set outright because the loop above stops early on a text with fewer than four lines.
  lineNumber = 4;
  auto skipWhite = [&]() {
    while (pos < text.size() && IsWhite(text[pos])) {
      // Counts a CR LF pair once, at its LF, and a lone CR by itself, which matches the line ends
      // NextTextLine recognises.
      if (text[pos] == '\n' ||
          (text[pos] == '\r' && (pos + 1 >= text.size() || text[pos + 1] != '\n')))
        ++lineNumber;
      ++pos;
    }
  };
  skipWhite();
  while (pos < text.size() && static_cast<int>(points.size()) < kMaxCalibrationPoints) {
    ++lineNumber;
    const std::string line = NextTextLine(text, pos);
    const auto fields = SplitDatLine(line, 4);
    double v[4];
    for (int f = 0; f < 4; ++f) {
      if (!ParseDecimal(fields[f], DecimalSeparator, v[f])) {
        lastError_ = "'" + fields[f] + "' is not a valid floating point value (line " +
                     std::to_string(lineNumber) + ")";
        return false;
      }
    }
    points.push_back({v[0], v[1], v[2], v[3]});
    skipWhite();
  }
  // White space behind the last point has been skipped by now, so trailing blank lines do not
  // count as cut-off data.
  truncated = pos < text.size();
  return true;
}

bool TPolynomialCalibrator::SetUpFromDatFile(const std::string& FileName, int pDegB, int pDegA,
                                             int tDegB, int tDegA) {
  // Binary mode keeps the line ends as stored, and the text parser deals with them itself.
  std::ifstream file(FileName, std::ios::binary);
  if (!file) {
    lastError_ = kNoDatFileMessage;
    Message(kNoDatFileMessage);
    return false;
  }
  std::stringstream content;
  content << file.rdbuf();
  file.close();
  std::vector<CalibrationPoint> points;
  bool truncated = false;
  if (!ReadPoints(content.str(), points, truncated)) return false;
  // Only a warning: the fit goes on with the points that were read.
  if (truncated) Message(kDatFileTooLargeMessage);
  return SetUpFromPoints(points, pDegB, pDegA, tDegB, tDegA);
}

// Fits both polynomials into local copies and assigns them to CalInfo only when both have
// succeeded, so a failed set-up leaves the previous calibration usable.
bool TPolynomialCalibrator::SetUpFromPoints(const std::vector<CalibrationPoint>& points, int pDegB,
                                            int pDegA, int tDegB, int tDegA) {
  if (points.empty()) {
    lastError_ = "The calibration data hold no calibration point";
    return false;
  }
  const double offsetA = std::trunc(points[0].countA);
  const double offsetB = std::trunc(points[0].countB);
  // The offsets are cast to int32_t below, and a value out of range would make that cast
  // undefined. The negated comparison also refuses NaN.
  if (!(std::fabs(offsetA) < 2147483648.0) || !(std::fabs(offsetB) < 2147483648.0)) {
    lastError_ = "The counts of the first calibration point are out of range";
    return false;
  }
  std::vector<double> a, b, yP, yT;
  for (const CalibrationPoint& p : points) {
    // Counts are taken relative to the first point and scaled, which keeps their powers small
    // enough for the normal equations. EvaluateLanes applies the same shift and scale.
    a.push_back((p.countA - offsetA) * kCountScale);
    b.push_back((p.countB - offsetB) * kCountScale);
    yP.push_back(p.pressure);
    yT.push_back(p.temperature);
  }
  TCFF pressure = CalInfo.CFF, temperature = CalInfo.CFT;
  if (!Fit(a, b, yP, pDegB, pDegA, pressure) || !Fit(a, b, yT, tDegB, tDegA, temperature))
    return false;
  // Fit does not know the offsets, so they are set here; without this step the evaluation would
  // shift the counts by the offsets of the previous calibration.
  for (TCFF* set : {&pressure, &temperature}) {
    set->OffsetA = static_cast<int32_t>(offsetA);
    set->OffsetB = static_cast<int32_t>(offsetB);
  }
  CalInfo.CFF = pressure;
  CalInfo.CFT = temperature;
  lastError_.clear();
  return true;
}

// Least-squares fit through the normal equations, solved by an L D L^T factorization. out is
// changed only after all checks have passed; on failure lastError_ tells the reason.
bool TPolynomialCalibrator::Fit(const std::vector<double>& a, const std::vector<double>& b,
                                const std::vector<double>& y, int degreeB, int degreeA, TCFF& out) {
  const int M = (degreeA + 1) * (degreeB + 1);
  if (degreeA < 0 || degreeB < 0 || M < 2 || M > kMaxCoefficients) {
    lastError_ = "Unsupported polynomial degree";
    return false;
  }
  const size_t N = a.size();
  // Repeated points add no information, so only distinct count pairs are held against the number
  // of unknowns.
  std::set<std::pair<double, double>> distinct;
  for (size_t i = 0; i < N; ++i) distinct.insert({a[i], b[i]});
  if (distinct.size() < static_cast<size_t>(M)) {
    lastError_ = "The calibration data hold fewer distinct points than the polynomial has terms";
    return false;
  }

  // Terms of every point: 1, b, b^2 ... then each multiplied by a.
  std::vector<double> t(N * M);
  for (size_t i = 0; i < N; ++i) {
    double* ti = &t[i * M];
    ti[0] = 1.0;
    // With degreeB = 2 and degreeA = 1 the six terms are 1, b, b^2, a, ab, ab^2: term 3 is term 0
    // times a, and term 5 is term 2 times a.
    for (int m = 1; m < M; ++m)
      ti[m] = m <= degreeB ? ti[m - 1] * b[i] : ti[m - degreeB - 1] * a[i];
  }
  // Normal equations: G in extended precision, r in double.
  std::vector<long double> G(static_cast<size_t>(M) * M, 0.0L);
  std::vector<double> r(M, 0.0);
  for (size_t i = 0; i < N; ++i) {
    const double* ti = &t[i * M];
    for (int j = 0; j < M; ++j) {
      // G is symmetric, so only its lower triangle is summed.
      for (int k = 0; k <= j; ++k) G[j * M + k] += static_cast<long double>(ti[j]) * ti[k];
      r[j] = r[j] + y[i] * ti[j];
    }
  }
  for (int j = 0; j < M; ++j)
    for (int k = 0; k < j; ++k) G[k * M + j] = G[j * M + k];

  // Square-root-free L D L^T in place, in the order of the terms, without pivoting. A pivot that
  // vanishes against its diagonal means the data do not determine the polynomial.
  std::vector<double> R(M);
  for (int j = 0; j < M; ++j) {
    const long double diagonal = G[j * M + j];
    long double d = diagonal;
    for (int k = 0; k < j; ++k) d -= G[k * M + k] * G[j * M + k] * G[j * M + k];
    // Written as a negation so that a NaN pivot fails as well. A zero diagonal also fails, before
    // the division by d below.
    if (!(d > diagonal * 1e-17L) || !std::isfinite(static_cast<double>(d))) {
      lastError_ = "The calibration data do not determine the polynomial";
      return false;
    }
    // The pivots D replace the diagonal and the factors L fill the places below it; L's own
    // diagonal of ones is implied. Later columns read both from here, so the columns must be done
    // in order.
    G[j * M + j] = d;
    R[j] = static_cast<double>(1.0L / d);
    for (int i = j + 1; i < M; ++i) {
      long double s = G[i * M + j];
      for (int k = 0; k < j; ++k) s -= G[k * M + k] * G[j * M + k] * G[i * M + k];
      G[i * M + j] = s * R[j];
    }
  }
  // Forward substitution with L. Each r[j] needs the finished values before it, so the order is
  // upward.
  for (int j = 1; j < M; ++j) {
    double s = r[j];
    for (int k = 0; k < j; ++k) s = static_cast<double>(s - G[j * M + k] * r[k]);
    r[j] = s;
  }
  std::vector<double> x(M);
  // Divides by the pivots, using the reciprocals kept in R.
  for (int j = 0; j < M; ++j) x[j] = r[j] * R[j];
  // Back substitution with the transpose of L, from the last unknown down. It starts at M - 2
  // because x[M - 1] is already final.
  for (int j = M - 2; j >= 0; --j) {
    double s = x[j];
    for (int k = j + 1; k < M; ++k) s = static_cast<double>(s - G[k * M + j] * x[k]);
    x[j] = s;
  }
  for (double v : x) {
    if (!std::isfinite(v)) {
      lastError_ = "The calibration data do not determine the polynomial";
      return false;
    }
  }
  out.DegreeB = degreeB;
  out.DegreeA = degreeA;
  out.FlagB = out.FlagA = 1;
  out.ScaleB = out.ScaleA = kCountScale;
  // Stored in reverse, highest powers first, as the evaluation consumes them. For the six terms
  // above the order becomes ab^2, ab, a, b^2, b, 1.
  for (int k = 1; k <= M; ++k) out.Coefficients[k - 1] = x[M - k];
  out.Gain = 1.0;
  out.OutputOffset = 0.0;
  return true;
}

namespace {

// The evaluation of one polynomial for `Lanes` pairs of counts, the same operations in the same
// order on each lane, in extended precision.
template <size_t Lanes>
void EvaluateLanes(const TCFF& Set, const float* A, const float* B, long double* out) {
  long double xA[Lanes], xB[Lanes], R[Lanes], T[Lanes];
  for (size_t n = 0; n < Lanes; ++n) {
    xA[n] = (static_cast<long double>(A[n]) - Set.OffsetA) * Set.ScaleA;
    xB[n] = (static_cast<long double>(B[n]) - Set.OffsetB) * Set.ScaleB;
    R[n] = 0.0L;
  }
  int k = 0;
  // Nested Horner scheme: the inner loop builds a polynomial in B, the outer one combines these in
  // powers of A. With both degrees 1 and coefficients c0 to c3 the result is xA * (c0 * xB + c1) +
  // c2 * xB + c3. The bound on k keeps large degrees from reading past the coefficient array.
  for (int i = 0; i <= Set.DegreeA && k < kMaxCoefficients; ++i) {
    const long double first = Set.Coefficients[k++];
    for (size_t n = 0; n < Lanes; ++n) T[n] = first;
    for (int j = 0; j < Set.DegreeB && k < kMaxCoefficients; ++j) {
      const long double c = Set.Coefficients[k++];
      for (size_t n = 0; n < Lanes; ++n) T[n] = xB[n] * T[n] + c;
    }
    for (size_t n = 0; n < Lanes; ++n) R[n] = xA[n] * R[n] + T[n];
  }
  for (size_t n = 0; n < Lanes; ++n) out[n] = R[n] * Set.Gain + Set.OutputOffset;
}

}  // namespace

long double TPolynomialCalibrator::EvaluateCFF(const TCFF& Set, float A, float B) {
  long double result;
  EvaluateLanes<1>(Set, &A, &B, &result);
  return result;
}

// Works in pairs and finishes an odd count singly, so n = 5 takes two pairs and one single. The
// counts are narrowed to float just as in GetPressure, so both ways evaluate the same inputs.
void TPolynomialCalibrator::EvaluateMany(const TCFF& Set, const double* A, const double* B,
                                         size_t n, double* out) {
  constexpr size_t kLanes = 2;
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const float a[kLanes] = {static_cast<float>(A[i]), static_cast<float>(A[i + 1])};
    const float b[kLanes] = {static_cast<float>(B[i]), static_cast<float>(B[i + 1])};
    long double r[kLanes];
    EvaluateLanes<kLanes>(Set, a, b, r);
    out[i] = static_cast<double>(r[0]);
    out[i + 1] = static_cast<double>(r[1]);
  }
  for (; i < n; ++i)
    out[i] =
        static_cast<double>(EvaluateCFF(Set, static_cast<float>(A[i]), static_cast<float>(B[i])));
}

// The counts pass through float, which holds every whole number exactly only up to 16777216;
// larger ones may be rounded before the evaluation. A is the count fitted as countA and B the one
// fitted as countB, so the arguments must not be swapped.
double TPolynomialCalibrator::GetPressure(double A, double B) const {
  return static_cast<double>(
      EvaluateCFF(CalInfo.CFF, static_cast<float>(A), static_cast<float>(B)));
}

double TPolynomialCalibrator::GetTemperature(double A, double B) const {
  return static_cast<double>(
      EvaluateCFF(CalInfo.CFT, static_cast<float>(A), static_cast<float>(B)));
}

}  // namespace downsight
