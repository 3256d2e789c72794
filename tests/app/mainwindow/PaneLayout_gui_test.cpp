// The pane layout over a plain frame with stand-in pane contents.
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/PaneLayout.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

#include <vector>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

namespace {

class PaneLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Frame = new wxFrame(nullptr, wxID_ANY, "panes", wxDefaultPosition, wxSize(1000, 700));
        m_Layout = std::make_unique<PaneLayout>(m_Frame);
        for (const char* name :
             {"PlotsNoteBook", "Experiment Info", "Information", "Pump Controls"})
            m_Layout->RegisterContent(name, [name](wxWindow* parent) {
                return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(50, 50), 0, name);
            });
        m_Layout->Build();
        auto* toolbar = new wxToolBar(m_Frame, wxID_ANY);
        toolbar->AddTool(ID_Open, "Open", wxBitmap(16, 16));
        toolbar->Realize();
        m_Layout->AddToolbar("FileToolbar", toolbar);
        m_Layout->RegisterCommands(m_Dispatcher);
        fscv::test::ShowAndWait(m_Frame);
    }

    void TearDown() override
    {
        m_Layout.reset();
        fscv::test::DestroyAllTopLevelWindows();
    }

    wxAuiPaneInfo& Pane(const char* name) { return m_Layout->GetManager().GetPane(name); }

    wxFrame* m_Frame = nullptr;
    std::unique_ptr<PaneLayout> m_Layout;
    CommandDispatcher m_Dispatcher;
};

} // namespace

TEST_F(PaneLayoutTest, FirstLayoutShowsCentreAndExperimentInfoOnly)
{
    EXPECT_TRUE(Pane("PlotsNoteBook").IsShown());
    EXPECT_TRUE(Pane("PlotsNoteBook").dock_direction == wxAUI_DOCK_CENTRE);
    EXPECT_FALSE(Pane("PlotsNoteBook").HasCaption());
    EXPECT_FALSE(Pane("PlotsNoteBook").HasCloseButton());
    EXPECT_TRUE(Pane("Experiment Info").IsShown());
    EXPECT_EQ(Pane("Experiment Info").dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_EQ(Pane("Experiment Info").caption, "Experiment Info");
    EXPECT_EQ(Pane("Experiment Info").best_size, wxSize(350, 350));
    EXPECT_FALSE(Pane("Information").IsShown());
    EXPECT_EQ(Pane("Information").dock_pos, 3);
    EXPECT_TRUE(Pane("Information").HasMinimizeButton());
    EXPECT_FALSE(Pane("Pump Controls").IsShown());
    // Panes without content are left out, and so are their commands.
    EXPECT_FALSE(m_Layout->HasPane("Servo Controls"));
    EXPECT_FALSE(Pane("Servo Controls").IsOk());
    EXPECT_FALSE(m_Dispatcher.IsRouted(ID_ShowServoControls));
    EXPECT_FALSE(m_Dispatcher.IsRouted(ID_ToggleAnimateToolbar));
    EXPECT_TRUE(m_Dispatcher.IsRouted(ID_ShowInformation));
    EXPECT_TRUE(m_Dispatcher.IsRouted(ID_ToggleFileToolbar));
}

TEST_F(PaneLayoutTest, SettingsCommandBringsAClosedPaneBackFloatingAndLeavesAShownOneAlone)
{
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_ShowInformation));
    PumpEvents();
    EXPECT_TRUE(Pane("Information").IsShown());
    EXPECT_TRUE(Pane("Information").IsFloating());
    EXPECT_EQ(Pane("Information").floating_size, wxSize(223, 343));
    EXPECT_EQ(Pane("Information").caption, "Information");

    // Shown already: nothing moves.
    Pane("Information").FloatingPosition(wxPoint(123, 234));
    m_Layout->GetManager().Update();
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_ShowInformation));
    EXPECT_EQ(Pane("Information").floating_pos, wxPoint(123, 234));

    // Closing "Experiment Info" hides it; its command brings it back.
    Pane("Experiment Info").Hide();
    m_Layout->GetManager().Update();
    EXPECT_FALSE(m_Layout->IsPaneShown("Experiment Info"));
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_ShowExperimentInfo));
    EXPECT_TRUE(m_Layout->IsPaneShown("Experiment Info"));
}

