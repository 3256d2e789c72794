#pragma once
// wx_rzHighTimeScrollbar: a horizontal scroll bar whose thumb stands for a time
// between a start and an end, moving in steps of a chosen span (10 s by
// default) with a page of a chosen span (60 s). The arithmetic is in the
// plain functions below. GUI thread only.

#include "core/rzHighTime.h"

#include <wx/scrolbar.h>

// Thumb positions of a time scroll bar.
struct rzTimeScrollGeometry
{
    int range = 1;               // positions, at least 1
    int pageSize = 1;            // positions per page, at least 1
    double unitsPerSecond = 0.0; // range / span in seconds; 0 while the range is 1
};

// range = |ceil(span / step)| and page = |floor(page span / step)|, each at
// least 1 and at most INT_MAX. A step span that is not positive and finite
// gives a range and page of 1.
rzTimeScrollGeometry ComputeTimeScrollGeometry(const rzHighTime& start, const rzHighTime& end,
                                               const rzHighTime& stepSpan,
                                               const rzHighTime& pageSpan);

// The thumb for a time: 0 before the start, the last position at or after the
// end, otherwise the offset in units truncated.
int TimeScrollThumbForTime(const rzTimeScrollGeometry& geometry, const rzHighTime& start,
                           const rzHighTime& end, const rzHighTime& time);

// start + thumb / units per second; the start while the range is 1.
rzHighTime TimeScrollTimeForThumb(const rzTimeScrollGeometry& geometry, const rzHighTime& start,
                                  int thumb);

class wx_rzHighTimeScrollbar : public wxScrollBar
{
public:
    // Id 0; start = now, end = start + 3600 s, step 10 s, page 60 s.
    explicit wx_rzHighTimeScrollbar(wxWindow* parent,
                                    const wxString& name = wxT("rzHighTimeScrollBar"),
                                    const wxPoint& pos = wxDefaultPosition,
                                    const wxSize& size = wxDefaultSize,
                                    long style = wxSB_HORIZONTAL);

    // Moves the thumb to the time.
    void SetTime(const rzHighTime& time);
    // The time of the thumb.
    rzHighTime GetTime() const;
    // Recomputes range, page and units per second, keeping the current time.
    void UpdateScrollbar();

    // New ends, recomputed at once; the thumb keeps the time it showed.
    void SetRange(const rzHighTime& start, const rzHighTime& end);

    // These store only; call UpdateScrollbar afterwards. Spans that are not
    // positive are ignored.
    void SetStart(const rzHighTime& start) { m_start = start; }
    void SetEnd(const rzHighTime& end) { m_end = end; }
    void SetStepSpan(const rzHighTime& span);
    void SetPageSpan(const rzHighTime& span);

    const rzHighTime& GetStart() const { return m_start; }
    const rzHighTime& GetEnd() const { return m_end; }
    const rzHighTime& GetStepSpan() const { return m_step_span; }
    const rzHighTime& GetPageSpan() const { return m_page_span; }
    const rzTimeScrollGeometry& GetGeometry() const { return m_geometry; }
    wxSize GetLastSize() const { return wxSize(m_width, m_height); }

private:
    void Rebuild(const rzHighTime& current);
    void OnSize(wxSizeEvent& event);
    // Arrow, page, Home and End keys move the thumb as the mouse would.
    void OnKeyDown(wxKeyEvent& event);

    rzHighTime m_start;
    rzHighTime m_end;
    rzHighTime m_step_span;
    rzHighTime m_page_span;
    rzTimeScrollGeometry m_geometry;
    int m_width = 0;
    int m_height = 0;

    wxDECLARE_EVENT_TABLE();
};
