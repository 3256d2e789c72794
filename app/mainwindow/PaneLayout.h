#pragma once
// The docking layout of the main window: the plots notebook in the centre, the four
// toolbars along the top, "Experiment Info" and eleven hidden settings and peripheral
// panes on the left.
//
// The pane table (PaneTable) fixes every pane's name, caption, docking, best size,
// visibility at start and the Settings command that shows it again. Collaborators give
// the contents through RegisterContent before Build; a pane without content is left
// out of the layout and its Settings command stays unrouted (disabled).
//
// GUI thread only.

#include <wx/aui/aui.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <vector>

class CommandDispatcher;
class wxFrame;
class wxToolBar;
class wxWindow;

enum class PaneKind
{
    Centre,
    Side,
    Toolbar,
};

struct PaneEntry
{
    const char* name; // key of the pane in saved perspectives
    const char* caption;
    PaneKind kind;
    int direction; // wxAUI_DOCK_*
    int layer, row, position;
    wxSize bestSize;     // wxDefaultSize for none
    wxSize floatingSize; // size when a Settings command brings the pane back
    bool shownAtStart;
    int showCommand; // Settings command id; 0 for none
};

// Every pane, in the order the panes are added (toolbars last).
const std::vector<PaneEntry>& PaneTable();
const PaneEntry* FindPaneEntry(const wxString& name);
const PaneEntry* FindPaneEntryByCommand(int commandId);

class PaneLayout
{
public:
    using ContentCreator = std::function<wxWindow*(wxWindow* parent)>;

    explicit PaneLayout(wxFrame* frame);
    ~PaneLayout();
    PaneLayout(const PaneLayout&) = delete;
    PaneLayout& operator=(const PaneLayout&) = delete;

    // The content of a side or centre pane; replaces an earlier creator. Before Build.
    void RegisterContent(const wxString& paneName, ContentCreator creator);

    // Attaches the manager to the frame, builds the registered contents and adds their
    // panes in table order, then applies the layout.
    void Build();
    // Adds a toolbar as the toolbar pane of that name and applies the layout.
    void AddToolbar(const wxString& paneName, wxToolBar* toolbar);

    bool HasPane(const wxString& name) const;
    wxWindow* GetContent(const wxString& name) const;
    bool IsPaneShown(const wxString& name) const;

    // A hidden pane comes back floating over the main window, at least at its size and
    // large enough for its controls; a shown one is left alone.
    void ShowPane(const wxString& name);
    // A hidden toolbar comes back docked at the top; a shown one is hidden.
    void ToggleToolbar(const wxString& name);

    wxString SavePerspective();
    // False (layout unchanged) when the text is not a layout. The centre pane stays
    // shown and toolbars keep their present best size whatever the text says.
    bool LoadPerspective(const wxString& perspective);

    // Routes the Settings commands of the panes present (show pane, toggle toolbar).
    void RegisterCommands(CommandDispatcher& dispatcher);

    wxAuiManager& GetManager() { return m_Manager; }
    // Lets go of the frame (before the frame destroys its children); once.
    void Detach();

private:
    wxAuiPaneInfo DockedInfo(const PaneEntry& entry) const;
    // Update of the manager, then ShowDockedContents.
    void ApplyLayout();
    void ShowDockedContents();
    void KeepControlsWhole(wxAuiPaneInfo& info, const PaneEntry& entry) const;
    void KeepFixedPanes();
    wxRect FloatingPlace(const wxSize& size) const;
    void FitFloatingPane(const wxString& name, bool overMainWindow);

    wxFrame* m_Frame;
    wxAuiManager m_Manager;
    std::vector<std::pair<wxString, ContentCreator>> m_Creators;
    std::map<wxString, wxWindow*> m_Contents;
    bool m_Attached = false;
    static constexpr int kGripperSize = 5;
    static constexpr int kToolbarGap = kGripperSize; // room for the gripper between toolbars
    int m_NextToolbarOffset = 0;
};
