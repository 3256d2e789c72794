#pragma once
// The text forms of typed values, independent of the C library's locale:
// "%e" with an exponent of at least three digits, and the strict integer and
// real parsers behind CoreVariable::FromString.
//
// Thread safety: pure functions.

#include <cstdint>
#include <string>

namespace CoreValueText {

// Six digits after the point and an exponent of at least three digits:
// 1.5 -> "1.500000e+000", 0.1 -> "1.000000e-001". Non-finite values give
// "inf", "-inf" or "nan".
std::string FormatExponent(double value);

// A complete base-10 integer: leading white space and one sign allowed, at
// least one digit, nothing after the digits. False for anything else and for
// values outside [-2^63, 2^63 - 1].
bool ParseInteger(const std::string& text, int64_t* value);

// A complete decimal or exponent real ("12", "-1.5", ".5", "3.", "2.5e-3"):
// leading white space allowed, nothing after it. False for anything else, for
// "inf"/"nan"/hexadecimal forms, and when the value overflows or underflows.
bool ParseReal(const std::string& text, double* value);

} // namespace CoreValueText
