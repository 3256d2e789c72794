/*
 * Turns mouse input on two stacked buttons into spin events. Two values drive it: m_held, the
 * arrow pressed, and m_under, the arrow below the pointer, both +1, -1 or 0. A press sets both,
 * captures the mouse, arms a one-shot timer and sends the first step; a tick re-arms the timer and
 * steps only while the two values agree. Releasing the button or losing the capture stops the
 * timer and clears m_held. Painting reads the same two values, so the handlers change them and
 * call Refresh.
 */
#include "widgets/wxSpinArrows.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>

#include <algorithm>

namespace {

wxColour Mix(const wxColour& a, const wxColour& b, double share_of_b)
{
    auto channel = [share_of_b](unsigned char x, unsigned char y) {
        // The difference is an int, so darkening works too, and 0.5 rounds before the cut: 200
        // mixed with 100 at 0.25 gives 175.5, stored as 175.
        return static_cast<unsigned char>(x + (y - x) * share_of_b + 0.5);
    };
    return wxColour(channel(a.Red(), b.Red()), channel(a.Green(), b.Green()),
                    channel(a.Blue(), b.Blue()));
}

} // namespace

wxBEGIN_EVENT_TABLE(wxSpinArrows, wxWindow)
    EVT_PAINT(wxSpinArrows::OnPaint)
    EVT_LEFT_DOWN(wxSpinArrows::OnLeftDown)
    // A quick second click arrives as a double click: it steps like the first.
    EVT_LEFT_DCLICK(wxSpinArrows::OnLeftDown)
    EVT_LEFT_UP(wxSpinArrows::OnLeftUp)
    EVT_MOTION(wxSpinArrows::OnMotion)
    EVT_LEAVE_WINDOW(wxSpinArrows::OnLeave)
    EVT_MOUSE_CAPTURE_LOST(wxSpinArrows::OnCaptureLost)
    EVT_TIMER(wxID_ANY, wxSpinArrows::OnRepeat)
wxEND_EVENT_TABLE()

wxSpinArrows::wxSpinArrows(wxWindow* parent, wxWindowID id, const wxString& name)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, name),
      m_repeat(this)
{
    // wxAutoBufferedPaintDC needs this style; the background is then not erased beforehand, so
    // OnPaint must fill the whole window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

wxSpinArrows::~wxSpinArrows()
{
    m_repeat.Stop();
    // A window must not be destroyed while it still holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
}

wxSize wxSpinArrows::DoGetBestSize() const
{
    // The owner sets the field's height as the minimum; 20 stands alone.
    return FromDIP(wxSize(kWidth, 20));
}

int wxSpinArrows::ArrowAt(const wxSize& size, const wxPoint& point)
{
    if (point.x < 0 || point.x >= size.x || point.y < 0 || point.y >= size.y)
        return 0;
    // With an odd height the middle row is the line the two buttons share.
    if (point.y < size.y / 2)
        return +1;
    // Height 21: rows 0 to 9 are the upper arrow, row 10 neither, rows 11 to 20 the lower. Height
    // 20 has no neutral row: the lower arrow starts at 10.
    if (point.y >= (size.y + 1) / 2)
        return -1;
    return 0;
}

wxRect wxSpinArrows::ArrowRect(const wxSize& size, int direction)
{
    // The buttons share their middle frame line.
    const int middle = size.y / 2;
    if (direction > 0)
        return wxRect(0, 0, size.x, middle + 1);
    // Height 21 gives two rectangles of 11 rows that overlap in row 10.
    return wxRect(0, middle, size.x, size.y - middle);
}

void wxSpinArrows::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour()
                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    DrawArrow(dc, +1);
    DrawArrow(dc, -1);
}

