/*
 * Maps a range of doubles onto the integer positions of wxScrollBar. The plain functions derive a
 * geometry from range, step and page and convert in both directions; the class stores the inputs
 * and calls Recompute after each accepted change. The position lives in the native thumb alone, so
 * GetValue returns multiples of the step width in use, not the exact number given to SetValue.
 */
#include "widgets/wxRealScrollBar.h"

#include <climits>
#include <cmath>

int ScrollPositionCount(double count)
{
    count = std::fabs(count);
    // Written as a negation so that NaN, which fails every comparison, also gives 1.
    if (!(count >= 1.0))
        return 1;
    // Converting a larger double to int would be undefined.
    if (count >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(count);
}

RealScrollGeometry ComputeRealScrollGeometry(double min, double max, double step, double page)
{
    RealScrollGeometry geometry;
    // Rounded up so that a partial last step gets a position: 0 to 1 in steps of 0.3 gives
    // ceil(3.33) = 4 positions and a scale of 4.
    geometry.range = ScrollPositionCount(std::ceil((max - min) / step));
    geometry.pageThumbs = ScrollPositionCount(std::floor(page / step));
    // One position leaves the scale at 0, which also avoids dividing by zero when min equals max.
    if (geometry.range > 1)
        geometry.scale = geometry.range / (max - min);
    return geometry;
}

int RealScrollThumbForValue(const RealScrollGeometry& geometry, double min, double max,
                            double value)
{
    if (std::isnan(value))
        value = min;
    // Ends may be reversed. From 10 down to 0 in steps of 1 the scale is -1, so value 4 gives (4 -
    // 10) * -1 = 6, and back 6 / -1 + 10 = 4.
    const double low = std::fmin(min, max), high = std::fmax(min, max);
    value = std::fmin(std::fmax(value, low), high);
    const double thumb = std::trunc((value - min) * geometry.scale);
    const int last = geometry.range - 1;
    if (!(thumb > 0.0))
        return 0;
    // The value max computes to range itself, one past the last position: 100 becomes 99 with the
    // default settings.
    if (thumb >= static_cast<double>(last))
        return last;
    return static_cast<int>(thumb);
}

double RealScrollValueForThumb(const RealScrollGeometry& geometry, double min, int thumb)
{
    if (geometry.scale == 0.0)
        return min;
    return thumb / geometry.scale + min;
}

wxBEGIN_EVENT_TABLE(wxRealScrollBar, wxScrollBar)
    EVT_SIZE(wxRealScrollBar::OnSize)
wxEND_EVENT_TABLE()

wxRealScrollBar::wxRealScrollBar(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : wxScrollBar(parent, id, pos, size, style, wxDefaultValidator, name)
{
    const wxSize created = GetSize();
    m_width = created.x;
    m_height = created.y;
    // The scale is still 0 here, so the value is read as min and the bar starts there.
    Recompute();
}

void wxRealScrollBar::SetRange(double min, double max)
{
    // Two finite ends can still have an infinite difference, such as -1e308 and 1e308.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min))
        return;
    m_min = min;
    m_max = max;
    Recompute();
}

void wxRealScrollBar::SetStep(double step)
{
    if (!std::isfinite(step) || step <= 0.0)
        return;
    m_step = step;
    Recompute();
}

void wxRealScrollBar::SetPage(double page)
{
    if (!std::isfinite(page) || page <= 0.0)
        return;
    m_page = page;
    Recompute();
}

double wxRealScrollBar::GetValue() const
{
    return RealScrollValueForThumb(m_geometry, m_min, GetThumbPosition());
}

void wxRealScrollBar::SetValue(double value)
{
    SetThumbPosition(RealScrollThumbForValue(m_geometry, m_min, m_max, value));
}

void wxRealScrollBar::Recompute()
{
    // Read with the old scale, so the value stays where it was.
    const double value = GetValue();
    m_geometry = ComputeRealScrollGeometry(m_min, m_max, m_step, m_page);
    // Resets the thumb to 0, so the value has to be set again afterwards.
    SetScrollbar(0, 1, m_geometry.range, m_geometry.pageThumbs, true);
    SetValue(value);
}

void wxRealScrollBar::OnSize(wxSizeEvent& event)
{
    m_width = event.GetSize().x;
    m_height = event.GetSize().y;
    Recompute();
    event.Skip();
}
