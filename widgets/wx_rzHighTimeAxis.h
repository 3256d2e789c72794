#pragma once
// wx_rzHighTimeAxis: a horizontal strip labelling a time span, with a time
// display for the start at the left end, one for the end at the right end and
// a stretchable band between them that shows the owner's tick labels. One
// right-click menu for the whole strip
// sets the mode, zone and daylight-saving flag of both displays at once.
// GUI thread only.

#include "widgets/wx_rzHighTimeDisplay.h"

#include <functional>
#include <vector>

class wx_rzHighTimeAxis : public wxPanel, public wxRightClickMenuHandler
{
public:
    wx_rzHighTimeAxis(wxWindow* parent, const rzHighTime& start, const rzHighTime& end);
    wx_rzHighTimeAxis(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                      long style, const wxString& name, const rzHighTime& start,
                      const rzHighTime& end);
    ~wx_rzHighTimeAxis() override;

    // The strip shows times and offers a menu on a right click: no Tab stop.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    void SetStartTime(const rzHighTime& time);
    void SetEndTime(const rzHighTime& time);
    void SetTimes(const rzHighTime& start, const rzHighTime& end);
    void SetReferenceTime(const rzHighTime& time);
    // The zone of both displays, keeping their modes; hours outside [-12, 12]
    // change nothing.
    void SetTimeZone(int hours);
    void SetDST(bool daylightSaving);

    void ShowTimeStamp() { ShowMode(RZ_TIME_STAMP); }
    void ShowGMT() { ShowMode(RZ_TIME_GMT); }
    void ShowLocal() { ShowMode(RZ_TIME_LOCAL); }
    void ShowTimeZone() { ShowMode(RZ_TIME_ZONE); }
    void ShowMilliseconds() { ShowMode(RZ_TIME_MILLISECONDS); }
    void ShowSeconds() { ShowMode(RZ_TIME_SECONDS); }
    void ShowMinutes() { ShowMode(RZ_TIME_MINUTES); }
    void ShowHours() { ShowMode(RZ_TIME_HOURS); }
    void ShowDays() { ShowMode(RZ_TIME_DAYS); }

    // Off: mouse events of the strip go to the parent window instead.
    void EnablePopupMenu(bool enable) { m_popup_enabled = enable; }

    // A label of the band: its text centred on a column of the strip.
    struct TickLabel
    {
        int centre = 0; // in the strip's client coordinates
        wxString text;
    };
    // The labels the band draws; the owner chooses them to fit GetLabelRoom.
    void SetTickLabels(std::vector<TickLabel> labels);
    const std::vector<TickLabel>& GetTickLabels() const { return m_tick_labels; }
    // The band between the two displays, in the strip's client coordinates:
    // labels outside it would sit under a display.
    wxRect GetLabelRoom() const;
    // Width of a label's text as the band draws it.
    int GetTickTextWidth(const wxString& text) const;
    // How both displays show their times.
    rzHighTimeDisplaySettings GetDisplaySettings() const;
    // Called when the labels' texts or room may have changed (mode, zone,
    // daylight saving, size).
    void SetTicksChangedHandler(std::function<void()> handler)
    {
        m_ticks_changed = std::move(handler);
    }

    wx_rzHighTimeDisplay* GetStartDisplay() const { return m_start_display; }
    wx_rzHighTimeDisplay* GetEndDisplay() const { return m_end_display; }
    wxPanel* GetStretchPanel() const { return m_stretch; }
    wxMenuItem* GetDstMenuItem() const { return m_dst_item; }
    wxMenu* GetZoneMenu() const { return m_zone_menu; }

protected:
    // Pops the menu up at the mouse position; separate so a test can observe it.
    virtual void ShowRightClickMenu();

private:
    void Build(const rzHighTime& start, const rzHighTime& end);
    void ShowMode(int mode);
    void OnMouse(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnZoneMenu(wxCommandEvent& event);
    void OnPaintBand(wxPaintEvent& event);
    void OnBandSize(wxSizeEvent& event);
    void TicksChanged();

    wx_rzHighTimeDisplay* m_start_display = nullptr;
    wx_rzHighTimeDisplay* m_end_display = nullptr;
    wxPanel* m_stretch = nullptr;
    bool m_popup_enabled = true;
    wxMenuItem* m_dst_item = nullptr;
    wxMenu* m_zone_menu = nullptr;
    std::vector<TickLabel> m_tick_labels;
    std::function<void()> m_ticks_changed;

    wxDECLARE_EVENT_TABLE();
};
