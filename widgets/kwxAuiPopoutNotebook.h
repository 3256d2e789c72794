#pragma once
// A tabbed notebook whose pages can be torn out into floating windows, shown full
// screen and put back as tabs with one click. Each page is a kwxAuiPopoutPanel (a tool
// strip beside the content window). Floating pages are panes of the docking manager
// the notebook owns; the tab control is its centre pane.
//
// GUI thread only.

#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

#include <vector>

class kwxAuiPopoutPanel;

// Where a page floats the first time: nine tenths of the owner's size, offset by a
// twentieth of it from the owner's screen position (integer halves toward zero).
wxRect FirstFloatingRect(const wxSize& ownerSize, const wxPoint& ownerScreenPosition);

class kwxAuiPopoutNotebook : public wxPanel
{
public:
    enum
    {
        ID_NOTEBOOK = 135
    };
    static constexpr long kNotebookStyle = wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE
                                         | wxAUI_NB_TAB_EXTERNAL_MOVE | wxAUI_NB_SCROLL_BUTTONS;

    // Only parent and name are used.
    kwxAuiPopoutNotebook(wxWindow* parent, wxWindowID id = ID_NOTEBOOK,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = 0, const wxString& name = wxT("kwxAuiPopoutNotebook"));
    // Puts floating pages back into this panel before the manager lets go, so no
    // floating frame outlives the notebook.
    ~kwxAuiPopoutNotebook() override;

    // A new page holding content (which it takes over), added as the selected tab.
    // The int is not read.
    kwxAuiPopoutPanel* CreatePopoutPanel(wxWindow* content, wxString name, int,
                                         wxString caption = wxString(), wxBitmap icon = wxBitmap());

    const std::vector<kwxAuiPopoutPanel*>& GetPages() const { return m_pages; }
    // The tab index a page put back as a tab takes: before the first tab of the pages
    // made after it, so it comes back where it was rather than at the end.
    size_t TabPlaceOf(const kwxAuiPopoutPanel* page) const;

    // Accessible to owners (the main window selects its first tab directly).
    wxAuiNotebook* m_Notebook = nullptr;
    wxAuiManager m_Manager;
    long m_PanelToolStyle = wxTB_VERTICAL | wxBORDER_NONE;
    bool m_PanelDockable = true;

private:
    friend class kwxAuiPopoutPanel;
    void Register(kwxAuiPopoutPanel* page);
    void Unregister(kwxAuiPopoutPanel* page);
    // Takes a page out of the manager at once: a floating page comes back into this
    // panel and its frame is deleted now.
    void ReleasePage(kwxAuiPopoutPanel* page);

    std::vector<kwxAuiPopoutPanel*> m_pages;
};
