/*
 * Shows one time as a line of text in a panel and lets a right-click menu change how it is read.
 * The setters for time, mode, zone, flag and format store a value and then call UpdateDisplay,
 * which formats the text, checks the mode's menu item and lays out again if the label's size
 * changed. The menu keeps its own check marks for mode, zone and daylight saving, so code that
 * changes one of those fields has to keep the matching item in step. Right clicks on the panel and
 * on its label meet in OnMouse, which pops up the menu or leaves the event to the parent.
 */
#include "widgets/wx_rzHighTimeDisplay.h"

#include "core/TextUtilities.h"

#include <wx/sizer.h>

namespace {

struct ModeItem
{
    const char* label;
    const char* help;
};

// Labels and help texts of the nine modes, in mode order.
const ModeItem kModeItems[] = {
    {"Time Stamp", "Show raw time stamp"},
    {"GMT", "Formatted for GMT/UTC time."},
    {"Local", "Formatted for local time."},
    {"Time Zone", "Formmated for selected time zone"},
    {"Milliseconds", "Milliseconds since some time."},
    {"Seconds", "Seconds since some time."},
    {"Minutes", "Minitues since some time."},
    {"Hours", "Hours since some time."},
    {"Days", "Days since some time."},
};

bool IsValidZone(int hours)
{
    return hours >= kHighTimeZoneMin && hours <= kHighTimeZoneMax;
}

} // namespace

// wxWidgets groups adjacent radio items and a separator ends the group, so the modes and the zones
// must each be appended without a break. The sub-menu and the DST item belong to the returned
// menu, so both handed-out pointers are valid only while that menu lives.
wxMenu* CreateHighTimeMenu(wxMenuItem*& dstItem, wxMenu*& zoneMenu)
{
    auto* menu = new wxMenu;
    for (int mode = RZ_TIME_STAMP; mode <= RZ_TIME_DAYS; ++mode)
        menu->AppendRadioItem(HighTimeModeMenuId(mode), kModeItems[mode].label,
                              kModeItems[mode].help);
    menu->AppendSeparator();
    zoneMenu = new wxMenu;
    for (int zone = kHighTimeZoneMin; zone <= kHighTimeZoneMax; ++zone)
        zoneMenu->AppendRadioItem(HighTimeZoneMenuId(zone), wxString::Format("%d", zone),
                                  wxEmptyString);
    zoneMenu->AppendSeparator();
    dstItem = zoneMenu->AppendCheckItem(RZ_TIME_MENU_DST, "DST",
                                        "Whether the region is in daylight savings or now.");
    menu->AppendSubMenu(zoneMenu, "Time Zone", "Select a specific timezone");
    return menu;
}

// Converts through screen coordinates, because the event may come from a child such as the label,
// whose origin differs from the target's.
wxPoint MousePositionIn(wxWindow* target, const wxMouseEvent& event)
{
    wxWindow* origin = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (origin == nullptr || origin == target || target == nullptr)
        return event.GetPosition();
    return target->ScreenToClient(origin->ClientToScreen(event.GetPosition()));
}

bool RouteHighTimeMouse(wxWindow* window, wxRightClickMenuHandler& handler, bool popupEnabled,
                        const wxMouseEvent& event)
{
    // Works on a copy because the caller's event is const. The position is computed from the
    // original, whose source still names the window it is relative to.
    wxMouseEvent local(event);
    local.SetPosition(MousePositionIn(window, event));
    local.SetEventObject(window);
    if (!popupEnabled) {
        // Mouse events do not propagate to parents by themselves, so the copy is handed over
        // directly. Its position stays in window's coordinates; a parent can convert it with
        // MousePositionIn, as window is now the source.
        if (window->GetParent() != nullptr)
            window->GetParent()->GetEventHandler()->ProcessEvent(local);
        return false;
    }
    return handler.TakeRightClick(local);
}

// The first range takes the mode ids 1 to 9 and the DST id 10, the second the zone ids from 13.
// New menu ids must fall in the range whose handler knows them.
wxBEGIN_EVENT_TABLE(wx_rzHighTimeDisplay, wxPanel)
    EVT_MOUSE_EVENTS(wx_rzHighTimeDisplay::OnMouse)
    EVT_MENU_RANGE(RZ_TIME_MENU_FIRST, RZ_TIME_MENU_LAST, wx_rzHighTimeDisplay::OnMenu)
    EVT_MENU_RANGE(RZ_TIME_MENU_ZONE_FIRST, RZ_TIME_MENU_ZONE_LAST,
                   wx_rzHighTimeDisplay::OnZoneMenu)
wxEND_EVENT_TABLE()

wx_rzHighTimeDisplay::wx_rzHighTimeDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                           const wxSize& size, long style, const wxString& name,
                                           const rzHighTime& time)
    : wxPanel(parent, id, pos, size, (style & ~wxALIGN_MASK) | wxTAB_TRAVERSAL, name)
{
    // The order matters: creating the menu fills m_dst_item and m_zone_menu, CreateControls fills
    // m_text, and the closing UpdateDisplay needs both menu and label.
    Init();
    SetRightClickMenu(CreateHighTimeMenu(m_dst_item, m_zone_menu));
    CreateControls(style);
    m_time = time;
    m_mode = RZ_TIME_DAYS;
    const int localZone = GetLocalStandardTimeOffsetHours();
    if (IsValidZone(localZone)) {
        m_zone = static_cast<int8_t>(localZone);
        CheckZoneItem(localZone);
    }
    m_dst = IsLocalDaylightSavingNow();
    m_dst_item->Check(m_dst);
    UpdateDisplay();
}

