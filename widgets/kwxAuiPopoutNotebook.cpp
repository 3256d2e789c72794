/*
 * Keeps the list of pages and the two places a page can live: the tab control, or a pane of the
 * docking manager. Pages do the moving themselves and come here to register and to ask for their
 * tab position. Shutdown order matters: pages are cut loose and brought back first, then the
 * manager is uninitialised, and the child windows are destroyed after that.
 */
#include "widgets/kwxAuiPopoutNotebook.h"

#include "widgets/kwxAuiPopoutPanel.h"

#include <wx/frame.h>

#include <algorithm>

// Multiplying before dividing keeps the precision: a width of 1005 gives 904, where 1005 / 10 * 9
// would give 900. With an owner of 1005 x 800 at (100, 50) the page floats at (150, 90), 904 x
// 720.
wxRect FirstFloatingRect(const wxSize& ownerSize, const wxPoint& ownerScreenPosition)
{
    const int w = ownerSize.GetWidth();
    const int h = ownerSize.GetHeight();
    return wxRect(ownerScreenPosition.x + w / 20, ownerScreenPosition.y + h / 20, w * 9 / 10,
                  h * 9 / 10);
}

kwxAuiPopoutNotebook::kwxAuiPopoutNotebook(wxWindow* parent, wxWindowID, const wxPoint&,
                                           const wxSize&, long, const wxString& name)
    : wxPanel(parent, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, kNotebookStyle, name),
      m_Manager(nullptr, wxAUI_MGR_DEFAULT)
{
    m_Manager.SetManagedWindow(this);
    m_Notebook =
        new wxAuiNotebook(this, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, kNotebookStyle);
    m_Manager.AddPane(m_Notebook, wxAuiPaneInfo()
                                      .Name(wxT("PopoutNotebookMain"))
                                      .Caption(wxString())
                                      .CenterPane()
                                      .CaptionVisible(false)
                                      .CloseButton(false));
    m_Manager.Update();
    m_PanelToolStyle = wxTB_VERTICAL | wxBORDER_NONE;
    m_PanelDockable = true;
}

kwxAuiPopoutNotebook::~kwxAuiPopoutNotebook()
{
    for (kwxAuiPopoutPanel* page : m_pages) {
        // The page is destroyed later as a child window, when this object's members are gone; a
        // null owner makes its destructor leave them alone.
        page->m_owner = nullptr;
        ReleasePage(page);
    }
    m_pages.clear();
    m_Manager.UnInit();
}

void kwxAuiPopoutNotebook::ReleasePage(kwxAuiPopoutPanel* page)
{
    wxAuiPaneInfo& pane = m_Manager.GetPane(page);
    if (!pane.IsOk())
        return;
    // Done here rather than by the manager: it may already have let go of this panel
    // (it does on the destroy event) and would then orphan the page, and its delayed
    // destruction of the frame would run after the manager is gone, while the frame
    // still points back at it.
    if (wxFrame* frame = pane.frame) {
        pane.frame = nullptr;
        frame->Hide();
        // Deleting a frame destroys its children, so the page has to leave it first.
        page->Reparent(this);
        delete frame;
    }
    m_Manager.DetachPane(page);
}

kwxAuiPopoutPanel* kwxAuiPopoutNotebook::CreatePopoutPanel(wxWindow* content, wxString name, int,
                                                           wxString caption, wxBitmap icon)
{
    return new kwxAuiPopoutPanel(this, content, name, m_PanelToolStyle, m_PanelDockable, caption,
                                 icon);
}

// m_pages is in order of creation. With pages A, B and C and B floating, the next later tab is C
// at index 1, so B goes in at 1; if C floats too, B goes to the end.
size_t kwxAuiPopoutNotebook::TabPlaceOf(const kwxAuiPopoutPanel* page) const
{
    const auto self = std::find(m_pages.begin(), m_pages.end(), page);
    if (self != m_pages.end()) {
        for (auto later = std::next(self); later != m_pages.end(); ++later) {
            const int index = m_Notebook->GetPageIndex(*later);
            if (index != wxNOT_FOUND)
                return size_t(index);
        }
    }
    return m_Notebook->GetPageCount();
}

void kwxAuiPopoutNotebook::Register(kwxAuiPopoutPanel* page)
{
    m_pages.push_back(page);
}

void kwxAuiPopoutNotebook::Unregister(kwxAuiPopoutPanel* page)
{
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
}
