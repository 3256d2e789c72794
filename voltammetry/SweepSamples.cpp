/*
 * Keeps one slot's samples as floats or as doubles, with m_Wide telling which array counts. Float
 * input goes straight to the float array, while double and complex input is tested value by value
 * first. Each assignment empties the array it does not use, so readers that choose by m_Wide never
 * meet old samples.
 */
#include "voltammetry/SweepSamples.h"

SweepSamples& SweepSamples::operator=(const ComplexArray& values)
{
    Assign(values.Data(), values.GetCount());
    return *this;
}

SweepSamples::operator ComplexArray() const
{
    ComplexArray out;
    const uint32_t n = GetCount();
    if (n == 0 || !out.Resize(n))
        return out;
    Complex* to = out.Data();
    for (uint32_t k = 0; k < n; ++k)
        to[k] = Get(k);
    return out;
}

void SweepSamples::Clear()
{
    m_Floats.Clear();
    m_Doubles.Clear();
    m_Wide = false;
}

void SweepSamples::Resize(uint32_t n)
{
    // The width stays as it is, so SweepRing::ResizeSamples calls Clear first to return a wide
    // slot to floats.
    if (m_Wide)
        m_Doubles.Resize(n);
    else
        m_Floats.Resize(n);
}

void SweepSamples::Assign(const float* values, uint32_t n)
{
    m_Wide = false;
    m_Doubles.Clear();
    m_Floats.Assign(values, n);
}

float* SweepSamples::AssignUnwritten(uint32_t n)
{
    m_Wide = false;
    m_Doubles.Clear();
    return m_Floats.AssignUnwritten(n);
}

// One inexact value widens the whole array: 0.5 survives the trip through float, 0.1 does not.
// `at` runs twice per value, so it must be repeatable.
template <typename At>
void SweepSamples::AssignNarrowest(uint32_t n, At at)
{
    bool floats = true;
    for (uint32_t k = 0; k < n && floats; ++k) {
        const double value = at(k);
        // A NaN is a gap whatever its bits.
        floats = double(float(value)) == value || value != value;
    }
    m_Wide = !floats;
    if (floats) {
        m_Doubles.Clear();
        float* to = m_Floats.AssignUnwritten(n);
        for (uint32_t k = 0; k < n; ++k)
            to[k] = float(at(k));
    } else {
        m_Floats.Clear();
        double* to = m_Doubles.AssignUnwritten(n);
        for (uint32_t k = 0; k < n; ++k)
            to[k] = at(k);
    }
}

void SweepSamples::Assign(const double* values, uint32_t n)
{
    AssignNarrowest(values == nullptr ? 0 : n, [values](uint32_t k) { return values[k]; });
}

void SweepSamples::Assign(const Complex* values, uint32_t n)
{
    AssignNarrowest(values == nullptr ? 0 : n, [values](uint32_t k) { return values[k].re; });
}
