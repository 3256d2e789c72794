/*
 * Drives a notebook whose pages can float in their own frames, go full screen and return as tabs,
 * and checks the outcome through the pages, the tab control and the pane manager. The fixture
 * gives each test a fresh, shown frame holding an empty notebook; pages are then added and moved
 * by tool clicks or by direct PopOut and DockBack calls. A page is either among the tabs or among
 * the manager's panes, so tests look at both sides. Window changes can arrive later than the call
 * that asks for them, hence the waits before geometry is read.
 */
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/kwxAuiPopoutPanel.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

// Expected enabled state of the four tools. Tests fill it by position, so the field order matters:
// {true, false, true, false} is a tab, {false, true, true, false} a floating page and {false,
// true, false, true} a full-screen one.
struct ToolState
{
    bool pop, tab, fullScreen, restore;
};

void ExpectTools(kwxAuiPopoutPanel* page, ToolState expected)
{
    wxToolBar* tools = page->GetToolBar();
    EXPECT_EQ(tools->GetToolEnabled(kwxAuiPopoutPanel::TOOL_POP), expected.pop);
    EXPECT_EQ(tools->GetToolEnabled(kwxAuiPopoutPanel::TOOL_TAB), expected.tab);
    EXPECT_EQ(tools->GetToolEnabled(kwxAuiPopoutPanel::TOOL_FULL_SCREEN), expected.fullScreen);
    EXPECT_EQ(tools->GetToolEnabled(kwxAuiPopoutPanel::TOOL_RESTORE), expected.restore);
}

// What the toolkit does when a tool is clicked.
void ClickTool(kwxAuiPopoutPanel* page, int tool)
{
    page->GetToolBar()->OnLeftClick(tool, false);
    PumpEvents();
}

class PopoutNotebookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a border the frame's client area is its whole 1000 x 800, which lets the
        // notebook reach the exact size that the geometry example in
        // FirstPopOutFloatsInsideTheNotebookArea depends on.
        frame = new wxFrame(nullptr, wxID_ANY, "plots", wxPoint(100, 50), wxSize(1000, 800),
                            wxBORDER_NONE);
        notebook = new kwxAuiPopoutNotebook(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                            "PlotNotebook");
        ASSERT_TRUE(ShowAndWait(frame));
    }
    void TearDown() override
    {
        // Destroy only schedules the deletion of a top-level window; running the events carries it
        // out before the next test starts.
        frame->Destroy();
        PumpEvents();
    }
    kwxAuiPopoutPanel* AddPage(const wxString& name)
    {
        // The content starts as a child of the frame. CreatePopoutPanel moves it under the new
        // page, so the page becomes its parent.
        auto* content = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL, name + " content");
        kwxAuiPopoutPanel* page = notebook->CreatePopoutPanel(content, name, 0, "(live)");
        PumpEvents();
        return page;
    }
    bool WaitForFrame(kwxAuiPopoutPanel* page)
    {
        // The frame pointer is read again on each pass, since it is null until the page floats;
        // the null test has to come before IsShown.
        return PumpUntil([page] {
            return page->GetFloatingFrame() != nullptr && page->GetFloatingFrame()->IsShown();
        });
    }
    wxFrame* frame = nullptr;
    kwxAuiPopoutNotebook* notebook = nullptr;
};

} // namespace

TEST_F(PopoutNotebookTest, NewPageIsTheSelectedTab)
{
    kwxAuiPopoutPanel* first = AddPage("Voltammograms");
    kwxAuiPopoutPanel* second = AddPage("Intensity");
    wxAuiNotebook* tabs = notebook->m_Notebook;
    ASSERT_EQ(tabs->GetPageCount(), 2u);
    EXPECT_EQ(tabs->GetPage(tabs->GetSelection()), second);
    EXPECT_EQ(tabs->GetPageText(0), "Voltammograms");
    EXPECT_EQ(first->GetContent()->GetParent(), first);
    EXPECT_TRUE(first->IsTab());
    ExpectTools(first, {true, false, true, false});
    // The suffix goes into the pane caption only, joined by a space; the tab text stays the bare
    // name.
    EXPECT_EQ(first->GetPaneInfo().caption, "Voltammograms (live)");
    // The notebook was created with wxID_ANY, so this fixed id comes from the class and not from
    // the argument.
    EXPECT_EQ(notebook->GetId(), 135);
    EXPECT_EQ(notebook->GetName(), "PlotNotebook");
    EXPECT_TRUE(notebook->m_Manager.GetPane("PopoutNotebookMain").IsOk());
    wxToolBar* tools = first->GetToolBar();
    EXPECT_EQ(tools->FindById(kwxAuiPopoutPanel::TOOL_POP)->GetLabel(), "Pop");
    EXPECT_EQ(tools->FindById(kwxAuiPopoutPanel::TOOL_POP)->GetShortHelp(), "Window");
    EXPECT_EQ(tools->FindById(kwxAuiPopoutPanel::TOOL_FULL_SCREEN)->GetLabel(), "Full Screen");
    EXPECT_TRUE(tools->FindById(kwxAuiPopoutPanel::TOOL_RESTORE)->GetNormalBitmap().IsOk());
}

