/*
 * Ties a plotted object to the window that lists it: a change of the enabled flag invalidates and
 * repaints that window, and destruction takes the object off its list. Without an owner the flag
 * is simply stored.
 */
#include "plotting/plot2d/PlottableObject.h"

#include "plotting/plot2d/PlotterWindow.h"

LegendableObject::LegendableObject(const wxColour& colour, bool penSwatch, const wxPen& pen,
                                   bool brushSwatch, const wxBrush& brush)
    : m_penSwatch(penSwatch),
      m_brushSwatch(brushSwatch),
      m_pen(pen),
      m_brush(brush),
      m_colour(colour)
{}

void LegendableObject::OnLegendMenu(wxCommandEvent&) {}

PlottableObject::PlottableObject()
    : LegendableObject(wxNullColour, false, wxNullPen, false, wxNullBrush)
{}

PlottableObject::~PlottableObject()
{
    // An object destroyed while still listed must not be drawn again.
    if (m_owner)
        m_owner->ForgetObject(this);
}

void PlottableObject::SetEnabled(bool enabled)
{
    // Setting the same value again costs no repaint.
    if (enabled == m_enabled)
        return;
    if (m_owner) {
        m_owner->InvalidateAll();
        m_owner->Refresh(true);
    }
    m_enabled = enabled;
}

PlotBounds PlottableObject::GetBounds()
{
    return m_bounds;
}
