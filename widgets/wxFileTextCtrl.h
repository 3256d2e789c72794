#pragma once
// A file path field with a "..." button that opens a file dialog. Every change of the
// field, typed, set or chosen, is announced with wxEVT_COMMAND_VALUE_UPDATED carrying
// the control's id. The path is not validated here; users read it with GetPath.
//
// GUI thread only.

#include "widgets/WidgetEvents.h"

#include <wx/filedlg.h>
#include <wx/panel.h>

class wxButton;
class wxTextCtrl;

// The field's first text: the file alone when the directory is empty, the directory
// alone when the file is empty, else directory, one path separator, file (no second
// separator when the directory already ends in one).
wxString InitialFileText(const wxString& directory, const wxString& file);

class wxFileTextCtrl : public wxPanel
{
public:
    enum
    {
        ID_BUTTON = 0,
        ID_TEXT = 1
    };

    wxFileTextCtrl(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxString& message = wxFileSelectorPromptStr,
                   const wxString& defaultDir = wxString(),
                   const wxString& defaultFile = wxString(),
                   const wxString& wildcard = wxFileSelectorDefaultWildcardStr,
                   long dialogStyle = wxFD_DEFAULT_STYLE, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                   const wxString& name = wxT("wxFileTextCtrl"));
    ~wxFileTextCtrl() override;

    // The field's current text, as typed or chosen.
    wxString GetPath() const;

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxButton* GetBrowseButton() const { return m_button; }
    wxFileDialog* GetFileDialog() const { return m_dialog; }

private:
    void OnBrowse(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);

    wxFileDialog* m_dialog = nullptr;
    wxTextCtrl* m_text = nullptr;
    wxButton* m_button = nullptr;

    wxDECLARE_EVENT_TABLE();
};
