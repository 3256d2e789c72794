// The program started in the test process: services, main window, menus, toolbars,
// layout and saved settings, over a preference file in a temporary home folder.
#include "app/AboutDialog.h"
#include "app/AnnotationDialog.h"
#include "app/ApplicationStartup.h"
#include "app/LogFile.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/CommandTable.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/ReviewSide.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/PreferencesDatabase.h"
#include "widgets/WidgetEvents.h"
#include "widgets/awxLed.h"
#include "widgets/wxFloatSpinCtrl.h"
#include "widgets/wxWorkingMessage.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dir.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

using fscv::test::Lines;
using fscv::test::MessageBoxCatcher;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::PumpUntilSettled;
using fscv::test::ReadFileBytes;
using fscv::test::TempDir;
using fscv::test::WriteFileBytes;

namespace {

// The size check has to come first: for a text shorter than the ending the unsigned subtraction
// would wrap around and compare would throw. With a 20-character text and the 17 characters of ":
// Started Logging", the comparison starts at position 3. An empty ending matches any text.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size()
        && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Gives each test its own home folder through VEXA_HOME_PATH and splits a run into Start, Close,
// Stop and Restart, to be called in that order. m_Frame and m_Started record how far a run has
// come, so TearDown does just the stages still open, even when a failed ASSERT ended the test
// early.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working directory and the environment belong to the whole test process. They are
        // saved here and put back in TearDown, or a later test would inherit them.
        m_SavedCwd = wxGetCwd();
        // The result tells a variable that was set, even to nothing, from one that did not exist,
        // so TearDown can restore either state.
        m_HadHome = wxGetEnv("VEXA_HOME_PATH", &m_SavedHome);
        wxSetEnv("VEXA_HOME_PATH", m_Home.Path());
    }

    // The window goes first, while the services it uses are still running, then the program, then
    // the log and the database. The last two are closed here in any case: a failed start leaves
    // m_Started false, and the database stays open after Stop so that tests can read the saved
    // values.
    void TearDown() override
    {
        // The weak reference is null once the window is destroyed, so a test that closed it itself
        // does not close it twice.
        if (m_Frame)
            Close();
        if (m_Started)
            StopProgram();
        CloseLogFile();
        ClosePreferencesDatabase();
        SetStartupFatalHandler(nullptr);
        // A window left over would stay in wxTopLevelWindows, and the test of the failed start
        // expects that list to be empty.
        fscv::test::DestroyAllTopLevelWindows();
        if (m_HadHome)
            wxSetEnv("VEXA_HOME_PATH", m_SavedHome);
        else
            wxUnsetEnv("VEXA_HOME_PATH");
        wxSetWorkingDirectory(m_SavedCwd);
    }

    // Starts the services and opens the main window as the program does.
    FSCV_wxFrame* Start()
    {
        // The result is kept in the member so that TearDown stops the program just when the start
        // succeeded. Callers must check for a null return before they use the frame.
        m_Started = StartProgram();
        if (!m_Started)
            return nullptr;
        FSCV_wxFrame* frame = OpenMainWindow();
        m_Frame = frame;
        fscv::test::ShowAndWait(frame);
        return frame;
    }

    // Closes the window as its close box does and waits until it is destroyed.
    void Close()
    {
        // Close sends the ordinary close event, and a frame is then deleted later, from the event
        // loop. Events therefore have to be pumped until the weak reference turns null. After ten
        // seconds the expectation fails instead of leaving the test hanging.
        m_Frame->Close(false);
        EXPECT_TRUE(PumpUntil([this] { return !m_Frame; }, std::chrono::seconds(10)));
    }

    // Clears the flag, so TearDown does not stop the program a second time. The preferences can
    // still be read after this call.
    void Stop()
    {
        StopProgram();
        m_Started = false;
    }

    // Both runs of a test share the home folder; the database connection is per run.
    void Restart()
    {
        // Closing the connection makes the next Start open the file again, so what it finds there
        // is what the first run saved.
        ClosePreferencesDatabase();
        wxSetWorkingDirectory(m_SavedCwd);
    }

    std::string LogText() const
    {
        // Takes the log files at the top of the home folder, without subfolders, and joins them in
        // name order, since a directory listing comes in no fixed order. Without a log the text is
        // empty.
        wxArrayString logs;
        wxDir::GetAllFiles(m_Home.Path(), &logs, "*.log", wxDIR_FILES);
        std::string text;
        logs.Sort();
        for (const wxString& log : logs)
            text += ReadFileBytes(log.ToStdString());
        return text;
    }

    // Shows the tool states as the idle-time update does.
    static void UpdateCommandStates(FSCV_wxFrame* frame)
    {
        // Sending the updates directly keeps the tests from depending on when the event loop next
        // goes idle. Menu items are not windows, so they get a call of their own.
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        frame->DoMenuUpdates();
    }

    TempDir m_Home;
    MessageBoxCatcher m_Boxes;
    // Turns null by itself when the frame is destroyed, where a plain pointer would dangle. Close
    // and TearDown rely on that.
    wxWeakRef<FSCV_wxFrame> m_Frame;
    bool m_Started = false;
    wxString m_SavedCwd;
    wxString m_SavedHome;
    bool m_HadHome = false;
};

