// What the user sees of the main window while its layout changes and its dialogs come
// and go: the screen read back at the moment a command returns, before the event loop
// had a chance to tidy up, against the same place once everything settled.
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SessionFile.h"
#include "app/mainwindow/SweepViews.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/WindowUtilities.h"
#include "widgets/kwxAuiPopoutPanel.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <unistd.h>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

// The pointer rests where no tool tip can come up over what a test looks at.
void ParkPointer()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 4,
                 DisplayHeight(display, DefaultScreen(display)) - 60);
    XCloseDisplay(display);
}

// Lets every pending change reach the screen: events, idle time, a full repaint.
void Settle(wxWindow* window)
{
    EXPECT_TRUE(fscv::test::PumpUntilSettled(window)) << "the window kept moving";
    window->Refresh();
    window->Update();
    EXPECT_TRUE(fscv::test::PumpUntilSettled(window)) << "the window kept moving after a repaint";
}

// Fewer than one pixel in fifty of the area may differ (a caret, a plot redrawn).
void ExpectShowsItsSettledPicture(wxWindow* window, const wxRect& area, const wxImage& atOnce,
                                  const wxString& name)
{
    Settle(window);
    const wxImage settled = GrabScreenAsIs(area);
    const int differing = DifferingPixels(atOnce, settled);
    EXPECT_LT(differing, area.width * area.height / 50) << name;
    SavePng(atOnce, name + "-at-once");
    SavePng(settled, name + "-settled");
}

wxRect ToolbarRow(FSCV_wxFrame* frame)
{
    MainToolbars& bars = frame->GetToolbars();
    wxRect row;
    for (wxToolBar* bar : {bars.GetConnectionToolbar(), bars.GetFileToolbar(),
                           bars.GetAnalyzeToolbar(), bars.GetAnimateToolbar()})
        row = row.IsEmpty() ? bar->GetScreenRect() : row.Union(bar->GetScreenRect());
    return row;
}

class MainWindowScreenTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ParkPointer();
        Settle(m_Frame.get());
    }
};

} // namespace

// Reset Layout brings back the toolbars where the panes below had moved up: the
// toolbars and the panes show at once in their places, not the old pane fields over the
// tools that take the clicks.
TEST_F(MainWindowScreenTest, ResetLayoutShowsTheToolbarsAtOnce)
{
    const wxRect row = ToolbarRow(m_Frame.get());
    for (int id : {ID_ToggleConnectionToolbar, ID_ToggleFileToolbar, ID_ToggleAnalyzeToolbar,
                   ID_ToggleAnimateToolbar})
        ASSERT_TRUE(m_Frame->GetDispatcher().Dispatch(id));
    Settle(m_Frame.get());

    ASSERT_TRUE(m_Frame->GetDispatcher().Dispatch(ID_ResetLayout));
    ASSERT_EQ(ToolbarRow(m_Frame.get()), row);
    // The toolbars and the fields of "Experiment Info", which had moved up under them.
    wxWindow* fields = m_Frame->GetPaneLayout().GetContent("Experiment Info");
    ASSERT_NE(fields, nullptr);
    const wxRect area =
        row.Union(wxRect(fields->GetScreenPosition(), wxSize(fields->GetSize().x, 150)));
    ExpectShowsItsSettledPicture(m_Frame.get(), area, GrabScreenAsIs(area), "reset-layout");
}

// A page put back from its floating window takes its own place among the tabs and the
// tab strip and the page show at once.
TEST_F(MainWindowScreenTest, PagePutBackReturnsToItsTabAndShowsAtOnce)
{
    kwxAuiPopoutNotebook* notebook = m_Frame->GetViews().GetNotebook();
    ASSERT_NE(notebook, nullptr);
    wxAuiNotebook* tabs = notebook->m_Notebook;
    kwxAuiPopoutPanel* page = nullptr;
    for (kwxAuiPopoutPanel* candidate : notebook->GetPages())
        if (candidate->GetPageName() == "Voltammograms")
            page = candidate;
    ASSERT_NE(page, nullptr);
    const int place = tabs->GetPageIndex(page);
    ASSERT_GT(place, 0);
    ASSERT_LT(size_t(place) + 1, tabs->GetPageCount());

    page->PopOut();
    ASSERT_TRUE(PumpUntil([&] { return page->GetFloatingFrame() != nullptr; }));
    Settle(m_Frame.get());
    page->DockBack();
    EXPECT_EQ(tabs->GetPageIndex(page), place);
    EXPECT_EQ(tabs->GetSelection(), place);
    // The tab strip and the page's tool row: the plots below lay their axes out later.
    const wxRect strip(tabs->GetScreenPosition(), wxSize(tabs->GetSize().x, 75));
    ExpectShowsItsSettledPicture(m_Frame.get(), strip, GrabScreenAsIs(strip), "page-put-back");
}

