#include "app/mainwindow/ReviewProgressDialog.h"

#include <wx/progdlg.h>

#include <algorithm>
#include <chrono>

ReviewProgressDialog::ReviewProgressDialog(wxWindow* parent, const wxString& title,
                                           const wxString& message, int maximum, bool canCancel)
    : m_Parent(parent),
      m_Title(title),
      m_Message(message),
      m_Maximum(std::max(1, maximum)),
      m_CanCancel(canCancel)
{}

ReviewProgressDialog::~ReviewProgressDialog() = default;

bool ReviewProgressDialog::Update(int value, int maximum, const wxString& text)
{
    maximum = std::max(1, maximum);
    if (!m_Dialog) {
        int style = wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME;
        if (m_CanCancel)
            style |= wxPD_CAN_ABORT;
        m_Maximum = maximum;
        m_Dialog =
            std::make_unique<wxProgressDialog>(m_Title, m_Message, m_Maximum, m_Parent, style);
    }
    if (maximum != m_Maximum) {
        m_Maximum = maximum;
        m_Dialog->SetRange(m_Maximum);
    }
    // The dialog closes itself at its maximum: stop one short until the work ends.
    const int shown = std::clamp(value, 0, m_Maximum - 1);
    // Repainting the dialog for every sweep of an hour would cost more than the
    // work: a few updates a second keep it live and the window repainting.
    const auto now = std::chrono::steady_clock::now();
    if (m_Updated && now - m_LastUpdate < std::chrono::milliseconds(50))
        return !m_Dialog->WasCancelled();
    m_Updated = true;
    m_LastUpdate = now;
    return m_Dialog->Update(shown, text);
}
