/*
 * Joins a time axis, a scroll bar and a time display to show one span and one current time.
 * Setters push the caller's values down into the children; scrolling runs the other way, from the
 * bar through OnScroll to the display and on to the parent. The panel stores no times of its own:
 * the bar is asked for the range and for the scrolled time.
 */
#include "widgets/wx_rzHighTimeControlPanel.h"

#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(wx_rzHighTimeControlPanel, wxPanel)
    EVT_COMMAND_SCROLL(0, wx_rzHighTimeControlPanel::OnScroll)
wxEND_EVENT_TABLE()

wx_rzHighTimeControlPanel::wx_rzHighTimeControlPanel(wxWindow* parent, wxWindowID id,
                                                     const wxPoint& pos, const wxSize& size,
                                                     long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style | wxTAB_TRAVERSAL, name)
{
    CreateControls();
}

void wx_rzHighTimeControlPanel::CreateControls()
{
    if (m_axis != nullptr)
        return;
    // Read once, so both ends of the axis and the display start from the same instant.
    const rzHighTime now = rzHighTime::Now();
    m_axis = new wx_rzHighTimeAxis(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL, wxT("rz_high_time_axis"), now, now);
    m_scrollbar = new wx_rzHighTimeScrollbar(this, wxT("rzHighTimeScrollBar"));
    m_display = new wx_rzHighTimeDisplay(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL | wxALIGN_CENTRE_HORIZONTAL,
                                         wxT("rz_high_time_display_panel"), now);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_axis, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_scrollbar, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_display, 0, wxALIGN_CENTRE_HORIZONTAL);
    SetSizer(sizer);
}

void wx_rzHighTimeControlPanel::SetStartTime(const rzHighTime& time)
{
    // The other end is read back from the bar. To move both ends use SetRange: going from 0-10 to
    // 20-30 with SetStartTime first would pass through the reversed range 20-10.
    m_scrollbar->SetRange(time, m_scrollbar->GetEnd());
    m_axis->SetStartTime(time);
}

void wx_rzHighTimeControlPanel::SetEndTime(const rzHighTime& time)
{
    m_scrollbar->SetRange(m_scrollbar->GetStart(), time);
    m_axis->SetEndTime(time);
}

void wx_rzHighTimeControlPanel::SetRange(const rzHighTime& start, const rzHighTime& end)
{
    m_scrollbar->SetRange(start, end);
    m_axis->SetTimes(start, end);
}

void wx_rzHighTimeControlPanel::SetReferenceTime(const rzHighTime& time)
{
    m_display->SetReferenceTime(time);
    m_axis->SetReferenceTime(time);
}

void wx_rzHighTimeControlPanel::SetCurrentTime(const rzHighTime& time)
{
    m_scrollbar->SetTime(time);
    m_display->SetTime(time);
}

void wx_rzHighTimeControlPanel::SetStepSpan(const rzHighTime& span)
{
    m_scrollbar->SetStepSpan(span);
    m_scrollbar->UpdateScrollbar();
}

void wx_rzHighTimeControlPanel::SetPageSpan(const rzHighTime& span)
{
    m_scrollbar->SetPageSpan(span);
    m_scrollbar->UpdateScrollbar();
}

void wx_rzHighTimeControlPanel::OnScroll(wxScrollEvent& event)
{
    // The event table matches by id alone, so a scroll event from another control with that id is
    // passed on unchanged.
    if (event.GetEventObject() != m_scrollbar) {
        event.Skip();
        return;
    }
    // Updated before the event travels on, so a handler in the parent already finds the new time
    // in the display.
    m_display->SetTime(m_scrollbar->GetTime());
    // Re-addressed and passed on once: a scroll event propagates upwards by
    // itself, so the parent receives it under the panel's id.
    event.SetId(GetId());
    event.SetEventObject(this);
    // Without Skip the event would end here and the parent would not hear of the scroll.
    event.Skip();
}
