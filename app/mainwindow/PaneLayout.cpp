#include "app/mainwindow/PaneLayout.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "widgets/WindowUtilities.h"

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace {

const wxSize kNone = wxDefaultSize;

std::vector<PaneEntry> MakePaneTable()
{
    const int left = wxAUI_DOCK_LEFT;
    const int top = wxAUI_DOCK_TOP;
    return {
        {"PlotsNoteBook", "Plots", PaneKind::Centre, wxAUI_DOCK_CENTRE, 0, 0, 0, kNone, kNone, true,
         0},
        {"Experiment Info", "Experiment Info", PaneKind::Side, left, 0, 0, 0, wxSize(350, 350),
         wxSize(350, 350), true, ID_ShowExperimentInfo},
        {"SettingsNoteBook", "Sweep Settings", PaneKind::Side, left, 0, 0, 0, wxSize(274, 288),
         wxSize(274, 288), false, ID_ShowSweepSettings},
        {"FilterSettings", "Filter Settings", PaneKind::Side, left, 0, 0, 1, wxSize(240, 70),
         wxSize(240, 70), false, ID_ShowFilterSettings},
        {"SweepStimSweep", "Sweep Stim Sweep", PaneKind::Side, left, 0, 0, 2, wxSize(220, 300),
         wxSize(220, 300), false, ID_ShowSweepStimSweep},
        {"Information", "Information", PaneKind::Side, left, 0, 0, 3, wxSize(223, 343),
         wxSize(223, 343), false, ID_ShowInformation},
        {"File Settings", "File Settings", PaneKind::Side, left, 0, 0, 4, wxSize(211, 114),
         wxSize(211, 114), false, ID_ShowFileSettings},
        {"Pump Controls", "Pump Controls", PaneKind::Side, left, 0, 0, 5, wxSize(294, 365),
         wxSize(294, 365), false, ID_ShowPumpControls},
        {"Servo Controls", "Servo Controls", PaneKind::Side, left, 0, 0, 6, wxSize(184, 328),
         wxSize(184, 328), false, ID_ShowServoControls},
        {"Color Controls", "Color Controls", PaneKind::Side, left, 0, 0, 7, wxSize(128, 324),
         wxSize(128, 324), false, ID_ShowColorControls},
        {"Print Settings", "Print Settings", PaneKind::Side, left, 0, 0, 8, wxSize(150, 100),
         wxSize(150, 100), false, ID_ShowPrintSettings},
        {"Auto Stim", "Auto Stim", PaneKind::Side, left, 0, 0, 9, wxSize(150, 100),
         wxSize(350, 250), false, ID_ShowAutoStim},
        {"Stim Controller", "Stim Controller", PaneKind::Side, left, 0, 0, 10, wxSize(150, 100),
         wxSize(350, 250), false, ID_ShowStimController},
        {"ConnectionToolbar", "Connection Options", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone,
         true, ID_ToggleConnectionToolbar},
        {"FileToolbar", "File", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone, true,
         ID_ToggleFileToolbar},
        {"AnalyzeToolbar", "Analyze", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone, true,
         ID_ToggleAnalyzeToolbar},
        {"AnimateToolbar", "Animate", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone, true,
         ID_ToggleAnimateToolbar},
    };
}

// A toolbar's position in its row is a pixel offset: each one is placed after the
// toolbars before it, so that the row keeps the order they were added in.
wxAuiPaneInfo ToolbarInfo(const PaneEntry& entry, int offset)
{
    return wxAuiPaneInfo()
        .Name(entry.name)
        .Caption(entry.caption)
        .ToolbarPane()
        .Top()
        .Layer(entry.layer)
        .Row(entry.row)
        .Position(offset)
        .Gripper()
        .PaneBorder(false)
        .CaptionVisible(false)
        .Resizable(false);
}

// The width a side pane's content needs to show each of its controls whole. A scrolled
// content reports a token best size, so its sizer says what it holds.
int NeededWidth(wxWindow* content)
{
    if (wxSizer* sizer = content->GetSizer())
        return sizer->GetMinSize().x;
    return content->GetBestSize().x;
}

// The client size a floating pane needs to show each of its controls whole.
wxSize NeededSize(wxWindow* content)
{
    wxSizer* sizer = content->GetSizer();
    if (sizer != nullptr && dynamic_cast<wxScrollHelperBase*>(content) != nullptr)
        return sizer->GetMinSize();
    wxSize needed = content->GetBestSize();
    if (sizer != nullptr)
        needed.IncTo(sizer->GetMinSize());
    return needed;
}

} // namespace

const std::vector<PaneEntry>& PaneTable()
{
    static const std::vector<PaneEntry> table = MakePaneTable();
    return table;
}

const PaneEntry* FindPaneEntry(const wxString& name)
{
    for (const PaneEntry& entry : PaneTable())
        if (name == entry.name)
            return &entry;
    return nullptr;
}

