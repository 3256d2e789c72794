/*
 * Moves a page between three states: tab, floating window and full screen. The tool strip calls
 * PopOut, DockBack, FullScreen and Restore, and each of them also sets which tools are enabled.
 * PopOut hands the page to the owner's docking manager as a pane; DockBack saves the pane's
 * geometry as text before detaching it, and the next PopOut reads it back. Once m_owner is null,
 * the page no longer touches the manager or the tabs.
 */
#include "widgets/kwxAuiPopoutPanel.h"

#include "widgets/WindowUtilities.h"
#include "widgets/kwxAuiPopoutImages.h"
#include "widgets/kwxAuiPopoutNotebook.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

namespace {

constexpr long kFullScreenStyle = wxFULLSCREEN_ALL;

// The PNG handler is added only when none is registered, since this runs for every tool of every
// page; wxImage then owns it.
wxBitmap ToolIcon(const unsigned char* data, int size)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxBitmap bitmap = BitmapFromMemory(data, size);
    // A tool needs a valid bitmap; an empty one of the right size stands in.
    return bitmap.IsOk() ? bitmap : wxBitmap(16, 16);
}

} // namespace

kwxAuiPopoutPanel::kwxAuiPopoutPanel(kwxAuiPopoutNotebook* owner, wxWindow* content,
                                     const wxString& name, long toolStyle, bool dockable,
                                     const wxString& caption, const wxBitmap& icon)
    : wxPanel(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("panel")),
      m_owner(owner),
      m_content(content),
      m_name(name),
      m_caption(caption),
      m_dockable(dockable),
      m_icon(icon)
{
    m_floatedOnce = false;
    InitPaneInfo();

    m_toolBar =
        new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, toolStyle, wxT("toolbar"));
    AddTools();

    if (m_content != nullptr)
        MoveIntoParentShown(m_content, this);
    m_sizer = new wxBoxSizer((toolStyle & wxTB_VERTICAL) ? wxHORIZONTAL : wxVERTICAL);
    m_sizer->Add(m_toolBar, 0, wxEXPAND | wxALL, 1);
    if (m_content != nullptr)
        m_sizer->Add(m_content, 1, wxEXPAND, 0);
    SetSizer(m_sizer);

    if (m_owner != nullptr)
        m_owner->Register(this);
    // This first call only inserts the page as the selected tab: there is no pane yet and
    // m_floatedOnce is false, so no geometry is saved. The tool bar must exist by now, because
    // EnableTools changes it.
    DockBack();
}

kwxAuiPopoutPanel::~kwxAuiPopoutPanel()
{
    // A page destroyed by its owner must not stay behind in the manager or the tabs.
    if (m_owner != nullptr) {
        kwxAuiPopoutNotebook* owner = m_owner;
        // Cleared first, so that PopOut, DockBack and FullScreen return at their owner check from
        // here on. When the notebook goes first it has already cleared this, and the whole block
        // is skipped.
        m_owner = nullptr;
        owner->Unregister(this);
        owner->ReleasePage(this);
        owner->m_Manager.Update();
        // RemovePage, unlike DeletePage, does not destroy the window, which is already in its
        // destructor.
        const int index = owner->m_Notebook->GetPageIndex(this);
        if (index != wxNOT_FOUND)
            owner->m_Notebook->RemovePage(size_t(index));
    }
}

// Settings for a page that has not floated yet; PopOut replaces the 400 x 400 size on the first
// float. m_dockable decides all four sides together.
void kwxAuiPopoutPanel::InitPaneInfo()
{
    m_paneInfo = wxAuiPaneInfo();
    m_paneInfo.Float()
        .Floatable(true)
        .Show(true)
        .CloseButton(false)
        .PinButton(false)
        .MaximizeButton(true)
        .MinimizeButton(true)
        .FloatingSize(400, 400)
        .Name(m_name)
        .Caption(m_name + wxT(" ") + m_caption)
        .LeftDockable(m_dockable)
        .RightDockable(m_dockable)
        .TopDockable(m_dockable)
        .BottomDockable(m_dockable);
}

