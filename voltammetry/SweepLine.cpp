/*
 * Converts the float values of a slot's line from and to the doubles and complex values of its
 * callers: imaginary parts are dropped on the way in and come back as 0.
 */
#include "voltammetry/SweepLine.h"

SweepLine& SweepLine::operator=(const ComplexArray& values)
{
    Assign(values.Data(), values.GetCount());
    return *this;
}

SweepLine::operator ComplexArray() const
{
    ComplexArray out;
    const uint32_t n = GetCount();
    if (n == 0 || !out.Resize(n))
        return out;
    Complex* to = out.Data();
    const float* from = Data();
    for (uint32_t k = 0; k < n; ++k)
        to[k] = Complex{double(from[k]), 0.0};
    return out;
}

void SweepLine::Assign(const double* values, uint32_t n)
{
    // A null source makes the count 0, and the loop below runs to that count, so it reads nothing.
    float* to = m_Values.AssignUnwritten(values == nullptr ? 0 : n);
    for (uint32_t k = 0; k < GetCount(); ++k)
        to[k] = float(values[k]);
}

void SweepLine::Assign(const Complex* values, uint32_t n)
{
    float* to = m_Values.AssignUnwritten(values == nullptr ? 0 : n);
    for (uint32_t k = 0; k < GetCount(); ++k)
        to[k] = float(values[k].re);
}
