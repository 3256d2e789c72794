#pragma once
// Small helpers shared by the data-file tests: byte access into file images and
// sweeps built from plain numbers.

#include "core/ComplexArray.h"
#include "core/rzHighTime.h"
#include "storage/files/ByteOrder.h"
#include "tests/support/FileSizeLimit.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fscv::test {

inline const uint8_t* BytesAt(const std::string& image, size_t offset)
{
    return reinterpret_cast<const uint8_t*>(image.data()) + offset;
}
inline uint8_t* MutableBytesAt(std::string& image, size_t offset)
{
    return reinterpret_cast<uint8_t*>(&image[offset]);
}

inline ComplexArray ArrayOf(const std::vector<double>& values)
{
    ComplexArray array;
    for (double v : values)
        array.AppendReal(v);
    return array;
}

// Sample i of sweep k: distinct for every (k, i), exact in float32.
inline float SampleValue(uint32_t sweep, uint32_t i)
{
    return float(sweep) * 0.5f + float(i) * 0.25f - 7.0f;
}

inline std::vector<float> SweepSamples(uint32_t sweep, uint32_t count)
{
    std::vector<float> samples(count);
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = SampleValue(sweep, i);
    return samples;
}

inline std::vector<double> RealParts(const ComplexArray& array)
{
    std::vector<double> values;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        values.push_back(array.Get(i).re);
    return values;
}

inline bool AllImaginaryZero(const ComplexArray& array)
{
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        if (array.Get(i).im != 0.0)
            return false;
    }
    return true;
}

inline uint64_t FileSize(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

// Switches the process to a user locale for one test, as GTK does at start-up,
// and restores the previous locale whatever the test's outcome.
class ScopedUserLocale
{
public:
    ScopedUserLocale(int category, const char* name)
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        m_previous = previous != nullptr ? previous : "C";
        m_active = std::setlocale(category, name) != nullptr;
    }
    ~ScopedUserLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

    bool Active() const { return m_active; }
    // What the C library itself now prints for 0.5 ("0,5" under a decimal comma).
    static std::string PrintedHalf()
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        return text;
    }

private:
    std::string m_previous;
    bool m_active = false;
};

// The German locale the locale tests run under (scripts/setup installs it).
constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

} // namespace fscv::test
