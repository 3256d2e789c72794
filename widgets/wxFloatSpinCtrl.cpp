#include "widgets/wxFloatSpinCtrl.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

wxDEFINE_EVENT(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, wxCommandEvent);

namespace {

// Numbers in this control are always read and written in the C locale, so a
// user locale with a decimal comma cannot turn "0.50" into an unparsable text.
locale_t CNumericLocale()
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c_locale;
}

class ScopedCLocale
{
public:
    ScopedCLocale() : m_previous(uselocale(CNumericLocale())) {}
    ~ScopedCLocale() { uselocale(m_previous); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_previous;
};

// The GTK spin button reports a click only when its own position changes, so
// it is kept far from both ends of a range no user will click through.
const int kSpinRangeHalf = 1 << 30;

// Ends beyond kOpenEndMagnitude mark an open range (such as +-DBL_MAX); they are
// sized as if they stopped at kOpenEndSizedAs: the field is made for numbers a
// user types, not for 309 digits. Owners of open fields that show larger
// numbers say so with SetWidestValue.
const double kOpenEndMagnitude = 1e15;
const double kOpenEndSizedAs = 99999.0;

// The arrows belong to the field, as in a native spin control: Tab goes from
// field to field, and the arrow keys in the field step the value.
class FieldSpinButton : public wxSpinButton
{
public:
    using wxSpinButton::wxSpinButton;
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

} // namespace

wxBEGIN_EVENT_TABLE(wxFloatSpinCtrl, wxPanel)
    EVT_SPIN_UP(wxFloatSpinCtrl::ID_SPIN, wxFloatSpinCtrl::OnSpinUp)
    EVT_SPIN_DOWN(wxFloatSpinCtrl::ID_SPIN, wxFloatSpinCtrl::OnSpinDown)
    EVT_TEXT_ENTER(wxFloatSpinCtrl::ID_TEXT, wxFloatSpinCtrl::OnTextEnter)
    EVT_TEXT(wxFloatSpinCtrl::ID_TEXT, wxFloatSpinCtrl::OnTextChanged)
    EVT_COMMAND(wxFloatSpinCtrl::ID_TEXT, wxEVT_COMMAND_ENTER, wxFloatSpinCtrl::OnTextEnter)
wxEND_EVENT_TABLE()

wxFloatSpinCtrl::wxFloatSpinCtrl(wxWindow* parent, wxWindowID id, const wxString& format,
                                 const wxPoint& /*pos*/, const wxSize& size, long /*style*/,
                                 const wxString& name, double min, double max, double increment)
    : wxPanel(parent, id, wxDefaultPosition, size, wxHORIZONTAL, name)
{
    m_requestedWidth = size.x;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The width follows the range and format (FitTextToRange); GTK3 entries set
    // their own height.
    m_text = new wxTextCtrl(this, ID_TEXT, wxT("0.000"), wxDefaultPosition, wxDefaultSize,
                            wxWANTS_CHARS | wxTE_PROCESS_ENTER, wxDefaultValidator, wxT("text"));
    sizer->Add(m_text, 1, wxEXPAND);
    m_spin = new FieldSpinButton(this, ID_SPIN, wxDefaultPosition, wxDefaultSize,
                                 wxSP_VERTICAL | wxSP_ARROW_KEYS, wxT("wxSpinButton"));
    RecentreSpinButton();
    sizer->Add(m_spin, 0, wxEXPAND);
    SetSizer(sizer);

    m_text->Bind(wxEVT_KILL_FOCUS, &wxFloatSpinCtrl::OnFocusLost, this);
    m_text->Bind(wxEVT_CHAR, &wxFloatSpinCtrl::OnChar, this);

    m_min = min;
    m_max = max;
    m_increment = increment;
    m_format = format;
    FitTextToRange();
    if (max <= 0.0)
        m_value = max;
    else if (min > 0.0)
        m_value = min;
    else
        m_value = 0.0;
    UpdateText();
}

wxFloatSpinCtrl::~wxFloatSpinCtrl()
{
    m_text->Unbind(wxEVT_KILL_FOCUS, &wxFloatSpinCtrl::OnFocusLost, this);
    m_text->Unbind(wxEVT_CHAR, &wxFloatSpinCtrl::OnChar, this);
}

double wxFloatSpinCtrl::Clamp(double v, double min, double max)
{
    if (v >= max)
        return max;
    if (v < min)
        return min;
    return v;
}

bool wxFloatSpinCtrl::ParseNumber(const wxString& text, double* out)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* start = utf8.data();
    char* end = nullptr;
    errno = 0;
    const double d = strtod_l(start, &end, CNumericLocale());
    if (end == start || *end != '\0')
        return false;
    if (!std::isfinite(d))
        return false; // "nan", "inf" and overflow to HUGE_VAL
    *out = d;
    return true;
}

