/*
 * Turns a sensor model into the text of a calibration file, and turns such a text into the tool's
 * coefficient block. CalibrationPoints samples the model over a grid, CalibrationDatText formats
 * the points and WriteCalibrationDatFile saves them. LayCoefficientBlock goes the other way: it
 * stores the text, parses the points back out of it, fits pressure and temperature as polynomials
 * of the two counts and packs both sets as little-endian bytes. FitOne, Evaluate and
 * PackCoefficientSet share one coefficient order, so a change to it in one of them has to be made
 * in the others.
 */
#include "CalibrationFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace downsight::sim {

namespace {

constexpr int kDefaultPressureSteps = 11;
constexpr int kDefaultTemperatureSteps = 7;
// Must equal the number of lines CalibrationDatText writes before the first point, because
// ParsePoints skips by count and not by content.
constexpr int kHeaderLines = 4;
// The fit, Evaluate and the packed scale fields all use this factor; coefficients fitted with one
// scale are wrong under another.
constexpr double kCountScale = 0.01;

// Both ends are included, so steps must be at least 2 or the divisor is zero. From 0 to 100 in 11
// steps gives 0, 10, 20 and so on up to 100.
std::vector<double> EvenSteps(double from, double to, int steps) {
  std::vector<double> values;
  for (int i = 0; i < steps; ++i) values.push_back(from + (to - from) * i / (steps - 1));
  return values;
}

// A reference value with up to three decimals and "." as decimal point, whatever the locale.
std::string FormatReference(double value) {
  // Working in whole thousandths settles rounding and sign first: 14.7 becomes 14700 and prints as
  // "14.7", while -0.0004 rounds to 0 and gets no minus sign.
  long long thousandths = std::llround(value * 1000.0);
  std::string text = thousandths < 0 ? "-" : "";
  if (thousandths < 0) thousandths = -thousandths;
  text += std::to_string(thousandths / 1000);
  int fraction = static_cast<int>(thousandths % 1000);
  if (fraction != 0) {
    char digits[8];
    // The padding keeps zeros behind the point: 50 thousandths become "050" and then ".05", where
    // an unpadded "50" would read as ".5".
    std::snprintf(digits, sizeof digits, "%03d", fraction);
    std::string decimals(digits);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

bool ParseNumber(std::string field, double* value) {
  // Counts control characters as blank too, which removes the CR that ParsePoints leaves at the
  // end of a CR LF line.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!field.empty() && blank(field.front())) field.erase(field.begin());
  while (!field.empty() && blank(field.back())) field.pop_back();
  // std::from_chars accepts a minus sign but no leading plus, so the plus is taken off here.
  if (!field.empty() && field.front() == '+') field.erase(field.begin());
  if (field.empty()) return false;
  const char* end = field.data() + field.size();
  const auto result = std::from_chars(field.data(), end, *value);
  // The whole field has to be consumed; "12x" parses as 12 but stops before the end and is
  // refused.
  return result.ec == std::errc() && result.ptr == end;
}

// The calibration points of a file's text as the application's fit reads them: lines after the
// fourth, blank ones skipped, four comma-separated numbers each, at most 310.
bool ParsePoints(const std::string& text, std::vector<DatPoint>* points) {
  size_t pos = 0;
  int lineNumber = 0;
  // Reading stops at the limit, so text behind the last accepted point is not even checked for
  // syntax.
  while (pos < text.size() && points->size() < static_cast<size_t>(kMaxDatPoints)) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank lines count here as well, since the header is skipped before blank lines are looked
    // at.
    if (++lineNumber <= kHeaderLines) continue;
    if (line.find_first_not_of(" \t\r\f\v") == std::string::npos) continue;
    double values[4];
    for (int f = 0; f < 4; ++f) {
      std::string field;
      if (f < 3) {
        const size_t comma = line.find(',');
        field = line.substr(0, comma);
        line = comma == std::string::npos ? line : line.substr(comma + 1);
        // A missing comma among the first three fields empties the field, so ParseNumber fails and
        // the whole text is refused. The fourth field takes the rest of the line, so a fifth value
        // fails too.
        if (comma == std::string::npos) field.clear();
      } else {
        field = line;
      }
      if (!ParseNumber(field, &values[f])) return false;
    }
    points->push_back({values[0], values[1], values[2], values[3]});
  }
  return true;
}

// Fits one polynomial of degree n to the targets by the normal equations, a square-root-free
// factorisation without pivoting and the two substitutions, in the application's precisions.
bool FitOne(const std::vector<double>& a, const std::vector<double>& b,
            const std::vector<double>& y, int n, std::vector<long double>* coefficients) {
  // One term for each product of a power of a and a power of b, both from 0 to n: 25 terms for
  // degree 4.
  const int m = (n + 1) * (n + 1);
  const size_t count = y.size();
  std::vector<double> terms(count * m);
  for (size_t i = 0; i < count; ++i) {
    double* t = &terms[i * m];
    t[0] = 1.0;
    for (int k = 1; k <= n; ++k) t[k] = t[k - 1] * b[i];
    // Each group of n + 1 terms is the group before it times a, so term j * (n + 1) + k is a^j
    // b^k. For degree 4, t[7] = t[2] * a = a b^2.
    for (int k = n + 1; k < m; ++k) t[k] = t[k - n - 1] * a[i];
  }
  std::vector<long double> g(static_cast<size_t>(m) * m, 0.0L);
  std::vector<double> r(m, 0.0);
  for (int j = 0; j < m; ++j) {
    for (int k = 0; k <= j; ++k) {
      long double sum = 0.0L;
      for (size_t i = 0; i < count; ++i) {
        sum += static_cast<long double>(terms[i * m + j]) * terms[i * m + k];
      }
      g[j * m + k] = g[k * m + j] = sum;
    }
    // The right-hand side is summed in double while the matrix above uses long double; changing
    // either precision can change the last digits of the coefficients.
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) sum += y[i] * terms[i * m + j];
    r[j] = sum;
  }
  // L D L^T in place: the diagonal holds D, below it L.
  std::vector<double> reciprocal(m);
  // Columns must go in ascending order, because each one uses the finished D and L values of the
  // columns before it. Only the diagonal and the part below it are overwritten.
  for (int j = 0; j < m; ++j) {
    long double d = g[j * m + j];
    for (int k = 0; k < j; ++k) d -= g[k * m + k] * g[j * m + k] * g[j * m + k];
    // A pivot that is not positive means the points do not determine some term, for instance when
    // there are fewer points than terms. The negated comparison also catches NaN.
    if (!(d > 0.0L) || !std::isfinite(static_cast<double>(d))) return false;
    g[j * m + j] = d;
    reciprocal[j] = static_cast<double>(1.0L / d);
    for (int i = j + 1; i < m; ++i) {
      long double v = g[i * m + j];
      for (int k = 0; k < j; ++k) v -= g[k * m + k] * g[j * m + k] * g[i * m + k];
      g[i * m + j] = v * reciprocal[j];
    }
  }
  // Forward substitution with L, whose diagonal of ones is implied; r[k] is already final when a
  // later row uses it.
  for (int j = 1; j < m; ++j) {
    for (int k = 0; k < j; ++k) r[j] = static_cast<double>(r[j] - g[j * m + k] * r[k]);
  }
  std::vector<double> x(m);
  for (int j = 0; j < m; ++j) x[j] = r[j] * reciprocal[j];
  // Back substitution with L transposed, hence the swapped index g[k * m + j]. It runs from the
  // last term down, as each x[j] needs the finished values behind it.
  for (int j = m - 2; j >= 0; --j) {
    for (int k = j + 1; k < m; ++k) x[j] = static_cast<double>(x[j] - g[k * m + j] * x[k]);
  }
  coefficients->assign(m, 0.0L);
  // Reverses the terms into the order Evaluate reads: for 25 terms, x[24] (a^4 b^4) comes first
  // and the constant x[0] last.
  for (int k = 1; k <= m; ++k) {
    if (!std::isfinite(x[m - k])) return false;
    (*coefficients)[k - 1] = x[m - k];
  }
  return true;
}

// Writes the low bytes only, so 0x1234 in 2 bytes becomes 34 12. Negative offsets arrive converted
// to unsigned and keep their two's complement bits.
void PutLittleEndian(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out[i] = static_cast<uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

void PutFloat(uint8_t* out, float value) {
  uint32_t bits;
  // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is stored as 00
  // 00 80 3F.
  std::memcpy(&bits, &value, sizeof bits);
  PutLittleEndian(out, bits, 4);
}

}  // namespace

std::vector<DatPoint> CalibrationPoints(const SensorModel& model,
                                        const CalibrationFileOptions& options) {
  const std::vector<double> pressures =
      options.pressures.empty() ? EvenSteps(model.minPsi, model.maxPsi, kDefaultPressureSteps)
                                : options.pressures;
  const std::vector<double> temperatures =
      options.temperatures.empty()
          ? EvenSteps(model.minDegC, model.maxDegC, kDefaultTemperatureSteps)
          : options.temperatures;
  std::vector<DatPoint> points;
  // This order decides which point comes first, and FitCalibration takes its offsets from the
  // first point. The default grid gives 7 × 11 = 77 points.
  for (double degC : temperatures) {
    for (double psi : pressures) {
      const SampleCounts counts = model.CalibrationCounts(psi, degC);
      points.push_back({psi, degC, static_cast<double>(counts.pressure),
                        static_cast<double>(counts.temperature)});
    }
  }
  return points;
}

std::string CalibrationDatText(const SensorModel& model, const CalibrationFileOptions& options,
                               std::string* error) {
  const std::vector<DatPoint> points = CalibrationPoints(model, options);
  if (points.size() > static_cast<size_t>(kMaxDatPoints)) {
    if (error) *error = "too many calibration points: " + std::to_string(points.size());
    // An empty string can only mean failure, since a successful text holds at least the header
    // lines; WriteCalibrationDatFile relies on that.
    return {};
  }
  const std::string& nl = options.lineEnd;
  std::string text = "Calibration Date," + options.calibrationDate + nl;
  text += "Serial Number," + options.serialNumber + nl;
  text += "Sensor," + options.sensorName + nl;
  text += "Pressure (psi),Temperature (C),Pressure Counts,Temperature Counts" + nl;
  for (const DatPoint& point : points) {
    text += FormatReference(point.psi) + "," + FormatReference(point.degC) + "," +
            std::to_string(static_cast<uint32_t>(point.pressureCount)) + "," +
            std::to_string(static_cast<uint32_t>(point.temperatureCount)) + nl;
  }
  // Shorter than the text area, so an erased byte always ends the text before the packed sets.
  if (text.size() >= static_cast<size_t>(kCalibrationTextLimit)) {
    if (error) {
      *error = "calibration data of " + std::to_string(text.size()) +
               " bytes do not fit the tool's " + std::to_string(kCalibrationTextLimit - 1);
    }
    return {};
  }
  // The option strings are copied in unchecked, and a 0xFF among them would look like the erased
  // byte that ends the text.
  if (text.find('\xFF') != std::string::npos) {
    if (error) *error = "calibration data hold the byte 0xFF";
    return {};
  }
  return text;
}

bool WriteCalibrationDatFile(const std::string& path, const SensorModel& model,
                             std::string* error) {
  return WriteCalibrationDatFile(path, model, CalibrationFileOptions(), error);
}

bool WriteCalibrationDatFile(const std::string& path, const SensorModel& model,
                             const CalibrationFileOptions& options, std::string* error) {
  const std::string text = CalibrationDatText(model, options, error);
  if (text.empty()) return false;
  // Opened only once the text is complete, so a refused text leaves an existing file untouched.
  // Binary mode keeps the line ends exactly as the options give them.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closed even after a short write, and its result counts because buffered data may reach the
  // disk only now.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

long double PolynomialSet::Evaluate(double pressureCount, double temperatureCount) const {
  const size_t m = static_cast<size_t>((degree + 1) * (degree + 1));
  // A set with too few coefficients for its degree evaluates to 0 instead of reading past the end.
  if (degree < 0 || coefficients.size() < m) return 0.0L;
  // The counts pass through 32-bit floats, as in the application.
  const long double xa =
      (static_cast<long double>(static_cast<float>(pressureCount)) - offsetA) * kCountScale;
  const long double xb =
      (static_cast<long double>(static_cast<float>(temperatureCount)) - offsetB) * kCountScale;
  // Horner's scheme in both variables: the inner loop uses up degree + 1 coefficients for one
  // power of a, the outer one multiplies by xa between groups. For degree 1 the result is xa * (c0
  // * xb + c1) + (c2 * xb + c3).
  long double result = 0.0L;
  size_t k = 0;
  for (int i = 0; i <= degree; ++i) {
    long double term = coefficients[k++];
    for (int j = 0; j < degree; ++j) term = xb * term + coefficients[k++];
    result = xa * result + term;
  }
  return result;
}

bool FitCalibration(const std::vector<DatPoint>& points, CalibrationFit* fit, int degree) {
  if (points.empty() || degree < 1 || (degree + 1) * (degree + 1) > 100) return false;
  // Counting from the first point and scaling keeps the high powers manageable: a count 1000 above
  // the offset becomes 10, whose fourth power is 10^4 instead of 10^12.
  const int32_t offsetA = static_cast<int32_t>(std::trunc(points.front().pressureCount));
  const int32_t offsetB = static_cast<int32_t>(std::trunc(points.front().temperatureCount));
  std::vector<double> a, b, yp, yt;
  for (const DatPoint& point : points) {
    a.push_back((point.pressureCount - offsetA) * kCountScale);
    b.push_back((point.temperatureCount - offsetB) * kCountScale);
    yp.push_back(point.psi);
    yt.push_back(point.degC);
  }
  CalibrationFit result;
  result.pressure.degree = result.temperature.degree = degree;
  result.pressure.offsetA = result.temperature.offsetA = offsetA;
  result.pressure.offsetB = result.temperature.offsetB = offsetB;
  // Both fits use the same a and b and differ only in their targets. The result is built locally,
  // so *fit stays unchanged when either fit fails.
  if (!FitOne(a, b, yp, degree, &result.pressure.coefficients)) return false;
  if (!FitOne(a, b, yt, degree, &result.temperature.coefficients)) return false;
  *fit = std::move(result);
  return true;
}

std::array<uint8_t, kPackedCoefficientSize> PackCoefficientSet(const PolynomialSet& set) {
  std::array<uint8_t, kPackedCoefficientSize> packed{};
  const uint32_t degree = static_cast<uint32_t>(set.degree) & 0xFFFF;
  PutLittleEndian(&packed[0], degree, 2);
  PutLittleEndian(&packed[2], 1, 2);
  PutFloat(&packed[4], static_cast<float>(kCountScale));
  PutLittleEndian(&packed[8], static_cast<uint32_t>(set.offsetB), 4);
  PutLittleEndian(&packed[12], degree, 2);
  PutLittleEndian(&packed[14], 1, 2);
  PutFloat(&packed[16], static_cast<float>(kCountScale));
  PutLittleEndian(&packed[20], static_cast<uint32_t>(set.offsetA), 4);
  // Degree 4 fills 25 of the 50 slots; the others stay zero from the initialisation of the array.
  const size_t slots = std::min<size_t>(set.coefficients.size(), 50);
  for (size_t k = 0; k < slots; ++k) {
    // Scaled in long double before narrowing, so a coefficient of 1e-42, too small for a normal
    // float, is stored as 1e-27 with full float precision.
    PutFloat(&packed[24 + 4 * k], static_cast<float>(set.coefficients[k] * 1e15L));
  }
  PutFloat(&packed[224], 1.0f);
  PutFloat(&packed[228], 0.0f);
  return packed;
}

bool LayCoefficientBlock(FlashImage& flash, const std::string& datText) {
  // False here means nothing was touched, whereas false after a failed parse or fit leaves the
  // text in place and both packed areas erased.
  if (!flash.Contains(kCoefficientBlockSector, kCoefficientBlockIndex)) return false;
  uint8_t* block = flash.Block(kCoefficientBlockSector, kCoefficientBlockIndex);
  std::memset(block, 0xFF, FlashImage::kBlockSize);
  const size_t stored = std::min(datText.size(), static_cast<size_t>(kCalibrationTextLimit));
  // Starts at byte 1, so byte 0 keeps its 0xFF, and the length limit ends the copy just before the
  // packed temperature set.
  std::memcpy(block + 1, datText.data(), stored);

  std::vector<DatPoint> points;
  CalibrationFit fit;
  if (!ParsePoints(datText, &points) || !FitCalibration(points, &fit)) return false;
  const auto temperature = PackCoefficientSet(fit.temperature);
  const auto pressure = PackCoefficientSet(fit.pressure);
  std::memcpy(block + kPackedTemperatureOffset, temperature.data(), temperature.size());
  std::memcpy(block + kPackedPressureOffset, pressure.data(), pressure.size());
  return true;
}

}  // namespace downsight::sim