// Walks the menu and its layout in step, position by position. A failed ASSERT in here returns
// from this helper only; the calling test goes on with the next menu.
void ExpectMenuMatchesLayout(wxMenu* menu, const CommandLayout& layout, const char* title)
{
    ASSERT_NE(menu, nullptr) << title;
    // The loop takes its positions from the layout, so the counts have to agree before any item is
    // looked up.
    ASSERT_EQ(menu->GetMenuItemCount(), layout.size()) << title;
    for (size_t i = 0; i < layout.size(); ++i) {
        wxMenuItem* item = menu->FindItemByPosition(i);
        if (layout[i] == kSeparator) {
            EXPECT_TRUE(item->IsSeparator()) << title << " " << i;
            continue;
        }
        const CommandInfo* info = FindCommand(layout[i]);
        EXPECT_EQ(item->GetId(), info->id) << title;
        // GetItemLabelText leaves out the mnemonic and the accelerator, so the plain label of the
        // command table can be compared.
        EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8(info->label)) << info->id;
        EXPECT_EQ(item->GetHelp(), wxString::FromUTF8(info->help)) << info->id;
        EXPECT_EQ(item->IsCheckable(), info->kind == CommandKind::Check) << info->id;
    }
}

// Collects the toolbar's ids in order and compares the whole list with the layout at the end, so
// one check finds a missing, extra or misplaced tool. The properties of each tool are checked
// against the command table on the way.
void ExpectToolbarMatchesLayout(wxToolBar* toolbar, const CommandLayout& layout, const char* name)
{
    ASSERT_NE(toolbar, nullptr) << name;
    std::vector<int> tools;
    for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
        // Embedded controls, such as the connection LED, are not part of the layouts and are left
        // out of the list.
        if (tool->IsControl())
            continue;
        // A separator goes in as kSeparator, the value the layouts use. Tools Open, separator,
        // Save thus give {ID_Open, kSeparator, ID_Save}.
        tools.push_back(tool->IsSeparator() ? kSeparator : tool->GetId());
        if (tool->IsSeparator())
            continue;
        const CommandInfo* info = FindCommand(tool->GetId());
        ASSERT_NE(info, nullptr) << tool->GetId();
        EXPECT_EQ(tool->GetLabel(), wxString::FromUTF8(info->toolLabel)) << info->id;
        EXPECT_EQ(tool->GetShortHelp(), ToolTipText(*info)) << info->id;
        EXPECT_EQ(tool->CanBeToggled(), info->kind == CommandKind::Check) << info->id;
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << info->id;
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(16, 16)) << info->id;
    }
    EXPECT_EQ(tools, layout) << name;
}

// The toolbars under a window, its own included.
void CollectToolbars(wxWindow* window, std::vector<wxToolBar*>& toolbars)
{
    if (auto* toolbar = dynamic_cast<wxToolBar*>(window))
        toolbars.push_back(toolbar);
    // The recursion adds a window before its children and goes down to any depth, so toolbars
    // nested inside panes are found too.
    for (wxWindow* child : window->GetChildren())
        CollectToolbars(child, toolbars);
}

// An icon may carry its transparency as an alpha channel or as a mask colour, so both are looked
// at. Alpha is cut at the middle: 127 counts as transparent, 128 as opaque unless the mask colour
// matches.
bool IsTransparent(const wxImage& icon, int x, int y)
{
    if (icon.HasAlpha() && icon.GetAlpha(x, y) < 128)
        return true;
    return icon.HasMask() && icon.GetRed(x, y) == icon.GetMaskRed()
        && icon.GetGreen(x, y) == icon.GetMaskGreen() && icon.GetBlue(x, y) == icon.GetMaskBlue();
}

int OpaquePixels(const wxImage& icon)
{
    int count = 0;
    for (int y = 0; y < icon.GetHeight(); ++y)
        for (int x = 0; x < icon.GetWidth(); ++x)
            count += IsTransparent(icon, x, y) ? 0 : 1;
    return count;
}

// A caption on a button face fills its square to the edges: a drawn icon leaves
// some of its outline to the toolbar's background.
bool FillsItsSquare(const wxImage& icon)
{
    const int w = icon.GetWidth();
    const int h = icon.GetHeight();
    // This loop covers the top and bottom rows, the next one the left and right columns. One
    // transparent pixel anywhere on the border is enough to return false; the inside is not looked
    // at.
    for (int i = 0; i < w; ++i)
        if (IsTransparent(icon, i, 0) || IsTransparent(icon, i, h - 1))
            return false;
    for (int i = 0; i < h; ++i)
        if (IsTransparent(icon, 0, i) || IsTransparent(icon, w - 1, i))
            return false;
    return true;
}

} // namespace

