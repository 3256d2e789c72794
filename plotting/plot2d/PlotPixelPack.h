#pragma once
// PlotPixelPack: the pixels of a line kept between paints in the narrowest
// form that holds them exactly: a byte per coordinate for the step from the
// pixel before (a line of a thousand points across a plot moves a few pixels
// a point), else 16 bits per coordinate, else the points as they are (a view
// zoomed far in). Unpacked whole before drawing.
//
// Thread safety: NOT thread safe.

#include <wx/gdicmn.h>

#include <cstdint>
#include <vector>

class PlotPixelPack
{
public:
    enum class Form
    {
        Steps,
        Shorts,
        Points
    };

    void Pack(const std::vector<wxPoint>& pixels);
    void Clear();
    // The pixels packed last, in `out` (made that size).
    void Unpack(std::vector<wxPoint>& out) const;
    size_t GetCount() const { return m_Count; }
    Form GetForm() const { return m_Form; }

private:
    size_t m_Count = 0;
    Form m_Form = Form::Steps;
    wxPoint m_First;
    std::vector<int8_t> m_Steps;   // (dx, dy) from the pixel before, pixel 1 on
    std::vector<int16_t> m_Shorts; // (x, y)
    std::vector<wxPoint> m_Points;
};