const PaneEntry* FindPaneEntryByCommand(int commandId)
{
    for (const PaneEntry& entry : PaneTable())
        if (entry.showCommand == commandId)
            return &entry;
    return nullptr;
}

PaneLayout::PaneLayout(wxFrame* frame) : m_Frame(frame)
{
    // The manager docks a pane the user drops itself, then draws the frame.
    m_Manager.Bind(wxEVT_AUI_RENDER, [this](wxAuiManagerEvent& event) {
        ShowDockedContents();
        event.Skip();
    });
}

void PaneLayout::ApplyLayout()
{
    m_Manager.Update();
    ShowDockedContents();
    // What moved or went is painted over now, not when the loop gets to it.
    RepaintNow(m_Frame);
}

// A pane docked from floating has its content moved back into the frame, where GTK
// keeps it hidden until the next idle time; it shows now instead.
void PaneLayout::ShowDockedContents()
{
    for (const auto& [name, content] : m_Contents) {
        wxAuiPaneInfo& info = m_Manager.GetPane(content);
        if (info.IsOk() && info.IsShown() && info.IsDocked() && content->GetParent() == m_Frame)
            MoveIntoParentShown(content, m_Frame);
    }
}

PaneLayout::~PaneLayout()
{
    Detach();
}

void PaneLayout::Detach()
{
    if (m_Attached)
        m_Manager.UnInit();
    m_Attached = false;
}

void PaneLayout::RegisterContent(const wxString& paneName, ContentCreator creator)
{
    auto found = std::find_if(m_Creators.begin(), m_Creators.end(),
                              [&](const auto& entry) { return entry.first == paneName; });
    if (found != m_Creators.end())
        found->second = std::move(creator);
    else
        m_Creators.emplace_back(paneName, std::move(creator));
}

// A dock is as wide as its widest pane's minimum at least: the toolkit's overlay
// scroll bars show only under the pointer, so a pane cut at the dock's edge would
// simply look cut.
void PaneLayout::KeepControlsWhole(wxAuiPaneInfo& info, const PaneEntry& entry) const
{
    wxWindow* content = GetContent(entry.name);
    if (entry.kind == PaneKind::Side && content != nullptr)
        info.MinSize(wxSize(NeededWidth(content), -1));
}

wxAuiPaneInfo PaneLayout::DockedInfo(const PaneEntry& entry) const
{
    wxAuiPaneInfo info;
    info.Name(entry.name).Caption(entry.caption);
    if (entry.kind == PaneKind::Centre)
        return info.CentrePane().CaptionVisible(false).CloseButton(false);
    info.Direction(entry.direction).Layer(entry.layer).Row(entry.row).Position(entry.position);
    info.CaptionVisible(true).CloseButton(true);
    if (entry.bestSize != wxDefaultSize)
        info.BestSize(entry.bestSize);
    if (entry.showCommand != ID_ShowExperimentInfo)
        info.MinimizeButton(true);
    info.Show(entry.shownAtStart);
    KeepControlsWhole(info, entry);
    return info;
}

void PaneLayout::Build()
{
    m_Manager.SetManagedWindow(m_Frame);
    m_Attached = true;
    // Narrow grippers and no borders round the toolbars: the four toolbars then
    // fit one row of a 1024 pixel window with all their tools.
    m_Manager.GetArtProvider()->SetMetric(wxAUI_DOCKART_GRIPPER_SIZE, kGripperSize);
    // Contents are built in the order their creators were registered.
    for (const auto& [name, creator] : m_Creators) {
        const PaneEntry* entry = FindPaneEntry(name);
        if (entry == nullptr || entry->kind == PaneKind::Toolbar || !creator)
            continue;
        if (wxWindow* content = creator(m_Frame))
            m_Contents[name] = content;
    }
    for (const PaneEntry& entry : PaneTable()) {
        auto found = m_Contents.find(entry.name);
        if (found != m_Contents.end())
            m_Manager.AddPane(found->second, DockedInfo(entry));
    }
    ApplyLayout();
}

void PaneLayout::AddToolbar(const wxString& paneName, wxToolBar* toolbar)
{
    const PaneEntry* entry = FindPaneEntry(paneName);
    if (entry == nullptr || toolbar == nullptr)
        return;
    m_Contents[paneName] = toolbar;
    m_Manager.AddPane(toolbar, ToolbarInfo(*entry, m_NextToolbarOffset));
    m_NextToolbarOffset += toolbar->GetBestSize().x + kToolbarGap;
    ApplyLayout();
}

bool PaneLayout::HasPane(const wxString& name) const
{
    return m_Contents.count(name) != 0;
}

wxWindow* PaneLayout::GetContent(const wxString& name) const
{
    auto found = m_Contents.find(name);
    return found != m_Contents.end() ? found->second : nullptr;
}

