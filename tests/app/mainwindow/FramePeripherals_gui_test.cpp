// The peripherals through the real main window: their panes in the layout, their
// commands through the frame's own event binding, their keys saved at exit.
#include "app/mainwindow/FSCV_wxFrame.h"

#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/DatabaseSupport.h"
#include "storage/database/UserPreferencesTable.h"

#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/SyringePumpSimulator.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/wxsqlite3.h>

using fscv::test::SyringePumpSimulator;

TEST(FramePeripherals, PanesCommandsAndSavedKeys)
{
    fscv::test::MessageBoxCatcher boxes;
    fscv::test::TempDir dir;
    wxSQLite3Database database;
    OpenDatabaseConnection(database, wxString::FromUTF8(dir.File("prefs.db3")), 500);
    UserPreferencesTable preferences("tester");
    ASSERT_TRUE(preferences.SetDatabase(&database));
    preferences.SetUint16("FSCV_SERVO_BUFFER_POS", 1300);
    preferences.SetUint32("FSCV_6230_PUMP_DELAY", 25);

    SyringePumpSimulator pump;
    auto* frame = new FSCV_wxFrame(preferences);
    PeripheralsSide& side = frame->GetPeripherals();
    for (const char* pane : {"Pump Controls", "Servo Controls", "Auto Stim", "Stim Controller"}) {
        EXPECT_TRUE(frame->GetPaneLayout().HasPane(pane)) << pane;
        EXPECT_FALSE(frame->GetPaneLayout().IsPaneShown(pane)) << pane;
    }
    EXPECT_EQ(frame->GetPaneLayout().GetContent("Pump Controls"),
              side.GetPumpSide().GetPumpPanel());
    for (int id :
         {ID_ShowPumpControls, ID_ShowServoControls, ID_ShowAutoStim, ID_ShowStimController})
        EXPECT_TRUE(frame->GetDispatcher().IsEnabled(id)) << id;
    EXPECT_EQ(side.GetServoSide().GetBufferPosition(), 1300);
    EXPECT_EQ(side.GetPumpSide().GetPumpSweepDelay(), 25);

    frame->GetDispatcher().Dispatch(ID_ShowPumpControls);
    fscv::test::ShowAndWait(frame);
    EXPECT_TRUE(frame->GetPaneLayout().IsPaneShown("Pump Controls"));
    // Brought back by its command the pane floats large enough for all its controls.
    wxWindow* pane = side.GetPumpSide().GetPumpPanel();
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return pane->IsShownOnScreen(); }));
    EXPECT_GE(pane->GetClientSize().y, pane->GetSizer()->GetMinSize().y);
    EXPECT_GE(pane->GetClientSize().x, pane->GetSizer()->GetMinSize().x);

    // A click in the pane travels up to the frame and its dispatcher.
    side.GetPumpSide().GetPumpConnectionPanel()->GetPortComboBox()->SetValue(pump.PortName());
    auto* connect =
        dynamic_cast<wxButton*>(side.GetPumpSide().GetPumpPanel()->FindWindow(ID_PumpConnect));
    ASSERT_NE(connect, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, ID_PumpConnect);
    click.SetEventObject(connect);
    connect->ProcessWindowEvent(click);
    ASSERT_TRUE(side.GetPumpSide().IsPumpConnected());
    auto* run = dynamic_cast<wxButton*>(side.GetPumpSide().GetPumpPanel()->FindWindow(ID_PumpRun));
    wxCommandEvent runClick(wxEVT_BUTTON, ID_PumpRun);
    runClick.SetEventObject(run);
    run->ProcessWindowEvent(runClick);
    EXPECT_TRUE(pump.IsRunning());

    // Closing: the connected flag is saved as it stood, then the pump is stopped.
    delete frame;
    fscv::test::PumpEvents();
    EXPECT_FALSE(pump.IsRunning());
    EXPECT_EQ(pump.Commands().back(), "0 STP");
    bool connected = false;
    EXPECT_TRUE(preferences.GetValue("FSCV_PUMP_CONNECTED", &connected));
    EXPECT_TRUE(connected);
    wxString port;
    EXPECT_TRUE(preferences.GetString("FSCV_PUMP_COM", port));
    EXPECT_EQ(port, wxString(pump.PortName()));
    uint16_t buffer = 0;
    EXPECT_TRUE(preferences.GetValue("FSCV_SERVO_BUFFER_POS", &buffer));
    EXPECT_EQ(buffer, 1300);

    // The next start reconnects the pump and asks it for its state.
    const size_t before = pump.Commands().size();
    auto* again = new FSCV_wxFrame(preferences);
    EXPECT_TRUE(again->GetPeripherals().GetPumpSide().IsPumpConnected());
    EXPECT_GT(pump.Commands().size(), before);
    delete again;
    fscv::test::PumpEvents();
}
