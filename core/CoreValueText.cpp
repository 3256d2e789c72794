/*
 * Turns real numbers into exponent text, and text back into integers and reals, without consulting
 * the C library's locale. Both parsers skip leading blanks, insist that the rest of the string is
 * one number, and write the result only on success. ParseReal first measures the text with
 * RealFormLength, so std::from_chars is given only forms accepted there.
 */
#include "core/CoreValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace CoreValueText {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t SkipBlanks(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i;
}

// Length of the decimal or exponent real at text[start], 0 when there is none.
size_t RealFormLength(const std::string& text, size_t start)
{
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    // A lone sign or point is no number, while "3." and ".5" pass because digits on either side of
    // the point count together.
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        size_t exponentDigits = 0;
        while (j < text.size() && IsDigit(text[j]))
            ++j, ++exponentDigits;
        // An exponent mark without digits rejects the whole text: "2e+" gives 0, not the length of
        // "2".
        if (exponentDigits == 0)
            return 0;
        i = j;
    }
    return i - start;
}

} // namespace

std::string FormatExponent(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    if (e == std::string::npos || e + 2 > text.size())
        return text;
    const size_t digitsStart = e + 2; // after "e+" / "e-"
    const size_t digits = text.size() - digitsStart;
    // to_chars writes at least two exponent digits, so "1.500000e+00" has digits = 2 and gets one
    // zero: "1.500000e+000".
    if (digits < 3)
        text.insert(digitsStart, 3 - digits, '0');
    return text;
}

bool ParseInteger(const std::string& text, int64_t* value)
{
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size())
        return false;
    // Accumulate the magnitude as unsigned, so -2^63 fits.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        const uint64_t digit = uint64_t(text[i] - '0');
        // Tested before multiplying, so magnitude cannot pass limit. For a positive number at
        // magnitude 922337203685477580, digit 7 gives (limit - 7) / 10 = 922337203685477580 and
        // fits, while 8 gives 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    if (value)
        *value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

bool ParseReal(const std::string& text, double* value)
{
    size_t start = SkipBlanks(text);
    const size_t length = RealFormLength(text, start);
    if (length == 0 || start + length != text.size())
        return false;
    if (text[start] == '+')
        ++start; // from_chars takes no plus sign
    double parsed = 0.0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    // A value outside the range of double is reported through ec, so "1e999" is refused.
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    if (value)
        *value = parsed;
    return true;
}

} // namespace CoreValueText
