#pragma once
// The calibrator: fits a pressure and a temperature polynomial in the two raw counts of a sample
// (bi-quartic in practice) by least squares from a calibration data file, and evaluates them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace downsight {

constexpr int kMaxCoefficients = 100;
constexpr int kMaxCalibrationPoints = 310;
constexpr double kCountScale = 0.01;

struct TCFF {
  int32_t DegreeB = 0;
  int32_t FlagB = 0;
  double ScaleB = 0;
  int32_t OffsetB = 0;
  int32_t DegreeA = 0;
  int32_t FlagA = 0;
  double ScaleA = 0;
  int32_t OffsetA = 0;
  std::array<long double, kMaxCoefficients> Coefficients{};  // numbered 1..100 as [0..99]
  double Gain = 0;
  double OutputOffset = 0;
};

struct TCalInfo {
  TCFF CFF;  // pressure
  TCFF CFT;  // temperature
};

struct CalibrationPoint {
  double pressure, temperature, countA, countB;
};

// Reads one number of a calibration data text: optional blanks, an optional sign, digits with a
// decimal separator, an optional exponent, optional blanks. The text is a stored format written on
// other machines, so "." is a decimal separator in every locale; the user's own separator is
// taken too (in a comma locale the last field's "4,5" reads as one number).
bool ParseDecimal(const std::string& text, char userSeparator, double& value);
// The next line of a text from `pos`: the characters up to CR LF, LF or CR, which are consumed.
std::string NextTextLine(const std::string& text, size_t& pos);

class TPolynomialCalibrator {
 public:
  // Reads the file and fits both polynomials (degrees: pressure b, a; temperature b, a). False
  // when the file cannot be opened, holds a field that is not a number, or does not determine the
  // polynomials; both polynomials are then kept as they were and LastError() tells why.
  bool SetUpFromDatFile(const std::string& FileName, int pressureDegreeB, int pressureDegreeA,
                        int temperatureDegreeB, int temperatureDegreeA);
  // The same from points already read (used by the file set-up and by tests).
  bool SetUpFromPoints(const std::vector<CalibrationPoint>& points, int pressureDegreeB,
                       int pressureDegreeA, int temperatureDegreeB, int temperatureDegreeA);

  // Counts in the order pressure count, temperature count; psi and degrees Celsius.
  double GetPressure(double A, double B) const;
  double GetTemperature(double A, double B) const;
  static long double EvaluateCFF(const TCFF& Set, float A, float B);
  // The same evaluation for n pairs of counts (through single floats, as above), two pairs in
  // lockstep for speed; every result equals EvaluateCFF's rounded to double.
  static void EvaluateMany(const TCFF& Set, const double* A, const double* B, size_t n,
                           double* out);
  // Splits a line into four comma-separated fields; the last takes the rest of the line.
  static std::array<std::string, 4> SplitDatLine(const std::string& Line, int FieldCount = 4);
  // Reads the calibration points of a file's text (from line 5 on, up to 310).
  bool ReadPoints(const std::string& text, std::vector<CalibrationPoint>& points, bool& truncated);

  TCalInfo CalInfo;
  char DecimalSeparator = '.';  // the user's, taken beside "."
  // Shows the set-up's message boxes (no file; cut at 310 samples).
  std::function<void(const std::string&)> ShowMessage;
  const std::string& LastError() const { return lastError_; }

 private:
  bool Fit(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& y,
           int degreeB, int degreeA, TCFF& out);
  void Message(const std::string& text) {
    if (ShowMessage) ShowMessage(text);
  }
  std::string lastError_;
};

extern const char* const kNoDatFileMessage;
extern const char* const kDatFileTooLargeMessage;

}  // namespace downsight
