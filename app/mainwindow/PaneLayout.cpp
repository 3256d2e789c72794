#include "app/mainwindow/PaneLayout.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"

#include <wx/frame.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace {

const wxSize kNone = wxDefaultSize;

std::vector<PaneSpec> MakePaneTable()
{
    const int left = wxAUI_DOCK_LEFT;
    const int top = wxAUI_DOCK_TOP;
    return {
        {"PlotsNoteBook", "Plots", PaneKind::Centre, wxAUI_DOCK_CENTRE, 0, 0, 0, kNone, kNone, true, 0},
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
        {"Auto Stim", "Auto Stim", PaneKind::Side, left, 0, 0, 9, wxSize(150, 100), wxSize(350, 250),
         false, ID_ShowAutoStim},
        {"Stim Controller", "Stim Controller", PaneKind::Side, left, 0, 0, 10, wxSize(150, 100),
         wxSize(350, 250), false, ID_ShowStimController},
        {"ConnectionToolbar", "Connection Options", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone, true,
         ID_ToggleConnectionToolbar},
        {"FileToolbar", "File", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone, true, ID_ToggleFileToolbar},
        {"AnalyzeToolbar", "Analyze", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone, true,
         ID_ToggleAnalyzeToolbar},
        {"AnimateToolbar", "Animate", PaneKind::Toolbar, top, 10, 0, 0, kNone, kNone, true,
         ID_ToggleAnimateToolbar},
    };
}

wxAuiPaneInfo ToolbarInfo(const PaneSpec& spec)
{
    return wxAuiPaneInfo()
        .Name(spec.name)
        .Caption(spec.caption)
        .ToolbarPane()
        .Top()
        .Layer(spec.layer)
        .Gripper()
        .CaptionVisible(false)
        .Resizable(false);
}

} // namespace

const std::vector<PaneSpec>& PaneTable()
{
    static const std::vector<PaneSpec> table = MakePaneTable();
    return table;
}

const PaneSpec* FindPaneSpec(const wxString& name)
{
    for (const PaneSpec& spec : PaneTable())
        if (name == spec.name)
            return &spec;
    return nullptr;
}

const PaneSpec* FindPaneSpecByCommand(int commandId)
{
    for (const PaneSpec& spec : PaneTable())
        if (spec.showCommand == commandId)
            return &spec;
    return nullptr;
}

PaneLayout::PaneLayout(wxFrame* frame) : m_Frame(frame) {}

PaneLayout::~PaneLayout()
{
    if (m_Attached)
        m_Manager.UnInit();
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

wxAuiPaneInfo PaneLayout::DockedInfo(const PaneSpec& spec) const
{
    wxAuiPaneInfo info;
    info.Name(spec.name).Caption(spec.caption);
    if (spec.kind == PaneKind::Centre)
        return info.CentrePane().CaptionVisible(false).CloseButton(false);
    info.Direction(spec.direction).Layer(spec.layer).Row(spec.row).Position(spec.position);
    info.CaptionVisible(true).CloseButton(true);
    if (spec.bestSize != wxDefaultSize)
        info.BestSize(spec.bestSize);
    if (spec.showCommand != ID_ShowExperimentInfo)
        info.MinimizeButton(true);
    info.Show(spec.shownAtStart);
    return info;
}

void PaneLayout::Build()
{
    m_Manager.SetManagedWindow(m_Frame);
    m_Attached = true;
    // Contents are built in the order their creators were registered.
    for (const auto& [name, creator] : m_Creators) {
        const PaneSpec* spec = FindPaneSpec(name);
        if (spec == nullptr || spec->kind == PaneKind::Toolbar || !creator)
            continue;
        if (wxWindow* content = creator(m_Frame))
            m_Contents[name] = content;
    }
    for (const PaneSpec& spec : PaneTable()) {
        auto found = m_Contents.find(spec.name);
        if (found != m_Contents.end())
            m_Manager.AddPane(found->second, DockedInfo(spec));
    }
    m_Manager.Update();
}

void PaneLayout::AddToolbar(const wxString& paneName, wxToolBar* toolbar)
{
    const PaneSpec* spec = FindPaneSpec(paneName);
    if (spec == nullptr || toolbar == nullptr)
        return;
    m_Contents[paneName] = toolbar;
    m_Manager.AddPane(toolbar, ToolbarInfo(*spec));
    m_Manager.Update();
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
    const PaneSpec* spec = FindPaneSpec(name);
    wxWindow* content = GetContent(name);
    if (spec == nullptr || content == nullptr || IsPaneShown(name))
        return;
    m_Manager.DetachPane(content);
    m_Manager.AddPane(content, wxAuiPaneInfo()
                                   .Name(spec->name)
                                   .Caption(spec->caption)
                                   .Float()
                                   .CaptionVisible(true)
                                   .CloseButton(true)
                                   .MinimizeButton(true)
                                   .BestSize(spec->floatingSize)
                                   .FloatingSize(spec->floatingSize));
    m_Manager.Update();
}

void PaneLayout::ToggleToolbar(const wxString& name)
{
    const PaneSpec* spec = FindPaneSpec(name);
    wxWindow* content = GetContent(name);
    if (spec == nullptr || content == nullptr)
        return;
    if (IsPaneShown(name)) {
        m_Manager.GetPane(name).Hide();
    } else {
        m_Manager.DetachPane(content);
        m_Manager.AddPane(content, ToolbarInfo(*spec));
    }
    m_Manager.Update();
}

wxString PaneLayout::SavePerspective()
{
    return m_Manager.SavePerspective();
}

void PaneLayout::KeepFixedPanes()
{
    for (const PaneSpec& spec : PaneTable()) {
        wxWindow* content = GetContent(spec.name);
        if (content == nullptr)
            continue;
        wxAuiPaneInfo& info = m_Manager.GetPane(spec.name);
        // The centre has no close button: a layout saved before it existed must not hide it.
        if (spec.kind == PaneKind::Centre)
            info.Show();
        // A saved toolbar size would clip tools added since.
        if (spec.kind == PaneKind::Toolbar)
            info.BestSize(content->GetBestSize());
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
    return true;
}

void PaneLayout::RegisterCommands(CommandDispatcher& dispatcher)
{
    for (const PaneSpec& spec : PaneTable()) {
        if (spec.showCommand == 0 || !HasPane(spec.name))
            continue;
        const wxString name = spec.name;
        if (spec.kind == PaneKind::Toolbar)
            dispatcher.Route(spec.showCommand, [this, name](wxCommandEvent&) { ToggleToolbar(name); });
        else
            dispatcher.Route(spec.showCommand, [this, name](wxCommandEvent&) { ShowPane(name); });
    }
}
