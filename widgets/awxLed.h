// LED indicator: a 16 x 16 lamp that is off (grey), on (coloured) or blinking
// (alternating every 500 ms). GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/icon.h>
#include <wx/timer.h>

class awxLed;

// The colour an owner-drawn control paints where it shows "nothing": its
// parent's background (the button face when it has no parent).
wxColour ParentBackgroundColour(const wxWindow* window);

// Drives a blinking LED; owned by it.
class BlinkTimer : public wxTimer
{
public:
    explicit BlinkTimer(awxLed* owner) : m_owner(owner) {}
    void Notify() override;

private:
    awxLed* m_owner;
};

class awxLed : public wxControl
{
public:
    enum State
    {
        STATE_OFF = 0,
        STATE_ON = 1,
        STATE_BLINKING = 2
    };
    // Colour codes of the on image; any other value is red.
    enum Colour
    {
        COLOUR_RED = 1,
        COLOUR_GREEN = 2,
        COLOUR_YELLOW = 3
    };
    static const int kBlinkPeriodMs = 500;

    awxLed(wxWindow* parent, const wxSize& size);
    ~awxLed() override;
    awxLed(const awxLed&) = delete;
    awxLed& operator=(const awxLed&) = delete;

    // Replaces the on image; shown from the next redraw (callers set the
    // state right after).
    void SetColour(int colour);
    // 0 off, 1 on, 2 blinking; other values show the on image when odd and
    // the off image when even. Repaints at once.
    void SetState(int state);
    int GetState() const { return m_state; }
    int GetColour() const { return m_colour; }
    int GetBlinkPhase() const { return m_blink_phase; }
    wxPoint GetImageOffset() const { return wxPoint(m_image_x, m_image_y); }

    // An indicator: never takes the focus, so Tab passes it by.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Redraws the backing bitmap and invalidates the window, so that every repaint
    // (also one the toolkit asks for) shows the current state.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    // Refresh, then repaint the window now (after every state change).
    void RepaintNow();
    // Draws the lamp into the backing bitmap only.
    void Redraw();
    const wxBitmap& GetBackingBitmap() const { return *m_backing; }
    BlinkTimer* GetBlinkTimer() const { return m_blink_timer; }

private:
    friend class BlinkTimer;
    void ToggleBlinkPhase();
    const wxIcon& CurrentImage() const;

    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void PlaceImage(const wxSize& size);

    wxBitmap* m_backing = nullptr;
    wxIcon* m_off_image = nullptr;
    wxIcon* m_on_image = nullptr;
    int m_state = STATE_OFF;
    BlinkTimer* m_blink_timer = nullptr;
    int m_blink_phase = 0;
    int m_image_x = 0;
    int m_image_y = 0;
    int m_colour = COLOUR_RED;

    wxDECLARE_EVENT_TABLE();
};
