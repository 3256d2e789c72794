/*
 * Joins a text control and a button into one path field. The text control alone holds the path:
 * the constructor fills it from the default directory and file, and OnBrowse writes the dialog's
 * choice into it, so GetPath only has to read it back. Its text events pass through OnText, which
 * reports them on behalf of the whole panel. One dialog is built with the control and shown again
 * for each browse.
 */
#include "widgets/wxFileTextCtrl.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

wxString InitialFileText(const wxString& directory, const wxString& file)
{
    if (directory.empty())
        return file;
    if (file.empty())
        return directory;
    // The platform's separator: a backslash would not make a path here.
    const wxString separators = wxFileName::GetPathSeparators();
    // Last() needs a non-empty string, which the first check ensures. On a "/" platform, "/data/"
    // and "a.txt" give "/data/a.txt".
    if (separators.Find(directory.Last()) != wxNOT_FOUND)
        return directory + file;
    return directory + wxFileName::GetPathSeparator() + file;
}

wxBEGIN_EVENT_TABLE(wxFileTextCtrl, wxPanel)
    EVT_BUTTON(wxFileTextCtrl::ID_BUTTON, wxFileTextCtrl::OnBrowse)
    EVT_TEXT(wxFileTextCtrl::ID_TEXT, wxFileTextCtrl::OnText)
wxEND_EVENT_TABLE()

wxFileTextCtrl::wxFileTextCtrl(wxWindow* parent, wxWindowID id, const wxString& message,
                               const wxString& defaultDir, const wxString& defaultFile,
                               const wxString& wildcard, long dialogStyle, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    // The id is honoured so that parents can route the change event by it.
    : wxPanel(parent, id, pos, size, style, name)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_text = new wxTextCtrl(this, ID_TEXT, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, wxT("text"));
    m_button = new wxButton(this, ID_BUTTON, wxT("..."), wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT, wxDefaultValidator, wxT("button"));
    // An exact-fit "..." is a sliver: give it a button's usual padding.
    const wxSize dots = m_button->GetBestSize();
    // A best size of 12 by 34 gives max(28, 34) = 34, so the button is at least as wide as its
    // best height; -1 sets no minimum height.
    m_button->SetMinSize(wxSize(std::max(dots.x + 16, dots.y), -1));
    sizer->Add(m_text, 1, wxEXPAND | wxALL, 1);
    sizer->Add(m_button, 0, wxEXPAND | wxLEFT, 4);
    SetSizer(sizer);

    m_dialog = new wxFileDialog(this, message, defaultDir, defaultFile, wildcard, dialogStyle,
                                wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
    // Reported like every other change of the field.
    m_text->SetValue(InitialFileText(defaultDir, defaultFile));
}

wxFileTextCtrl::~wxFileTextCtrl()
{
    // Deleting the dialog detaches it from this parent, so the base destructor does not delete it
    // again with the remaining children.
    delete m_dialog;
    m_dialog = nullptr;
}

wxString wxFileTextCtrl::GetPath() const
{
    return m_text->GetValue();
}

void wxFileTextCtrl::OnText(wxCommandEvent&)
{
    SendValueUpdated(this);
}

void wxFileTextCtrl::OnBrowse(wxCommandEvent&)
{
    // Browsing starts in the process's working directory at each click, whatever the field holds.
    // Cancelling leaves the text as it was and announces nothing.
    m_dialog->SetDirectory(wxGetCwd());
    if (m_dialog->ShowModal() != wxID_OK)
        return;
    m_text->SetValue(m_dialog->GetPath());
    SendValueUpdated(this);
}