// Pages put back as tabs take their own places, whatever order they come back in.
TEST_F(PopoutNotebookTest, PagesPutBackTakeTheirOwnPlacesAmongTheTabs)
{
    std::vector<kwxAuiPopoutPanel*> pages;
    for (const char* name : {"Intensity", "Voltammograms", "3D", "T vs I"})
        pages.push_back(AddPage(name));
    wxAuiNotebook* tabs = notebook->m_Notebook;
    // With pages 1 and 2 out, the tabs are 0 and 3. Page 2 returns first and must land between
    // them at index 1; page 1 then takes index 1 and pushes page 2 to index 2. Appending instead
    // would give 0, 3, 2, 1.
    pages[1]->PopOut();
    pages[2]->PopOut();
    ASSERT_TRUE(WaitForFrame(pages[2]));
    pages[2]->DockBack();
    pages[1]->DockBack();
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(tabs->GetPageIndex(pages[i]), int(i)) << i;
    // Docking back also selects the page, and page 1 was the last to return.
    EXPECT_EQ(tabs->GetPage(tabs->GetSelection()), pages[1]);
    // The last one goes back last.
    pages[3]->PopOut();
    // There is no wait here, so docking back must also work right after PopOut, before the events
    // have run.
    pages[3]->DockBack();
    EXPECT_EQ(tabs->GetPageIndex(pages[3]), 3);
}

TEST_F(PopoutNotebookTest, FirstPopOutFloatsInsideTheNotebookArea)
{
    kwxAuiPopoutPanel* page = AddPage("3D");
    // The rectangle is nine tenths of the notebook's size and centred on it. For the frame in
    // SetUp, x is 100 + (1000 - 900) / 2 = 150 and y is 50 + (800 - 720) / 2 = 90.
    const wxRect expected = FirstFloatingRect(notebook->GetSize(), notebook->GetScreenPosition());
    ClickTool(page, kwxAuiPopoutPanel::TOOL_POP);
    ASSERT_TRUE(WaitForFrame(page));
    EXPECT_FALSE(page->IsTab());
    EXPECT_EQ(notebook->m_Notebook->GetPageCount(), 0u);
    ExpectTools(page, {false, true, true, false});
    // This refers to an entry held by the manager. Docking back removes that entry, so the
    // reference must not be read after the next click.
    const wxAuiPaneInfo& pane = notebook->m_Manager.GetPane(page);
    EXPECT_TRUE(pane.IsFloating());
    EXPECT_EQ(pane.floating_pos, expected.GetPosition());
    EXPECT_EQ(pane.floating_size, expected.GetSize());
    // The frame of 1000 x 800 at (100, 50) gives 900 x 720 at (150, 90).
    if (notebook->GetScreenPosition() == wxPoint(100, 50)
        && notebook->GetSize() == wxSize(1000, 800)) {
        EXPECT_EQ(expected, wxRect(150, 90, 900, 720));
    }

    ClickTool(page, kwxAuiPopoutPanel::TOOL_TAB);
    EXPECT_TRUE(page->IsTab());
    EXPECT_EQ(page->GetFloatingFrame(), nullptr);
    // For a window it does not hold, GetPane returns an invalid pane, so IsOk tells whether the
    // page was really taken out.
    EXPECT_FALSE(notebook->m_Manager.GetPane(page).IsOk());
    ExpectTools(page, {true, false, true, false});
    // The pane's layout text outlives the pane itself.
    EXPECT_FALSE(page->GetSavedPaneText().empty());
}

TEST_F(PopoutNotebookTest, SecondPopOutRestoresTheMovedGeometry)
{
    kwxAuiPopoutPanel* page = AddPage("T vs I");
    ClickTool(page, kwxAuiPopoutPanel::TOOL_POP);
    ASSERT_TRUE(WaitForFrame(page));
    const wxRect moved(230, 170, 520, 410);
    page->GetFloatingFrame()->SetSize(moved);
    // The window system may apply the move later. Docking back before it has taken effect could
    // save the old rectangle and make the check below meaningless.
    ASSERT_TRUE(PumpUntil([&] { return page->GetFloatingFrame()->GetRect() == moved; }));
    ClickTool(page, kwxAuiPopoutPanel::TOOL_TAB);

    ClickTool(page, kwxAuiPopoutPanel::TOOL_POP);
    ASSERT_TRUE(WaitForFrame(page));
    EXPECT_TRUE(PumpUntil([&] { return page->GetFloatingFrame()->GetRect() == moved; }))
        << "floating at " << page->GetFloatingFrame()->GetPosition().x << ","
        << page->GetFloatingFrame()->GetPosition().y;
    EXPECT_EQ(notebook->m_Manager.GetPane(page).caption, "T vs I (live)");
}

