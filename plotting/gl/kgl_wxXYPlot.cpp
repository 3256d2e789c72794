#include "plotting/gl/kgl_wxXYPlot.h"

#include "widgets/WidgetEvents.h"

#include <wx/dcmemory.h>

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
    xAxis->tickReference = canvas;
    LayoutPlot(xAxis);
}

void kgl_wxXYPlot::OnSize(wxSizeEvent& event)
{
    // After GTK has placed the plot's children (see kgl_wxAxis::OnSize).
    CallAfter(&kgl_wxXYPlot::FitValueStripToWidth);
    event.Skip();
}

void kgl_wxXYPlot::FitValueStripToWidth()
{
    // Pixels kept between the X strip's two controls (as the strip keeps them).
    constexpr int gap = 4;
    const int canvasBesideSideBySide =
        GetClientSize().GetWidth() - valueAxis->VerticalStripWidth(false);
    const int xControlsNeed = 2 * xAxis->SteadyControlWidth(true) + gap;
    valueAxis->SetStackedControls(xAxis->IsShown() && canvasBesideSideBySide < xControlsNeed);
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
    UpdateAxes();
}

void kgl_wxXYPlot::OnAxisUpdated(wxCommandEvent& event)
{
    if (event.GetEventObject() == valueAxis)
        ApplyAxisToView(valueAxis, 1);
    else if (event.GetEventObject() == xAxis)
        ApplyAxisToView(xAxis, 0);
    else
        event.Skip();
}

void kgl_wxXYPlot::SetPlotAxisTitle(const wxString& text)
{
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
    const int a = valueAxis->IsShown() ? valueAxis->GetClientSize().GetWidth() : 0;
    const int b = xAxis->IsShown() ? xAxis->GetClientSize().GetHeight() : 0;
    wxBitmap bitmap(picture.GetWidth() + a, picture.GetHeight() + b);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        if (valueAxis->IsShown())
            DrawAxisAt(dc, valueAxis, 0, 0, picture.GetHeight());
        if (xAxis->IsShown())
            DrawAxisAt(dc, xAxis, a, picture.GetHeight(), picture.GetWidth());
        dc.DrawBitmap(wxBitmap(picture), a, 0);
    }
    return bitmap.ConvertToImage();
}
