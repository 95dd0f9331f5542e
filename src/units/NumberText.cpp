#include "units/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace downsight {

namespace {

constexpr int kMaxDecimals = 30;
// Below this a scaled value is a whole number that a double holds exactly.
constexpr double kExactIntegerLimit = 4503599627370496.0;  // 2^52
// Eight units in the last place of a double, relative to its size.
constexpr double kHalfwayMargin = 8.0 / kExactIntegerLimit;

// Powers of ten up to 10^22 are exact doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactPowers = 23;

double PowerOfTen(int n) {
  if (n < kExactPowers) return kPowersOfTen[n];
  double p = kPowersOfTen[kExactPowers - 1];
  for (int i = kExactPowers - 1; i < n; ++i) p *= 10.0;
  return p;
}

// Digits before the decimal point of a >= 1.
int IntegerDigits(double a) {
  int digits = 1;
  while (digits < kExactPowers && a >= kPowersOfTen[digits]) ++digits;
  if (digits < kExactPowers) return digits;
  double limit = kPowersOfTen[kExactPowers - 1] * 10.0;
  while (a >= limit && digits < 400) {
    limit *= 10.0;
    ++digits;
  }
  return digits;
}

// Writes a (>= 0) with `d` decimals, rounded half away from zero; returns the digits' length.
size_t RoundedDigits(double a, int d, char* out) {
  const double scaled = a * PowerOfTen(d);
  if (scaled < kExactIntegerLimit) {
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // The product is off the exact value by at most half a unit in its last place: away from the
    // half-way point by more than that, the side is certain.
    const double margin = (scaled > 1.0 ? scaled : 1.0) * kHalfwayMargin;
    if (std::fabs(fraction - 0.5) > margin) {
      const unsigned long long n =
          static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
      char digits[32];
      const auto r = std::to_chars(digits, digits + sizeof digits, n);
      const size_t len = static_cast<size_t>(r.ptr - digits);
      const size_t places = static_cast<size_t>(d);
      // Leading zeros so that one digit stands before the point.
      const size_t lead = len <= places ? places + 1 - len : 0;
      const size_t total = lead + len;
      char* p = out;
      for (size_t k = 0; k < total; ++k) {
        if (places > 0 && k == total - places) *p++ = '.';
        *p++ = k < lead ? '0' : digits[k - lead];
      }
      return static_cast<size_t>(p - out);
    }
  }
  // Near a half-way point, or too large for the shortcut: the exact decimal value decides. An
  // exact tie (a × 2^(d+1) an odd whole number) goes away from zero.
  double v = a;
  const double twice = std::ldexp(a, d + 1);
  if (twice < kExactIntegerLimit * 2 && std::floor(twice) == twice &&
      std::fmod(twice, 2.0) == 1.0) {
    v = std::nextafter(a, HUGE_VAL);
  }
  const auto r = std::to_chars(out, out + kMaxFixedFloatText - 8, v, std::chars_format::fixed, d);
  return r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
}

// Writes a (>= 1, with more whole digits than `significant`) rounded half away from zero to its
// first `significant` digits, the further whole digits zeros; returns the digits' length. Only the
// first dropped digit decides, and it is a whole digit, so the exact whole part is enough.
size_t RoundedToSignificant(double a, int significant, char* out) {
  char* digits = out + 1;  // room for a carry into a new first digit
  const auto r = std::to_chars(digits, out + kMaxFixedFloatText - 8, std::floor(a),
                               std::chars_format::fixed, 0);
  if (r.ec != std::errc()) return 0;
  const size_t n = static_cast<size_t>(r.ptr - digits);
  const size_t keep = significant > 0 ? static_cast<size_t>(significant) : 0;
  bool carry = keep < n && digits[keep] >= '5';
  for (size_t i = keep; i < n; ++i) digits[i] = '0';
  for (size_t i = keep < n ? keep : n; carry && i-- > 0;) {
    carry = digits[i] == '9';
    digits[i] = carry ? '0' : static_cast<char>(digits[i] + 1);
  }
  if (carry) {
    out[0] = '1';
    return n + 1;
  }
  std::memmove(out, digits, n);
  return n;
}

}  // namespace

std::string PointText(double value, std::chars_format format, int precision) {
  char text[kMaxFixedFloatText];
  const auto r = std::to_chars(text, text + sizeof text, value, format, precision);
  return r.ec == std::errc() ? std::string(text, r.ptr) : std::string();
}

std::string WithDecimalSeparator(std::string text, char decimalSeparator) {
  for (char& c : text)
    if (c == '.') c = decimalSeparator;
  return text;
}

