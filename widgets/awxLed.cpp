#include "widgets/awxLed.h"

#include "widgets/awxLedImages.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

wxBEGIN_EVENT_TABLE(awxLed, wxControl)
    EVT_ERASE_BACKGROUND(awxLed::OnEraseBackground)
    EVT_PAINT(awxLed::OnPaint)
    EVT_SIZE(awxLed::OnSize)
wxEND_EVENT_TABLE()

wxColour ParentBackgroundColour(const wxWindow* window)
{
    // Panels without a colour of their own paint nothing on GTK3, so what shows
    // is the nearest ancestor that paints: one given a colour, or the top window.
    const wxWindow* painter = window->GetParent();
    while (painter != nullptr && !painter->IsTopLevel() && !painter->UseBgCol())
        painter = painter->GetParent();
    if (painter == nullptr)
        return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    return painter->GetBackgroundColour();
}

void BlinkTimer::Notify()
{
    m_owner->ToggleBlinkPhase();
}

awxLed::awxLed(wxWindow* parent, const wxSize& size)
{
    // All drawing goes through the backing bitmap: the system never erases.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxDefaultPosition, size, wxNO_BORDER, wxDefaultValidator,
           wxT("control"));
    SetMinSize(size);
    SetMaxSize(size);
    m_backing = new wxBitmap(16, 16, wxBITMAP_SCREEN_DEPTH);
    m_off_image = new wxIcon(awxLedGreyXpm);
    SetColour(COLOUR_RED);
    PlaceImage(GetClientSize());
    m_blink_timer = new BlinkTimer(this);
}

awxLed::~awxLed()
{
    if (m_blink_timer->IsRunning())
        m_blink_timer->Stop();
    delete m_blink_timer;
    delete m_backing;
    delete m_off_image;
    delete m_on_image;
}

void awxLed::SetColour(int colour)
{
    delete m_on_image;
    m_colour = colour;
    switch (colour) {
    case COLOUR_GREEN:
        m_on_image = new wxIcon(awxLedGreenXpm);
        break;
    case COLOUR_YELLOW:
        m_on_image = new wxIcon(awxLedYellowXpm);
        break;
    default:
        m_on_image = new wxIcon(awxLedRedXpm);
        break;
    }
}

void awxLed::SetState(int state)
{
    m_state = state;
    if (m_blink_timer->IsRunning())
        m_blink_timer->Stop();
    if (state == STATE_BLINKING)
        m_blink_timer->Start(kBlinkPeriodMs, wxTIMER_CONTINUOUS);
    RepaintNow();
}

void awxLed::ToggleBlinkPhase()
{
    m_blink_phase ^= 1;
    RepaintNow();
}

void awxLed::Refresh(bool eraseBackground, const wxRect* rect)
{
    Redraw();
    wxControl::Refresh(eraseBackground, rect);
}

void awxLed::RepaintNow()
{
    // Painting through a client DC outside a paint event does not last on
    // GTK3: invalidate and have the paint handler copy the bitmap now.
    Refresh(false);
    Update();
}

const wxIcon& awxLed::CurrentImage() const
{
    if (m_state == STATE_BLINKING)
        return m_blink_phase ? *m_on_image : *m_off_image;
    return (m_state & 1) ? *m_on_image : *m_off_image;
}

void awxLed::Redraw()
{
    // The toolkit may refresh or size the control while it is still being created.
    if (!m_backing || !m_off_image || !m_on_image)
        return;
    const wxSize client = GetClientSize();
    // A collapsed control has nothing to draw, and a 0 x 0 bitmap is invalid.
    if (client.x <= 0 || client.y <= 0)
        return;
    if (!m_backing->IsOk() || m_backing->GetWidth() != client.x
        || m_backing->GetHeight() != client.y) {
        delete m_backing;
        m_backing = new wxBitmap(client.x, client.y, wxBITMAP_SCREEN_DEPTH);
    }
    wxMemoryDC dc(*m_backing);
    // The lamp is round: around it the parent's own background shows, not a
    // button-face square.
    dc.SetBackground(wxBrush(ParentBackgroundColour(this)));
    dc.Clear();
    dc.DrawIcon(CurrentImage(), m_image_x, m_image_y);
    dc.SelectObject(wxNullBitmap);
}

void awxLed::OnEraseBackground(wxEraseEvent& /*event*/)
{
    // Not passed on: the paint handler covers the whole control.
    Redraw();
}

void awxLed::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    if (m_backing->IsOk())
        dc.DrawBitmap(*m_backing, 0, 0, false);
}

void awxLed::PlaceImage(const wxSize& size)
{
    const int dx = size.x - m_off_image->GetWidth();
    const int dy = size.y - m_off_image->GetHeight();
    m_image_x = dx < 0 ? 0 : dx >> 1;
    m_image_y = dy < 0 ? 0 : dy >> 1;
}

void awxLed::OnSize(wxSizeEvent& event)
{
    PlaceImage(event.GetSize());
    Redraw();
}