TEST_F(MainWindowTest, FirstStartShowsTheWholeWindowAndWritesThePreferencesAtExit)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Creating the preferences in an empty home folder is the normal first start and must not
    // raise a message box.
    EXPECT_TRUE(m_Boxes.boxes.empty());
    EXPECT_EQ(frame->GetTitle(), "6230 - Trivane 1.2.5");
    EXPECT_EQ(frame->GetMinSize(), wxSize(100, 100));
    // The log is read while the program is still running, so the first line must already have
    // reached the file.
    const std::vector<std::string> firstLines = Lines(LogText());
    ASSERT_FALSE(firstLines.empty());
    EXPECT_TRUE(EndsWith(firstLines.front(), ": Started Logging")) << firstLines.front();

    // Menu bar: five menus in order, each item with its id, label, help and kind.
    MainMenuBar* menuBar = frame->GetMainMenuBar();
    ASSERT_EQ(frame->GetMenuBar(), menuBar);
    ASSERT_EQ(menuBar->GetMenuCount(), 5u);
    const char* titles[] = {"File", "FSCV", "Analyze", "Settings", "Help"};
    const CommandLayout* layouts[] = {&FileMenuLayout(), &FscvMenuLayout(), &AnalyzeMenuLayout(),
                                      &SettingsMenuLayout(), &HelpMenuLayout()};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(menuBar->GetMenuLabelText(i), titles[i]);
        ExpectMenuMatchesLayout(menuBar->GetMenu(i), *layouts[i], titles[i]);
    }
    // Position 1 is "FSCV" in the titles above, the one menu that is greyed at the start.
    EXPECT_FALSE(menuBar->IsEnabledTop(1));
    for (size_t i : {0u, 2u, 3u, 4u})
        EXPECT_TRUE(menuBar->IsEnabledTop(i)) << i;
    // The home folder is new, so these ticks are the built-in defaults and not saved values.
    EXPECT_TRUE(menuBar->IsChecked(ID_CheckSave));
    EXPECT_TRUE(menuBar->IsChecked(ID_RemoveBackground));
    EXPECT_TRUE(menuBar->IsChecked(ID_MedianFilter));
    EXPECT_FALSE(menuBar->IsChecked(ID_Continuous));

    // Toolbars: their tools against the table and their start states.
    MainToolbars& bars = frame->GetToolbars();
    ExpectToolbarMatchesLayout(bars.GetConnectionToolbar(), ConnectionToolbarLayout(),
                               "connection");
    ExpectToolbarMatchesLayout(bars.GetFileToolbar(), FileToolbarLayout(), "file");
    ExpectToolbarMatchesLayout(bars.GetAnalyzeToolbar(), AnalyzeToolbarLayout(), "analyze");
    ExpectToolbarMatchesLayout(bars.GetAnimateToolbar(), AnimateToolbarLayout(), "animate");
    // The layout comparison skips controls, so the LED and its place at the front of the toolbar
    // are checked separately.
    EXPECT_EQ(bars.GetConnectionToolbar()->GetToolByPos(0)->GetControl(),
              static_cast<wxControl*>(bars.GetConnectionLed()));
    EXPECT_EQ(bars.GetConnectionLed()->GetSize(), wxSize(16, 16));
    wxSpinCtrl* sweeps = bars.GetSweepsSpin();
    EXPECT_EQ(sweeps->GetId(), ID_SweepCountSpin);
    EXPECT_EQ(sweeps->GetValue(), 100);
    EXPECT_EQ(sweeps->GetMin(), 1);
    EXPECT_EQ(sweeps->GetMax(), 5000);
    EXPECT_FALSE(sweeps->IsEnabled());
    EXPECT_TRUE(bars.GetAnalyzeToolbar()->GetToolState(ID_MedianFilter));
    for (int id : {ID_ShowSweepSettings, ID_Continuous, ID_SimpleRun, ID_SweepStimSweep, ID_Pause,
                   ID_StopRecording, ID_Record})
        EXPECT_FALSE(bars.FindToolbarOf(id)->GetToolEnabled(id)) << id;

    // Layout: the four toolbar panes docked on top, the status bar with one empty field.
    wxAuiManager& manager = frame->GetPaneLayout().GetManager();
    // The table also has entries that are not toolbars; they are passed over here.
    for (const PaneEntry& entry : PaneTable()) {
        if (entry.kind != PaneKind::Toolbar)
            continue;
        // For an unknown name GetPane returns an invalid pane object, not an error, so IsOk has to
        // be asserted before the other fields mean anything.
        wxAuiPaneInfo& pane = manager.GetPane(entry.name);
        ASSERT_TRUE(pane.IsOk()) << entry.name;
        EXPECT_EQ(pane.caption, entry.caption);
        EXPECT_TRUE(pane.IsToolbar()) << entry.name;
        EXPECT_TRUE(pane.IsShown()) << entry.name;
        EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP) << entry.name;
        // The same dock side, layer and row for all four panes is what puts the toolbars side by
        // side in one row.
        EXPECT_EQ(pane.dock_layer, 10) << entry.name;
        EXPECT_EQ(pane.dock_row, 0) << entry.name;
        EXPECT_FALSE(pane.HasCaption()) << entry.name;
    }
    wxStatusBar* status = frame->GetMainStatusBar();
    ASSERT_NE(status, nullptr);
    // The count, and the note of what the last command did.
    EXPECT_EQ(status->GetFieldsCount(), 2);
    EXPECT_EQ(status->GetName(), "status_line");
    EXPECT_EQ(status->GetStatusText(0), "");
    EXPECT_EQ(status->GetStatusText(1), "");

    // Commands nobody routes yet show disabled; the shell's own are available.
    UpdateCommandStates(frame);
    // ("Open" is the review's, routed from the start.)
    EXPECT_TRUE(menuBar->IsEnabled(ID_Open));
    EXPECT_TRUE(bars.GetFileToolbar()->GetToolEnabled(ID_Open));
    // (So is "Save"; unrouted, it greys in the menu and on its tool.)
    EXPECT_TRUE(bars.GetFileToolbar()->GetToolEnabled(ID_Save));
    frame->GetDispatcher().Unroute(ID_ShowPumpControls);
    frame->GetDispatcher().Unroute(ID_Save);
    UpdateCommandStates(frame);
    EXPECT_FALSE(menuBar->IsEnabled(ID_ShowPumpControls));
    EXPECT_FALSE(menuBar->IsEnabled(ID_Save));
    EXPECT_FALSE(bars.GetFileToolbar()->GetToolEnabled(ID_Save));
    for (int id : {ID_About, ID_Exit, ID_ResetLayout, ID_ToggleFileToolbar, ID_CheckSave})
        EXPECT_TRUE(menuBar->IsEnabled(id)) << id;
    // Once routed, a command comes up available; a check decides it where given.
    bool available = false;
    frame->GetDispatcher().Route(ID_Save, [](wxCommandEvent&) {});
    // "Open" has a route from the start, so that one is taken off before the test puts its own in
    // place.
    frame->GetDispatcher().Unroute(ID_Open);
    frame->GetDispatcher().Route(
        ID_Open, [](wxCommandEvent&) {}, [&] { return available; });
    UpdateCommandStates(frame);
    EXPECT_TRUE(bars.GetFileToolbar()->GetToolEnabled(ID_Save));
    EXPECT_TRUE(menuBar->IsEnabled(ID_Save));
    EXPECT_FALSE(menuBar->IsEnabled(ID_Open));
    // The check holds a reference to this flag, so changing the flag and updating again is enough;
    // the command is not routed anew.
    available = true;
    UpdateCommandStates(frame);
    EXPECT_TRUE(menuBar->IsEnabled(ID_Open));
    EXPECT_TRUE(bars.GetFileToolbar()->GetToolEnabled(ID_Open));
    // A routed command without a check keeps the state its owner gives it.
    frame->GetDispatcher().Unroute(ID_Record);
    frame->GetDispatcher().Route(ID_Record, [](wxCommandEvent&) {});
    UpdateCommandStates(frame);
    bars.GetAnimateToolbar()->EnableTool(ID_Record, false);
    // The first pass ran before the tool was greyed, this one runs after. An update that simply
    // enabled every routed command would switch the tool on again here.
    UpdateCommandStates(frame);
    EXPECT_FALSE(bars.GetAnimateToolbar()->GetToolEnabled(ID_Record));

    // The dialogs exist once.
    EXPECT_NE(frame->GetAboutDialog(), nullptr);
    EXPECT_EQ(frame->GetConnectionDialog()->GetTitle(), "New IO Connection");
    // The instrument page offers the instrument's own line speed, read back from its controls.
    const auto* shown = static_cast<const SerialIOConnectionSettings*>(
        frame->GetConnectionSerialPanel()->GetSettings());
    EXPECT_EQ(shown->GetBaudRate(), 460800);
    EXPECT_EQ(shown->GetParity(), SerialParity_None);
    EXPECT_EQ(shown->GetFlowControl(), SerialFlowControl_None);
    EXPECT_NE(frame->GetCountDownDialog(), nullptr);
    EXPECT_EQ(frame->GetAnnotationDialog()->GetTitle(), "Annotation");

    Close();
    Stop();
    // The closing line is written when the program stops, so the log has to be read again after
    // Stop.
    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(EndsWith(lines.back(), ": Stopped Logging")) << lines.back();
    ParametersTable& preferences = TheUserPreferences();
    // With a null target GetValue just tells whether the key exists; the values themselves do not
    // matter here.
    for (const char* key :
         {"FSCV_AUIManager", "FSCV_AUIManager_DEFAULT", "FSCV_Gain", "FSCV_NumSweeps",
          "FSCV_NumAverage", "FSCV_MedianFilter", "FSCV_LastComPortName", "FSCV_6230_CHECK_SAVE",
          "FSCV_6230_PRINT_WIDTH", "LastWorkingDiretory"})
        EXPECT_TRUE(preferences.GetValue(key, nullptr)) << key;
    // This key overrides the layout saved in FSCV_AUIManager. If an ordinary exit wrote it, later
    // changes to the layout would be ignored at the next start.
    EXPECT_FALSE(preferences.GetValue("FSCV_Layout", nullptr));
    wxString perspective;
    ASSERT_TRUE(preferences.GetString("FSCV_AUIManager", perspective));
    EXPECT_TRUE(perspective.Contains("name=FileToolbar"));
}

