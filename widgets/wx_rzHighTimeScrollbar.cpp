/*
 * Maps a span of time onto the whole-number positions of a scroll bar and back.
 * ComputeTimeScrollGeometry derives the position count, page size and scale from the ends and
 * spans; two more plain functions use that geometry to turn a time into a thumb and a thumb into a
 * time. The control stores no current time: GetTime derives it from the thumb, so it is only as
 * fine as one position. A change of range therefore reads the time first, rebuilds the geometry
 * and then places the thumb again.
 */
#include "widgets/wx_rzHighTimeScrollbar.h"

#include "widgets/wxRealScrollBar.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kScrollbarId = 0;
// Together these defaults give 360 positions, 6 per page and 0.1 positions per second.
const double kDefaultEndSeconds = 3600.0;
const double kDefaultStepSeconds = 10.0;
const double kDefaultPageSeconds = 60.0;

// a / b for spans, dividing whole and fractional seconds separately so that
// large whole seconds keep the precision of the fraction.
double SpanRatio(const rzHighTime& a, const rzHighTime& b)
{
    const double divisor = b.ToSeconds();
    return static_cast<double>(a.seconds) / divisor + a.fraction / divisor;
}

// Also turns away NaN and infinity, so a span that passes can be used as a divisor in SpanRatio.
bool IsPositiveSpan(const rzHighTime& span)
{
    const double seconds = span.ToSeconds();
    return std::isfinite(seconds) && seconds > 0.0;
}

} // namespace

rzTimeScrollGeometry ComputeTimeScrollGeometry(const rzHighTime& start, const rzHighTime& end,
                                               const rzHighTime& stepSpan,
                                               const rzHighTime& pageSpan)
{
    rzTimeScrollGeometry geometry;
    if (!IsPositiveSpan(stepSpan))
        return geometry;
    const rzHighTime span = rzHighTime::Subtract(end, start);
    // Rounding up gives a partial last step its own position: 25 s in steps of 10 s makes 3
    // positions.
    geometry.range = ScrollPositionCount(std::ceil(SpanRatio(span, stepSpan)));
    geometry.pageSize = ScrollPositionCount(std::floor(SpanRatio(pageSpan, stepSpan)));
    const double spanSeconds = span.ToSeconds();
    // The scale comes from the rounded range, not from the step, so the positions divide the span
    // evenly. With 25 s and 3 positions it is 0.12 per second, and one position stands for about
    // 8.33 s rather than 10. An empty span has range 1 and keeps the scale 0.
    if (geometry.range > 1 && spanSeconds != 0.0)
        geometry.unitsPerSecond = geometry.range / spanSeconds;
    return geometry;
}

int TimeScrollThumbForTime(const rzTimeScrollGeometry& geometry, const rzHighTime& start,
                           const rzHighTime& end, const rzHighTime& time)
{
    const rzHighTime offset = rzHighTime::Subtract(time, start);
    if (offset.seconds < 0)
        return 0;
    const int last = geometry.range - 1;
    // With the default geometry the end itself, 3600 s, maps to position 359, which reads back as
    // 3590 s.
    if (offset >= rzHighTime::Subtract(end, start))
        return last;
    const double units =
        (static_cast<double>(offset.seconds) + offset.fraction) * geometry.unitsPerSecond;
    // Written as a negated comparison so that NaN also ends here. With this and the next test, the
    // cast to int only sees values between 0 and the last position.
    if (!(units > 0.0))
        return 0;
    if (units >= static_cast<double>(last))
        return last;
    // Truncates: 125 s at 0.1 positions per second is 12.5, so the thumb goes to 12 and reads back
    // as 120 s.
    return static_cast<int>(units);
}

rzHighTime TimeScrollTimeForThumb(const rzTimeScrollGeometry& geometry, const rzHighTime& start,
                                  int thumb)
{
    // The scale is 0 while there is a single position, and the division below would fail.
    if (geometry.unitsPerSecond == 0.0)
        return start;
    return rzHighTime::AddSeconds(start, thumb / geometry.unitsPerSecond);
}

wxBEGIN_EVENT_TABLE(wx_rzHighTimeScrollbar, wxScrollBar)
    EVT_SIZE(wx_rzHighTimeScrollbar::OnSize)
    EVT_KEY_DOWN(wx_rzHighTimeScrollbar::OnKeyDown)
wxEND_EVENT_TABLE()

