#pragma once
// Numbers as the record files and read-outs write them: fixed point limited both by decimals and
// by significant digits, with or without thousands separators.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace downsight {

// The value rounded (half away from zero) to whichever limit keeps fewer digits, `decimals`
// decimals or `significant` significant digits, then written with exactly `decimals` decimals; a
// minus sign before negative values (not before a value that rounds to zero), at least one digit
// before the separator. `thousands` (may be empty) goes between groups of three integer digits.
// Not-a-number and infinities are written "NAN", "INF" and "-INF".
std::string FixedFloatText(double value, int decimals, int significant, char decimalSeparator,
                           const std::string& thousands = std::string());

// The same into out, which has room for at least kMaxFixedFloatText bytes; returns the length.
constexpr size_t kMaxFixedFloatText = 800;
size_t PutFixedFloat(char* out, double value, int decimals, int significant, char decimalSeparator,
                     const std::string& thousands = std::string());

// The rounded digits of the common case of PutFixedFloat: `digits` is the value's magnitude times
// 10^kept, rounded, where `kept` (at most `decimals`) is what the significant-digit limit leaves;
// the text is those digits with `kept` of them after the separator, then decimals - kept zeros.
// False for a value that needs the exact path (not finite, too large, near a half-way point).
struct FixedDigits {
  uint64_t digits = 0;
  int kept = 0;
  bool negative = false;  // a minus sign is written (the rounded value is not zero)
};
bool FixedFloatDigits(double value, int decimals, int significant, FixedDigits& out);

// The value as std::to_chars writes it in `format` with `precision`, the decimal point a ".": the
// same text as printf's "%.*f", "%.*e" or "%.*g" in the C locale, whatever locale is set.
std::string PointText(double value, std::chars_format format, int precision);

// The text with every "." replaced by `decimalSeparator`.
std::string WithDecimalSeparator(std::string text, char decimalSeparator);

// "1.23457E6": up to `digits` significant digits, no trailing zeros, the exponent without sign or
// leading zeros when positive.
std::string ExponentText(double value, int digits, char decimalSeparator);

// A whole number right-aligned in `width` (a longer one takes the room it needs); returns the end.
char* PutRightAligned(char* out, const char* text, size_t length, size_t width);

}  // namespace downsight
