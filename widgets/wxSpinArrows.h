// wxSpinArrows: a compact vertical pair of arrows drawn beside a text field,
// the up/down half of the floating-point spin control. A press on the upper
// arrow sends wxEVT_SPIN_UP, on the lower one wxEVT_SPIN_DOWN (a wxSpinEvent
// with the window's id and the window as event object, climbing to the
// parent), and again and again while the button is held over that arrow. It
// never takes the keyboard focus: the field beside it keeps it.
//
// The toolkit's own spin button is not used: on GTK 3 it is two wide buttons
// side by side, about 70 pixels for one field.
//
// GUI thread only.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

class wxSpinArrows : public wxWindow
{
public:
    // Width in pixels, at the toolkit's normal resolution.
    static constexpr int kWidth = 15;
    // While held: the first repeat after kFirstRepeatMs, then every kRepeatMs.
    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 60;

    wxSpinArrows(wxWindow* parent, wxWindowID id, const wxString& name = wxT("wxSpinButton"));
    ~wxSpinArrows() override;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Which arrow a point of a window of that size lies on: +1 the upper, -1
    // the lower, 0 neither (outside, or on the line between them).
    static int ArrowAt(const wxSize& size, const wxPoint& point);
    // The rectangle of the upper (+1) or lower (-1) arrow's button.
    static wxRect ArrowRect(const wxSize& size, int direction);
    // The arrow held down now (+1, -1), or 0.
    int HeldArrow() const { return m_held; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnRepeat(wxTimerEvent& event);

    void Press(int direction);
    void Release();
    void Step(int direction);
    void DrawArrow(wxDC& dc, int direction);

    wxTimer m_repeat;
    int m_held = 0;  // the arrow pressed and not yet released
    int m_under = 0; // the arrow under the pointer

    wxDECLARE_EVENT_TABLE();
};
