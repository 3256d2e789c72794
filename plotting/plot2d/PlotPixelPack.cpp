/*
 * Stores a run of pixels in the narrowest of three forms that restores them exactly: a first point
 * plus byte steps, pairs of 16-bit coordinates, or plain points. Pack picks one form for the whole
 * run and fills its vector; Unpack reads the form and count that Pack left.
 */
#include "plotting/plot2d/PlotPixelPack.h"

#include <cstdint>
#include <limits>

namespace {

template <class T>
bool Fits(int v)
{
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

// With equal y, x values 100, 227, 99 step by 127 and -128 and still fit Steps; 100, 228 steps by
// 128 and needs Shorts. One coordinate of 40000 turns the whole run into Points. An empty run
// gives Steps.
PlotPixelPack::Form NarrowestForm(const std::vector<wxPoint>& pixels)
{
    bool steps = true;
    bool shorts = true;
    for (size_t i = 0; i < pixels.size() && shorts; ++i) {
        const wxPoint& p = pixels[i];
        shorts = Fits<int16_t>(p.x) && Fits<int16_t>(p.y);
        if (i > 0 && steps) {
            const wxPoint& before = pixels[i - 1];
            // Differences of pixels beyond int's half range are not taken.
            steps = shorts && Fits<int8_t>(p.x - before.x) && Fits<int8_t>(p.y - before.y);
        }
    }
    if (!shorts)
        return PlotPixelPack::Form::Points;
    return steps ? PlotPixelPack::Form::Steps : PlotPixelPack::Form::Shorts;
}

// Exactly as much memory as the pixels take: a window keeps thousands of lines.
template <class T>
void Refill(std::vector<T>& v, size_t n)
{
    // clear() alone would keep the old capacity. The swap hands the old block to the local vector,
    // which frees it on leaving the scope, so n = 0 releases the memory of a form no longer used.
    if (v.capacity() != n) {
        std::vector<T> fresh;
        fresh.reserve(n);
        v.swap(fresh);
    }
    v.clear();
}

} // namespace

// m_Form and the vectors' capacity stay. m_Points must be emptied too, because Unpack copies it
// whole without looking at m_Count.
void PlotPixelPack::Clear()
{
    m_Count = 0;
    m_Steps.clear();
    m_Shorts.clear();
    m_Points.clear();
}

void PlotPixelPack::Pack(const std::vector<wxPoint>& pixels)
{
    m_Count = pixels.size();
    m_Form = NarrowestForm(pixels);
    // Five pixels take 8 step bytes, as the first is kept in m_First. The test for more than one
    // pixel also stops m_Count - 1 from wrapping round at zero.
    Refill(m_Steps, m_Form == Form::Steps && m_Count > 1 ? 2 * (m_Count - 1) : 0);
    Refill(m_Shorts, m_Form == Form::Shorts ? 2 * m_Count : 0);
    Refill(m_Points, m_Form == Form::Points ? m_Count : 0);
    switch (m_Form) {
    case Form::Steps:
        m_First = m_Count > 0 ? pixels[0] : wxPoint();
        for (size_t i = 1; i < m_Count; ++i) {
            m_Steps.push_back(int8_t(pixels[i].x - pixels[i - 1].x));
            m_Steps.push_back(int8_t(pixels[i].y - pixels[i - 1].y));
        }
        break;
    case Form::Shorts:
        for (const wxPoint& p : pixels) {
            m_Shorts.push_back(int16_t(p.x));
            m_Shorts.push_back(int16_t(p.y));
        }
        break;
    case Form::Points:
        m_Points = pixels;
        break;
    }
}

void PlotPixelPack::Unpack(std::vector<wxPoint>& out) const
{
    out.resize(m_Count);
    switch (m_Form) {
    case Form::Steps: {
        // Each pixel is the running sum of the steps before it: from x = 10, steps 3 and -1 give
        // 10, 13, 12.
        wxPoint p = m_First;
        for (size_t i = 0; i < m_Count; ++i) {
            if (i > 0) {
                p.x += m_Steps[2 * (i - 1)];
                p.y += m_Steps[2 * (i - 1) + 1];
            }
            out[i] = p;
        }
        break;
    }
    case Form::Shorts:
        for (size_t i = 0; i < m_Count; ++i)
            out[i] = wxPoint(m_Shorts[2 * i], m_Shorts[2 * i + 1]);
        break;
    case Form::Points:
        out = m_Points;
        break;
    }
}