wx_rzHighTimeScrollbar::wx_rzHighTimeScrollbar(wxWindow* parent, const wxString& name,
                                               const wxPoint& pos, const wxSize& size, long style)
    : wxScrollBar(parent, kScrollbarId, pos, size, style | wxSB_HORIZONTAL, wxDefaultValidator,
                  name)
{
    m_start = rzHighTime::Now();
    m_end = rzHighTime::AddSeconds(m_start, kDefaultEndSeconds);
    m_step_span = rzHighTime::FromSeconds(kDefaultStepSeconds);
    m_page_span = rzHighTime::FromSeconds(kDefaultPageSeconds);
    const wxSize created = GetSize();
    m_width = created.x;
    m_height = created.y;
    // GTK scroll bars take no focus by default; this one is the panel's only
    // control, so Tab reaches it and the arrow and page keys move the time.
    SetCanFocus(true);
    // m_geometry still has its default scale of 0 here, so GetTime yields m_start and the thumb
    // begins at 0.
    UpdateScrollbar();
}

void wx_rzHighTimeScrollbar::SetStepSpan(const rzHighTime& span)
{
    if (IsPositiveSpan(span))
        m_step_span = span;
}

void wx_rzHighTimeScrollbar::SetPageSpan(const rzHighTime& span)
{
    if (IsPositiveSpan(span))
        m_page_span = span;
}

void wx_rzHighTimeScrollbar::SetTime(const rzHighTime& time)
{
    SetThumbPosition(TimeScrollThumbForTime(m_geometry, m_start, m_end, time));
}

rzHighTime wx_rzHighTimeScrollbar::GetTime() const
{
    return TimeScrollTimeForThumb(m_geometry, m_start, GetThumbPosition());
}

void wx_rzHighTimeScrollbar::UpdateScrollbar()
{
    Rebuild(GetTime());
}

void wx_rzHighTimeScrollbar::SetRange(const rzHighTime& start, const rzHighTime& end)
{
    // Must be read before the ends change, because the thumb only stands for a time together with
    // the old start and geometry.
    const rzHighTime current = GetTime();
    m_start = start;
    m_end = end;
    Rebuild(current);
}

void wx_rzHighTimeScrollbar::Rebuild(const rzHighTime& current)
{
    m_geometry = ComputeTimeScrollGeometry(m_start, m_end, m_step_span, m_page_span);
    // A thumb size of 1 lets the thumb reach range - 1, the last position TimeScrollThumbForTime
    // can return. The position is reset to 0 here, and SetTime then restores it in the new
    // geometry.
    SetScrollbar(0, 1, m_geometry.range, m_geometry.pageSize, true);
    SetTime(current);
}

void wx_rzHighTimeScrollbar::OnSize(wxSizeEvent& event)
{
    m_width = event.GetSize().x;
    m_height = event.GetSize().y;
    UpdateScrollbar();
    // Lets the base class handle the size change as well.
    event.Skip();
}

void wx_rzHighTimeScrollbar::OnKeyDown(wxKeyEvent& event)
{
    const int thumb = GetThumbPosition();
    // The highest position the thumb can take; with the thumb size of 1 set in Rebuild it is range
    // - 1.
    const int last = std::max(0, GetRange() - GetThumbSize());
    const int page = std::max(1, GetPageSize());
    int target = thumb;
    wxEventType type = wxEVT_NULL;
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_UP:
        target = thumb - 1;
        type = wxEVT_SCROLL_LINEUP;
        break;
    case WXK_RIGHT:
    case WXK_DOWN:
        target = thumb + 1;
        type = wxEVT_SCROLL_LINEDOWN;
        break;
    case WXK_PAGEUP:
        target = thumb - page;
        type = wxEVT_SCROLL_PAGEUP;
        break;
    case WXK_PAGEDOWN:
        target = thumb + page;
        type = wxEVT_SCROLL_PAGEDOWN;
        break;
    case WXK_HOME:
        target = 0;
        type = wxEVT_SCROLL_TOP;
        break;
    case WXK_END:
        target = last;
        type = wxEVT_SCROLL_BOTTOM;
        break;
    default:
        // Other keys, Tab among them, go on to their normal handling.
        event.Skip();
        return;
    }
    // The clamped value is also what the event reports: from 357 with a page of 6, Page Down aims
    // at 363 and lands on 359. At an end nothing moves, and no event is sent.
    target = std::max(0, std::min(last, target));
    if (target == thumb)
        return;
    // Moving the thumb from code sends no scroll event, so one is built below. The thumb moves
    // first, so a handler calling GetTime gets the new time.
    SetThumbPosition(target);
    wxScrollEvent scroll(type, GetId(), target, wxHORIZONTAL);
    scroll.SetEventObject(this);
    HandleWindowEvent(scroll);
}