TEST_F(MainWindowTest, AboutIsTheSameBoxEveryTimeAndExitClosesTheWindow)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    int shown = 0;
    // The handler answers in place of a user, so showing the dialog returns at once. Comparing
    // addresses proves that both calls show the one dialog the frame owns, not a new copy.
    m_Boxes.SetDialogHandler([&](wxDialog* dialog) {
        EXPECT_EQ(dialog, static_cast<wxDialog*>(frame->GetAboutDialog()));
        ++shown;
        return wxID_OK;
    });
    EXPECT_TRUE(frame->GetDispatcher().Dispatch(ID_About));
    EXPECT_TRUE(frame->GetDispatcher().Dispatch(ID_About));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(frame->GetDispatcher().Dispatch(ID_Exit));
    // The exit command goes through the dispatcher and not through Close(), so the test does its
    // own waiting. When m_Frame is null, TearDown has only the program left to stop.
    EXPECT_TRUE(PumpUntil([this] { return !m_Frame; }, std::chrono::seconds(10)));
}

TEST_F(MainWindowTest, ToolbarCommandsHideAndShowAndResetLayoutRestoresTheDefault)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    PaneLayout& layout = frame->GetPaneLayout();
    const struct
    {
        int id;
        const char* pane;
    } toolbars[] = {{ID_ToggleConnectionToolbar, "ConnectionToolbar"},
                    {ID_ToggleFileToolbar, "FileToolbar"},
                    {ID_ToggleAnalyzeToolbar, "AnalyzeToolbar"},
                    {ID_ToggleAnimateToolbar, "AnimateToolbar"}};
    // Two dispatches of the same id hide the pane and show it again, so each toolbar is left as it
    // was found. A pane that comes back must also still be a toolbar pane.
    for (const auto& toolbar : toolbars) {
        ASSERT_TRUE(frame->GetDispatcher().Dispatch(toolbar.id));
        EXPECT_FALSE(layout.IsPaneShown(toolbar.pane)) << toolbar.pane;
        ASSERT_TRUE(frame->GetDispatcher().Dispatch(toolbar.id));
        EXPECT_TRUE(layout.IsPaneShown(toolbar.pane)) << toolbar.pane;
        EXPECT_TRUE(layout.GetManager().GetPane(toolbar.pane).IsToolbar());
    }
    // Leaves one toolbar hidden, so that resetting the layout has something to restore.
    frame->GetDispatcher().Dispatch(ID_ToggleAnimateToolbar);
    EXPECT_FALSE(layout.IsPaneShown("AnimateToolbar"));
    ASSERT_TRUE(frame->GetDispatcher().Dispatch(ID_ResetLayout));
    EXPECT_TRUE(layout.IsPaneShown("AnimateToolbar"));
}

