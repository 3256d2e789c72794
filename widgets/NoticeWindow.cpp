/*
 * Builds a modeless dialog that reports its text to the message observer, shows itself and ends
 * its own life on closing.
 */
#include "widgets/NoticeWindow.h"

#include "widgets/UserMessages.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kTextWidth = 420;

} // namespace

NoticeWindow::NoticeWindow(wxWindow* parent, const wxString& text, const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               kName),
      m_Message(text)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(this, wxID_ANY, text);
    label->Wrap(kTextWidth);
    sizer->Add(label, 1, wxALL | wxEXPAND, 12);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    sizer->Add(ok, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(sizer);
    // Sends the button down the same path as the close box; the default handling of wxID_OK would
    // only hide a modeless dialog.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, &NoticeWindow::OnClose, this);
    NotifyUserMessageObserver(text, caption, wxOK | wxICON_INFORMATION);
    CentreOnParent();
    Show();
}

void NoticeWindow::OnClose(wxCloseEvent& /*event*/)
{
    // Deletes the window, so it must be created with new and not used after closing.
    Destroy();
}