TEST_F(PaneLayoutTest, SavedLayoutOverridesVisibilityButNeverHidesTheCentre)
{
    Pane("PlotsNoteBook").Hide();
    Pane("Pump Controls").Show();
    m_Layout->GetManager().Update();
    const wxString saved = m_Layout->SavePerspective();
    Pane("PlotsNoteBook").Show();
    Pane("Pump Controls").Hide();
    m_Layout->GetManager().Update();

    ASSERT_TRUE(m_Layout->LoadPerspective(saved));
    EXPECT_TRUE(m_Layout->IsPaneShown("Pump Controls"));
    EXPECT_TRUE(m_Layout->IsPaneShown("PlotsNoteBook"));
    EXPECT_FALSE(m_Layout->LoadPerspective("not a layout"));
    EXPECT_FALSE(m_Layout->LoadPerspective(""));
    EXPECT_TRUE(m_Layout->IsPaneShown("Pump Controls"));
}

// Docking a floating pane moves its content back into the frame: it shows there at
// once, not only at the next idle time (a busy program may not have one for long).
TEST_F(PaneLayoutTest, PaneDockedBackShowsWithoutWaitingForIdleTime)
{
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_ShowInformation));
    wxWindow* content = m_Layout->GetContent("Information");
    ASSERT_TRUE(PumpUntil([&] { return content->IsShownOnScreen(); }));
    ASSERT_NE(content->GetParent(), m_Frame);

    Pane("Information").Dock();
    m_Layout->GetManager().Update();
    EXPECT_EQ(content->GetParent(), m_Frame);
    EXPECT_TRUE(fscv::test::ToolkitShows(content));
}

namespace {

class MainWindowPanesTest : public fscv::test::MainWindowTest
{
protected:
    // Only "Experiment Info" and the named pane shown, both docked left, as a user docks
    // a pane under it.
    void DockUnderExperimentInfo(const char* name)
    {
        PaneLayout& layout = m_Frame->GetPaneLayout();
        wxAuiManager& manager = layout.GetManager();
        for (const PaneEntry& entry : PaneTable())
            if (entry.kind == PaneKind::Side && layout.HasPane(entry.name))
                manager.GetPane(entry.name).Hide();
        manager.GetPane("Experiment Info").Show();
        manager.GetPane(name).Show().Dock().Left();
        manager.Update();
        PumpEvents();
    }

    // The controls within the window that end right of its client area.
    static void CollectCutControls(wxWindow* window, int clientRight, std::vector<wxString>& cut)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (!child->IsShown())
                continue;
            if (child->IsKindOf(wxCLASSINFO(wxControl))
                && child->GetScreenRect().GetRight() > clientRight)
                cut.push_back(child->GetClassInfo()->GetClassName() + wxString(" ")
                              + child->GetLabel() + " " + child->GetName());
            CollectCutControls(child, clientRight, cut);
        }
    }

    // The controls within the window not wholly inside the rectangle (screen coordinates).
    static void CollectControlsOutside(wxWindow* window, const wxRect& area,
                                       std::vector<wxString>& outside)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (!child->IsShown())
                continue;
            if (child->IsKindOf(wxCLASSINFO(wxControl)) && !area.Contains(child->GetScreenRect()))
                outside.push_back(child->GetClassInfo()->GetClassName() + wxString(" ")
                                  + child->GetLabel() + " " + child->GetName());
            CollectControlsOutside(child, area, outside);
        }
    }

    // Hides every side pane but "Experiment Info", as at the first start.
    void HideSidePanes()
    {
        PaneLayout& layout = m_Frame->GetPaneLayout();
        for (const PaneEntry& entry : PaneTable())
            if (entry.kind == PaneKind::Side && layout.HasPane(entry.name)
                && entry.showCommand != ID_ShowExperimentInfo)
                layout.GetManager().GetPane(entry.name).Hide();
        layout.GetManager().Update();
        PumpEvents();
    }

    // The floating frame of a pane once the toolkit has given it its size.
    wxFrame* SettledFloatingFrame(const char* name)
    {
        wxAuiPaneInfo& pane = m_Frame->GetPaneLayout().GetManager().GetPane(name);
        wxWindow* content = m_Frame->GetPaneLayout().GetContent(name);
        if (!PumpUntil([&] { return pane.frame != nullptr && content->IsShownOnScreen(); }))
            return nullptr;
        wxSize last;
        int still = 0;
        PumpUntil([&] {
            const wxSize size = pane.frame->GetClientSize();
            still = size == last ? still + 1 : 0;
            last = size;
            return still >= 3;
        });
        return pane.frame;
    }
};

} // namespace

