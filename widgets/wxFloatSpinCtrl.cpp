#include "widgets/wxFloatSpinCtrl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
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

// Ends beyond kOpenEndMagnitude mark an open range (such as +-DBL_MAX); they are
// sized as if they stopped at kOpenEndSizedAs: the field is made for numbers a
// user types, not for 309 digits. Owners of open fields that show larger
// numbers say so with SetWidestValue.
const double kOpenEndMagnitude = 1e15;
const double kOpenEndSizedAs = 99999.0;

} // namespace

wxBEGIN_EVENT_TABLE(wxFloatSpinCtrl, wxPanel)
    EVT_SPIN_UP(wxFloatSpinCtrl::ID_SPIN, wxFloatSpinCtrl::OnSpinUp)
    EVT_SPIN_DOWN(wxFloatSpinCtrl::ID_SPIN, wxFloatSpinCtrl::OnSpinDown)
    EVT_TEXT_ENTER(wxFloatSpinCtrl::ID_TEXT, wxFloatSpinCtrl::OnTextEnter)
    EVT_TEXT(wxFloatSpinCtrl::ID_TEXT, wxFloatSpinCtrl::OnTextChanged)
    EVT_COMMAND(wxFloatSpinCtrl::ID_TEXT, wxEVT_COMMAND_ENTER, wxFloatSpinCtrl::OnTextEnter)
wxEND_EVENT_TABLE()

wxFloatSpinCtrl::wxFloatSpinCtrl(wxWindow* parent, wxWindowID id, const wxString& format,
                                 const wxPoint& /*pos*/, const wxSize& size, long style,
                                 const wxString& name, double min, double max, double increment)
    : wxPanel(parent, id, wxDefaultPosition, size, wxHORIZONTAL, name)
{
    m_requestedWidth = size.x;
    const long border = style & wxBORDER_MASK;
    m_framed = border != 0 && border != wxBORDER_NONE;
    // The width follows the range and format (FitTextToRange); GTK3 entries set
    // their own height.
    m_text = new wxTextCtrl(this, ID_TEXT, wxT("0.000"), wxDefaultPosition, wxDefaultSize,
                            wxWANTS_CHARS | wxTE_PROCESS_ENTER | (m_framed ? wxBORDER_NONE : 0),
                            wxDefaultValidator, wxT("text"));
    // The arrows belong to the field, as in a native spin control: they take
    // no focus, Tab goes from field to field, and the arrow keys in the field
    // step the value.
    m_spin = new wxSpinArrows(this, ID_SPIN, wxT("wxSpinButton"));
    m_spin->SetMinSize(wxSize(-1, m_text->GetBestSize().GetHeight() + 2 * FrameLine()));
    SetSizer(new wxBoxSizer(wxHORIZONTAL));
    PlaceChildren();
    if (m_framed) {
        Bind(wxEVT_PAINT, &wxFloatSpinCtrl::OnPaintFrame, this);
        m_text->Bind(wxEVT_SET_FOCUS, &wxFloatSpinCtrl::OnFocusGained, this);
    }

    m_text->Bind(wxEVT_KILL_FOCUS, &wxFloatSpinCtrl::OnFocusLost, this);
    m_text->Bind(wxEVT_CHAR, &wxFloatSpinCtrl::OnChar, this);
    m_text->Bind(wxEVT_KEY_DOWN, &wxFloatSpinCtrl::OnKeyDown, this);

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
    m_text->Unbind(wxEVT_KEY_DOWN, &wxFloatSpinCtrl::OnKeyDown, this);
    if (m_framed)
        m_text->Unbind(wxEVT_SET_FOCUS, &wxFloatSpinCtrl::OnFocusGained, this);
}

void wxFloatSpinCtrl::PlaceChildren()
{
    auto* sizer = static_cast<wxBoxSizer*>(GetSizer());
    sizer->Clear(false);
    sizer->SetOrientation(m_stacked ? wxVERTICAL : wxHORIZONTAL);
    // A framed field leaves its frame's line free on its outer sides, and a
    // little room before its text; the arrows draw their own frame, which
    // closes the field's on their side.
    const int line = FrameLine();
    auto* field = new wxBoxSizer(wxHORIZONTAL);
    field->Add(m_text, 1, wxEXPAND | wxLEFT, FieldIndent() - line);
    if (m_stacked) {
        sizer->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, line);
        sizer->Add(m_spin, 0, wxALIGN_RIGHT);
    } else {
        sizer->Add(field, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, line);
        sizer->Add(m_spin, 0, wxEXPAND);
    }
}

int wxFloatSpinCtrl::WidthFor(int fieldWidth, bool stacked) const
{
    const int spinWidth = m_spin->GetBestSize().x;
    const int around = FieldIndent() + FrameLine();
    return stacked ? std::max(fieldWidth + around, spinWidth)
                   : FieldIndent() + fieldWidth + spinWidth;
}

void wxFloatSpinCtrl::OnPaintFrame(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // The field's frame, in the focus colour while the field is being edited.
    const wxRect field = m_text->GetRect();
    const wxRect frame(wxPoint(0, 0), wxPoint(field.GetRight() + 1, field.GetBottom() + 1));
    const bool editing = wxWindow::FindFocus() == m_text;
    dc.SetPen(wxPen(
        wxSystemSettings::GetColour(editing ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW)));
    // The room before the text looks like the field.
    dc.SetBrush(wxBrush(m_text->GetBackgroundColour()));
    dc.DrawRectangle(frame);
}

void wxFloatSpinCtrl::OnFocusGained(wxFocusEvent& event)
{
    Refresh(false);
    event.Skip();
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
    PlaceChildren();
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
        fieldWidth = std::max(fieldWidth, m_requestedWidth - WidthFor(0, false));
    return fieldWidth;
}

int wxFloatSpinCtrl::NaturalWidth(bool stacked) const
{
    return WidthFor(NaturalFieldWidth(), stacked);
}

bool wxFloatSpinCtrl::FitTextToRange()
{
    int fieldWidth = NaturalFieldWidth();
    const int besideArrows = WidthFor(0, m_stacked);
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
    SetMinSize(wxSize(WidthFor(fieldWidth, m_stacked), -1));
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

void wxFloatSpinCtrl::OnSpinUp(wxSpinEvent&)
{
    StepBy(m_increment);
}

void wxFloatSpinCtrl::OnSpinDown(wxSpinEvent&)
{
    StepBy(-m_increment);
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
    if (m_framed)
        Refresh(false);
    CommitText();
    event.Skip(); // GTK needs the focus change to go on
}

void wxFloatSpinCtrl::OnKeyDown(wxKeyEvent& event)
{
    // The arrow keys step the value as the arrows do; held, the keyboard repeats them.
    if (event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        StepBy(m_increment);
        return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        StepBy(-m_increment);
        return;
    default:
        event.Skip();
    }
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
