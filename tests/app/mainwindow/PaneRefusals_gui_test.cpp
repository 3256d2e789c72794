// Values the instrument cannot take, typed into the main window's "Sweep Settings" pane
// as a user types them (real key and mouse events through the X server): the refusal
// says what would be taken, nothing goes to the instrument, and what was typed stays in
// its field.
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/PaneLayout.h"
#include "tests/app/mainwindow/ConnectedMainWindow.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11UserDriver.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

class PaneRefusalsTest : public ConnectedMainWindowTest
{
protected:
    void SetUp() override
    {
        ConnectedMainWindowTest::SetUp();
        ASSERT_TRUE(m_Driver.IsUsable());
        ConnectInstrument();
        m_Frame->GetPaneLayout().ShowPane("SettingsNoteBook");
        m_Panel = m_Frame->GetAcquisition().GetControlPanel();
        ASSERT_NE(m_Panel, nullptr);
        ASSERT_TRUE(
            PumpUntil([&] { return m_Panel->IsShownOnScreen() && m_Panel->IsEnabled(); }, 20s));
        // Shown from the menu, the pane floats in a frame of its own.
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(m_Panel));
        ASSERT_NE(top, nullptr);
        m_Window = m_Driver.WaitForTopLevel(getpid(), top->GetTitle().ToStdString(), 20s);
        ASSERT_NE(m_Window, 0u) << top->GetTitle();
        ASSERT_TRUE(m_Driver.Focus(m_Window));
        m_Simulator.ClearCommands();
    }

    // Selects the field's text and types over it, then leaves the field with Tab.
    void TypeInto(wxFloatSpinCtrl* field, const std::string& text)
    {
        wxTextCtrl* entry = field->GetTextCtrl();
        entry->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == entry; }, 10s));
        m_Driver.Press("ctrl+a");
        m_Driver.Type(text);
        ASSERT_TRUE(PumpUntil([&] { return entry->GetValue() == text; }, 10s)) << entry->GetValue();
        m_Driver.Press("Tab");
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != entry; }, 10s));
    }

    void ClickOn(wxWindow* button)
    {
        const wxRect rect = button->GetScreenRect();
        const int x = rect.x + rect.width / 2;
        const int y = rect.y + rect.height / 2;
        // The button sees the pointer come in before the press, which is lost otherwise.
        m_Driver.MovePointer(x, y);
        ASSERT_TRUE(PumpUntilInputTaken()) << "the pointer's move was not taken";
        m_Driver.Click(x, y);
    }

    X11UserDriver m_Driver;
    X11UserDriver::WindowId m_Window = 0;
    k6230_ControlPanel* m_Panel = nullptr;
};

} // namespace

// 1.4 V is beyond the sweep DAC: "Setup Sweep" sends nothing and says that the high
// voltage can go up to 1.314 V with the low voltage as it is; 1.400 stays in the field.
TEST_F(PaneRefusalsTest, ARefusedHighVoltageStaysAndTheMessageNamesTheRange)
{
    k6230_SweepControlPanel* sweep = m_Panel->m_SweepPanel;
    TypeInto(sweep->m_HighField, "1.4");
    EXPECT_EQ(sweep->m_HighField->GetTextCtrl()->GetValue(), "1.400");
    ClickOn(sweep->m_SetupButton);
    ASSERT_TRUE(PumpUntil([&] { return !m_Boxes.boxes.empty(); }, 20s));
    EXPECT_EQ(m_Boxes.boxes[0].message,
              "Could not calculate the sweep: High voltage is outside the DAC range.\n"
              "With the slope at 400.000 V/s and the low voltage at -0.400 V, the high voltage "
              "can be -0.398 V to 1.314 V.");
    EXPECT_EQ(sweep->m_HighField->GetTextCtrl()->GetValue(), "1.400");
    EXPECT_EQ(sweep->m_LowField->GetTextCtrl()->GetValue(), "-0.400");
    SaveWholeWindowPng(m_Frame.get(), "refused_high_voltage");
    for (const auto& command : m_Simulator.Commands())
        EXPECT_NE(command.name, "Setup");
    EXPECT_DOUBLE_EQ(m_Frame->GetAcquisition().GetInstrument().GetSweepSettings().high_voltage,
                     1.1);

    // A value of the range named is taken and sent.
    TypeInto(sweep->m_HighField, "1.3");
    ClickOn(sweep->m_SetupButton);
    ASSERT_TRUE(PumpUntil([&] { return !m_Simulator.Commands().empty(); }, 20s));
    EXPECT_EQ(m_Simulator.Commands().back().name, "Setup");
    EXPECT_DOUBLE_EQ(m_Frame->GetAcquisition().GetInstrument().GetSweepSettings().high_voltage,
                     1.3);
    EXPECT_EQ(m_Boxes.boxes.size(), 1u);
}

// A gain of 0 or below in "Gain Used" is refused with a message; the field keeps it and
// the currents stay converted with the gain in use.
TEST_F(PaneRefusalsTest, ARefusedGainStaysAndTheMessageSaysWhatIsTaken)
{
    wxFloatSpinCtrl* gain = m_Panel->m_GainValueField;
    TypeInto(gain, "0");
    ASSERT_TRUE(PumpUntil([&] { return !m_Boxes.boxes.empty(); }, 20s));
    EXPECT_EQ(m_Boxes.boxes[0].message,
              "Gain Used must be a number above 0. The currents are still converted with a gain "
              "of 44200.");
    EXPECT_EQ(gain->GetTextCtrl()->GetValue(), "0");
    EXPECT_DOUBLE_EQ(m_Frame->GetAcquisition().GetInstrument().GetGainValue(), 44200.0);
}
