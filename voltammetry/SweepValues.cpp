/*
 * Converts sweeps from single-precision or complex values to doubles, and back to complex ones
 * with imaginary parts of 0.
 */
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
    // A refused Resize is not reported, so the caller has to look at the count.
    if (n == 0 || !out.Resize(n))
        return out;
    Complex* to = out.Data();
    const double* from = Data();
    for (uint32_t k = 0; k < n; ++k)
        to[k] = Complex{from[k], 0.0};
    return out;
}

void SweepValues::Assign(const float* values, uint32_t n)
{
    // A null pointer counts as no values; the loop then runs zero times because it goes by
    // GetCount, not n.
    double* to = m_Values.AssignUnwritten(values == nullptr ? 0 : n);
    for (uint32_t k = 0; k < GetCount(); ++k)
        to[k] = values[k];
}

void SweepValues::Assign(const Complex* values, uint32_t n)
{
    double* to = m_Values.AssignUnwritten(values == nullptr ? 0 : n);
    for (uint32_t k = 0; k < GetCount(); ++k)
        to[k] = values[k].re;
}
