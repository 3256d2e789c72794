#pragma once
// Small helpers shared by the data-file tests: byte access into file images and
// sweeps built from plain numbers.

#include "core/ComplexArray.h"
#include "core/rzHighTime.h"
#include "storage/files/ByteOrder.h"

#include <cstdint>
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
inline float SampleValue(uint32_t sweep, uint32_t i) { return float(sweep) * 0.5f + float(i) * 0.25f - 7.0f; }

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

} // namespace fscv::test
