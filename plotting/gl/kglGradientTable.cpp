/*
 * Samples a gradient once, in the constructor, into evenly spaced packed colours, so later changes
 * to its stops do not reach the table.
 */
#include "plotting/gl/kglGradientTable.h"

#include "plotting/gl/kglGradientColor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTableSize = 16384;

float StopPosition(const kglGradientColor& gradient, uint32_t index)
{
    const auto* stop = static_cast<const kgl_gradient_color_t*>(
        DataStore_ElementAddress(gradient.stops.Record(), index));
    return stop != nullptr ? stop->position : 0.0f;
}

} // namespace

uint32_t kglGradientTable::Pack(const kglColor& c)
{
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c.red) | byte(c.green) << 8 | byte(c.blue) << 16 | byte(c.alpha) << 24;
}

kglGradientTable::kglGradientTable(const kglGradientColor& gradient) : m_Gradient(&gradient)
{
    const uint32_t stops = gradient.GetStopCount();
    if (stops < 2) {
        m_Below = m_Above = Pack(gradient.GetColor(0.0f));
        return;
    }
    m_Low = StopPosition(gradient, 0);
    m_High = StopPosition(gradient, stops - 1);
    // Subtracting the magnitude as well keeps the probe below the first stop at large values: at
    // 1e9 a float minus 1 rounds back to 1e9.
    m_Below = Pack(gradient.GetColor(m_Low - 1.0f - std::fabs(m_Low)));
    m_Above = Pack(gradient.GetColor(m_High));
    // Coinciding stops leave the table empty, and Colour then picks one of the two end colours for
    // a number.
    if (!(m_High > m_Low))
        return;
    m_Colours.resize(kTableSize);
    const double span = double(m_High) - m_Low;
    for (int i = 0; i < kTableSize; ++i)
        m_Colours[size_t(i)] = Pack(gradient.GetColor(float(m_Low + span * i / (kTableSize - 1))));
    // Both ends are sampled, so there are 16383 steps: with stops at 0 and 1, value 0.5 maps to
    // 8191.5 and rounds to entry 8192.
    m_Scale = float((kTableSize - 1) / span);
}
