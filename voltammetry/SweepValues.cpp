#include "voltammetry/SweepValues.h"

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

void SweepValues::Assign(const Complex* values, uint32_t n)
{
    m_Values.resize(n);
    for (uint32_t k = 0; k < n; ++k)
        m_Values[k] = values[k].re;
}