void wxSpinArrows::DrawArrow(wxDC& dc, int direction)
{
    const wxSize size = GetClientSize();
    const wxRect button = ArrowRect(size, direction);
    if (button.width <= 0 || button.height <= 0)
        return;
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour frame = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour ink = IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    wxColour fill = face;
    // The pressed look needs the pointer on the held arrow. The hover look needs nothing held, so
    // dragging onto the other arrow does not light it.
    if (IsEnabled() && m_held == direction && m_under == direction)
        fill = Mix(face, frame, 0.6);
    else if (IsEnabled() && m_held == 0 && m_under == direction)
        fill = Mix(face, frame, 0.25);
    dc.SetPen(wxPen(frame));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(button);

    // An odd-width triangle, so its tip sits on one pixel column.
    const int inside = std::max(1, std::min(button.width - 6, button.height - 4));
    // Half the base, kept within 1 to 3. An upper button of 15 by 11 gives inside 7 and half 3:
    // the tip is at (7, 3), the base in row 6 from column 4 to 10.
    const int half = std::max(1, std::min(3, inside / 2));
    const int cx = button.x + button.width / 2;
    const int cy = button.y + button.height / 2;
    const int tip = direction > 0 ? cy - (half + 1) / 2 : cy + half / 2;
    const int base = direction > 0 ? tip + half : tip - half;
    const wxPoint triangle[3] = {wxPoint(cx - half, base), wxPoint(cx + half, base),
                                 wxPoint(cx, tip)};
    dc.SetPen(wxPen(ink));
    dc.SetBrush(wxBrush(ink));
    dc.DrawPolygon(3, triangle);
}

void wxSpinArrows::OnLeftDown(wxMouseEvent& event)
{
    const int direction = ArrowAt(GetClientSize(), event.GetPosition());
    if (!IsEnabled() || direction == 0)
        return;
    Press(direction);
}

void wxSpinArrows::Press(int direction)
{
    m_held = direction;
    m_under = direction;
    // Captures nest in wxWidgets, and Release gives back just one, so a second is never taken.
    if (!HasCapture())
        CaptureMouse();
    Refresh(false);
    m_repeat.StartOnce(kFirstRepeatMs);
    // Comes last because the handlers run inside this call: they find HeldArrow already set, and
    // if one ends the press, the timer it stops is not started again afterwards.
    Step(direction);
}

void wxSpinArrows::OnLeftUp(wxMouseEvent&)
{
    Release();
}

void wxSpinArrows::Release()
{
    m_repeat.Stop();
    m_held = 0;
    if (HasCapture())
        ReleaseMouse();
    Refresh(false);
}

void wxSpinArrows::OnMotion(wxMouseEvent& event)
{
    // While captured, moves outside the window arrive too; ArrowAt then gives 0, which pauses the
    // repeat.
    const int under = ArrowAt(GetClientSize(), event.GetPosition());
    if (under != m_under) {
        m_under = under;
        Refresh(false);
    }
}

void wxSpinArrows::OnLeave(wxMouseEvent&)
{
    if (m_under != 0) {
        m_under = 0;
        Refresh(false);
    }
}

void wxSpinArrows::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so ReleaseMouse must not be called as in Release.
    m_repeat.Stop();
    m_held = 0;
    Refresh(false);
}

void wxSpinArrows::OnRepeat(wxTimerEvent&)
{
    if (m_held == 0)
        return;
    // The window may have been disabled during the press, for example by a handler of the last
    // step; the capture has to be given back then.
    if (!IsEnabled()) {
        Release();
        return;
    }
    // Held off the arrow it pauses; back over it, it goes on.
    m_repeat.StartOnce(kRepeatMs);
    // Steps after re-arming, so a handler that ends the press also cancels the next tick.
    if (m_under == m_held)
        Step(m_held);
}

void wxSpinArrows::Step(int direction)
{
    // No position is set in the event; the receiver learns only the direction, from the event
    // type.
    wxSpinEvent event(direction > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, GetId());
    event.SetEventObject(this);
    HandleWindowEvent(event);
}
