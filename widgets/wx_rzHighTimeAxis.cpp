/*
 * Keeps two time displays and a painted band between them in step. The menu commands and the
 * public setters for mode, zone and daylight saving meet in ShowMode, SetTimeZone and SetDST,
 * which update the menu's check mark and both displays and then call the owner's handler. From
 * there the owner can read GetDisplaySettings and GetLabelRoom, compute new labels and pass them
 * to SetTickLabels; the band draws them at its next paint. The strip computes no labels itself.
 */
#include "widgets/wx_rzHighTimeAxis.h"

#include "core/TextUtilities.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

namespace {

// The empty band between the two times: room for the mouse, no Tab stop.
class StripSpacerPanel : public wxPanel
{
public:
    using wxPanel::wxPanel;
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

} // namespace

wxBEGIN_EVENT_TABLE(wx_rzHighTimeAxis, wxPanel)
    EVT_MOUSE_EVENTS(wx_rzHighTimeAxis::OnMouse)
    EVT_MENU_RANGE(RZ_TIME_MENU_FIRST, RZ_TIME_MENU_LAST, wx_rzHighTimeAxis::OnMenu)
    EVT_MENU_RANGE(RZ_TIME_MENU_ZONE_FIRST, RZ_TIME_MENU_ZONE_LAST, wx_rzHighTimeAxis::OnZoneMenu)
wxEND_EVENT_TABLE()

wx_rzHighTimeAxis::wx_rzHighTimeAxis(wxWindow* parent, const rzHighTime& start,
                                     const rzHighTime& end)
    : wx_rzHighTimeAxis(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                        wxT("panel"), start, end)
{}

wx_rzHighTimeAxis::wx_rzHighTimeAxis(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name,
                                     const rzHighTime& start, const rzHighTime& end)
    : wxPanel(parent, id, pos, size, style | wxTAB_TRAVERSAL, name)
{
    Build(start, end);
}

void wx_rzHighTimeAxis::Build(const rzHighTime& start, const rzHighTime& end)
{
    // Fills m_dst_item and m_zone_menu, which SetDST and SetTimeZone dereference, so it has to
    // precede the calls at the end of Build.
    SetRightClickMenu(CreateHighTimeMenu(m_dst_item, m_zone_menu));

    m_start_display = new wx_rzHighTimeDisplay(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                               wxTAB_TRAVERSAL, wxT("start"), start);
    m_stretch = new StripSpacerPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER,
                                     wxT("stretch"));
    m_end_display = new wx_rzHighTimeDisplay(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxTAB_TRAVERSAL | wxALIGN_RIGHT, wxT("end"), end);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 0 leaves the displays at the width they ask for; the band, with proportion 1,
    // takes what remains.
    sizer->Add(m_start_display, 0, wxLEFT, 5);
    // The band takes the strip's whole height: its labels stand level with the times.
    sizer->Add(m_stretch, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->Add(m_end_display, 0, wxRIGHT, 5);
    SetSizer(sizer);

    // The strip has one menu: the displays hand their mouse events to it.
    m_start_display->EnablePopupMenu(false);
    m_end_display->EnablePopupMenu(false);
    for (wxWindow* child :
         {static_cast<wxWindow*>(m_start_display), static_cast<wxWindow*>(m_stretch),
          static_cast<wxWindow*>(m_end_display)}) {
        // Mouse events do not climb to the parent window by themselves, so the strip's handler is
        // bound on each child.
        child->Bind(wxEVT_RIGHT_DOWN, &wx_rzHighTimeAxis::OnMouse, this);
        child->Bind(wxEVT_RIGHT_UP, &wx_rzHighTimeAxis::OnMouse, this);
    }

    m_stretch->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Bound to the band rather than listed in the event table, which would catch the strip's own
    // paint events instead.
    m_stretch->Bind(wxEVT_PAINT, &wx_rzHighTimeAxis::OnPaintBand, this);
    m_stretch->Bind(wxEVT_SIZE, &wx_rzHighTimeAxis::OnBandSize, this);

    // These need the menu, the displays and the sizer in place. No handler can be set yet, so
    // their TicksChanged calls do nothing.
    ShowDays();
    SetTimeZone(GetLocalStandardTimeOffsetHours());
    SetDST(IsLocalDaylightSavingNow());
}

wx_rzHighTimeAxis::~wx_rzHighTimeAxis()
{
    // The children are destroyed later, by the base class, when this class's members are already
    // gone. Clearing the handler and unbinding here keeps a late paint, size or mouse event from
    // reaching them.
    m_ticks_changed = nullptr;
    m_stretch->Unbind(wxEVT_PAINT, &wx_rzHighTimeAxis::OnPaintBand, this);
    m_stretch->Unbind(wxEVT_SIZE, &wx_rzHighTimeAxis::OnBandSize, this);
    for (wxWindow* child :
         {static_cast<wxWindow*>(m_start_display), static_cast<wxWindow*>(m_stretch),
          static_cast<wxWindow*>(m_end_display)}) {
        // Event, method and object must match the Bind in Build, or the binding stays.
        child->Unbind(wxEVT_RIGHT_DOWN, &wx_rzHighTimeAxis::OnMouse, this);
        child->Unbind(wxEVT_RIGHT_UP, &wx_rzHighTimeAxis::OnMouse, this);
    }
}

void wx_rzHighTimeAxis::SetStartTime(const rzHighTime& time)
{
    m_start_display->SetTime(time);
}

void wx_rzHighTimeAxis::SetEndTime(const rzHighTime& time)
{
    m_end_display->SetTime(time);
}

// New times do not call the ticks handler from here; labels for the new span have to come through
// SetTickLabels.
void wx_rzHighTimeAxis::SetTimes(const rzHighTime& start, const rzHighTime& end)
{
    SetStartTime(start);
    SetEndTime(end);
}

void wx_rzHighTimeAxis::SetReferenceTime(const rzHighTime& time)
{
    m_start_display->SetReferenceTime(time);
    m_end_display->SetReferenceTime(time);
}

void wx_rzHighTimeAxis::SetTimeZone(int hours)
{
    // Checked before the menu is touched, so no id is built for an hour the menu does not offer.
    if (hours < kHighTimeZoneMin || hours > kHighTimeZoneMax)
        return;
    m_zone_menu->Check(HighTimeZoneMenuId(hours), true);
    m_start_display->SetZoneHours(hours);
    m_end_display->SetZoneHours(hours);
    TicksChanged();
}

void wx_rzHighTimeAxis::SetDST(bool daylightSaving)
{
    m_dst_item->Check(daylightSaving);
    m_start_display->SetDST(daylightSaving);
    m_end_display->SetDST(daylightSaving);
    TicksChanged();
}

void wx_rzHighTimeAxis::ShowMode(int mode)
{
    m_start_display->SetDisplayMode(mode);
    m_end_display->SetDisplayMode(mode);
    GetRightClickMenu()->Check(HighTimeModeMenuId(mode), true);
    // Another mode may need other display widths. Laying out first lets the handler read the new
    // label room; if the band is resized by it, OnBandSize calls the handler as well, so it must
    // bear being called twice for one change.
    Layout();
    TicksChanged();
}

void wx_rzHighTimeAxis::TicksChanged()
{
    // Calling an empty std::function would throw.
    if (m_ticks_changed)
        m_ticks_changed();
}

void wx_rzHighTimeAxis::SetTickLabels(std::vector<TickLabel> labels)
{
    // Replaces the whole list, so an empty one clears the band. TicksChanged is not called, which
    // lets the handler call this method without recursion.
    m_tick_labels = std::move(labels);
    m_stretch->Refresh();
}

wxRect wx_rzHighTimeAxis::GetLabelRoom() const
{
    // A child's rectangle is relative to its parent, which puts it in the same coordinates as
    // TickLabel::centre.
    return m_stretch->GetRect();
}

int wx_rzHighTimeAxis::GetTickTextWidth(const wxString& text) const
{
    // Measured in the band's font, the one OnPaintBand selects, so the width matches the drawn
    // text.
    return m_stretch->GetTextExtent(text).x;
}

rzHighTimeDisplaySettings wx_rzHighTimeAxis::GetDisplaySettings() const
{
    rzHighTimeDisplaySettings settings;
    // The start display speaks for both, which holds as long as modes, zones and daylight saving
    // are changed through the strip and not on one display alone.
    settings.mode = m_start_display->GetDisplayMode();
    settings.zoneHours = m_start_display->GetTimeZone();
    settings.daylightSaving = m_start_display->GetDST();
    settings.format = m_start_display->GetFormat();
    return settings;
}

void wx_rzHighTimeAxis::OnPaintBand(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_stretch);
    dc.SetBackground(wxBrush(m_stretch->GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(m_stretch->GetFont());
    // The labels take the colour of the times beside them.
    dc.SetTextForeground(m_start_display->GetTextControl()->GetForegroundColour());
    const int left = m_stretch->GetPosition().x;
    const int height = m_stretch->GetClientSize().y;
    for (const TickLabel& label : m_tick_labels) {
        const wxSize size = dc.GetTextExtent(label.text);
        // Centres are in strip coordinates, drawing is in band coordinates. With centre 200, the
        // band at 80 and a text 31 wide, drawing starts at 200 - 80 - 15 = 105 and the text's
        // middle column is 120.
        dc.DrawText(label.text, label.centre - left - size.x / 2, (height - size.y) / 2);
    }
}

void wx_rzHighTimeAxis::OnBandSize(wxSizeEvent& event)
{
    // Lets the band's default size handling run too.
    event.Skip();
    // The band moves with the displays' widths as well as with the strip's.
    TicksChanged();
}

void wx_rzHighTimeAxis::ShowRightClickMenu()
{
    PopupMenu(GetRightClickMenu());
}

void wx_rzHighTimeAxis::OnMouse(wxMouseEvent& event)
{
    // Serves the strip's own mouse events and the right clicks bound on the children; the menu
    // opens only when the routing returns true.
    if (RouteHighTimeMouse(this, *this, m_popup_enabled, event))
        ShowRightClickMenu();
}

void wx_rzHighTimeAxis::OnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    // A mode's menu id is taken to be its value plus one, and the test needs RZ_TIME_STAMP to have
    // the lowest id and RZ_TIME_DAYS the highest.
    if (id >= HighTimeModeMenuId(RZ_TIME_STAMP) && id <= HighTimeModeMenuId(RZ_TIME_DAYS))
        ShowMode(id - 1);
    else if (id == RZ_TIME_MENU_DST)
        SetDST(m_dst_item->IsChecked());
}

void wx_rzHighTimeAxis::OnZoneMenu(wxCommandEvent& event)
{
    // Undoes HighTimeZoneMenuId: the id less the offset is the hour, negative for zones west of
    // GMT.
    SetTimeZone(event.GetId() - RZ_TIME_MENU_ZONE_OFFSET);
}