wxString wxFloatSpinCtrl::FormatNumber(const wxString& format, double v)
{
    ScopedCLocale c_locale;
    return wxString::Format(format, v);
}

bool wxFloatSpinCtrl::SetValue(double v)
{
    if (std::isnan(v)) {
        UpdateText();
        return false;
    }
    m_value = Clamp(v, m_min, m_max);
    UpdateText();
    return m_value == v;
}

double wxFloatSpinCtrl::GetValue()
{
    double d = 0.0;
    if (ParseNumber(m_text->GetValue(), &d)) {
        if (d >= m_min && d <= m_max)
            m_value = d;
        else if (d < m_min)
            m_value = m_min;
        else if (d > m_max)
            m_value = m_max;
    }
    return m_value;
}

void wxFloatSpinCtrl::UpdateText()
{
    m_shown = m_value;
    const wxString text = FormatNumber(m_format, m_value);
    m_text->SetValue(text);
    if (!m_fitToText)
        return;
    if (m_text->GetTextExtent(text).x > m_text->GetTextExtent(m_widestShown).x)
        m_widestShown = text;
    RefitInParent();
}

void wxFloatSpinCtrl::SetFitToText(bool fit)
{
    if (fit == m_fitToText)
        return;
    m_fitToText = fit;
    m_widestShown = FormatNumber(m_format, m_value);
    RefitInParent();
}

void wxFloatSpinCtrl::SetFormat(const wxString& format)
{
    m_format = format;
    m_widestShown = FormatNumber(m_format, m_value);
    RefitInParent();
    UpdateText();
}

void wxFloatSpinCtrl::SetRange(double min, double max)
{
    m_min = min;
    m_max = max;
    RefitInParent();
}

void wxFloatSpinCtrl::SetWidestValue(double value)
{
    m_widestValue = std::isfinite(value) ? value : 0.0;
    RefitInParent();
}

void wxFloatSpinCtrl::LimitWidth(int pixels)
{
    m_widthLimit = pixels;
    RefitInParent();
}

void wxFloatSpinCtrl::SetStacked(bool stacked)
{
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    auto* sizer = static_cast<wxBoxSizer*>(GetSizer());
    sizer->Clear(false);
    sizer->SetOrientation(stacked ? wxVERTICAL : wxHORIZONTAL);
    sizer->Add(m_text, stacked ? 0 : 1, wxEXPAND);
    sizer->Add(m_spin, 0, stacked ? int(wxALIGN_RIGHT) : int(wxEXPAND));
    m_text->SetMinSize(wxSize(-1, -1));
    RefitInParent();
    InvalidateBestSize();
    if (GetParent() && GetParent()->GetSizer())
        GetParent()->Layout();
}

wxString wxFloatSpinCtrl::WidestText() const
{
    auto sized = [](double end) {
        if (std::isnan(end))
            return 0.0;
        if (std::fabs(end) < kOpenEndMagnitude)
            return end;
        return end < 0.0 ? -kOpenEndSizedAs : kOpenEndSizedAs;
    };
    // A value of the range has no more digits, nor sign, than one of its ends
    // (or zero, for "%0.0f"-like formats of a small range).
    const wxString candidates[] = {
        FormatNumber(m_format, sized(m_min)),
        FormatNumber(m_format, sized(m_max)),
        FormatNumber(m_format, 0.0),
        FormatNumber(m_format, m_widestValue),
    };
    wxString widest;
    int widestPixels = -1;
    for (const wxString& text : candidates) {
        const int pixels = m_text->GetTextExtent(text).x;
        if (pixels > widestPixels) {
            widestPixels = pixels;
            widest = text;
        }
    }
    return widest;
}

int wxFloatSpinCtrl::NaturalFieldWidth() const
{
    const wxString widest = m_fitToText ? m_widestShown : WidestText();
    // One spare digit: the caret and a typed digit stay inside the field.
    const int textPixels = m_text->GetTextExtent(widest + wxT("0")).x;
    int fieldWidth = m_text->GetSizeFromTextSize(textPixels).x;
    if (m_requestedWidth > 0)
        fieldWidth = std::max(fieldWidth, m_requestedWidth - m_spin->GetBestSize().x);
    return fieldWidth;
}