// Loading a session opens its data and video and rebuilds every view: the cursor says
// the program is busy meanwhile (here while a message about its video is up).
TEST_F(MainWindowScreenTest, LoadingASessionShowsTheBusyCursor)
{
    SessionState state;
    state.videoFile = m_Home.File("missing.vfs");
    state.plotter.lineEnabled = {1};
    state.secondaryPlotter.lineEnabled = {1};
    const std::string path = m_Home.File("day.fscv_session");
    std::string error;
    ASSERT_TRUE(SessionFile::Write(path, state, &error)) << error;
    std::vector<bool> busyDuringMessages;
    m_Boxes.SetDialogHandler([&](wxDialog*) {
        busyDuringMessages.push_back(wxIsBusy());
        return int(wxID_NONE);
    });
    m_Frame->GetReview().LoadSession(path);
    ASSERT_FALSE(busyDuringMessages.empty());
    for (bool busy : busyDuringMessages)
        EXPECT_TRUE(busy);
    EXPECT_FALSE(wxIsBusy());
}

// A size the program sets holds from the first size event on: the repaint after a
// resize does not lay the window out again at its old size on the way.
TEST_F(MainWindowScreenTest, AResizeGoesStraightToTheNewSize)
{
    // The frame's sizes as its size events arrive.
    struct SizeRecorder : wxEventFilter
    {
        explicit SizeRecorder(wxWindow* window) : frame(window) { wxEvtHandler::AddFilter(this); }
        ~SizeRecorder() override { wxEvtHandler::RemoveFilter(this); }
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() == wxEVT_SIZE && event.GetEventObject() == frame)
                seen.push_back(frame->GetSize());
            return Event_Skip;
        }
        wxWindow* frame;
        std::vector<wxSize> seen;
    };
    const wxSize before = m_Frame->GetSize();
    const wxSize after(before.x + 120, before.y + 90);
    std::vector<wxSize> seen;
    {
        SizeRecorder recorder(m_Frame.get());
        m_Frame->SetSize(after);
        ASSERT_TRUE(PumpUntil(
            [&] { return !recorder.seen.empty() && recorder.seen.back() == after; }, 10s));
        Settle(m_Frame.get());
        seen = recorder.seen;
    }
    const auto first = std::find(seen.begin(), seen.end(), after);
    for (auto size = first; size != seen.end(); ++size)
        EXPECT_EQ(*size, after) << "seen " << size->x << "x" << size->y << " after the new size";
    EXPECT_EQ(m_Frame->GetSize(), after);
}

namespace {

// The modal dialog on the screen now, if any; the dialogs are shown as they are.
class ShownDialogs : public wxModalDialogHook
{
public:
    ShownDialogs() { Register(); }
    ~ShownDialogs() override { Unregister(); }
    wxDialog* current = nullptr;

protected:
    int Enter(wxDialog* dialog) override
    {
        current = dialog;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { current = nullptr; }
};

// The main window with the toolkit's own dialogs shown for real (no dialog is caught).
class RealDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartProgram());
        m_Frame = OpenMainWindow();
        ASSERT_TRUE(m_Frame);
        ASSERT_TRUE(ShowAndWait(m_Frame.get()));
        ParkPointer();
        Settle(m_Frame.get());
    }
    void TearDown() override { CloseAndWait(m_Frame); }

    TempDir m_Home;
    ProgramHomeScope m_Program{m_Home.Path()};
    wxWeakRef<FSCV_wxFrame> m_Frame;
};

} // namespace

// The file chooser of Load Session takes a size of its own, larger than a laptop screen,
// with its buttons off the screen: it is brought inside the work area. When it closes,
// the window under it shows again at once.
TEST_F(RealDialogsTest, FileChooserFitsTheScreenAndLeavesNothingBehind)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    wxRect seen;
    bool inside = false;
    wxTimer look;
    ShownDialogs shown;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* chooser = dynamic_cast<wxFileDialog*>(shown.current);
        if (chooser == nullptr)
            return;
        look.Stop();
        inside = PumpUntil(
            [&] {
                // Where the toolkit has it: wx keeps no size of its own for this dialog.
                seen = ToolkitWindowRect(chooser);
                return screen.Contains(seen);
            },
            60s);
        // The chooser's picture must be on the screen to be left behind.
        EXPECT_TRUE(PumpUntilScreenStill(seen.Intersect(screen))) << "the chooser kept changing";
        SavePng(GrabScreenAsIs(screen), "file-chooser");
        chooser->EndModal(wxID_CANCEL);
    });
    look.Start(200);
    ASSERT_TRUE(m_Frame->GetDispatcher().Dispatch(ID_LoadSession));
    const wxRect where = seen.Intersect(screen);
    const wxImage atOnce = GrabScreenAsIs(where);
    look.Stop();
    EXPECT_TRUE(inside) << seen.x << "," << seen.y << " " << seen.width << "x" << seen.height;
    ASSERT_FALSE(where.IsEmpty());
    ExpectShowsItsSettledPicture(m_Frame.get(), where, atOnce, "file-chooser-closed");
}
