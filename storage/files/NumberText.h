#pragma once
// Numbers as text in the C locale, whatever LC_NUMERIC the GUI toolkit set:
// the text files must read back on any machine.

#include <cstddef>
#include <string>

namespace fscv::files {

// "%f": fixed notation with six decimals ("nan", "inf" as printf gives them).
std::string FormatFixed6(double value);
// "%e": d.dddddde+XX with six decimals and at least two exponent digits.
std::string FormatScientific6(double value);

// Whole-token parsers: the text between begin and end must be one number and
// nothing else. False leaves the output unchanged.
bool ParseFloatToken(const char* begin, const char* end, float* out);
bool ParseDoubleToken(const char* begin, const char* end, double* out);
bool ParseIntToken(const char* begin, const char* end, long long* out);

} // namespace fscv::files
