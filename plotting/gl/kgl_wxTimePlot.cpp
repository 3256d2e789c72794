/*
 * Keeps a time axis and a value axis in step with the canvas's view. A canvas event updates both
 * axes and then queues a change event for the parent; a value-axis event goes the other way and
 * sets the view. Times are m_ReferenceTime plus the view's x in seconds, so a new reference time
 * reaches the axis with the next UpdateTimeAxis. The tick labels come from the grid's positions,
 * and GetScreenshot draws the same labels onto its own bitmap.
 */
#include "plotting/gl/kgl_wxTimePlot.h"

#include "plotting/gl/kglTimeTickLabels.h"
#include "widgets/WidgetEvents.h"

#include <wx/dcmemory.h>

// Chained to the base table, so toolbar and menu commands still reach OnCommand.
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
    // Both axes must exist before LayoutPlot, which puts them into the sizer.
    valueAxis = new kgl_wxAxis(this, kLeftAxisId, "kgl_wxAxis");
    // Read once, so that both ends start out equal.
    const rzHighTime now = rzHighTime::Now();
    timeAxis = new wx_rzHighTimeAxis(this, 0, wxDefaultPosition, wxDefaultSize, 0,
                                     "rz_high_time_axis", now, now);
    LayoutPlot(timeAxis);
    // Set only after timeAxis is assigned and laid out, since UpdateTimeTicks uses that pointer
    // and the positions of strip and canvas.
    timeAxis->SetTicksChangedHandler([this] { UpdateTimeTicks(); });
}

void kgl_wxTimePlot::SendChange()
{
    // QueueEvent takes ownership and deletes what it is given, so it gets a heap copy and
    // changeEvent stays reusable.
    auto* event = static_cast<wxCommandEvent*>(changeEvent.Clone());
    // Read at each send, so an id given to the plot after construction is used.
    event->SetId(GetId());
    event->SetEventObject(this);
    GetEventHandler()->QueueEvent(event);
}

void kgl_wxTimePlot::UpdateTimeAxis()
{
    const kglBox& box = canvas->viewport.viewBox;
    // Negative x lies before the reference: with 12:00:00 and min.x = -30 the axis starts at
    // 11:59:30.
    const rzHighTime start = m_ReferenceTime + rzHighTime::FromSeconds(double(box.min.x));
    const rzHighTime end = m_ReferenceTime + rzHighTime::FromSeconds(double(box.max.x));
    timeAxis->SetReferenceTime(m_ReferenceTime);
    timeAxis->SetStartTime(start);
    timeAxis->SetEndTime(end);
    // After the ends, because the tick labels are fitted into the room the axis reports.
    UpdateTimeTicks();
}

void kgl_wxTimePlot::UpdateTimeTicks()
{
    const kglBox& box = canvas->viewport.viewBox;
    const double lo = box.min.x, hi = box.max.x;
    const int width = canvas->GetClientSize().x;
    std::vector<kglTimeTick> ticks;
    // The range and width checks also guard the division below. When one fails the list stays
    // empty, but the function goes on, so that outdated labels are replaced.
    if (gridLines.IsVisible() && gridLines.xGrid.shown && hi > lo && width > 0) {
        // The strip lies under the canvas: a grid line's column in the strip.
        const int offset = canvas->GetPosition().x - timeAxis->GetPosition().x;
        // Positions outside the view are dropped. The rest map linearly: with a view from 0 to 60,
        // a canvas 600 wide and offset 0, x = 15 gives column 150.
        for (double x :
             kglGridLines::GridPositions(gridLines.xGrid, lo, hi, canvas->viewport.unitsPerPixelX))
            if (x >= lo && x <= hi)
                ticks.push_back({x, offset + int((x - lo) / (hi - lo) * width)});
    }
    // The spacing of the first two ticks stands for all of them; with fewer than two there is none
    // and the step is 0.
    const double step = ticks.size() > 1 ? ticks[1].seconds - ticks[0].seconds : 0.0;
    const wxRect room = timeAxis->GetLabelRoom();
    const int gap = timeAxis->GetTickTextWidth(" ");
    // A space's width is kept free at each end. GetRight is the last pixel inside, hence the + 1:
    // room from 100 with width 200 and a gap of 4 gives 104 to 296.
    const kglTimeTickLayout layout = kglLayOutTimeTicks(
        ticks, step, m_ReferenceTime, timeAxis->GetDisplaySettings(),
        [this](const wxString& text) { return timeAxis->GetTickTextWidth(text); },
        room.GetLeft() + gap, room.GetRight() + 1 - gap, 2 * gap);
    std::vector<wx_rzHighTimeAxis::TickLabel> labels;
    for (const kglPlacedTimeTick& tick : layout.labels)
        labels.push_back({tick.centre, tick.text});
    timeAxis->SetTickLabels(std::move(labels));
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
    // Raises no axis event, so the update does not come back through OnAxisUpdated.
    UpdateValueAxis();
    SendChange();
}

void kgl_wxTimePlot::OnAxisUpdated(wxCommandEvent& event)
{
    // An event from another window with this id is passed on.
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
    // Without a canvas picture the axes alone are no screenshot; callers test the result with
    // IsOk.
    if (!picture.IsOk())
        return wxImage();
    // A hidden axis takes no room. An 800 x 600 picture with an axis 70 wide and a strip 30 high
    // makes a bitmap of 870 x 630.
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
            // The grid lines' times, at their columns of the canvas picture.
            const int offset = canvas->GetPosition().x - timeAxis->GetPosition().x;
            // Centres are columns of the strip; offset turns them into canvas columns and a shifts
            // them past the value axis. With centre 155, offset 5 and a = 70 the middle is 220, so
            // a text 40 wide starts at 200.
            for (const wx_rzHighTimeAxis::TickLabel& label : timeAxis->GetTickLabels()) {
                const wxSize size = dc.GetTextExtent(label.text);
                dc.DrawText(label.text, a + label.centre - offset - size.GetWidth() / 2,
                            height - size.GetHeight() - 1);
            }
        }
        // Drawn last, so the picture covers whatever axis drawing reaches into its area.
        dc.DrawBitmap(wxBitmap(picture), a, 0);
    }
    return bitmap.ConvertToImage();
}