int wxFloatSpinCtrl::NaturalWidth(bool stacked) const
{
    const int fieldWidth = NaturalFieldWidth();
    const int spinWidth = m_spin->GetBestSize().x;
    return stacked ? std::max(fieldWidth, spinWidth) : fieldWidth + spinWidth;
}

bool wxFloatSpinCtrl::FitTextToRange()
{
    int fieldWidth = NaturalFieldWidth();
    const int spinWidth = m_spin->GetBestSize().x;
    const int besideArrows = m_stacked ? 0 : spinWidth;
    if (m_widthLimit > 0) {
        // Never narrower than a field for two digits.
        const int smallest = m_text->GetSizeFromTextSize(m_text->GetTextExtent(wxT("00")).x).x;
        fieldWidth = std::max(smallest, std::min(fieldWidth, m_widthLimit - besideArrows));
    }
    if (m_text->GetMinSize().x == fieldWidth)
        return false;
    m_text->SetMinSize(wxSize(fieldWidth, -1));
    m_text->InvalidateBestSize();
    InvalidateBestSize();
    SetMinSize(wxSize(m_stacked ? std::max(fieldWidth, spinWidth) : fieldWidth + spinWidth, -1));
    Layout();
    return true;
}

void wxFloatSpinCtrl::RefitInParent()
{
    if (FitTextToRange() && GetParent() && GetParent()->GetSizer())
        GetParent()->Layout();
}

void wxFloatSpinCtrl::Commit(double v)
{
    const double before = m_shown;
    m_value = Clamp(v, m_min, m_max);
    UpdateText();
    if (m_value != before)
        SendUpdate();
}

void wxFloatSpinCtrl::CommitText()
{
    Commit(GetValue());
}

void wxFloatSpinCtrl::StepBy(double delta)
{
    Commit(GetValue() + delta);
}

void wxFloatSpinCtrl::SendUpdate()
{
    wxCommandEvent update(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, GetId());
    update.SetEventObject(this);
    HandleWindowEvent(update);
}

void wxFloatSpinCtrl::RecentreSpinButton()
{
    m_spin->SetRange(-kSpinRangeHalf, kSpinRangeHalf);
    m_spin->SetValue(0);
}

void wxFloatSpinCtrl::OnSpinUp(wxSpinEvent& event)
{
    StepBy(m_increment);
    // Keep the native position far from its bounds (see kSpinRangeHalf); a
    // position reset from inside the native handler would be overwritten.
    if (std::abs(event.GetPosition()) > kSpinRangeHalf / 2)
        CallAfter(&wxFloatSpinCtrl::RecentreSpinButton);
}

void wxFloatSpinCtrl::OnSpinDown(wxSpinEvent& event)
{
    StepBy(-m_increment);
    if (std::abs(event.GetPosition()) > kSpinRangeHalf / 2)
        CallAfter(&wxFloatSpinCtrl::RecentreSpinButton);
}

void wxFloatSpinCtrl::OnTextEnter(wxCommandEvent& /*event*/)
{
    CommitText();
}

void wxFloatSpinCtrl::OnTextChanged(wxCommandEvent& event)
{
    event.Skip();
}

void wxFloatSpinCtrl::OnFocusLost(wxFocusEvent& event)
{
    CommitText();
    event.Skip(); // GTK needs the focus change to go on
}

void wxFloatSpinCtrl::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        // Back to what the field last showed, also when a GetValue() made
        // while typing already stored the half-typed number.
        m_value = m_shown;
        UpdateText();
        event.StopPropagation();
        return;
    }
    event.Skip();
}

// ---------------------------------------------------------------------------

wxRightClickMenuHandler::~wxRightClickMenuHandler()
{
    delete m_menu;
    m_menu = nullptr;
}

void wxRightClickMenuHandler::SetRightClickMenu(wxMenu* menu)
{
    if (menu == m_menu)
        return;
    delete m_menu;
    m_menu = menu;
}

bool wxRightClickMenuHandler::TakeRightClick(const wxMouseEvent& event)
{
    if (event.RightDown()) {
        m_armed = true;
        return false;
    }
    if (event.RightUp() && m_armed) {
        m_armed = false;
        m_click_x = event.GetX();
        m_click_y = event.GetY();
        return true;
    }
    return false;
}

void wxRightClickMenuHandler::HandleRightClickMouse(wxWindow* window, wxMouseEvent& event)
{
    if (TakeRightClick(event) && m_menu && window)
        window->PopupMenu(m_menu);
}
