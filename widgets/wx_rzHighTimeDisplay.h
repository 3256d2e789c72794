#pragma once
// wx_rzHighTimeDisplay: a small panel showing one rzHighTime as a line of text
// in one of nine modes (raw stamp, UTC, local, a chosen zone, or the time
// elapsed since a reference in ms, s, min, h or days). A right click offers
// the mode, the zone (whole hours -12 to +12) and the daylight-saving flag.
// GUI thread only.

#include "core/rzHighTime.h"
#include "widgets/rzHighTimeText.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>

// Menu ids of the time display and the time axis.
enum
{
    RZ_TIME_MENU_FIRST = 0,
    RZ_TIME_MENU_DST = 10,
    RZ_TIME_MENU_LAST = 12,
    // Zone items: id = zone + RZ_TIME_MENU_ZONE_OFFSET, so -12..12 is 13..37.
    RZ_TIME_MENU_ZONE_OFFSET = 25,
    RZ_TIME_MENU_ZONE_FIRST = 13,
    RZ_TIME_MENU_ZONE_LAST = 38
};

inline int HighTimeModeMenuId(int mode)
{
    return mode + 1;
}
inline int HighTimeZoneMenuId(int zone)
{
    return zone + RZ_TIME_MENU_ZONE_OFFSET;
}

// The popup menu shared by the display and the axis: nine mode radio items,
// a separator and the "Time Zone" sub-menu (25 zone radio items, a separator
// and the "DST" check item). Returns the menu and hands out the DST item and
// the sub-menu.
wxMenu* CreateHighTimeMenu(wxMenuItem*& dstItem, wxMenu*& zoneMenu);

// The position of a mouse event in target's client coordinates; the event's
// position is taken in the coordinates of its event object (a window), or of
// target when it has none.
wxPoint MousePositionIn(wxWindow* target, const wxMouseEvent& event);

// The mouse protocol of the display and the axis. With the popup off, the event
// goes to window's parent with window as its source; otherwise the right-click
// protocol runs on it in window's coordinates. True when the menu is due.
bool RouteHighTimeMouse(wxWindow* window, wxRightClickMenuHandler& handler, bool popupEnabled,
                        const wxMouseEvent& event);

class wx_rzHighTimeDisplay : public wxPanel, public wxRightClickMenuHandler
{
public:
    // The style's alignment bits (wxALIGN_RIGHT, wxALIGN_CENTRE_HORIZONTAL)
    // align the text.
    explicit wx_rzHighTimeDisplay(wxWindow* parent, wxWindowID id = wxID_ANY,
                                  const wxPoint& pos = wxDefaultPosition,
                                  const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                  const wxString& name = wxT("panel"),
                                  const rzHighTime& time = rzHighTime::Now());
    ~wx_rzHighTimeDisplay() override;

    // A read-only text: Tab passes it by.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Now, reference zero, days mode, format "%x %X", popup on, zone 0, no DST.
    void Init();

    void SetTime(const rzHighTime& time);
    void SetReferenceTime(const rzHighTime& time);
    // Modes outside RZ_TIME_STAMP..RZ_TIME_DAYS are ignored.
    void SetDisplayMode(int mode);
    void SetDST(bool daylightSaving);
    // Zone and flag, and switches to RZ_TIME_ZONE; hours outside [-12, 12]
    // change nothing.
    void SetTimeZone(int hours, bool daylightSaving);
    // The zone alone, keeping the mode (the time axis sets its displays' zone
    // this way); hours outside [-12, 12] change nothing.
    void SetZoneHours(int hours);
    // strftime format of the calendar modes.
    void SetFormat(const wxString& format);
    // Off: mouse events go to the parent window instead (with this display as
    // their source).
    void EnablePopupMenu(bool enable) { m_popup_enabled = enable; }

    wxString GetText() const { return m_text->GetLabelText(); }
    const rzHighTime& GetTime() const { return m_time; }
    const rzHighTime& GetReferenceTime() const { return m_reference; }
    const rzHighTime& GetDifference() const { return m_difference; }
    int GetDisplayMode() const { return m_mode; }
    int GetTimeZone() const { return m_zone; }
    bool GetDST() const { return m_dst; }
    const wxString& GetFormat() const { return m_format; }
    bool IsPopupMenuEnabled() const { return m_popup_enabled; }
    wxStaticText* GetTextControl() const { return m_text; }
    wxMenuItem* GetDstMenuItem() const { return m_dst_item; }
    wxMenu* GetZoneMenu() const { return m_zone_menu; }

    // Formats the time by the mode and shows it.
    void UpdateDisplay();

protected:
    // Pops the menu up at the mouse position; separate so a test can observe it.
    virtual void ShowRightClickMenu();

private:
    void CreateControls(long style);
    rzHighTimeDisplaySettings Settings() const;
    void OnMouse(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnZoneMenu(wxCommandEvent& event);
    void CheckZoneItem(int hours);

    rzHighTime m_time;
    rzHighTime m_reference;
    int8_t m_zone = 0;
    bool m_dst = false;
    rzHighTime m_difference;
    int m_mode = RZ_TIME_DAYS;
    wxString m_format;
    wxStaticText* m_text = nullptr;
    bool m_popup_enabled = true;
    wxMenuItem* m_dst_item = nullptr;
    wxMenu* m_zone_menu = nullptr;

    wxDECLARE_EVENT_TABLE();
};