void kwxAuiPopoutPanel::AddTools()
{
    m_toolBar->AddTool(TOOL_POP, wxT("Pop"), ToolIcon(kPopoutIconPop, kPopoutIconPopSize),
                       wxT("Window"));
    m_toolBar->AddTool(TOOL_TAB, wxT("Tab"), ToolIcon(kPopoutIconTab, kPopoutIconTabSize),
                       wxT("Tab"));
    m_toolBar->AddTool(TOOL_FULL_SCREEN, wxT("Full Screen"),
                       ToolIcon(kPopoutIconFullScreen, kPopoutIconFullScreenSize),
                       wxT("Full Screen"));
    m_toolBar->AddTool(TOOL_RESTORE, wxT("Restore"),
                       ToolIcon(kPopoutIconRestore, kPopoutIconRestoreSize), wxT("Restore"));
    m_toolBar->Realize();
    // Bound on the tool bar itself: menu commands of the content with the same small
    // ids bubble up through the page and must not move it.
    m_toolBar->Bind(wxEVT_TOOL, &kwxAuiPopoutPanel::OnTool, this);
}

// A tab allows pop and full screen, a floating page allows tab and full screen, and a full-screen
// page allows tab and restore.
void kwxAuiPopoutPanel::EnableTools(bool pop, bool tab, bool fullScreen, bool restore)
{
    m_toolBar->EnableTool(TOOL_POP, pop);
    m_toolBar->EnableTool(TOOL_TAB, tab);
    m_toolBar->EnableTool(TOOL_FULL_SCREEN, fullScreen);
    m_toolBar->EnableTool(TOOL_RESTORE, restore);
}

void kwxAuiPopoutPanel::OnTool(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case TOOL_POP:
        PopOut();
        break;
    case TOOL_TAB:
        DockBack();
        break;
    case TOOL_FULL_SCREEN:
        FullScreen();
        break;
    case TOOL_RESTORE:
        Restore();
        break;
    default:
        break;
    }
}

bool kwxAuiPopoutPanel::IsTab() const
{
    if (m_owner == nullptr)
        return false;
    return m_owner->m_Notebook->GetPageIndex(const_cast<kwxAuiPopoutPanel*>(this)) != wxNOT_FOUND;
}

// Null for a tab, which has no pane, and for a page docked at a side, whose pane has no frame.
wxFrame* kwxAuiPopoutPanel::GetFloatingFrame() const
{
    if (m_owner == nullptr)
        return nullptr;
    const wxAuiPaneInfo& pane = m_owner->m_Manager.GetPane(const_cast<kwxAuiPopoutPanel*>(this));
    return pane.IsOk() ? pane.frame : nullptr;
}

// The caller must have checked m_owner. If "log" is taken the result is "log_0001", then
// "log_0002"; a saved name "log_0001" that is itself taken later becomes "log_0001_0001".
wxString kwxAuiPopoutPanel::UniquePaneName(const wxString& name) const
{
    if (!m_owner->m_Manager.GetPane(name).IsOk())
        return name;
    for (int n = 1;; ++n) {
        const wxString candidate = wxString::Format(wxT("%s_%04d"), name, n);
        if (!m_owner->m_Manager.GetPane(candidate).IsOk())
            return candidate;
    }
}

