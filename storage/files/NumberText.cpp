#include "storage/files/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace fscv::files {
namespace {

// Large enough for the fixed form of the largest double (309 digits and six decimals).
constexpr size_t kNumberBufferSize = 400;

std::string NonFiniteText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    return value < 0 ? "-inf" : "inf";
}

std::string Format(double value, std::chars_format format)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    char buffer[kNumberBufferSize];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6);
    if (result.ec != std::errc())
        return "nan";
    return std::string(buffer, result.ptr);
}

// from_chars takes no leading '+'; printf-style text may carry one.
const char* SkipPlus(const char* begin, const char* end)
{
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        return begin + 1;
    return begin;
}

template <typename T>
bool ParseReal(const char* begin, const char* end, T* out)
{
    begin = SkipPlus(begin, end);
    if (begin == end)
        return false;
    T value{};
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    *out = value;
    return true;
}

} // namespace

std::string FormatFixed6(double value)
{
    return Format(value, std::chars_format::fixed);
}

std::string FormatScientific6(double value)
{
    return Format(value, std::chars_format::scientific);
}

bool ParseFloatToken(const char* begin, const char* end, float* out)
{
    if (ParseReal(begin, end, out))
        return true;
    // Beyond the float range (a double written by another program): the text is a
    // number, so it reads as the float the C library would give, infinity or zero.
    double wide = 0;
    if (!ParseReal(begin, end, &wide))
        return false;
    if (std::fabs(wide) > double(std::numeric_limits<float>::max()))
        *out = wide < 0 ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
    else
        *out = static_cast<float>(wide);
    return true;
}

bool ParseDoubleToken(const char* begin, const char* end, double* out)
{
    return ParseReal(begin, end, out);
}

bool ParseIntToken(const char* begin, const char* end, long long* out)
{
    begin = SkipPlus(begin, end);
    if (begin == end)
        return false;
    long long value = 0;
    const auto result = std::from_chars(begin, end, value, 10);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    *out = value;
    return true;
}

} // namespace fscv::files
