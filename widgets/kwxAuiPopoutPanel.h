#pragma once
// One page of a kwxAuiPopoutNotebook: a tool strip ("Pop", "Tab", "Full Screen",
// "Restore") beside the page's content window. A page is a tab, a floating window, or
// a floating window shown full screen; the floating geometry of the last time is kept
// for the next pop-out.
//
// GUI thread only.

#include <wx/aui/framemanager.h>
#include <wx/bitmap.h>
#include <wx/panel.h>

class kwxAuiPopoutNotebook;
class wxBoxSizer;
class wxToolBar;

class kwxAuiPopoutPanel : public wxPanel
{
public:
    enum
    {
        TOOL_POP = 1,
        TOOL_TAB = 2,
        TOOL_FULL_SCREEN = 3,
        TOOL_RESTORE = 4
    };

    kwxAuiPopoutPanel(kwxAuiPopoutNotebook* owner, wxWindow* content, const wxString& name,
                      long toolStyle, bool dockable, const wxString& caption, const wxBitmap& icon);
    // Takes the page out of its notebook's tab control and manager first.
    ~kwxAuiPopoutPanel() override;

    void PopOut();
    void DockBack();
    void FullScreen();
    void Restore();

    kwxAuiPopoutNotebook* GetOwner() const { return m_owner; }
    wxToolBar* GetToolBar() const { return m_toolBar; }
    wxWindow* GetContent() const { return m_content; }
    const wxString& GetPageName() const { return m_name; }
    const wxAuiPaneInfo& GetPaneInfo() const { return m_paneInfo; }
    const wxString& GetSavedPaneText() const { return m_savedPaneText; }
    // The floating frame of the page, or null while it is a tab.
    wxFrame* GetFloatingFrame() const;
    bool IsTab() const;

private:
    friend class kwxAuiPopoutNotebook;

    void InitPaneInfo();
    void AddTools();
    void EnableTools(bool pop, bool tab, bool fullScreen, bool restore);
    void OnTool(wxCommandEvent& event);
    wxString UniquePaneName(const wxString& name) const;

    kwxAuiPopoutNotebook* m_owner = nullptr;
    wxToolBar* m_toolBar = nullptr;
    wxWindow* m_content = nullptr;
    wxString m_name;
    wxString m_caption;
    wxAuiPaneInfo m_paneInfo;
    wxString m_savedPaneText;
    bool m_floatedOnce = false;
    wxBoxSizer* m_sizer = nullptr;
    bool m_dockable = true;
    wxBitmap m_icon;
    wxRect m_rectBeforeFullScreen;
};
