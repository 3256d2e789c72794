/*
 * Joins two numeric axes to the canvas, in both directions: a canvas event sets both axes from the
 * view, an axis event sets the view's range in that axis's direction. Besides this, every resize
 * and layout asks for a deferred check of the value strip. The check stacks the strip's controls
 * when the X strip would otherwise be too narrow for its own two, provided the plot is tall
 * enough.
 */
#include "plotting/gl/kgl_wxXYPlot.h"

#include "widgets/WidgetEvents.h"

#include <wx/dcmemory.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(kgl_wxXYPlot, kgl_wxPlotBase)
    EVT_VALUE_UPDATED(kgl_wxGLCanvas::kPlotCanvasId, kgl_wxXYPlot::OnPlotEvent)
    EVT_AXIS_UPDATED(kgl_wxPlotBase::kLeftAxisId, kgl_wxXYPlot::OnPlotEvent)
    EVT_AXIS_UPDATED(kgl_wxXYPlot::kXAxisId, kgl_wxXYPlot::OnPlotEvent)
    EVT_SIZE(kgl_wxXYPlot::OnSize)
wxEND_EVENT_TABLE()

kgl_wxXYPlot::kgl_wxXYPlot(wxWindow* parent, wxWindowID id, const wxString& name)
    : kgl_wxPlotBase(parent, id, name)
{
    CreateAxes();
    CreateMenus();
}

void kgl_wxXYPlot::CreateAxes()
{
    valueAxis = new kgl_wxAxis(this, kLeftAxisId, "kgl_wxAxis");
    xAxis = new kgl_wxAxis(this, kXAxisId, "kgl_wxAxis");
    xAxis->SetHorizontal();
    // The X ticks are mapped onto the canvas, not the strip; LayoutPlot does the same for the
    // value axis.
    xAxis->tickReference = canvas;
    LayoutPlot(xAxis);
}

void kgl_wxXYPlot::OnSize(wxSizeEvent& event)
{
    FitValueStripLater();
    // Skipped, so that wxWidgets' own size handling still runs.
    event.Skip();
}

bool kgl_wxXYPlot::Layout()
{
    // The strips lay the plot out again when their controls change size.
    const bool done = kgl_wxPlotBase::Layout();
    FitValueStripLater();
    return done;
}

void kgl_wxXYPlot::FitValueStripLater()
{
    // After GTK has placed the plot's children (see kgl_wxAxis::OnSize).
    if (m_FitPending)
        return;
    // Merges requests: several size events and layouts before the call runs lead to one fit.
    m_FitPending = true;
    CallAfter([this] {
        // Cleared before the fit, so that a layout caused by the fit can ask for another.
        m_FitPending = false;
        FitValueStripToWidth();
    });
}

void kgl_wxXYPlot::FitValueStripToWidth()
{
    // Pixels kept between the X strip's two controls (as the strip keeps them).
    constexpr int gap = 4;
    // Measured as if the controls stood side by side, whatever their present state. With the
    // present width, stacking would widen the canvas, the test would then fail and the controls
    // would flip back.
    const int canvasBesideSideBySide =
        GetClientSize().GetWidth() - valueAxis->VerticalStripWidth(false);
    // Example: a plot 300 wide with a side-by-side strip of 140 leaves 160; two controls of 90 and
    // the gap need 184, so it is too narrow.
    const int xControlsNeed = 2 * xAxis->SteadyControlWidth(true) + gap;
    const bool tooNarrow = xAxis->IsShown() && canvasBesideSideBySide < xControlsNeed;
    // Stacked controls are taller: in a plot too short for them the X strip
    // would lose its title below the plot's edge, so they stay side by side.
    bool fitsStacked = true;
    if (tooNarrow && GetSizer() != nullptr) {
        const int stackedRow =
            std::max(valueAxis->StackedControlsHeight(), canvas->GetEffectiveMinSize().GetHeight());
        const int row = std::max(valueAxis->GetEffectiveMinSize().GetHeight(),
                                 canvas->GetEffectiveMinSize().GetHeight());
        // Swaps the present top row for the stacked one in the plot's minimum height: 250 in all,
        // with a row of 100 now and 160 stacked, needs 310 and does not fit a plot 300 high.
        fitsStacked =
            GetSizer()->CalcMin().GetHeight() - row + stackedRow <= GetClientSize().GetHeight();
    }
    valueAxis->SetStackedControls(tooNarrow && fitsStacked);
}

void kgl_wxXYPlot::UpdateAxes()
{
    ShowViewOnAxis(valueAxis, 1);
    ShowViewOnAxis(xAxis, 0);
}

void kgl_wxXYPlot::OnPlotEvent(wxCommandEvent& event)
{
    if (event.GetEventType() == wxEVT_COMMAND_VALUE_UPDATED)
        OnCanvasChanged(event);
    else if (event.GetEventType() == wxEVT_COMMAND_AXIS_UPDATED)
        OnAxisUpdated(event);
    else
        event.Skip();
}

void kgl_wxXYPlot::OnCanvasChanged(wxCommandEvent& event)
{
    if (event.GetEventObject() != canvas) {
        event.Skip();
        return;
    }
    // Setting the axes raises no axis event, so the view is not set again from here.
    UpdateAxes();
}

void kgl_wxXYPlot::OnAxisUpdated(wxCommandEvent& event)
{
    // The sender decides the view axis, 1 for y and 0 for x; events of other senders travel on.
    if (event.GetEventObject() == valueAxis)
        ApplyAxisToView(valueAxis, 1);
    else if (event.GetEventObject() == xAxis)
        ApplyAxisToView(xAxis, 0);
    else
        event.Skip();
}

void kgl_wxXYPlot::SetPlotAxisTitle(const wxString& text)
{
    // Only stored; SetPlotAxisUnits is the call that asks for a repaint.
    xAxis->title = text;
}

void kgl_wxXYPlot::SetPlotAxisUnits(const wxString& text)
{
    xAxis->units = text;
    xAxis->Refresh(true);
}

wxImage kgl_wxXYPlot::GetScreenshot()
{
    const wxImage picture = canvas->GetScreenshot();
    if (!picture.IsOk())
        return wxImage();
    // Hidden axes count as 0, which moves the picture to the left edge or ends the bitmap at its
    // bottom.
    const int a = valueAxis->IsShown() ? valueAxis->GetClientSize().GetWidth() : 0;
    const int b = xAxis->IsShown() ? xAxis->GetClientSize().GetHeight() : 0;
    wxBitmap bitmap(picture.GetWidth() + a, picture.GetHeight() + b);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        if (valueAxis->IsShown())
            DrawAxisAt(dc, valueAxis, 0, 0, picture.GetHeight());
        // Starts right of the value strip and under the picture: for an 800 x 600 picture and a =
        // 70 at (70, 600), with the ticks spread over 800 pixels.
        if (xAxis->IsShown())
            DrawAxisAt(dc, xAxis, a, picture.GetHeight(), picture.GetWidth());
        dc.DrawBitmap(wxBitmap(picture), a, 0);
    }
    // Converted after the block, once the memory DC has released the bitmap.
    return bitmap.ConvertToImage();
}
