#include "plotting/gl/kgl_wxTimePlot.h"

#include "widgets/WidgetEvents.h"

#include <wx/dcmemory.h>

wxBEGIN_EVENT_TABLE(kgl_wxTimePlot, kgl_wxPlotBase)
    EVT_VALUE_UPDATED(kgl_wxGLCanvas::kPlotCanvasId, kgl_wxTimePlot::OnPlotEvent)
    EVT_AXIS_UPDATED(kgl_wxPlotBase::kLeftAxisId, kgl_wxTimePlot::OnPlotEvent)
wxEND_EVENT_TABLE()

kgl_wxTimePlot::kgl_wxTimePlot(wxWindow* parent, wxWindowID id, const wxString& name)
    : kgl_wxPlotBase(parent, id, name),
      changeEvent(wxEVT_COMMAND_VALUE_UPDATED)
{
    changeEvent.SetEventObject(this);
    CreateAxes();
    CreateMenus();
}

void kgl_wxTimePlot::CreateAxes()
{
    valueAxis = new kgl_wxAxis(this, kLeftAxisId, "kgl_wxAxis");
    const rzHighTime now = rzHighTime::Now();
    timeAxis = new wx_rzHighTimeAxis(this, 0, wxDefaultPosition, wxDefaultSize, 0,
                                     "rz_high_time_axis", now, now);
    LayoutPlot(timeAxis);
}

void kgl_wxTimePlot::SendChange()
{
    auto* event = static_cast<wxCommandEvent*>(changeEvent.Clone());
    event->SetId(GetId());
    event->SetEventObject(this);
    GetEventHandler()->QueueEvent(event);
}

void kgl_wxTimePlot::UpdateTimeAxis()
{
    const kglBox& box = canvas->viewport.viewBox;
    const rzHighTime start = m_ReferenceTime + rzHighTime::FromSeconds(double(box.min.x));
    const rzHighTime end = m_ReferenceTime + rzHighTime::FromSeconds(double(box.max.x));
    timeAxis->SetReferenceTime(m_ReferenceTime);
    timeAxis->SetStartTime(start);
    timeAxis->SetEndTime(end);
}

void kgl_wxTimePlot::UpdateValueAxis()
{
    ShowViewOnAxis(valueAxis, 1);
}

void kgl_wxTimePlot::OnPlotEvent(wxCommandEvent& event)
{
    if (event.GetEventType() == wxEVT_COMMAND_VALUE_UPDATED)
        OnCanvasChanged(event);
    else if (event.GetEventType() == wxEVT_COMMAND_AXIS_UPDATED)
        OnAxisUpdated(event);
    else
        event.Skip();
}

void kgl_wxTimePlot::OnCanvasChanged(wxCommandEvent& event)
{
    // The plot's own change event, should the plot carry the canvas's id, goes on up.
    if (event.GetEventObject() != canvas) {
        event.Skip();
        return;
    }
    UpdateTimeAxis();
    UpdateValueAxis();
    SendChange();
}

void kgl_wxTimePlot::OnAxisUpdated(wxCommandEvent& event)
{
    if (event.GetEventObject() != valueAxis) {
        event.Skip();
        return;
    }
    ApplyAxisToView(valueAxis, 1);
}

wxString kgl_wxTimePlot::GetStartText() const
{
    return timeAxis->GetStartDisplay()->GetText();
}

wxString kgl_wxTimePlot::GetEndText() const
{
    return timeAxis->GetEndDisplay()->GetText();
}

wxImage kgl_wxTimePlot::GetScreenshot()
{
    const wxImage picture = canvas->GetScreenshot();
    if (!picture.IsOk())
        return wxImage();
    const int a = valueAxis->IsShown() ? valueAxis->GetClientSize().GetWidth() : 0;
    const int b = timeAxis->IsShown() ? timeAxis->GetClientSize().GetHeight() : 0;
    const int width = picture.GetWidth() + a, height = picture.GetHeight() + b;
    wxBitmap bitmap(width, height);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        if (valueAxis->IsShown())
            DrawAxisAt(dc, valueAxis, 0, 0, picture.GetHeight());
        if (timeAxis->IsShown()) {
            dc.SetFont(GetFont());
            dc.SetTextForeground(GetForegroundColour());
            const wxString start = GetStartText(), end = GetEndText();
            const wxSize startSize = dc.GetTextExtent(start), endSize = dc.GetTextExtent(end);
            dc.DrawText(start, a, height - startSize.GetHeight() - 1);
            dc.DrawText(end, width - endSize.GetWidth() - 2, height - endSize.GetHeight() - 1);
        }
        dc.DrawBitmap(wxBitmap(picture), a, 0);
    }
    return bitmap.ConvertToImage();
}
