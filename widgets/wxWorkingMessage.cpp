#include "widgets/wxWorkingMessage.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>

wxWorkingMessage* TheWorkingMessage = nullptr;

namespace {
constexpr uint8_t kMostDots = 4;
const char* const kAllDots = "....";
} // namespace

uint8_t NextWorkingDotCount(uint8_t dots)
{
    return dots >= kMostDots ? 0 : uint8_t(dots + 1);
}

wxString WorkingMessageLabel(const wxString& message, uint8_t dots)
{
    return message + wxString('.', dots);
}

wxBEGIN_EVENT_TABLE(wxWorkingMessage, wxFrame)
    EVT_TIMER(wxWorkingMessage::ID_TIMER, wxWorkingMessage::OnTimer)
wxEND_EVENT_TABLE()

wxWorkingMessage::wxWorkingMessage(const wxString& message, wxWindow* parent, wxWindowID id,
                                   const wxString& title, long style, const wxString& name,
                                   const wxPoint& pos, const wxSize& size)
    : wxFrame(parent, id, title, pos, size, style, name)
{
    m_sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE, wxT("staticText"));
    // Shown as given: an "&" in a message is text, not a mnemonic.
    m_text->SetLabelText(message);
    m_font = m_text->GetFont();
    m_font.SetPointSize(m_font.GetPointSize() + 4);
    m_font.SetWeight(wxFONTWEIGHT_BOLD);
    m_text->SetFont(m_font);
    SetBackgroundColour(*wxWHITE);
    m_sizer->Add(m_text, 1, wxALL, 7);
    SetSizer(m_sizer);
    FitToText();
    m_timer = new wxTimer(this, ID_TIMER);
    Hide();
}

bool wxWorkingMessage::Show(bool show)
{
    const bool changed = wxFrame::Show(show);
    // The dots move only while someone can see them; hidden, the timer would only wake
    // the program once a second.
    if (show && !m_timer->IsRunning())
        m_timer->Start(kTickMilliseconds, wxTIMER_CONTINUOUS);
    else if (!show)
        m_timer->Stop();
    return changed;
}

wxWorkingMessage::~wxWorkingMessage()
{
    m_timer->Stop();
    delete m_timer;
    m_timer = nullptr;
    // Later calls of ShowWorkingMessage find no instance instead of a freed one.
    if (TheWorkingMessage == this)
        TheWorkingMessage = nullptr;
}

wxString wxWorkingMessage::GetLabelText() const
{
    return m_text->GetLabelText();
}

void wxWorkingMessage::SetMessage(const wxString& message)
{
    m_message = message;
    m_text->SetLabelText(message);
    m_dots = 0;
    FitToText();
    Refresh();
    Update();
}

void wxWorkingMessage::FitToText()
{
    wxClientDC dc(this);
    Layout();
    dc.SetFont(m_font);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(m_message + kAllDots, &w, &h);
    m_width = w + 20;
    m_height = h + 20;
    SetSize(m_width, m_height);
}

void wxWorkingMessage::OnTimer(wxTimerEvent&)
{
    m_dots = NextWorkingDotCount(m_dots);
    m_text->SetLabelText(WorkingMessageLabel(m_message, m_dots));
    Refresh();
    Update();
}

void ShowWorkingMessage(const wxString& message)
{
    if (!wxIsMainThread()) {
        // Windows are touched on the GUI thread only; the instance is looked up there.
        if (wxTheApp != nullptr)
            wxTheApp->CallAfter([message] { ShowWorkingMessage(message); });
        return;
    }
    if (TheWorkingMessage != nullptr)
        TheWorkingMessage->SetMessage(message);
}
