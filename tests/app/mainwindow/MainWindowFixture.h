// The program started in this process as its start-up does, with its home folder in a
// temporary folder, and its main window open: what the window tests share.
#pragma once

#include "app/LogFile.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "storage/database/PreferencesDatabase.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <optional>
#include <string>

namespace fscv::test {

// Points the program's home ("VEXA_HOME_PATH") at a folder while it lives. At its end the
// program's services stop, the log and the preferences close, the windows left go, and
// the environment and the working folder are as they were.
class ProgramHomeScope
{
public:
    explicit ProgramHomeScope(const std::string& folder)
        : m_SavedCwd(wxGetCwd()),
          m_HadHome(wxGetEnv("VEXA_HOME_PATH", &m_SavedHome))
    {
        wxSetEnv("VEXA_HOME_PATH", folder);
    }
    ~ProgramHomeScope()
    {
        StopProgram();
        CloseLogFile();
        ClosePreferencesDatabase();
        DestroyAllTopLevelWindows();
        if (m_HadHome)
            wxSetEnv("VEXA_HOME_PATH", m_SavedHome);
        else
            wxUnsetEnv("VEXA_HOME_PATH");
        wxSetWorkingDirectory(m_SavedCwd);
    }
    ProgramHomeScope(const ProgramHomeScope&) = delete;
    ProgramHomeScope& operator=(const ProgramHomeScope&) = delete;

private:
    wxString m_SavedCwd;
    wxString m_SavedHome;
    bool m_HadHome;
};

// Closes the window as its close box does and waits until it is destroyed.
inline void CloseAndWait(wxWeakRef<FSCV_wxFrame>& frame)
{
    if (!frame)
        return;
    frame->Close(false);
    EXPECT_TRUE(PumpUntil([&frame] { return !frame; }, std::chrono::seconds(10)));
}

// The main window shown, message boxes caught.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartProgram());
        m_Frame = OpenMainWindow();
        ASSERT_TRUE(m_Frame);
        ASSERT_TRUE(ShowAndWait(m_Frame.get()));
    }

    void TearDown() override { CloseAndWait(m_Frame); }

    // A menu command, as the menu bar sends it.
    void Menu(int id, int checked = 0)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked);
        event.SetEventObject(m_Frame.get());
        m_Frame->GetEventHandler()->ProcessEvent(event);
    }

    TempDir m_Home;
    MessageBoxCatcher m_Boxes; // still catching while the program stops
    ProgramHomeScope m_Program{m_Home.Path()};
    wxWeakRef<FSCV_wxFrame> m_Frame;
};

} // namespace fscv::test