TEST_F(MainWindowTest, SecondStartReadsBackTheKeysAndTheLayout)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The user unticks "Check Save" and hides the file toolbar.
    frame->GetMainMenuBar()->Check(ID_CheckSave, false);
    // Check() changes the tick but sends no event. The menu event of a real click is therefore
    // built by hand, with 0 for "now unticked".
    wxCommandEvent untick(wxEVT_MENU, ID_CheckSave);
    untick.SetInt(0);
    frame->GetEventHandler()->ProcessEvent(untick);
    // The key to be saved and the close prompt both follow the check.
    EXPECT_FALSE(frame->GetSettings().checkSave);
    EXPECT_FALSE(frame->GetReview().GetCheckSave());
    frame->GetDispatcher().Dispatch(ID_ToggleFileToolbar);
    frame->SetSize(wxRect(40, 50, 700, 500));
    PumpUntil([&] { return frame->GetRect() == wxRect(40, 50, 700, 500); });
    // The windowing system may place the window elsewhere than asked. The rectangle it really got
    // is kept, and the second run is compared with that.
    const wxRect placed = frame->GetRect();
    Close();
    Stop();
    // Starts as true, so the expectation below fails if the read leaves the variable untouched.
    bool checkSave = true;
    ASSERT_TRUE(TheUserPreferences().GetValue("FSCV_6230_CHECK_SAVE", &checkSave));
    EXPECT_FALSE(checkSave);
    Restart();

    frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->GetSettings().checkSave);
    EXPECT_FALSE(frame->GetMainMenuBar()->IsChecked(ID_CheckSave));
    EXPECT_FALSE(frame->GetPaneLayout().IsPaneShown("FileToolbar"));
    EXPECT_TRUE(frame->GetPaneLayout().IsPaneShown("AnalyzeToolbar"));
    EXPECT_EQ(frame->GetSettings().windowRect, placed);
    // Command 101 brings the toolbar back with its tools.
    frame->GetDispatcher().Dispatch(ID_ToggleFileToolbar);
    EXPECT_TRUE(frame->GetPaneLayout().IsPaneShown("FileToolbar"));
    EXPECT_EQ(frame->GetToolbars().GetFileToolbar()->GetToolsCount(), FileToolbarLayout().size());
}

TEST_F(MainWindowTest, SavedValuesOutOfRangeKeepTheirDefaultsAndTheWindowComesUpOnScreen)
{
    const wxString path = m_Home.File("preferences.db3");
    // The file is created, opened and bound to the login name before any value is set. It is
    // closed again ahead of Start, which then opens it as it would a file from an earlier run.
    ASSERT_TRUE(CreatePreferencesDatabase(path));
    ASSERT_TRUE(OpenPreferencesDatabase(path));
    ASSERT_TRUE(BindUserPreferences(GetLoginName()));
    ParametersTable& preferences = TheUserPreferences();
    // These four values describe a window from x -3000 to 6000 that starts at y 20000, so both its
    // position and its size have to be corrected.
    preferences.SetSint32("FSCV_WINDOW_X", -3000);
    preferences.SetSint32("FSCV_WINDOW_Y", 20000);
    preferences.SetSint32("FSCV_WINDOW_WIDTH", 9000);
    preferences.SetSint32("FSCV_WINDOW_HEIGHT", 9000);
    // A negative count and a text where a number belongs must be dropped in favour of the
    // defaults, checked below as 5 and 15.
    preferences.SetSint32("FSCV_NumAverage", -1);
    preferences.SetString("FSCV_MedianFilter", "abc");
    preferences.SetString("FSCV_AUIManager", "not a layout");
    ClosePreferencesDatabase();

    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetSettings().averageCount, 5);
    EXPECT_EQ(frame->GetSettings().medianWidth, 15u);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // Contains is true only if the whole rectangle lies inside, so moving the window without
    // shrinking it would not be enough.
    EXPECT_TRUE(screen.Contains(frame->GetRect()))
        << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
        << frame->GetRect().height;
    // A layout text that cannot be read must not cost the user the toolbars; all four come up as
    // in the default layout.
    for (const char* toolbar :
         {"ConnectionToolbar", "FileToolbar", "AnalyzeToolbar", "AnimateToolbar"})
        EXPECT_TRUE(frame->GetPaneLayout().IsPaneShown(toolbar)) << toolbar;
}