wx_rzHighTimeDisplay::~wx_rzHighTimeDisplay()
{
    // The base class destroys the label after this part of the object is gone, so the handlers
    // bound to this object are detached first.
    m_text->Unbind(wxEVT_RIGHT_DOWN, &wx_rzHighTimeDisplay::OnMouse, this);
    m_text->Unbind(wxEVT_RIGHT_UP, &wx_rzHighTimeDisplay::OnMouse, this);
}

void wx_rzHighTimeDisplay::Init()
{
    m_time = rzHighTime::Now();
    m_reference = rzHighTime();
    m_mode = RZ_TIME_DAYS;
    m_format = wxT("%x %X");
    m_popup_enabled = true;
    m_zone = 0;
    m_dst = false;
}

void wx_rzHighTimeDisplay::CreateControls(long style)
{
    const long alignment = style & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL);
    m_text = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              alignment, wxT("text"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_text, 1, alignment);
    SetSizer(sizer);
    // A click on the label does not reach the panel's event table, since mouse events stay with
    // the window under the pointer. Binding both halves of the right click here makes the label
    // behave like the panel.
    m_text->Bind(wxEVT_RIGHT_DOWN, &wx_rzHighTimeDisplay::OnMouse, this);
    m_text->Bind(wxEVT_RIGHT_UP, &wx_rzHighTimeDisplay::OnMouse, this);
}

rzHighTimeDisplaySettings wx_rzHighTimeDisplay::Settings() const
{
    rzHighTimeDisplaySettings settings;
    settings.mode = m_mode;
    settings.zoneHours = m_zone;
    settings.daylightSaving = m_dst;
    settings.format = m_format;
    return settings;
}

void wx_rzHighTimeDisplay::SetTime(const rzHighTime& time)
{
    m_time = time;
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::SetReferenceTime(const rzHighTime& time)
{
    m_reference = time;
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::SetDisplayMode(int mode)
{
    if (!IsValidHighTimeDisplayMode(mode))
        return;
    m_mode = mode;
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::SetDST(bool daylightSaving)
{
    m_dst = daylightSaving;
    m_dst_item->Check(daylightSaving);
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::SetTimeZone(int hours, bool daylightSaving)
{
    // Checked before anything is stored, so a bad zone leaves the flag and the mode alone too. It
    // also keeps the narrowing to int8_t within range.
    if (!IsValidZone(hours))
        return;
    m_dst = daylightSaving;
    m_zone = static_cast<int8_t>(hours);
    m_dst_item->Check(daylightSaving);
    CheckZoneItem(hours);
    m_mode = RZ_TIME_ZONE;
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::SetZoneHours(int hours)
{
    if (!IsValidZone(hours))
        return;
    m_zone = static_cast<int8_t>(hours);
    CheckZoneItem(hours);
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::SetFormat(const wxString& format)
{
    m_format = format;
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::CheckZoneItem(int hours)
{
    m_zone_menu->Check(HighTimeZoneMenuId(hours), true);
}

void wx_rzHighTimeDisplay::UpdateDisplay()
{
    m_difference = rzHighTime::Subtract(m_time, m_reference);
    const wxString text = FormatHighTimeDisplay(m_time, m_reference, Settings());
    // Done before the early return, so the radio mark follows the mode even when two modes give
    // the same text.
    GetRightClickMenu()->Check(HighTimeModeMenuId(m_mode), true);
    // Skips the relayout when nothing visible changed. The LabelText calls treat an ampersand as
    // plain text, so one in the format is neither lost nor taken for a mnemonic.
    if (text == m_text->GetLabelText())
        return;
    const wxSize before = m_text->GetBestSize();
    m_text->SetLabelText(text);
    // A longer text needs room: let this panel and its parent lay out again.
    if (m_text->GetBestSize() != before) {
        // The cached best size must be dropped first, or the parent's sizer would go on using the
        // old one.
        InvalidateBestSize();
        Layout();
        if (GetParent() != nullptr && GetParent()->GetSizer() != nullptr)
            GetParent()->Layout();
    }
}

void wx_rzHighTimeDisplay::ShowRightClickMenu()
{
    PopupMenu(GetRightClickMenu());
}

void wx_rzHighTimeDisplay::OnMouse(wxMouseEvent& event)
{
    if (RouteHighTimeMouse(this, *this, m_popup_enabled, event))
        ShowRightClickMenu();
}

void wx_rzHighTimeDisplay::OnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == HighTimeModeMenuId(RZ_TIME_ZONE))
        SetTimeZone(m_zone, m_dst);
    else if (id >= HighTimeModeMenuId(RZ_TIME_STAMP) && id <= HighTimeModeMenuId(RZ_TIME_DAYS))
        m_mode = id - 1;
    else if (id == RZ_TIME_MENU_DST)
        SetDST(m_dst_item->IsChecked());
    UpdateDisplay();
}

void wx_rzHighTimeDisplay::OnZoneMenu(wxCommandEvent& event)
{
    // Reverses HighTimeZoneMenuId: id 13 gives -12 and id 37 gives 12. The event range also lets
    // 38 through, which gives 13 and is rejected below. Unlike SetTimeZone, this keeps the current
    // mode.
    const int zone = event.GetId() - RZ_TIME_MENU_ZONE_OFFSET;
    if (IsValidZone(zone)) {
        m_zone = static_cast<int8_t>(zone);
        CheckZoneItem(zone);
    }
    UpdateDisplay();
}