bool PaneLayout::IsPaneShown(const wxString& name) const
{
    wxAuiPaneInfo& info = const_cast<wxAuiManager&>(m_Manager).GetPane(name);
    return info.IsOk() && info.IsShown();
}

void PaneLayout::ShowPane(const wxString& name)
{
    const PaneEntry* entry = FindPaneEntry(name);
    wxWindow* content = GetContent(name);
    if (entry == nullptr || content == nullptr || IsPaneShown(name))
        return;
    m_Manager.DetachPane(content);
    const wxRect place = FloatingPlace(entry->floatingSize);
    m_Manager.AddPane(content, wxAuiPaneInfo()
                                   .Name(entry->name)
                                   .Caption(entry->caption)
                                   .Float()
                                   .CaptionVisible(true)
                                   .CloseButton(true)
                                   .MinimizeButton(true)
                                   .BestSize(entry->floatingSize)
                                   .FloatingSize(place.GetSize())
                                   .FloatingPosition(place.GetPosition()));
    KeepControlsWhole(m_Manager.GetPane(name), *entry);
    m_Manager.Update();
    FitFloatingPane(name, true);
    ApplyLayout();
}

// Over the middle of the main window and inside its screen's work area.
wxRect PaneLayout::FloatingPlace(const wxSize& size) const
{
    return FitRectInArea(wxRect(CentredPosition(size, m_Frame->GetScreenRect()), size),
                         WorkAreaOf(m_Frame));
}

// The pane's size in the table is a floor: a floating frame grows until its client
// area holds every control of the pane, as far as the screen allows (scrolled panes
// scroll beyond that).
void PaneLayout::FitFloatingPane(const wxString& name, bool overMainWindow)
{
    wxAuiPaneInfo& pane = m_Manager.GetPane(name);
    wxWindow* content = GetContent(name);
    if (!pane.IsOk() || !pane.IsFloating() || pane.frame == nullptr || content == nullptr)
        return;
    wxFrame* frame = pane.frame;
    const wxSize decoration = frame->GetSize() - frame->GetClientSize();
    wxSize size = frame->GetSize();
    size.IncTo(NeededSize(content) + decoration);
    const wxRect place = overMainWindow
                           ? FloatingPlace(size)
                           : FitRectInArea(wxRect(frame->GetPosition(), size), WorkAreaOf(frame));
    if (place == frame->GetRect())
        return;
    // The manager applies these to the frame, and keeps them for a layout saved later.
    pane.FloatingPosition(place.GetPosition()).FloatingSize(place.GetSize());
    m_Manager.Update();
}

void PaneLayout::ToggleToolbar(const wxString& name)
{
    const PaneEntry* entry = FindPaneEntry(name);
    wxWindow* content = GetContent(name);
    if (entry == nullptr || content == nullptr)
        return;
    if (IsPaneShown(name)) {
        m_Manager.GetPane(name).Hide();
    } else {
        const int offset = m_Manager.GetPane(name).dock_pos;
        m_Manager.DetachPane(content);
        m_Manager.AddPane(content, ToolbarInfo(*entry, offset));
    }
    ApplyLayout();
}

wxString PaneLayout::SavePerspective()
{
    return m_Manager.SavePerspective();
}

void PaneLayout::KeepFixedPanes()
{
    for (const PaneEntry& entry : PaneTable()) {
        wxWindow* content = GetContent(entry.name);
        if (content == nullptr)
            continue;
        wxAuiPaneInfo& info = m_Manager.GetPane(entry.name);
        // The centre has no close button: a layout saved before it existed must not hide it.
        if (entry.kind == PaneKind::Centre)
            info.Show();
        // A saved toolbar size would clip tools added since.
        if (entry.kind == PaneKind::Toolbar)
            info.BestSize(content->GetBestSize());
        // A saved minimum may be narrower than the controls are now.
        KeepControlsWhole(info, entry);
    }
}

bool PaneLayout::LoadPerspective(const wxString& perspective)
{
    if (!perspective.StartsWith("layout2|"))
        return false;
    if (!m_Manager.LoadPerspective(perspective, false))
        return false;
    KeepFixedPanes();
    m_Manager.Update();
    // A pane saved floating at a size that cut its controls opens whole.
    for (const PaneEntry& entry : PaneTable())
        if (entry.kind == PaneKind::Side)
            FitFloatingPane(entry.name, false);
    ApplyLayout();
    return true;
}

void PaneLayout::RegisterCommands(CommandDispatcher& dispatcher)
{
    for (const PaneEntry& entry : PaneTable()) {
        if (entry.showCommand == 0 || !HasPane(entry.name))
            continue;
        const wxString name = entry.name;
        if (entry.kind == PaneKind::Toolbar)
            dispatcher.Route(entry.showCommand,
                             [this, name](wxCommandEvent&) { ToggleToolbar(name); });
        else
            dispatcher.Route(entry.showCommand, [this, name](wxCommandEvent&) { ShowPane(name); });
    }
}
