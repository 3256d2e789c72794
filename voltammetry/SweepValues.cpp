#include "voltammetry/SweepValues.h"

#include <cstddef>
#include <iterator>

SweepValues& SweepValues::operator=(const ComplexArray& values)
{
    Assign(values.Data(), values.GetCount());
    return *this;
}

SweepValues::operator ComplexArray() const
{
    ComplexArray out;
    const uint32_t n = GetCount();
    if (n == 0 || !out.Resize(n))
        return out;
    Complex* to = out.Data();
    for (uint32_t k = 0; k < n; ++k)
        to[k] = Complex{m_Values[k], 0.0};
    return out;
}

void SweepValues::Assign(const float* values, uint32_t n)
{
    // Written once, without zeroing first: a slot's first fill is its first use.
    m_Values.assign(values, values + n);
}

namespace {

// Walks the real parts of complex values, so that assign() writes each value
// once instead of zeroing the room first (a slot emptied for the next sweep
// is refilled whole).
struct RealParts
{
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double*;
    using reference = const double&;

    const Complex* at;
    reference operator*() const { return at->re; }
    RealParts& operator++()
    {
        ++at;
        return *this;
    }
    RealParts operator++(int)
    {
        RealParts before = *this;
        ++at;
        return before;
    }
    RealParts& operator--()
    {
        --at;
        return *this;
    }
    RealParts& operator+=(difference_type n)
    {
        at += n;
        return *this;
    }
    difference_type operator-(const RealParts& other) const { return at - other.at; }
    bool operator==(const RealParts& other) const { return at == other.at; }
    bool operator!=(const RealParts& other) const { return at != other.at; }
};

} // namespace

void SweepValues::Assign(const Complex* values, uint32_t n)
{
    if (values == nullptr || n == 0) {
        m_Values.clear();
        return;
    }
    m_Values.assign(RealParts{values}, RealParts{values + n});
}
