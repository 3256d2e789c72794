// Floating-point spin control: a text field beside a pair of up/down arrows
// editing one double kept inside [min, max]; and the right-click menu mix-in
// used by windows with a context menu.
//
// GUI thread only.
#pragma once

#include "widgets/wxSpinArrows.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/spinbutt.h> // wxSpinEvent
#include <wx/string.h>
#include <wx/textctrl.h>

// Sent by wxFloatSpinCtrl when the user committed a new value (Enter, focus
// loss or a spin click). Id = the control's id, event object = the control.
wxDECLARE_EVENT(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, wxCommandEvent);

#define EVT_FLOAT_SPIN_UPDATED(id, fn) EVT_COMMAND(id, wxEVT_COMMAND_FLOAT_SPIN_UPDATED, fn)

class wxFloatSpinCtrl : public wxPanel
{
public:
    // Child window ids, local to the control.
    enum
    {
        ID_TEXT = 0,
        ID_SPIN = 1
    };

    // pos is accepted for signature compatibility and not used. A border in
    // style (such as wxSUNKEN_BORDER) gives the compact form the axis strips
    // use: a field without the toolkit's frame, framed by the control itself.
    wxFloatSpinCtrl(wxWindow* parent, wxWindowID id, const wxString& format,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = 0, const wxString& name = wxT("FloatSpinButton"), double min = 0.0,
                    double max = 100.0, double increment = 1.0);
    ~wxFloatSpinCtrl() override;

    // Stores v brought into the range and rewrites the text; sends no event.
    // True when v was stored unchanged (min <= v <= max); false when a bound
    // replaced it, or when v is not a number (the stored value then stays).
    bool SetValue(double v);

    // Re-reads the text field (the user may still be typing), stores what it
    // parses to, clamped into the range, and returns the stored value. The
    // text itself is not rewritten.
    double GetValue();

    void UpdateText();
    void SetFormat(const wxString& format);
    void SetIncrement(double step) { m_increment = step; }
    // Leaves the stored value and the text alone until the next set, entry or spin.
    // The field is resized to hold the widest value of the new range.
    void SetRange(double min, double max);
    // The widest text (in this control's font) of a value of the range in the format;
    // ends of open ranges (beyond 1e15) count as five digits before the point.
    wxString WidestText() const;
    // Makes the field wide enough for value too (an open field showing large numbers).
    void SetWidestValue(double value);
    // Keeps the whole control within pixels when its field would make it wider:
    // the field narrows, the arrows stay whole. A limit <= 0 lifts it.
    void LimitWidth(int pixels);
    // The field above the arrows instead of beside them, for panes too narrow
    // to show both side by side.
    void SetStacked(bool stacked);
    bool IsStacked() const { return m_stacked; }
    // The field fits the widest text it has shown since its format was last
    // set, instead of the widest value of its range: for fields whose range is
    // open but whose values are short, where room is scarce. It grows as wider
    // values come and does not shrink back with every shorter one.
    void SetFitToText(bool fit);
    // The control's width without a width limit, side by side or stacked.
    int NaturalWidth(bool stacked) const;

    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetIncrement() const { return m_increment; }
    const wxString& GetFormat() const { return m_format; }
    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxSpinArrows* GetSpinButton() const { return m_spin; }

    // The clamping rule: v >= max gives max, else v < min gives min, else v.
    static double Clamp(double v, double min, double max);
    // Whole-text C-locale number parse; false for empty, trailing garbage,
    // overflow and non-finite values.
    static bool ParseNumber(const wxString& text, double* out);
    static wxString FormatNumber(const wxString& format, double v);

private:
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnFocusLost(wxFocusEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocusGained(wxFocusEvent& event);
    void OnPaintFrame(wxPaintEvent& event);

    // The field and the arrows into the sizer, side by side or stacked.
    void PlaceChildren();
    // A framed field's frame line, and the room from the control's left edge to the field.
    int FrameLine() const { return m_framed ? 1 : 0; }
    int FieldIndent() const { return m_framed ? 3 : 0; }
    // The control's width around a field of that width.
    int WidthFor(int fieldWidth, bool stacked) const;
    void CommitText();
    void StepBy(double delta);
    void Commit(double v);
    void SendUpdate();
    // The field's width for the widest text it must show, before any limit.
    int NaturalFieldWidth() const;
    // True when the field's width changed.
    bool FitTextToRange();
    void RefitInParent();

    double m_value = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_increment = 1.0;
    wxString m_format;
    wxTextCtrl* m_text = nullptr;
    wxSpinArrows* m_spin = nullptr;
    // The value the text field last showed through the format: an update
    // event is sent only when a commit changes it, so listeners that write to
    // the instrument are not triggered by focus changes or clicks at a bound.
    double m_shown = 0.0;
    // The width the creator asked for: the field never gets narrower.
    int m_requestedWidth = -1;
    double m_widestValue = 0.0;
    int m_widthLimit = -1;
    bool m_stacked = false;
    bool m_framed = false;
    bool m_fitToText = false;
    wxString m_widestShown; // in fit-to-text mode, since the last format change

    wxDECLARE_EVENT_TABLE();
};

// Mix-in of windows that pop up a context menu on a right click. The deriving
// window creates the menu and routes its right-button down and up events
// (its own or its children's) to HandleRightClickMouse.
class wxRightClickMenuHandler
{
public:
    wxRightClickMenuHandler() = default;
    ~wxRightClickMenuHandler();
    wxRightClickMenuHandler(const wxRightClickMenuHandler&) = delete;
    wxRightClickMenuHandler& operator=(const wxRightClickMenuHandler&) = delete;

    // The right-click protocol without the pop-up: a down arms, an up while
    // armed disarms, stores the click position and returns true (the menu is
    // due); an up without a preceding down, and every other event, returns false.
    bool TakeRightClick(const wxMouseEvent& event);

    // TakeRightClick, then pops the menu (when there is one) up on window at
    // the current mouse position.
    void HandleRightClickMouse(wxWindow* window, wxMouseEvent& event);

    wxMenu* GetRightClickMenu() const { return m_menu; }
    // Takes ownership; deletes the previous menu.
    void SetRightClickMenu(wxMenu* menu);
    int GetClickX() const { return m_click_x; }
    int GetClickY() const { return m_click_y; }
    bool IsRightClickArmed() const { return m_armed; }

protected:
    wxMenu* m_menu = nullptr;
    int m_click_x = 0;
    int m_click_y = 0;
    bool m_armed = false;
};
