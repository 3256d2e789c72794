// The main window from the keyboard, with real key events through the X server: the
// menus open with Alt and their letter, the usual shortcuts run their commands, and
// none of them takes a key from the field that has the focus.
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/PaneLayout.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/WxTestSupport.h"
#include "tests/support/X11UserDriver.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

class MainWindowKeyboardTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(m_Driver.IsUsable());
        m_Window = m_Driver.FindTopLevel(getpid(), FSCV_wxFrame::kTitle);
        ASSERT_NE(m_Window, 0u);
        ASSERT_TRUE(m_Driver.Focus(m_Window));
        m_Frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
            m_Opened.push_back(event.GetMenu());
            event.Skip();
        });
        // File choosers by their message, message boxes by their text.
        m_Boxes.SetDialogHandler([this](wxDialog* dialog) {
            if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
                m_Dialogs.push_back(chooser->GetMessage().ToStdString());
                return int(wxID_CANCEL);
            }
            if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
                m_Dialogs.push_back(box->GetMessage().ToStdString());
            return int(wxID_NONE);
        });
    }

    // A key whose effect is looked at next: handled once the call returns.
    void Press(const std::string& chord)
    {
        m_Driver.Press(chord);
        ASSERT_TRUE(PumpUntilInputTaken()) << chord << " was not taken";
    }

    void FocusAndWait(wxWindow* window)
    {
        window->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == window; }, 10s));
    }

    X11UserDriver m_Driver;
    X11UserDriver::WindowId m_Window = 0;
    std::vector<wxMenu*> m_Opened;
    std::vector<std::string> m_Dialogs;
};

} // namespace

TEST_F(MainWindowKeyboardTest, AltAndALetterOpenTheMenusAndTheItemLetterRunsTheCommand)
{
    MainMenuBar* bar = m_Frame->GetMainMenuBar();
    m_Driver.Press("alt+f");
    ASSERT_TRUE(PumpUntil([&] { return !m_Opened.empty(); }, 20s));
    EXPECT_EQ(m_Opened.front(), bar->GetMenu(0));
    Press("Escape");

    // Settings, then "w" for "Sweep Stim Sweep".
    PaneLayout& layout = m_Frame->GetPaneLayout();
    ASSERT_FALSE(layout.IsPaneShown("SweepStimSweep"));
    m_Opened.clear();
    m_Driver.Press("alt+s");
    ASSERT_TRUE(PumpUntil([&] { return !m_Opened.empty(); }, 20s));
    EXPECT_EQ(m_Opened.front(), bar->GetMenu(3));
    m_Driver.Press("w");
    EXPECT_TRUE(PumpUntil([&] { return layout.IsPaneShown("SweepStimSweep"); }, 20s));
}

// Ctrl+O opens a data file, Ctrl+S saves, Ctrl+Space plays and pauses, Ctrl+R records
// only when recording can start, and Ctrl+Q ends the program, from wherever the focus is
// in the window; the focused text field keeps Ctrl+A, typing and space to itself.
TEST_F(MainWindowKeyboardTest, ShortcutsRunTheirCommandsAndLeaveTheFieldsTheirKeys)
{
    wxTextCtrl* name = m_Frame->GetExperimentInfo().GetExperimentNameText();
    FocusAndWait(name);
    name->ChangeValue("Experiment");
    name->SetInsertionPointEnd();
    Press("ctrl+a");
    m_Driver.Type("rat 7");
    ASSERT_TRUE(PumpUntil([&] { return name->GetValue() == "rat 7"; }, 20s)) << name->GetValue();
    Press("BackSpace");
    EXPECT_EQ(name->GetValue(), "rat ");
    EXPECT_TRUE(m_Dialogs.empty());

    m_Driver.Press("ctrl+o");
    ASSERT_TRUE(PumpUntil([&] { return !m_Dialogs.empty(); }, 20s));
    EXPECT_EQ(m_Dialogs.back(), "Select Data File");
    m_Driver.Press("ctrl+s");
    ASSERT_TRUE(PumpUntil([&] { return m_Dialogs.size() >= 2; }, 20s));
    EXPECT_EQ(name->GetValue(), "rat ");

    // A spin field keeps its arrows and digits.
    wxFloatSpinCtrl* spin = m_Frame->GetExperimentInfo().GetElectrodeAPSpin();
    FocusAndWait(spin->GetTextCtrl());
    Press("ctrl+a");
    m_Driver.Type("2.5");
    EXPECT_TRUE(PumpUntil([&] { return spin->GetTextCtrl()->GetValue() == "2.5"; }, 20s))
        << spin->GetTextCtrl()->GetValue();

    CommandDispatcher& commands = m_Frame->GetDispatcher();
    ASSERT_TRUE(commands.IsEnabled(ID_Play));
    m_Driver.Press("ctrl+space");
    ASSERT_TRUE(PumpUntil([&] { return commands.IsEnabled(ID_Pause); }, 20s));
    m_Driver.Press("ctrl+space");
    ASSERT_TRUE(PumpUntil([&] { return commands.IsEnabled(ID_Play); }, 20s));
    // No instrument: Record is greyed, and so is its key.
    const size_t dialogs = m_Dialogs.size();
    Press("ctrl+r");
    EXPECT_EQ(m_Dialogs.size(), dialogs);
    EXPECT_EQ(spin->GetTextCtrl()->GetValue(), "2.5");

    m_Driver.Press("ctrl+q");
    EXPECT_TRUE(PumpUntil([&] { return !m_Frame; }, 30s));
}