TEST_F(MainWindowTest, DamagedPreferenceFileIsKeptBesideAndAFreshOneUsed)
{
    const std::string damaged = "this is not a database, but a user's settings may be in it";
    WriteFileBytes(m_Home.File("preferences.db3"), damaged);
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    wxArrayString aside;
    wxDir::GetAllFiles(m_Home.Path(), &aside, "preferences.db3.bad-*", wxDIR_FILES);
    // Must be fatal, because aside[0] is used below. A count of one also shows that the file was
    // set aside once and not again later in the start.
    ASSERT_EQ(aside.size(), 1u);
    // Told once, naming where the old file is kept.
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_NE(m_Boxes.boxes[0].message.find(aside[0].ToStdString()), std::string::npos)
        << m_Boxes.boxes[0].message;
    EXPECT_EQ(ReadFileBytes(aside[0].ToStdString()), damaged);
    Close();
    Stop();
    // Closing and stopping save the settings, which shows that the fresh file can be written as
    // well as opened.
    EXPECT_TRUE(TheUserPreferences().GetValue("FSCV_AUIManager", nullptr));
}

TEST_F(MainWindowTest, PreferenceFileThatCanBeNeitherOpenedNorMadeStopsTheStartWithTheMessage)
{
    // Nothing can be created under /proc, not even by root.
    wxSetEnv("VEXA_HOME_PATH", "/proc/self/fdinfo");
    // StartProgram is called directly, since no window is to be opened. m_Started stays false, so
    // TearDown does not stop a program that never came up.
    EXPECT_FALSE(StartProgram());
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].message,
              "Error loading/creating preferences database.\n Shutting down.");
    EXPECT_EQ(m_Boxes.boxes[0].caption, "Message");
    // A start that fails must leave nothing for the caller to undo: the log is closed again and no
    // window remains.
    EXPECT_FALSE(TheLogFile().IsOpen());
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
}

// Saves the whole window as a PNG for a look (FSCV_SCREENSHOT_DIR, when set).
TEST_F(MainWindowTest, WholeWindowPicture)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->SetSize(wxRect(0, 0, 1280, 800));
    PumpUntil([&] { return frame->GetSize() == wxSize(1280, 800); });
    ASSERT_TRUE(PumpUntilSettled(frame)) << "the window kept moving";
    // The window is repainted before each look: without a window manager the screen can
    // still hold an earlier test's pixels where the window has not painted yet. Positions
    // are read at each try, since they are known only once the toolkit shows the window.
    wxRect rect;
    int y = 0;
    const auto takePicture = [&] {
        rect = frame->GetScreenRect();
        // The row to sample, counted from the top of the picture: 8 pixels below the upper edge of
        // the file toolbar. With the window at screen y 0 and the toolbar at y 60, that is row 68.
        y = frame->GetToolbars().GetFileToolbar()->GetScreenPosition().y - rect.y + 8;
        return fscv::test::GrabWholeWindow(frame);
    };
    // The toolbars' row is drawn: not one flat colour.
    const auto rowColours = [&](const wxImage& image) {
        std::set<unsigned long> colours;
        // A picture without that row counts as 0 colours, so the wait below simply tries again.
        if (y < 0 || y >= image.GetHeight())
            return colours.size();
        // Every second pixel is enough to tell a drawn row from a flat one. Each colour is packed
        // into one number, so red 1, green 2, blue 3 becomes 65536 + 512 + 3 = 66051.
        for (int x = 0; x < image.GetWidth(); x += 2)
            colours.insert((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8)
                           | image.GetBlue(x, y));
        return colours.size();
    };
    wxImage image;
    // Each try takes a new picture until the row shows more than five colours. The last one stays
    // in image for the failure text and for the file saved at the end.
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (!fscv::test::ToolkitShows(frame->GetToolbars().GetFileToolbar()))
                return false;
            image = takePicture();
            return rowColours(image) > 5u;
        },
        std::chrono::seconds(60)))
        << "the toolbars' row at y " << y << " shows " << rowColours(image) << " colours";
    // The toolbars sit left to right in the order connection, file, analysis, animation,
    // each wide enough for all its tools.
    MainToolbars& bars = frame->GetToolbars();
    wxToolBar* order[] = {bars.GetConnectionToolbar(), bars.GetFileToolbar(),
                          bars.GetAnalyzeToolbar(), bars.GetAnimateToolbar()};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(order[i]->GetSize().x, order[i]->GetBestSize().x) << i;
        if (i > 0) {
            // The left edge of a toolbar may not lie before the right end of the one ahead of it.
            // If that one is at x 10 and 100 wide, this one must start at 110 or later.
            EXPECT_GE(order[i]->GetPosition().x,
                      order[i - 1]->GetPosition().x + order[i - 1]->GetSize().x)
                << i;
        }
    }
    wxString folder;
    if (wxGetEnv("FSCV_SCREENSHOT_DIR", &folder))
        image.SaveFile(folder + "/main_window.png", wxBITMAP_TYPE_PNG);
}

