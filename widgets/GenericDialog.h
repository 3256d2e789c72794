#pragma once
// The base of the program's small dialogs: one content window above a centred row of
// buttons, both supplied at run time. Any button closes the dialog with its id
// (ShowModal returns it); a dialog shown without ShowModal is hidden instead.
//
// GUI thread only.

#include <wx/dialog.h>

#include <vector>

class wxBoxSizer;
class wxButton;

class GenericDialog : public wxDialog
{
public:
    GenericDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxString(),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxT("dialogBox"));
    ~GenericDialog() override;

    // The window becomes the content, reparented into the dialog; the previous content
    // is taken out of the layout and hidden but stays a child. Null removes the content.
    void SetContent(wxWindow* window);
    wxWindow* GetContent() const { return m_content; }

    // Space between the frame and the content or the buttons, and between buttons.
    static constexpr int kMargin = 10;
    static constexpr int kButtonGap = 8;

    // Appends a button at the right of the row; pressing it closes the dialog with id.
    // The first button added is the default one (Enter presses it).
    wxButton* AddButton(int id, const wxString& label);
    size_t GetButtonCount() const { return m_buttons.size(); }
    wxButton* GetButton(size_t index) const
    {
        return index < m_buttons.size() ? m_buttons[index].button : nullptr;
    }

    // The size the dialog takes after each change: the layout's minimum plus room for
    // the frame (5 x 30 pixels).
    static wxSize FittedSize(const wxSize& minimum) { return minimum + wxSize(5, 30); }

private:
    void OnButton(wxCommandEvent& event);
    void Resize();

    struct ButtonRecord
    {
        int id;
        wxButton* button;
    };

    wxWindow* m_content = nullptr;
    wxBoxSizer* m_mainSizer = nullptr;
    wxBoxSizer* m_contentSizer = nullptr;
    wxBoxSizer* m_buttonSizer = nullptr;
    std::vector<ButtonRecord> m_buttons;
};