std::string ExponentText(double value, int digits, char decimalSeparator) {
  const std::string s = PointText(value, std::chars_format::scientific, digits - 1);
  const size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  const int exponent = std::atoi(s.c_str() + e + 1);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  return WithDecimalSeparator(mantissa, decimalSeparator) + "E" + std::to_string(exponent);
}

char* PutRightAligned(char* out, const char* text, size_t length, size_t width) {
  for (size_t pad = length; pad < width; ++pad) *out++ = ' ';
  std::memcpy(out, text, length);
  return out + length;
}

bool FixedFloatDigits(double value, int decimals, int significant, FixedDigits& out) {
  if (decimals < 0 || decimals >= kExactPowers || !std::isfinite(value)) return false;
  const double a = std::fabs(value);
  int d = decimals;
  // Below 10^(significant - decimals) every decimal is kept; above it the digits limit decides.
  const int wholeRoom = significant - decimals;
  if (a >= 1.0 && (wholeRoom < 0 || wholeRoom >= kExactPowers || a >= kPowersOfTen[wholeRoom])) {
    const int room = significant - IntegerDigits(a);
    // The significant digits end inside the whole part: the exact path rounds it.
    if (room < 0) return false;
    if (room < d) d = room;
  }
  const double scaled = a * kPowersOfTen[d];
  if (!(scaled < kExactIntegerLimit)) return false;
  const uint64_t whole = static_cast<uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  const double margin = (scaled > 1.0 ? scaled : 1.0) * kHalfwayMargin;
  if (!(std::fabs(fraction - 0.5) > margin)) return false;
  out.digits = whole + (fraction > 0.5 ? 1 : 0);
  out.kept = d;
  out.negative = value < 0 && out.digits != 0;
  return true;
}

size_t PutFixedFloat(char* out, double value, int decimals, int significant, char separator,
                     const std::string& thousands) {
  // The common case of a record file's line: no separators, a value whose scaled digits a
  // 64-bit number holds, away from a half-way point.
  FixedDigits f;
  if (thousands.empty() && FixedFloatDigits(value, decimals, significant, f)) {
    uint64_t n = f.digits;
    // Digits from the right: the dropped decimals as zeros, the kept ones, then the whole part.
    char digits[48];
    char* p = digits + sizeof digits;
    for (int i = f.kept; i < decimals; ++i) *--p = '0';
    for (int i = 0; i < f.kept; ++i) {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    }
    if (decimals > 0) *--p = separator;
    do {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    if (f.negative) *--p = '-';
    const size_t length = static_cast<size_t>(digits + sizeof digits - p);
    std::memcpy(out, p, length);
    return length;
  }
  if (std::isnan(value)) {
    std::memcpy(out, "NAN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    const char* text = value < 0 ? "-INF" : "INF";
    std::memcpy(out, text, std::strlen(text));
    return std::strlen(text);
  }
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  const double a = std::fabs(value);
  int d = decimals;
  int room = 0;
  if (a >= 1.0) {
    room = significant - IntegerDigits(a);
    if (room < d) d = room > 0 ? room : 0;
  }
  char digits[kMaxFixedFloatText];
  size_t n = room < 0 ? RoundedToSignificant(a, significant, digits) : RoundedDigits(a, d, digits);
  if (n == 0) {
    digits[0] = '0';
    n = 1;
  }
  // Decimals dropped by the significant-digit limit are written as zeros.
  if (decimals > d) {
    if (d == 0) digits[n++] = '.';
    for (int i = d; i < decimals; ++i) digits[n++] = '0';
  }
  bool zero = true;
  for (size_t i = 0; i < n && zero; ++i) zero = digits[i] == '0' || digits[i] == '.';
  char* p = out;
  if (value < 0 && !zero) *p++ = '-';
  const char* point = static_cast<const char*>(std::memchr(digits, '.', n));
  const size_t integerDigits = point != nullptr ? static_cast<size_t>(point - digits) : n;
  for (size_t i = 0; i < integerDigits; ++i) {
    if (i > 0 && !thousands.empty() && (integerDigits - i) % 3 == 0) {
      std::memcpy(p, thousands.data(), thousands.size());
      p += thousands.size();
    }
    *p++ = digits[i];
  }
  if (point != nullptr) {
    *p++ = separator;
    const size_t rest = n - integerDigits - 1;
    std::memcpy(p, point + 1, rest);
    p += rest;
  }
  return static_cast<size_t>(p - out);
}

std::string FixedFloatText(double value, int decimals, int significant, char separator,
                           const std::string& thousands) {
  char text[kMaxFixedFloatText * 2];
  return std::string(text, PutFixedFloat(text, value, decimals, significant, separator, thousands));
}

}  // namespace downsight