// At the default size and wider, every toolbar is as wide as its tools and
// lies inside the window: no tool falls into an overflow menu.
TEST_F(MainWindowTest, EveryToolbarShowsAllItsToolsFromTheDefaultSizeUp)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    MainToolbars& bars = frame->GetToolbars();
    wxToolBar* toolbars[] = {bars.GetConnectionToolbar(), bars.GetFileToolbar(),
                             bars.GetAnalyzeToolbar(), bars.GetAnimateToolbar()};
    for (const wxSize& windowSize : {wxSize(1024, 768), wxSize(1100, 800), wxSize(1280, 1000)}) {
        frame->SetSize(wxRect(wxPoint(0, 0), windowSize));
        ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == windowSize; }));
        // The frame can reach its size before the toolbars inside it are laid out, so their
        // rectangles are read only once nothing moves any more.
        ASSERT_TRUE(PumpUntilSettled(frame)) << "the window kept moving";
        const wxRect client(frame->GetClientAreaOrigin(), frame->GetClientSize());
        for (wxToolBar* toolbar : toolbars) {
            const wxRect rect = toolbar->GetRect();
            EXPECT_GE(rect.width, toolbar->GetBestSize().x) << windowSize.x << " " << rect.x;
            // GetRight gives the last pixel inside a rectangle, x + width - 1, on both sides, so a
            // toolbar that ends exactly at the window's edge still passes.
            EXPECT_LE(rect.GetRight(), client.GetRight()) << windowSize.x << " " << rect.x;
        }
    }
}

TEST_F(MainWindowTest, EveryKindOfControlEventOfTheFixedIdsReachesTheDispatcher)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    std::vector<std::pair<int, wxEventType>> seen;
    auto record = [&](wxCommandEvent& event) {
        seen.emplace_back(event.GetId(), event.GetEventType());
    };
    const struct
    {
        int id;
        wxEventType type;
    } cases[] = {
        {ID_PumpConnect, wxEVT_BUTTON},
        {ID_InterSweepAverageSpin, wxEVT_SPINCTRL},
        {ID_VoltageLineSpin, wxEVT_COMMAND_FLOAT_SPIN_UPDATED},
        {ID_TimeLine, wxEVT_COMMAND_VALUE_UPDATED},
        {ID_SurfaceModeCombo, wxEVT_COMBOBOX},
        {ID_RemoveBackgroundCheck, wxEVT_CHECKBOX},
        {ID_ServoPositionSlider, wxEVT_SLIDER},
        {ID_TimeControlPanel, wxEVT_SCROLL_THUMBTRACK},
        {ID_SecondaryZoomBox, wxEVT_MENU},
    };
    // Each id is freed from its present owner and given the recorder. All are routed before the
    // first event is raised.
    for (const auto& c : cases) {
        frame->GetDispatcher().Unroute(c.id);
        frame->GetDispatcher().Route(c.id, record);
    }
    // Raised by a child window, as the pane controls do.
    wxWindow* child = frame->GetToolbars().GetFileToolbar();
    for (const auto& c : cases) {
        // Every case is built as a plain wxCommandEvent, which passes from a child window up
        // through its parents until it is handled. ProcessEvent works at once, so seen is complete
        // after the loop without pumping events.
        wxCommandEvent event(c.type, c.id);
        event.SetEventObject(child);
        child->GetEventHandler()->ProcessEvent(event);
    }
    // A fatal check, since the loop below uses the positions in seen to index the cases. It also
    // shows that no event was delivered twice.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, cases[i].id);
        EXPECT_EQ(seen[i].second, cases[i].type);
    }
    // An unrouted id goes on to whoever else handles it ("Open" is the review's).
    frame->GetDispatcher().Unroute(ID_Open);
    wxCommandEvent unrouted(wxEVT_BUTTON, ID_Open);
    EXPECT_FALSE(frame->GetEventHandler()->ProcessEvent(unrouted));
}

// Every id of the table, and the next one after each (an id added later), reaches the
// dispatcher from a child window, whatever control kind raises it.
TEST_F(MainWindowTest, EveryCommandIdReachesTheDispatcher)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The ids are read from the text of the header, so one added there later is tested without a
    // change here.
    const std::string header =
        ReadFileBytes(std::string(FSCV_TEST_SOURCE_DIR) + "/../app/mainwindow/CommandIds.h");
    std::set<int> ids;
    // Matches assignments such as "ID_Example = 101" and captures the 101.
    const std::regex entry(R"(\bID_\w+\s*=\s*(\d+))");
    for (std::sregex_iterator it(header.begin(), header.end(), entry), end; it != end; ++it) {
        const int id = std::stoi((*it)[1].str());
        ids.insert(id);
        // The set drops duplicates and keeps the ids in ascending order: 101 and 102 in the header
        // give 101, 102 and 103.
        ids.insert(id + 1);
    }
    // If nothing had been read, ids and seen would both be empty and the comparison at the end
    // would pass without testing anything.
    ASSERT_TRUE(ids.count(ID_Connect) && ids.count(ID_SecondaryPan)) << "the table was not read";
    const wxEventType types[] = {wxEVT_MENU,          wxEVT_BUTTON,
                                 wxEVT_SPINCTRL,      wxEVT_COMMAND_FLOAT_SPIN_UPDATED,
                                 wxEVT_COMBOBOX,      wxEVT_COMMAND_VALUE_UPDATED,
                                 wxEVT_CHECKBOX,      wxEVT_SLIDER,
                                 wxEVT_SCROLL_CHANGED};
    std::vector<int> seen;
    CommandDispatcher& dispatcher = frame->GetDispatcher();
    for (int id : ids) {
        dispatcher.Unroute(id);
        dispatcher.Route(id, [&](wxCommandEvent& event) { seen.push_back(event.GetId()); });
    }
    wxWindow* child = frame->GetToolbars().GetFileToolbar();
    size_t kind = 0;
    for (int id : ids) {
        // The ids take the nine event types in turn, so the tenth id starts again with wxEVT_MENU.
        wxCommandEvent event(types[kind++ % std::size(types)], id);
        event.SetEventObject(child);
        child->GetEventHandler()->ProcessEvent(event);
    }
    // Comparing the whole lists requires that each id arrives exactly once and in the order in
    // which it was raised.
    EXPECT_EQ(seen, std::vector<int>(ids.begin(), ids.end()));
}