TEST_F(PopoutNotebookTest, FullScreenPopsATabOutAndRestoreReturns)
{
    kwxAuiPopoutPanel* page = AddPage("Video Capture");
    // The page has never floated, so this first rectangle is the size it must have once full
    // screen ends.
    const wxRect firstRect = FirstFloatingRect(notebook->GetSize(), notebook->GetScreenPosition());
    ClickTool(page, kwxAuiPopoutPanel::TOOL_FULL_SCREEN);
    ASSERT_TRUE(WaitForFrame(page));
    // This pointer is good only until the page becomes a tab again, which drops the floating
    // frame. The last part of the test therefore asks the page for its frame anew.
    wxFrame* floating = page->GetFloatingFrame();
    EXPECT_FALSE(page->IsTab());
    EXPECT_TRUE(floating->IsFullScreen());
    ExpectTools(page, {false, true, false, true});
    const wxSize screen = wxGetDisplaySize();
    EXPECT_TRUE(PumpUntil(
        [&] { return floating->GetSize().x >= screen.x && floating->GetSize().y >= screen.y; }));

    ClickTool(page, kwxAuiPopoutPanel::TOOL_RESTORE);
    EXPECT_FALSE(floating->IsFullScreen());
    ExpectTools(page, {false, true, true, false});
    EXPECT_TRUE(PumpUntil([&] { return floating->GetSize() == firstRect.GetSize(); }))
        << floating->GetSize().x << " x " << floating->GetSize().y;

    // Back to a tab straight from full screen: the next pop-out is not full size.
    ClickTool(page, kwxAuiPopoutPanel::TOOL_FULL_SCREEN);
    // Docking from full screen must keep the normal floating size for the next pop-out, not the
    // size of the screen.
    ClickTool(page, kwxAuiPopoutPanel::TOOL_TAB);
    EXPECT_TRUE(page->IsTab());
    ClickTool(page, kwxAuiPopoutPanel::TOOL_POP);
    ASSERT_TRUE(WaitForFrame(page));
    EXPECT_FALSE(page->GetFloatingFrame()->IsFullScreen());
    EXPECT_EQ(notebook->m_Manager.GetPane(page).floating_size, firstRect.GetSize());
}

TEST_F(PopoutNotebookTest, SameNamedFloatingPagesGetNumberedPaneNames)
{
    kwxAuiPopoutPanel* first = AddPage("Plot");
    kwxAuiPopoutPanel* second = AddPage("Plot");
    ClickTool(first, kwxAuiPopoutPanel::TOOL_POP);
    ClickTool(second, kwxAuiPopoutPanel::TOOL_POP);
    // The manager looks panes up by name and refuses duplicates, so a second page called "Plot"
    // needs a name of its own. The first to float keeps the plain one.
    EXPECT_EQ(notebook->m_Manager.GetPane(first).name, "Plot");
    EXPECT_EQ(notebook->m_Manager.GetPane(second).name, "Plot_0001");
}

// A menu command of the content with a tool's id bubbles up through the page: it must
// not move the page.
TEST_F(PopoutNotebookTest, ContentCommandsWithToolIdsLeaveThePageAlone)
{
    kwxAuiPopoutPanel* page = AddPage("Voltammograms");
    for (int id = 0; id <= 5; ++id) {
        wxCommandEvent command(wxEVT_MENU, id);
        // The content is a plain panel that handles none of these, so each command goes on to its
        // parent, the page. A page that judged by the id alone would take it for a click on its
        // own tool.
        page->GetContent()->ProcessWindowEvent(command);
    }
    PumpEvents();
    EXPECT_TRUE(page->IsTab());
    ExpectTools(page, {true, false, true, false});
}

// Run under ASan: destroying pages and the notebook in any state leaves no dangling
// pane and no floating frame behind.
TEST_F(PopoutNotebookTest, DestroyingAFloatingPageTakesItOutOfTheManager)
{
    kwxAuiPopoutPanel* floating = AddPage("Intensity");
    kwxAuiPopoutPanel* tab = AddPage("3D");
    ClickTool(floating, kwxAuiPopoutPanel::TOOL_POP);
    ASSERT_TRUE(WaitForFrame(floating));
    // A weak reference turns null when its window is deleted, so it can be tested afterwards where
    // a raw pointer would dangle.
    wxWeakRef<wxFrame> floatingFrame(floating->GetFloatingFrame());
    // Deleting directly, without Destroy, leaves the page's own destruction to undo its place in
    // the manager and the page list. The events that follow let the floating frame go.
    delete floating;
    PumpEvents();
    EXPECT_FALSE(floatingFrame);
    EXPECT_EQ(notebook->GetPages().size(), 1u);
    // Update walks over the panes and would touch the deleted window if its entry were still
    // there.
    notebook->m_Manager.Update();
    // The remaining page is deleted while it is a tab, and both counts must be right at once,
    // without running events.
    delete tab;
    EXPECT_EQ(notebook->m_Notebook->GetPageCount(), 0u);
    EXPECT_TRUE(notebook->GetPages().empty());
}

