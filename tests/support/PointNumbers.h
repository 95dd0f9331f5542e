#pragma once
// Numbers as the tests write and read their expectations: with "." whatever the C library's
// locale, which the programs under test take from the environment.
#include <charconv>
#include <cmath>
#include <string>

namespace downsight::test {

// As printf's "%*.*f" in the C locale.
inline std::string PointFixed(double value, int decimals, int width = 0) {
  char text[400];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string s(text, r.ec == std::errc() ? r.ptr : text);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// As printf's "%.*g" in the C locale.
inline std::string PointGeneral(double value, int digits) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  return std::string(text, r.ec == std::errc() ? r.ptr : text);
}

// As strtod in the C locale, over the whole text but its blanks; not-a-number when it is none.
inline double PointNumber(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  const size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return NAN;
  if (text[begin] == '+') ++begin;
  double value = NAN;
  const auto r = std::from_chars(text.data() + begin, text.data() + end + 1, value);
  return r.ec == std::errc() && r.ptr == text.data() + end + 1 ? value : NAN;
}

}  // namespace downsight::test
