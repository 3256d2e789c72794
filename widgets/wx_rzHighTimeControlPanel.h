#pragma once
// wx_rzHighTimeControlPanel: a time axis showing a start and an end, a time
// scroll bar between them and a display of the time under the thumb. Every
// scroll of the bar reaches the panel's parent once, under the panel's id and
// with the panel as its source. GUI thread only.

#include "widgets/wx_rzHighTimeAxis.h"
#include "widgets/wx_rzHighTimeDisplay.h"
#include "widgets/wx_rzHighTimeScrollbar.h"

#include <wx/panel.h>

class wx_rzHighTimeControlPanel : public wxPanel
{
public:
    wx_rzHighTimeControlPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                              const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                              const wxString& name = wxT("rz_high_time_display_panel"));

    void SetStartTime(const rzHighTime& time);
    void SetEndTime(const rzHighTime& time);
    void SetRange(const rzHighTime& start, const rzHighTime& end);
    // Reference of the current-time display and of both axis displays.
    void SetReferenceTime(const rzHighTime& time);
    // Scroll-bar position and current-time display.
    void SetCurrentTime(const rzHighTime& time);
    // Spans that are not positive are ignored.
    void SetStepSpan(const rzHighTime& span);
    void SetStepSpan(double seconds) { SetStepSpan(rzHighTime::FromSeconds(seconds)); }
    void SetPageSpan(const rzHighTime& span);
    void SetPageSpan(double seconds) { SetPageSpan(rzHighTime::FromSeconds(seconds)); }

    // Builds the axis, the bar and the display; the constructor already has,
    // so later calls do nothing.
    void CreateControls();

    wx_rzHighTimeAxis* GetTimeAxis() const { return m_axis; }
    wx_rzHighTimeScrollbar* GetScrollbar() const { return m_scrollbar; }
    wx_rzHighTimeDisplay* GetCurrentTimeDisplay() const { return m_display; }

private:
    void OnScroll(wxScrollEvent& event);

    wx_rzHighTimeAxis* m_axis = nullptr;
    wx_rzHighTimeScrollbar* m_scrollbar = nullptr;
    wx_rzHighTimeDisplay* m_display = nullptr;

    wxDECLARE_EVENT_TABLE();
};