void kwxAuiPopoutPanel::PopOut()
{
    if (m_owner == nullptr)
        return;
    wxAuiManager& manager = m_owner->m_Manager;
    const int index = m_owner->m_Notebook->GetPageIndex(this);
    if (index != wxNOT_FOUND)
        m_owner->m_Notebook->RemovePage(size_t(index));

    // The saved text brings back the place and size from the last DockBack. Float() comes after
    // it, as the page may have been docked at a side when the text was written.
    if (!m_savedPaneText.empty()) {
        manager.LoadPaneInfo(m_savedPaneText, m_paneInfo);
        m_paneInfo.Caption(m_name + wxT(" ") + m_caption);
        m_paneInfo.Float();
    }
    if (!m_floatedOnce) {
        const wxRect first = FirstFloatingRect(m_owner->GetSize(), m_owner->GetScreenPosition());
        m_paneInfo.FloatingSize(first.GetSize());
        m_paneInfo.FloatingPosition(first.GetPosition());
    }
    // The manager does not take a window it already holds. Detaching has to come before
    // UniquePaneName, or the page's own old name would count as taken.
    if (manager.GetPane(this).IsOk())
        manager.DetachPane(this);
    m_paneInfo.Name(UniquePaneName(m_paneInfo.name));
    manager.AddPane(this, m_paneInfo);
    // Update creates the floating frame, which FullScreen looks up right after PopOut.
    manager.Update();

    m_floatedOnce = true;
    EnableTools(false, true, true, false);
    Layout();
    RepaintNow(m_owner);
}

void kwxAuiPopoutPanel::DockBack()
{
    if (m_owner == nullptr)
        return;
    wxAuiManager& manager = m_owner->m_Manager;
    wxAuiPaneInfo& pane = manager.GetPane(this);
    if (m_floatedOnce && pane.IsOk()) {
        // The frame's own geometry is what the user left it at; a full-screen frame
        // is remembered as it was before it filled the screen.
        if (pane.frame != nullptr) {
            const wxRect rect =
                pane.frame->IsFullScreen() ? m_rectBeforeFullScreen : pane.frame->GetRect();
            pane.floating_pos = rect.GetPosition();
            pane.floating_size = rect.GetSize();
        }
        m_paneInfo = pane;
        // The copy outlives this pane: AddPane sets the window again, and the frame goes away with
        // the detach, so its pointer must not be kept.
        m_paneInfo.window = nullptr;
        m_paneInfo.frame = nullptr;
        m_savedPaneText = manager.SavePaneInfo(m_paneInfo);
    }
    if (pane.IsOk()) {
        // The reference points into the manager's list of panes and must not be used after this
        // call.
        manager.DetachPane(this);
        manager.Update();
    }

    wxAuiNotebook* tabs = m_owner->m_Notebook;
    const int index = tabs->GetPageIndex(this);
    // Moved first: the tabs would move the page themselves, and it would then show only
    // at the next idle time, as would a tab chosen later.
    if (GetParent() != tabs)
        MoveIntoParentShown(this, tabs);
    if (index == wxNOT_FOUND)
        tabs->InsertPage(m_owner->TabPlaceOf(this), this, m_name, true, m_icon);
    else
        tabs->SetSelection(size_t(index));

    EnableTools(true, false, true, false);
    Layout();
    // The floating frame's place and the tab strip show their new picture now.
    RepaintNow(m_owner);
}

void kwxAuiPopoutPanel::FullScreen()
{
    if (m_owner == nullptr)
        return;
    if (GetFloatingFrame() == nullptr)
        PopOut();
    wxFrame* frame = GetFloatingFrame();
    if (frame == nullptr)
        return;
    EnableTools(false, true, false, true);
    // A second call while the frame fills the screen must not overwrite the earlier rectangle,
    // which DockBack saves in place of the screen-sized one.
    if (!frame->IsFullScreen())
        m_rectBeforeFullScreen = frame->GetRect();
    frame->ShowFullScreen(true, kFullScreenStyle);
    Layout();
}

// Leaves full screen but keeps the page floating. wxWidgets gives the frame its old geometry back;
// m_rectBeforeFullScreen serves only DockBack.
void kwxAuiPopoutPanel::Restore()
{
    wxFrame* frame = GetFloatingFrame();
    if (frame == nullptr)
        return;
    EnableTools(false, true, true, false);
    frame->ShowFullScreen(false, kFullScreenStyle);
    Layout();
}
