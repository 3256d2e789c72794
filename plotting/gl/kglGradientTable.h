#pragma once
// kglGradientTable: a gradient sampled into a table of packed 8-bit colours,
// for colouring thousands of values at a time without searching the stops.
// The table is far finer than the 8-bit colours it feeds, so it is as good as
// the gradient itself.

#include "plotting/gl/kglType.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class kglGradientColor;

class kglGradientTable
{
public:
    // Red in the lowest byte, alpha in the highest (GL_RGBA, GL_UNSIGNED_BYTE).
    static uint32_t Pack(const kglColor& colour);
    static constexpr uint32_t kLeftOut = 0;

    explicit kglGradientTable(const kglGradientColor& gradient);

    // The gradient's own rule: below the first stop its colour; at or above the
    // last stop the last stop's colour. A NaN is a point left out: no colour at all
    // (transparent), so that what lies behind shows.
    uint32_t Colour(float value) const
    {
        if (value < m_Low)
            return m_Below;
        if (!(value < m_High) || m_Colours.empty())
            return value == value ? m_Above : kLeftOut;
        return m_Colours[size_t((value - m_Low) * m_Scale + 0.5f)];
    }
    const kglGradientColor* Gradient() const { return m_Gradient; }

private:
    const kglGradientColor* m_Gradient;
    float m_Low = 0, m_High = 0, m_Scale = 0;
    std::vector<uint32_t> m_Colours;
    uint32_t m_Below = 0, m_Above = 0;
};