TEST_F(PopoutNotebookTest, DestroyingTheNotebookClosesFloatingPages)
{
    kwxAuiPopoutPanel* floating = AddPage("Video Playback");
    AddPage("Video Capture");
    ClickTool(floating, kwxAuiPopoutPanel::TOOL_POP);
    ASSERT_TRUE(WaitForFrame(floating));
    wxWeakRef<wxFrame> floatingFrame(floating->GetFloatingFrame());
    wxWeakRef<wxWindow> page(floating);
    // The notebook member dangles from here on. TearDown stays valid because it uses only the
    // frame.
    notebook->Destroy();
    PumpEvents();
    EXPECT_FALSE(floatingFrame);
    EXPECT_FALSE(page);
}

// A busy program may not reach an idle time for long: a page and its content show as
// the page is added, chosen again, floated and docked back, not at the next idle time.
TEST_F(PopoutNotebookTest, PagesShowWithoutWaitingForIdleTime)
{
    auto* content = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                "Intensity content");
    // CreatePopoutPanel is called directly because AddPage runs the events, which would hide a
    // page that shows only at idle time. No events are run until the checks are done.
    kwxAuiPopoutPanel* first = notebook->CreatePopoutPanel(content, "Intensity", 0, "(live)");
    EXPECT_TRUE(fscv::test::ToolkitShows(first));
    EXPECT_TRUE(fscv::test::ToolkitShows(content));
    kwxAuiPopoutPanel* second =
        notebook->CreatePopoutPanel(new wxPanel(frame), "Voltammograms", 0, "(live)");
    EXPECT_TRUE(fscv::test::ToolkitShows(second));
    notebook->m_Notebook->SetSelection(0);
    EXPECT_TRUE(fscv::test::ToolkitShows(first)) << "chosen again";
    first->PopOut();
    EXPECT_TRUE(fscv::test::ToolkitShows(first)) << "floating";
    first->DockBack();
    EXPECT_TRUE(fscv::test::ToolkitShows(first)) << "docked back";
    EXPECT_TRUE(fscv::test::ToolkitShows(content)) << "docked back";
    wxAuiNotebook* tabs = notebook->m_Notebook;
    // Choosing the other page first makes the second call a real change of selection. Indexes are
    // looked up by page, so the test does not rely on where docking back put it.
    tabs->SetSelection(size_t(tabs->GetPageIndex(second)));
    tabs->SetSelection(size_t(tabs->GetPageIndex(first)));
    EXPECT_TRUE(fscv::test::ToolkitShows(first)) << "chosen after docking back";
    PumpEvents();
    fscv::test::SaveWindowPng(frame, "popout_notebook_docked_back");
}

// The selected tab's text is bold: each tab is wide enough for its bold text
// between the art's 8 pixel insets, selected or not.
TEST_F(PopoutNotebookTest, EveryTabIsWideEnoughForItsTextInBold)
{
    const wxString names[] = {"Intensity", "Voltammograms", "3D", "T vs I"};
    wxAuiNotebook* tabs = notebook->m_Notebook;
    // A font given to the notebook (as a theme or an owner does) is the normal one.
    tabs->SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS)));
    for (const wxString& name : names)
        AddPage(name);
    wxFont bold = tabs->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    for (size_t selected = 0; selected < tabs->GetPageCount(); ++selected) {
        tabs->SetSelection(selected);
        // The tabs are laid out anew after a change of selection, so the events must run before
        // their rectangles are measured.
        PumpEvents();
        wxAuiTabCtrl* tabControl = nullptr;
        int index = 0;
        // FindTab gives the control that holds the selected page; the loop below goes over the
        // tabs of that control, and index is needed only for the call.
        ASSERT_TRUE(tabs->FindTab(tabs->GetPage(selected), &tabControl, &index));
        wxClientDC dc(tabControl);
        dc.SetFont(bold);
        for (size_t i = 0; i < tabControl->GetPageCount(); ++i) {
            const wxAuiNotebookPage& page = tabControl->GetPage(i);
            // The 16 is an inset of 8 pixels on both sides: a caption 60 pixels wide in bold needs
            // a tab of at least 76.
            EXPECT_GE(page.rect.width, dc.GetTextExtent(page.caption).x + 16)
                << page.caption << " with " << names[selected] << " selected";
        }
    }
}
