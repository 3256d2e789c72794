#pragma once
// Moving samples between the files' plain number buffers and ComplexArray
// sweeps: real parts carry the samples, imaginary parts are zero.

#include "core/ComplexArray.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace fscv::files {

// double to float32 for the files: values beyond the float range become
// infinities (a plain conversion of such a value is undefined behaviour).
inline float NarrowToFloat(double value)
{
    constexpr double kLargest = double(std::numeric_limits<float>::max());
    if (value > kLargest)
        return std::numeric_limits<float>::infinity();
    if (value < -kLargest)
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

// Whether every value is a number (no NaN, no infinity).
template <typename T>
bool AllFinite(const T* values, size_t count)
{
    bool finite = true;
    // No early exit: the loop stays a plain pass the compiler can widen.
    for (size_t i = 0; i < count; ++i)
        finite &= (values[i] - values[i]) == T(0);
    return finite;
}

// Replaces the array's elements by (samples[i], 0), growing it once.
// False when the array could not hold them (it is then left empty).
template <typename T>
bool AssignRealParts(ComplexArray& target, const T* samples, size_t count)
{
    target.Clear();
    if (count == 0)
        return true;
    if (count > std::numeric_limits<uint32_t>::max())
        return false;
    Complex* out = target.Resize(uint32_t(count)) ? target.Data() : nullptr;
    if (out == nullptr) {
        target.Clear();
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = Complex{double(samples[i]), 0.0};
    return true;
}

// Copies up to n real parts into out; the remaining values of out become 0.
// Result: the number taken from the array.
template <typename T>
size_t CopyRealParts(const ComplexArray& source, T* out, size_t n)
{
    const uint32_t available = source.GetCount();
    const Complex* in = available > 0 ? source.Data() : nullptr;
    const size_t copied = in == nullptr ? 0 : (available < n ? available : n);
    for (size_t i = 0; i < copied; ++i) {
        if constexpr (std::is_same_v<T, float>)
            out[i] = NarrowToFloat(in[i].re);
        else
            out[i] = T(in[i].re);
    }
    for (size_t i = copied; i < n; ++i)
        out[i] = T(0);
    return copied;
}

} // namespace fscv::files