// Overlay scroll bars show only under the pointer: a control running past the dock's
// edge just looks cut. At the default window size the dock is as wide as each pane needs.
TEST_F(MainWindowPanesTest, EverySidePaneDockedAtTheDefaultSizeShowsEachControlWhole)
{
    PaneLayout& layout = m_Frame->GetPaneLayout();
    for (const PaneEntry& entry : PaneTable()) {
        if (entry.kind != PaneKind::Side || !layout.HasPane(entry.name))
            continue;
        DockUnderExperimentInfo(entry.name);
        wxWindow* content = layout.GetContent(entry.name);
        ASSERT_TRUE(PumpUntil([&] { return content->IsShownOnScreen(); })) << entry.name;
        const int clientRight =
            content->ClientToScreen(wxPoint(content->GetClientSize().x, 0)).x - 1;
        std::vector<wxString> cut;
        CollectCutControls(content, clientRight, cut);
        for (const wxString& control : cut)
            ADD_FAILURE() << entry.name << ": " << control;
        // What the pane was built with stays its best size.
        EXPECT_EQ(layout.GetManager().GetPane(entry.name).best_size, entry.bestSize) << entry.name;
    }
}

// A pane the Settings menu brings back floats over the main window, inside the screen,
// with each of its controls inside its client area (the table's sizes are those of
// another toolkit, and cut the panes here).
TEST_F(MainWindowPanesTest, EverySettingsPaneFloatsOverTheWindowWithEachControlWhole)
{
    PaneLayout& layout = m_Frame->GetPaneLayout();
    const wxRect screen = wxDisplay(0u).GetClientArea();
    for (const PaneEntry& entry : PaneTable()) {
        if (entry.kind != PaneKind::Side || !layout.HasPane(entry.name))
            continue;
        HideSidePanes();
        layout.GetManager().GetPane(entry.name).Hide();
        layout.GetManager().Update();
        ASSERT_TRUE(m_Frame->GetDispatcher().Dispatch(entry.showCommand)) << entry.name;
        wxFrame* floating = SettledFloatingFrame(entry.name);
        ASSERT_NE(floating, nullptr) << entry.name;
        const wxRect client(floating->ClientToScreen(wxPoint(0, 0)), floating->GetClientSize());
        std::vector<wxString> outside;
        CollectControlsOutside(layout.GetContent(entry.name), client, outside);
        for (const wxString& control : outside)
            ADD_FAILURE() << entry.name << ": " << control;
        const wxRect place = floating->GetScreenRect();
        EXPECT_TRUE(screen.Contains(place)) << entry.name;
        EXPECT_TRUE(m_Frame->GetScreenRect().Contains(
            wxPoint(place.x + place.width / 2, place.y + place.height / 2)))
            << entry.name;
        wxString picture = wxString("pane-floating-") + entry.name;
        picture.Replace(" ", "-");
        fscv::test::SaveWindowPng(floating, picture);
    }
}

// A layout saved while a pane floated at a size that cut it brings the pane back whole.
TEST_F(MainWindowPanesTest, PaneSavedFloatingTooSmallComesBackWhole)
{
    PaneLayout& layout = m_Frame->GetPaneLayout();
    ASSERT_TRUE(m_Frame->GetDispatcher().Dispatch(ID_ShowSweepSettings));
    ASSERT_NE(SettledFloatingFrame("SettingsNoteBook"), nullptr);
    layout.GetManager().GetPane("SettingsNoteBook").FloatingSize(wxSize(120, 90));
    layout.GetManager().Update();
    const wxString saved = layout.SavePerspective();
    layout.GetManager().GetPane("SettingsNoteBook").Hide();
    layout.GetManager().Update();

    ASSERT_TRUE(layout.LoadPerspective(saved));
    wxFrame* floating = SettledFloatingFrame("SettingsNoteBook");
    ASSERT_NE(floating, nullptr);
    const wxRect client(floating->ClientToScreen(wxPoint(0, 0)), floating->GetClientSize());
    std::vector<wxString> outside;
    CollectControlsOutside(layout.GetContent("SettingsNoteBook"), client, outside);
    EXPECT_TRUE(outside.empty()) << outside.size() << " controls cut, first " << outside.front();
}