TEST_F(MainWindowTest, WindowHasItsIconAndLetsGoOfTheWorkingMessageWhenClosed)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->GetIcon().IsOk());
    EXPECT_EQ(frame->GetIcon().GetWidth(), 32);
    ASSERT_NE(TheWorkingMessage, nullptr);
    EXPECT_EQ(TheWorkingMessage->GetParent(), frame);
    Close();
    // The message window is a child of the frame and is destroyed with it, so the global pointer
    // must be cleared or it would point at a deleted window.
    EXPECT_EQ(TheWorkingMessage, nullptr);
}

TEST_F(MainWindowTest, LayoutStoredUnderTheOverrideKeyWinsAndIsNeverWritten)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->GetDispatcher().Dispatch(ID_ToggleAnalyzeToolbar);
    const wxString hidden = frame->GetPaneLayout().SavePerspective();
    // The toolbar is shown again before closing, so the ordinary saved layout has it visible. If
    // it is hidden in the second run, that can only come from the override key.
    frame->GetDispatcher().Dispatch(ID_ToggleAnalyzeToolbar);
    Close();
    Stop();
    // Stored after Stop, when the exit has already saved its own values, and before Restart closes
    // the database.
    TheUserPreferences().SetString("FSCV_Layout", hidden);
    Restart();

    frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->GetPaneLayout().IsPaneShown("AnalyzeToolbar"));
    // Makes the layout at exit differ from the stored one. If the program wrote the override key,
    // the text compared at the end would have changed.
    frame->GetDispatcher().Dispatch(ID_ToggleAnalyzeToolbar);
    Close();
    Stop();
    wxString stored;
    ASSERT_TRUE(TheUserPreferences().GetString("FSCV_Layout", stored));
    EXPECT_EQ(stored, hidden);
}

// Every button of every toolbar the window builds, the plots' included, shows a
// drawn icon of its own: not blank, not a caption on a filled square.
TEST_F(MainWindowTest, EveryToolOfEveryToolbarShowsADrawnIcon)
{
    FSCV_wxFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    std::vector<wxToolBar*> toolbars;
    CollectToolbars(frame, toolbars);
    ASSERT_GT(toolbars.size(), 4u); // the plots' toolbars besides the main ones
    int rows = 0;
    // A contact sheet with one row per toolbar and room for 16 icons in each, in cells of 24
    // pixels.
    wxBitmap sheet(24 * 16, 24 * int(toolbars.size()));
    wxMemoryDC sheetDc(sheet);
    sheetDc.SetBackground(*wxWHITE_BRUSH);
    sheetDc.Clear();
    for (wxToolBar* toolbar : toolbars) {
        std::vector<std::pair<int, wxImage>> icons;
        for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* tool = toolbar->GetToolByPos(int(i));
            if (tool->IsSeparator() || tool->IsControl())
                continue;
            const wxString where = toolbar->GetName() + " " + tool->GetLabel();
            const wxBitmap bitmap = tool->GetNormalBitmap();
            ASSERT_TRUE(bitmap.IsOk()) << where;
            const wxImage icon = bitmap.ConvertToImage();
            EXPECT_EQ(icon.GetSize(), wxSize(16, 16)) << where;
            EXPECT_GT(OpaquePixels(icon), 20) << where;
            EXPECT_FALSE(FillsItsSquare(icon)) << where;
            // An icon is compared with the earlier ones of its own toolbar only. Tools that share
            // an id may share a picture.
            for (const auto& [otherId, other] : icons) {
                if (otherId != tool->GetId()) {
                    // Compares the 16 * 16 * 3 = 768 colour bytes. wxImage keeps alpha apart from
                    // them, so two icons that differ in transparency alone count as equal.
                    EXPECT_NE(std::memcmp(other.GetData(), icon.GetData(), 16 * 16 * 3), 0)
                        << where;
                }
            }
            // The offset of 4 centres a 16-pixel icon in its 24-pixel cell. The third icon of the
            // second toolbar lands at x 4 + 48 = 52, y 4 + 24 = 28.
            sheetDc.DrawBitmap(bitmap, 4 + 24 * int(icons.size()), 4 + 24 * rows, true);
            // Added only after the comparison and the drawing: the icon is not compared with
            // itself, and the size of the list serves as its column.
            icons.emplace_back(tool->GetId(), icon);
        }
        ++rows;
    }
    // The bitmap has to be released from the drawing context before it is used elsewhere, here for
    // saving.
    sheetDc.SelectObject(wxNullBitmap);
    wxString folder;
    if (wxGetEnv("FSCV_SCREENSHOT_DIR", &folder))
        sheet.SaveFile(folder + "/toolbar_icons.png", wxBITMAP_TYPE_PNG);
}
