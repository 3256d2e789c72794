#pragma once
// NoticeWindow: a message that waits for nobody. It shows its text and an "OK" button in a
// small dialog over its parent, modelessly: the program goes on while it is up, and it
// goes when its button or close box is pressed (or its owner replaces it). It is not a
// modal message box, so no modal hook sees it; the observer of UserMessages does.
//
// GUI thread only.

#include <wx/dialog.h>

class NoticeWindow : public wxDialog
{
public:
    // The window name, to find it among the top-level windows.
    static constexpr const char* kName = "notice";

    // Shown at once; the dialog destroys itself when closed.
    NoticeWindow(wxWindow* parent, const wxString& text, const wxString& caption = "Message");

    const wxString& GetText() const { return m_Message; }

private:
    void OnClose(wxCloseEvent& event);

    wxString m_Message; // as given, not wrapped
};
