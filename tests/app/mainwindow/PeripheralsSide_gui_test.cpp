/*
 * Drives the pump, servo, periodic stimulation and stimulus controller panes through command
 * events, and checks both what the user reads and what goes out on each link. PaneRig builds the
 * panes in a frame and passes their events to a CommandDispatcher, where PeripheralsSide has
 * registered its commands. HostRecord is the host the side reports to, and keeps the annotations,
 * stimulation requests and marker changes for the tests to compare. The far ends are simulators,
 * pseudo-terminals and a fake FTDI driver. A test that connects creates them before its rig, so
 * the panes let go of a link while its other end still exists.
 */
#include "app/mainwindow/PeripheralsSide.h"

#include "app/mainwindow/PeripheralsHost.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FrameSettings.h"
#include "link/connections/FTDI_IOConnectionSettingsPanel.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/DatabaseSupport.h"
#include "storage/database/UserPreferencesTable.h"
#include "widgets/wxFloatSpinCtrl.h"

#include "link/connections/FTDI_USB_ConnectionList.h"
#include "tests/support/FakeFtdiDriver.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ServoMoves.h"
#include "tests/support/SyringePumpSimulator.h"
#include "tests/support/TempDir.h"
#include "tests/support/VornDeviceSimulator.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/wxsqlite3.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using fscv::test::PtyPair;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ServoBytes;
using fscv::test::SyringePumpSimulator;
using fscv::test::VornDeviceSimulator;

namespace {

// A message line's text as written (the line wraps it to the pane's width).
wxString Said(wxStaticText* line)
{
    wxString text = line->GetLabel();
    // Wrapping puts a line break where a space was, so "Pump is not\nconnected" reads "Pump is not
    // connected" again. Without this the comparisons would depend on the width of the pane. Only
    // the copy changes, not the label on the screen.
    text.Replace("\n", " ");
    return text;
}

// What the rest of the window saw of the peripherals.
struct HostRecord : PeripheralsHost
{
    // Held while StoreAnnotation reads storeSucceeds and appends, and while Annotations() copies,
    // so a store from another thread is not seen half done. The other records take no lock.
    std::mutex lock;
    // False until a test sets it, so periodic stimulation has nothing to do in a fresh rig.
    bool continuous = false;
    // When false, StoreAnnotation refuses and records nothing, as a host does that has no
    // experiment database open.
    bool storeSucceeds = true;
    // The bytes are kept as int, so a failed comparison prints numbers rather than characters.
    std::vector<std::tuple<int, int, int>> doStims;
    std::vector<wxString> annotations;
    // Entry i belongs to annotations[i]: StoreAnnotation appends to both under one lock, and to
    // neither when it refuses.
    std::vector<rzHighTime> annotationTimes;
    // Holds every call in order, repeats included, so a comparison with {true, false} also proves
    // that no extra call was made.
    std::vector<bool> markerChanges;

    // Returns a copy made under the lock, so a waiting test can look at it again and again while
    // annotations may still be coming in.
    std::vector<wxString> Annotations()
    {
        std::lock_guard<std::mutex> guard(lock);
        return annotations;
    }

    bool IsContinuous() const override { return continuous; }
    bool SendInstrumentDoStim(uint8_t a, uint8_t b, uint8_t c) override
    {
        doStims.emplace_back(a, b, c);
        return true;
    }
    bool StoreAnnotation(const wxString& text, const rzHighTime& time) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (storeSucceeds) {
            annotations.push_back(text);
            annotationTimes.push_back(time);
        }
        return storeSucceeds;
    }
    void ShowInjectionMarkers(bool show) override { markerChanges.push_back(show); }
};

// A plain frame holding the four panes, its command events routed as the main
// window routes them.
struct PaneRig
{
    // The commands are registered before the panes exist, and the events are bound after the panes
    // are built, so the frame routes nothing until the rig is whole.
    PaneRig()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Peripherals", wxDefaultPosition, wxSize(1240, 560));
        side = std::make_unique<PeripheralsSide>(host);
        side->RegisterCommands(dispatcher);

        // The panes scroll inside their docked size; here each gets the room its
        // controls ask for.
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // A braced list is evaluated from left to right, so the panes are always created in this
        // order.
        for (wxWindow* pane : {side->GetPumpSide().CreatePumpPane(frame),
                               side->GetServoSide().CreateServoPane(frame),
                               side->GetAutoStimSide().CreateAutoStimPane(frame),
                               side->GetStimControllerSide().CreateStimControllerPane(frame)}) {
            pane->SetMinSize(pane->GetSizer()->GetMinSize());
            row->Add(pane, 0, wxALL, 4);
        }
        frame->SetSizer(row);
        // Control events climb from the control to its parents, so one handler on the frame serves
        // all the panes. An event the dispatcher does not take is skipped and goes on to other
        // handlers. The handler holds this rig's address, so the rig must stay where it is while
        // the frame lives.
        const auto route = [this](wxCommandEvent& event) {
            if (!dispatcher.Dispatch(event))
                event.Skip();
        };
        frame->Bind(wxEVT_BUTTON, route);
        frame->Bind(wxEVT_SLIDER, route);
        frame->Bind(wxEVT_CHECKBOX, route);
        frame->Bind(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, route);
        // wxEVT_SPINCTRL carries a wxSpinEvent, so it gets a handler of that type, with the same
        // rule for events that are not taken.
        frame->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent& event) {
            if (!dispatcher.Dispatch(event))
                event.Skip();
        });
        frame->Layout();
        fscv::test::ShowAndWait(frame);
    }
    // The side goes first, while the controls, the host and the dispatcher it works with still
    // exist. Destroy() on a frame may put off the deletion, so the event loop gets a turn here,
    // before the other members go.
    ~PaneRig()
    {
        side.reset();
        frame->Destroy();
        PumpEvents();
    }

    // Presses a button of the panes as the user would.
    void Click(int id)
    {
        // The cast gives null both for a missing id and for a window that is no button. The
        // assertion then leaves Click only: the calling test is marked as failed but runs on.
        auto* button = dynamic_cast<wxButton*>(frame->FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        // The event is sent without asking whether the button is enabled, so a test can also try a
        // command that the pane does not offer at the time.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }
    void MoveSlider(int value)
    {
        wxSlider* slider = side->GetServoSide().GetServoPositionSlider();
        // wxSlider::SetValue sends no event, so the move a user would cause is built by hand
        // below.
        slider->SetValue(value);
        wxCommandEvent moved(wxEVT_SLIDER, ID_ServoPositionSlider);
        moved.SetEventObject(slider);
        // Carries the position the slider really holds, not the one asked for: after
        // MoveSlider(9000) in the servo test the event says 2400.
        moved.SetInt(slider->GetValue());
        slider->ProcessWindowEvent(moved);
    }
    // The event holds no number of its own, so the command's handler has to read the value from
    // the spin. That is why the value is set first.
    void CommitSpin(wxFloatSpinCtrl* spin, double value)
    {
        spin->SetValue(value);
        wxCommandEvent updated(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, spin->GetId());
        updated.SetEventObject(spin);
        spin->ProcessWindowEvent(updated);
    }
    // Only fills in the field. The port is opened by the next click on Connect, so this has to
    // come before it.
    void SetPumpPort(const std::string& path)
    {
        side->GetPumpSide().GetPumpConnectionPanel()->GetPortComboBox()->SetValue(path);
    }
    void SetServoPort(const std::string& path)
    {
        side->GetServoSide().GetServoConnectionPanel()->GetPortComboBox()->SetValue(path);
    }
    wxString PumpMessage() const { return Said(side->GetPumpSide().GetPumpMessageText()); }

    // Saves the frame's client area when FSCV_SHOT_DIR names a folder.
    void SaveShot(const char* name)
    {
        const char* folder = std::getenv("FSCV_SHOT_DIR");
        if (!folder)
            return;
        // Paints pending changes first; otherwise the picture could show the frame as it was
        // before the last step.
        frame->Refresh();
        frame->Update();
        PumpEvents();
        wxClientDC source(frame);
        const wxSize size = frame->GetClientSize();
        wxBitmap bitmap(size);
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
        // The bitmap must be out of the memory DC before it is used elsewhere, here for saving.
        // Whether the file was written is not checked, so a bad folder fails no test.
        target.SelectObject(wxNullBitmap);
        bitmap.SaveFile(wxString(folder) + "/" + name, wxBITMAP_TYPE_PNG);
    }

    // First among the members, so it is there before the rest of the rig is built and until the
    // rest is gone.
    fscv::test::MessageBoxCatcher boxes;
    // The side is given this object when it is created and reports to it later, so the host has to
    // outlive the side.
    HostRecord host;
    CommandDispatcher dispatcher;
    wxFrame* frame = nullptr;
    std::unique_ptr<PeripheralsSide> side;
};

} // namespace

TEST(PeripheralsSidePanes, PumpConnectReadsItsStateAndTheButtonsDriveIt)
{
    SyringePumpSimulator pump;
    ASSERT_TRUE(pump.IsValid());
    pump.SetRate("12.500", "UM");
    pump.SetVolume("3.000", "ML");
    PaneRig rig;
    rig.SetPumpPort(pump.PortName());

    rig.Click(ID_PumpConnect);
    ASSERT_TRUE(rig.side->GetPumpSide().IsPumpConnected()) << rig.PumpMessage();
    // Connecting asks the pump for its state, and the order of the queries is part of the check.
    // These five commands are also the ones the last comparison of this test steps over.
    EXPECT_EQ(pump.Commands(),
              (std::vector<std::string>{"0 DIA", "0 VOL", "0 VOL", "0 RAT", "0 DIR"}));
    EXPECT_DOUBLE_EQ(rig.side->GetPumpSide().GetPumpRateSpin()->GetValue(), 12.5);
    EXPECT_DOUBLE_EQ(rig.side->GetPumpSide().GetPumpVolumeSpin()->GetValue(), 3.0);
    // The button of the direction in force is the disabled one. The pump starts out infusing, so
    // only Withdraw can be pressed, and the two change places after each switch below.
    EXPECT_FALSE(rig.side->GetPumpSide().GetPumpInfuseButton()->IsEnabled());
    EXPECT_TRUE(rig.side->GetPumpSide().GetPumpWithdrawButton()->IsEnabled());
    EXPECT_EQ(rig.PumpMessage(), "");

    rig.Click(ID_PumpRun);
    EXPECT_TRUE(pump.IsRunning());
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpStateText()->GetLabel(), "Pump is: On");
    rig.Click(ID_PumpWithdraw);
    EXPECT_EQ(pump.Direction(), "WDR");
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpDirectionText()->GetLabel(),
              "Pump Direction: Withdrawing");
    EXPECT_TRUE(rig.side->GetPumpSide().GetPumpInfuseButton()->IsEnabled());
    EXPECT_FALSE(rig.side->GetPumpSide().GetPumpWithdrawButton()->IsEnabled());
    rig.Click(ID_PumpInfuse);
    EXPECT_EQ(pump.Direction(), "INF");
    rig.Click(ID_PumpStop);
    EXPECT_FALSE(pump.IsRunning());
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpStateText()->GetLabel(), "Pump is: Off");

    rig.CommitSpin(rig.side->GetPumpSide().GetPumpVolumeSpin(), 5.25);
    rig.CommitSpin(rig.side->GetPumpSide().GetPumpRateSpin(), 40);
    EXPECT_EQ(pump.Volume(), "5.250");
    EXPECT_EQ(pump.Rate(), "40.000");
    // Taken once, so that the begin() and end() used below belong to the same vector.
    const std::vector<std::string> commands = pump.Commands();
    // Five queries from connecting and six commands from the steps above make 11. With fewer than
    // five entries, begin() + 5 would point past the end, so the test has to stop here.
    ASSERT_GE(commands.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 5, commands.end()),
              (std::vector<std::string>{"0 RUN", "0 DIR WDR", "0 DIR INF", "0 STP", "0 VOL 5.250",
                                        "0 RAT  40.000 "}));
    rig.SaveShot("peripherals_connected.png");
}

TEST(PeripheralsSidePanes, PumpConnectedTwiceListensOnlyToTheNewLink)
{
    SyringePumpSimulator pump;
    PaneRig rig;
    rig.SetPumpPort(pump.PortName());
    rig.Click(ID_PumpConnect);
    // Connects again without disconnecting, so the first link has to be given up along the way.
    rig.Click(ID_PumpConnect);
    ASSERT_TRUE(rig.side->GetPumpSide().IsPumpConnected());
    EXPECT_NE(rig.side->GetPumpSide().GetPump().GetConnection(), nullptr);
    // A reply heard twice would leave a stray reply for the next query.
    EXPECT_EQ(rig.side->GetPumpSide().GetPump().GetRate(), 2.5f);
    EXPECT_EQ(rig.side->GetPumpSide().GetPump().GetLastErrorText(), "No Error");
    rig.Click(ID_PumpDisconnect);
    EXPECT_FALSE(rig.side->GetPumpSide().IsPumpConnected());
    EXPECT_EQ(rig.side->GetPumpSide().GetPump().GetConnection(), nullptr);
}

TEST(PeripheralsSidePanes, PumpFaultsAreToldInThePane)
{
    struct Case
    {
        const char* name;
        bool badPort;
        bool silent;
        const char* garbage; // raw reply to every query
        // Connected means that the port was opened. A pump that is silent or answers nonsense
        // still counts as connected, and only the message tells of the failure.
        bool connected;
        const char* message;
    };
    const Case cases[] = {
        {"missing port", true, false, nullptr, false, "could not be opened"},
        {"silent pump", false, true, nullptr, true, "Pump Connect failed"},
        {"garbage", false, false, "\x02zz\x03", true, "Pump Connect failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyringePumpSimulator pump;
        if (c.silent)
            pump.SetSilent(true);
        // A null garbage leaves the simulator's replies alone. The four words cover every query
        // that connecting sends, so no valid reply slips through.
        if (c.garbage)
            for (const char* word : {"DIA", "VOL", "RAT", "DIR"})
                pump.OverrideReply(word, c.garbage);
        PaneRig rig;
        rig.SetPumpPort(c.badPort ? pump.PortName() + ".missing" : pump.PortName());
        // Read before connecting, because a failed connect must leave the spin as it was and not
        // show a rate that the pump never reported.
        const double rateBefore = rig.side->GetPumpSide().GetPumpRateSpin()->GetValue();
        rig.Click(ID_PumpConnect);
        EXPECT_EQ(rig.side->GetPumpSide().IsPumpConnected(), c.connected);
        EXPECT_TRUE(rig.PumpMessage().Contains(c.message)) << rig.PumpMessage();
        EXPECT_DOUBLE_EQ(rig.side->GetPumpSide().GetPumpRateSpin()->GetValue(), rateBefore);
    }
}

TEST(PeripheralsSidePanes, UnpluggedPumpFailsRunWithAMessage)
{
    SyringePumpSimulator pump;
    PaneRig rig;
    rig.SetPumpPort(pump.PortName());
    rig.Click(ID_PumpConnect);
    ASSERT_TRUE(rig.side->GetPumpSide().IsPumpConnected());
    pump.Unplug();
    // Called directly rather than through Click, which would not give back the result.
    EXPECT_FALSE(rig.side->GetPumpSide().RunPump());
    EXPECT_TRUE(rig.PumpMessage().StartsWith("Pump Run failed")) << rig.PumpMessage();
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpStateText()->GetLabel(), "Pump is: Off");
}

TEST(PeripheralsSidePanes, PumpPaneRanges)
{
    PaneRig rig;
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpSweepDelaySpin()->GetMin(), 0);
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpSweepDelaySpin()->GetMax(), 120);
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpSweepDelaySpin()->GetValue(), 10);
    EXPECT_TRUE(rig.side->GetPumpSide().IsPumpWithSweeps());
    // The spins never hand the pump a negative or endless number.
    EXPECT_FALSE(rig.side->GetPumpSide().GetPumpVolumeSpin()->SetValue(-5));
    EXPECT_GE(rig.side->GetPumpSide().GetPumpVolumeSpin()->GetValue(), 0.0);
    EXPECT_FALSE(rig.side->GetPumpSide().GetPumpRateSpin()->SetValue(1e308));
    EXPECT_LT(rig.side->GetPumpSide().GetPumpRateSpin()->GetValue(), 1e6);
    // Without a connection the run buttons are not offered.
    EXPECT_FALSE(rig.dispatcher.IsEnabled(ID_PumpRun));
    EXPECT_TRUE(rig.dispatcher.IsEnabled(ID_PumpConnect));
}

TEST(PeripheralsSidePanes, ServoPaneSendsTargetsAndStoresPositions)
{
    PtyPair servo;
    ASSERT_TRUE(servo.IsValid());
    PaneRig rig;
    rig.SetServoPort(servo.PortName());
    rig.Click(ID_ServoConnect);
    ASSERT_TRUE(rig.side->GetServoSide().IsServoConnected())
        << Said(rig.side->GetServoSide().GetServoMessageText());
    // Connecting asks the host exactly once to show the injection markers; disconnecting adds the
    // one false expected further down.
    EXPECT_EQ(rig.host.markerChanges, std::vector<bool>{true});

    rig.MoveSlider(2400);
    // One move is four bytes on the line. Each move is read off at once, so the next read starts
    // at the next move.
    EXPECT_EQ(servo.Read(4), ServoBytes(2400));
    rig.MoveSlider(9000); // beyond the slider's end
    EXPECT_EQ(rig.side->GetServoSide().GetServoPositionSlider()->GetValue(), 2400);
    // The refused position still causes an event, now with 2400, and the same target is sent a
    // second time: moves made by hand are not dropped for being repeats.
    EXPECT_EQ(servo.Read(4), ServoBytes(2400));

    rig.MoveSlider(1200);
    EXPECT_EQ(servo.Read(4), ServoBytes(1200));
    // Stores the position the servo has at this moment, 1200. The injection position is taken the
    // same way after the move to 1800.
    rig.Click(ID_ServoSetBuffer);
    rig.MoveSlider(1800);
    EXPECT_EQ(servo.Read(4), ServoBytes(1800));
    rig.Click(ID_ServoSetInjection);
    // The bytes of all earlier moves have been read, so anything found now would come from one of
    // the two Set buttons.
    EXPECT_TRUE(servo.ReadAvailable(64, 100).empty()) << "storing a position moves nothing";
    EXPECT_EQ(rig.side->GetServoSide().GetBufferPosition(), 1200);
    EXPECT_EQ(rig.side->GetServoSide().GetInjectPosition(), 1800);

    rig.Click(ID_ServoToInjection);
    EXPECT_EQ(servo.Read(4), ServoBytes(1800));
    rig.Click(ID_ServoToBuffer);
    EXPECT_EQ(servo.Read(4), ServoBytes(1200));
    EXPECT_EQ(rig.side->GetServoSide().GetServoPositionSlider()->GetValue(), 1200);

    rig.Click(ID_ServoDisconnect);
    EXPECT_FALSE(rig.side->GetServoSide().IsServoConnected());
    EXPECT_EQ(rig.host.markerChanges, (std::vector<bool>{true, false}));
    // The slider can still be moved without a servo, but nothing may reach the line.
    rig.MoveSlider(1500);
    EXPECT_TRUE(servo.ReadAvailable(64, 100).empty());
}

TEST(PeripheralsSidePanes, ServoFollowsTheInjectionWindowOfALiveRun)
{
    PtyPair servo;
    PaneRig rig;
    rig.SetServoPort(servo.PortName());
    rig.Click(ID_ServoConnect);
    ASSERT_TRUE(rig.side->GetServoSide().IsServoConnected());
    rig.MoveSlider(900);
    rig.Click(ID_ServoSetBuffer);
    rig.MoveSlider(2000);
    rig.Click(ID_ServoSetInjection);
    // Drops the two moves made while setting up, four bytes each. Left there, they would shift the
    // comparison of the sweeps' bytes.
    servo.Read(8);

    // The acquisition worker moves the servo for each sweep it stores.
    std::vector<uint16_t> targets;
    // Only the worker writes to targets, and the test reads it after join(), so the vector needs
    // no lock.
    std::thread worker([&] {
        for (int slot = 28; slot <= 42; ++slot)
            targets.push_back(rig.side->GetServoSide().MoveServoForSweep(slot, 30, 40));
    });
    worker.join();
    // Guards the indexing below: slots 28 to 42 are 15 sweeps, and targets[slot - 28] would run
    // past the end if one were missing.
    ASSERT_EQ(targets.size(), 15u);
    std::vector<uint8_t> expected;
    for (int slot = 28; slot <= 42; ++slot) {
        // Both ends of the window belong to it. Slots 28 and 29 give 900, slots 30 to 40 give
        // 2000, and slots 41 and 42 give 900 again.
        const uint16_t target = (slot >= 30 && slot <= 40) ? 2000 : 900;
        EXPECT_EQ(targets[slot - 28], target) << slot;
        const std::vector<uint8_t> bytes = ServoBytes(target);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    // Every sweep sends its move, also when the target stays the same: 15 sweeps of four bytes
    // make 60 bytes.
    EXPECT_EQ(servo.Read(expected.size()), expected);
    // The slider catches up on the GUI thread with the last move.
    EXPECT_TRUE(PumpUntil(
        [&] { return rig.side->GetServoSide().GetServoPositionSlider()->GetValue() == 900; }));
    std::thread inside([&] { rig.side->GetServoSide().MoveServoForSweep(35, 30, 40); });
    inside.join();
    EXPECT_TRUE(PumpUntil(
        [&] { return rig.side->GetServoSide().GetServoPositionSlider()->GetValue() == 2000; }));
}

// Counts the queued calls that reach one event handler.
class QueuedCallCounter : public wxEventFilter
{
public:
    // The filter list is global to the application and holds a bare pointer to this object. The
    // destructor must take it off again, or wxWidgets would go on calling an object that is gone.
    explicit QueuedCallCounter(wxEvtHandler* handler) : m_Handler(handler)
    {
        wxEvtHandler::AddFilter(this);
    }
    ~QueuedCallCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // wxEVT_ASYNC_METHOD_CALL is the event that CallAfter queues, with the handler it was
        // called on as its event object. Calls queued for other objects are therefore left out of
        // the count.
        if (event.GetEventType() == wxEVT_ASYNC_METHOD_CALL && event.GetEventObject() == m_Handler)
            ++calls;
        // Event_Skip lets the event go on as usual, so the counted call still runs and moves the
        // slider.
        return Event_Skip;
    }
    int calls = 0;

private:
    wxEvtHandler* m_Handler;
};

TEST(PeripheralsSidePanes, PerSweepServoMovesWakeTheGuiThreadOnlyForANewTarget)
{
    PaneRig rig;
    ServoSide& servo = rig.side->GetServoSide();
    // Created after the rig, so it is destroyed first and never compares against a side that is
    // gone.
    QueuedCallCounter counter(&servo);
    wxSlider* slider = servo.GetServoPositionSlider();
    // No servo connected; every sweep outside the injection window, the GUI thread
    // idle between sweeps as it is while streaming.
    for (int sweep = 0; sweep < 50; ++sweep) {
        servo.MoveServoForSweep(10, 30, 40);
        // Runs what the sweep has queued before the next one comes. Otherwise a count of one could
        // also mean that several sweeps shared one waiting call.
        wxTheApp->ProcessPendingEvents();
    }
    // The first sweep queues one call for target 1000; the other 49 have the same target and queue
    // none.
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(slider->GetValue(), 1000);

    servo.MoveServoForSweep(35, 30, 40); // the same position inside: still nothing new
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(counter.calls, 1);

    rig.MoveSlider(1700); // the user moves the slider; the next sweep puts it back
    // From here the positions differ: 1700 inside the window and still 1000 outside it.
    rig.Click(ID_ServoSetInjection);
    for (int sweep = 0; sweep < 3; ++sweep) {
        servo.MoveServoForSweep(10, 30, 40);
        wxTheApp->ProcessPendingEvents();
    }
    // The target is 1000 as before, yet one more call is needed because the user has moved the
    // slider. Comparing only with the last sweep's target would leave it at 1700. The second and
    // third sweep add nothing.
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(slider->GetValue(), 1000);
    servo.MoveServoForSweep(35, 30, 40);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(counter.calls, 3);
    EXPECT_EQ(slider->GetValue(), 1700);
}

// Sweep times are products of the period, a little off whole seconds (40 x 0.1 s is
// just over 4 s): the window of 3 to 4 s still takes in sweeps 30 and 40 at 100 ms.
TEST(PeripheralsSidePanes, InjectionWindowHoldsBothOfItsEdgeSweeps)
{
    PtyPair servo;
    PaneRig rig;
    rig.SetServoPort(servo.PortName());
    rig.Click(ID_ServoConnect);
    ASSERT_TRUE(rig.side->GetServoSide().IsServoConnected());
    rig.MoveSlider(1000);
    rig.Click(ID_ServoSetBuffer);
    rig.MoveSlider(2000);
    rig.Click(ID_ServoSetInjection);
    servo.Read(8);

    std::vector<uint8_t> expected;
    // Sweeps 25 to 45 take in five on each side of the window, so a move that comes early or late
    // shows up too.
    for (int sweep = 25; sweep <= 45; ++sweep) {
        const uint16_t target = (sweep >= 30 && sweep <= 40) ? 2000 : 1000;
        // Sweep 30 (3.0 s) and sweep 40 (4.0 s) must give 2000, but 29 (2.9 s) and 41 (4.1 s) must
        // give 1000. Any allowance for rounding at the edges therefore has to stay below one
        // period of 0.1 s.
        EXPECT_EQ(rig.side->GetServoSide().MoveServoForSweep(sweep * 0.1, 3, 4), target) << sweep;
        const std::vector<uint8_t> bytes = ServoBytes(target);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(servo.Read(expected.size()), expected);
}

TEST(PeripheralsSidePanes, ServoOnAMissingPortStaysDisconnected)
{
    PaneRig rig;
    rig.SetServoPort("/nonexistent/ttyUSB9");
    rig.Click(ID_ServoConnect);
    EXPECT_FALSE(rig.side->GetServoSide().IsServoConnected());
    EXPECT_TRUE(Said(rig.side->GetServoSide().GetServoMessageText())
                    .StartsWith("Servo port /nonexistent/ttyUSB9 could not be opened"));
    // A failed connect must not reach the host at all, not even as a false.
    EXPECT_TRUE(rig.host.markerChanges.empty());
    // The per-sweep move still answers, sending nothing.
    EXPECT_EQ(rig.side->GetServoSide().MoveServoForSweep(35, 30, 40), 1000);
}

TEST(PeripheralsSidePanes, PeriodicStimulationFiresOnItsScheduleOnlyWhileContinuous)
{
    PaneRig rig;
    wxTimer& timer = rig.side->GetAutoStimSide().GetPeriodicStimTimer();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(rig.side->GetAutoStimSide().GetPeriodicStimSweepsSpin()->GetValue(), 10);
    EXPECT_EQ(rig.side->GetAutoStimSide().GetPeriodicStimSweepsSpin()->GetMax(), 255);
    EXPECT_EQ(rig.side->GetAutoStimSide().GetPeriodicStimPeriodSpin()->GetMin(), 1);
    EXPECT_EQ(rig.side->GetAutoStimSide().GetPeriodicStimPeriodSpin()->GetMax(), 60);

    wxCheckBox* enable = rig.side->GetAutoStimSide().GetPeriodicStimEnableCheck();
    enable->SetValue(true);
    // SetValue on a check box sends no event, so it is made by hand. It does not carry the state,
    // which the handler has to read from the box; that is why the same event serves for switching
    // off at the end.
    wxCommandEvent checked(wxEVT_CHECKBOX, ID_PeriodicStimEnableCheck);
    checked.SetEventObject(enable);
    enable->ProcessWindowEvent(checked);
    ASSERT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetInterval(), 5 * 60000); // the first fire is a whole period away
    EXPECT_FALSE(timer.IsOneShot());

    wxSpinCtrl* period = rig.side->GetAutoStimSide().GetPeriodicStimPeriodSpin();
    period->SetValue(2);
    wxSpinEvent spun(wxEVT_SPINCTRL, ID_PeriodicStimPeriodSpin);
    spun.SetEventObject(period);
    period->ProcessWindowEvent(spun);
    // A new period takes effect on the running timer, without switching the box off and on.
    EXPECT_EQ(timer.GetInterval(), 2 * 60000);

    // Calls the timer's handler directly, since a real fire would take minutes.
    rig.side->GetAutoStimSide().OnPeriodicStimTimer(); // not acquiring: nothing
    EXPECT_TRUE(rig.host.doStims.empty());
    EXPECT_TRUE(rig.host.Annotations().empty());

    rig.host.continuous = true;
    // Sends no event, so the 25 in the requests below shows that the number of sweeps is read from
    // the spin when the timer fires.
    rig.side->GetAutoStimSide().GetPeriodicStimSweepsSpin()->SetValue(25);
    rig.side->GetAutoStimSide().OnPeriodicStimTimer();
    rig.side->GetAutoStimSide().OnPeriodicStimTimer();
    EXPECT_EQ(rig.host.doStims, (std::vector<std::tuple<int, int, int>>{{1, 25, 1}, {1, 25, 1}}));
    EXPECT_EQ(rig.host.Annotations(), (std::vector<wxString>{"Periodic Stim", "Periodic Stim"}));

    enable->SetValue(false);
    enable->ProcessWindowEvent(checked);
    EXPECT_FALSE(timer.IsRunning());
}

namespace {

// A stimulus controller reached over a pseudo-terminal instead of the FTDI bridge.
struct ControllerLink
{
    // The simulator answers on the master end while the pane opens the other end by its port name.
    // It is detached before the pseudo-terminal is closed.
    ControllerLink() { simulator.Attach(pty.MasterFd()); }
    ~ControllerLink() { simulator.Detach(); }
    // The returned function ignores the settings chosen in the pane and opens this link's own
    // port. It keeps a pointer to this object, so the link has to outlive the side that holds the
    // function.
    StimControllerSide::ConnectionFactory Factory()
    {
        return [this](const IOConnectionSettings*) {
            SerialIOConnectionSettings settings(pty.PortName(), 115200);
            return std::unique_ptr<IOConnection>(new SerialIOConnection(&settings));
        };
    }
    PtyPair pty;
    VornDeviceSimulator simulator;
};

// Picks the first entry of the pane's FTDI list.
void ChooseFirstFtdiDevice(StimControllerSide& side)
{
    FTDI_USB_ConnectionList* list = side.GetStimControllerConnectionPanel()->GetDeviceList();
    // Fills the list from the driver in use, so a FakeFtdiDriver with a device must exist by now.
    // The selection comes after it, as there is no first entry before.
    list->Refresh("*");
    list->SetSelection(0);
}

} // namespace

TEST(PeripheralsSidePanes, DoStimAnswerReachesTheAnnotation)
{
    fscv::test::FakeFtdiDriver driver;
    driver.AddDevice("Stim Controller", "SC0001");
    ControllerLink link;
    PaneRig rig;
    rig.side->GetStimControllerSide().GetStimController().GetWatchDog()->SetManualTicks(true);
    // Has to be set before the click on Connect, which is when the connection is made.
    rig.side->GetStimControllerSide().SetConnectionFactory(link.Factory());
    ChooseFirstFtdiDevice(rig.side->GetStimControllerSide());
    rig.Click(ID_StimControllerConnect);
    ASSERT_TRUE(rig.side->GetStimControllerSide().IsStimControllerConnected())
        << Said(rig.side->GetStimControllerSide().GetStimControllerMessageText());
    EXPECT_TRUE(rig.dispatcher.IsEnabled(ID_StimControllerDoStim));

    rig.Click(ID_StimControllerDoStim);
    // The click returns before the answer is there, so the test runs the event loop until the
    // annotation arrives, for ten seconds at most.
    ASSERT_TRUE(PumpUntil([&] { return !rig.host.Annotations().empty(); },
                          std::chrono::milliseconds(10000)));
    EXPECT_EQ(rig.host.Annotations(), std::vector<wxString>{"ZAP!"});
    EXPECT_EQ(link.simulator.GetStimCount(), 1);
    // One press is one frame. A repeated frame could mean a second stimulus.
    EXPECT_EQ(link.simulator.CountFrames(StimController_DoStim), 1u);
    EXPECT_TRUE(rig.side->GetStimControllerSide().GetStimControllerDoStimButton()->IsEnabled());

    // No experiment database open: the user learns the stimulus went unrecorded.
    rig.host.storeSucceeds = false;
    rig.Click(ID_StimControllerDoStim);
    // A refused store adds no annotation to wait for. The simulator counts the stimulus before the
    // pane has dealt with the answer, so the test also waits for the button, which is enabled
    // again when the attempt is over.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return link.simulator.GetStimCount() == 2
                && rig.side->GetStimControllerSide().GetStimControllerDoStimButton()->IsEnabled();
        },
        std::chrono::milliseconds(10000)));
    EXPECT_TRUE(Said(rig.side->GetStimControllerSide().GetStimControllerMessageText())
                    .Contains("not stored"));
    rig.SaveShot("peripherals_stim_stored.png");

    rig.Click(ID_StimControllerDisconnect);
    EXPECT_FALSE(rig.side->GetStimControllerSide().IsStimControllerConnected());
}

// Without a (valid) answer the stimulus may have happened: the attempt is stored,
// marked, at the time Do Stim was pressed rather than when the wait gave up, and
// the pane says so.
TEST(PeripheralsSidePanes, DoStimWithoutAnswerStoresTheAttemptAtItsTime)
{
    fscv::test::FakeFtdiDriver driver;
    driver.AddDevice("Stim Controller", "SC0001");
    for (VornDeviceSimulator::Mode mode :
         {VornDeviceSimulator::Mode::Silent, VornDeviceSimulator::Mode::Garbled}) {
        ControllerLink link;
        PaneRig rig;
        rig.side->GetStimControllerSide().GetStimController().GetWatchDog()->SetManualTicks(true);
        rig.side->GetStimControllerSide().SetConnectionFactory(link.Factory());
        ChooseFirstFtdiDevice(rig.side->GetStimControllerSide());
        rig.Click(ID_StimControllerConnect);
        ASSERT_TRUE(rig.side->GetStimControllerSide().IsStimControllerConnected());
        // Changed only after connecting, so the fault falls on the stimulus and not on the
        // connection.
        link.simulator.SetMode(mode);
        // Taken before the click, so the time stored with the annotation cannot be earlier than
        // this.
        const rzHighTime pressed = rzHighTime::Now();
        rig.Click(ID_StimControllerDoStim);
        // The button stays disabled during the wait, so a second stimulus cannot be started while
        // the outcome of the first is unknown.
        EXPECT_FALSE(
            rig.side->GetStimControllerSide().GetStimControllerDoStimButton()->IsEnabled());
        ASSERT_TRUE(PumpUntil(
            [&] {
                return rig.side->GetStimControllerSide()
                    .GetStimControllerDoStimButton()
                    ->IsEnabled();
            },
            std::chrono::milliseconds(20000)));
        const rzHighTime ended = rzHighTime::Now();
        ASSERT_EQ(rig.host.Annotations(), std::vector<wxString>{"ZAP! (no reply)"});
        const double sincePressed = (rig.host.annotationTimes[0] - pressed).ToSeconds();
        EXPECT_GE(sincePressed, 0.0);
        // Compares with the length of the wait itself, not with a fixed time. If the wait took 2
        // s, the stored time must lie within 1 s of the press; a time taken at the end would be
        // close to 2 s and fail.
        EXPECT_LT(sincePressed, 0.5 * (ended - pressed).ToSeconds()) << "stored when it gave up";
        const wxString said =
            Said(rig.side->GetStimControllerSide().GetStimControllerMessageText());
        EXPECT_TRUE(said.StartsWith("Stim Controller Do Stim failed")) << said;
        EXPECT_TRUE(said.EndsWith("stored \"ZAP! (no reply)\"")) << said;
        if (mode == VornDeviceSimulator::Mode::Silent)
            rig.SaveShot("peripherals_stim_failed.png");
    }
}

TEST(PeripheralsSidePanes, StimControllerOpensTheChosenFtdiBridge)
{
    fscv::test::FakeFtdiDriver driver;
    const int device = driver.AddDevice("Stim Controller", "SC0001");
    // No connection factory is set here, so connecting takes the side's own way through the FTDI
    // driver.
    PaneRig rig;
    rig.side->GetStimControllerSide().GetStimController().GetWatchDog()->SetManualTicks(true);

    rig.Click(ID_StimControllerConnect); // nothing chosen yet
    EXPECT_FALSE(rig.side->GetStimControllerSide().IsStimControllerConnected());
    EXPECT_EQ(Said(rig.side->GetStimControllerSide().GetStimControllerMessageText()),
              "Stim Controller: no FTDI device chosen");

    ChooseFirstFtdiDevice(rig.side->GetStimControllerSide());
    driver.SetRefuseOpen(device, true);
    rig.Click(ID_StimControllerConnect);
    EXPECT_FALSE(rig.side->GetStimControllerSide().IsStimControllerConnected());
    EXPECT_TRUE(Said(rig.side->GetStimControllerSide().GetStimControllerMessageText())
                    .StartsWith("Stim Controller could not be opened"));

    driver.SetRefuseOpen(device, false);
    // Tries again without choosing anew, so the refused attempt must have kept the selection.
    rig.Click(ID_StimControllerConnect);
    ASSERT_TRUE(rig.side->GetStimControllerSide().IsStimControllerConnected());
    EXPECT_TRUE(driver.IsOpenByHost(device));
    rig.Click(ID_StimControllerDisconnect);
    // Disconnecting has to close the device at the driver too, not just change the state of the
    // pane.
    EXPECT_FALSE(driver.IsOpenByHost(device));
}

TEST(PeripheralsSidePanes, DoStimWithoutConnectionIsRefused)
{
    PaneRig rig;
    EXPECT_FALSE(rig.dispatcher.IsEnabled(ID_StimControllerDoStim));
    EXPECT_FALSE(rig.side->GetStimControllerSide().FireStimController());
    EXPECT_EQ(Said(rig.side->GetStimControllerSide().GetStimControllerMessageText()),
              "Stim Controller is not connected");
    // Nothing was sent, so there is no attempt to record, unlike a stimulus that got no reply.
    EXPECT_TRUE(rig.host.Annotations().empty());
}

TEST(PeripheralsSideSettings, KeysRoundTripAndUncheckedValuesAreClamped)
{
    // Declared before the database, so the folder is removed only after the database object is
    // gone.
    fscv::test::TempDir dir;
    wxSQLite3Database database;
    OpenDatabaseConnection(database, wxString::FromUTF8(dir.File("prefs.db3")), 500);
    UserPreferencesTable preferences("tester");
    ASSERT_TRUE(preferences.SetDatabase(&database));
    {
        // The servo's port lives only in this block, so the port name saved here no longer works
        // when the settings are loaded below.
        PtyPair servo;
        PaneRig rig;
        EXPECT_EQ(Said(rig.side->GetPumpSide().GetPumpMessageText()), "");
        rig.SetServoPort(servo.PortName());
        rig.Click(ID_ServoConnect);
        rig.MoveSlider(700);
        rig.Click(ID_ServoSetBuffer);
        rig.MoveSlider(2300);
        rig.Click(ID_ServoSetInjection);
        rig.side->GetPumpSide().GetPumpSweepDelaySpin()->SetValue(42);
        FrameSettingsValues values;
        // Must run while the servo is still connected, because the connected flag is one of the
        // values saved.
        rig.side->SaveSettings(values);
        FrameSettings::Save(preferences, values);
    }
    uint16_t position = 0;
    EXPECT_TRUE(preferences.GetValue("FSCV_SERVO_BUFFER_POS", &position));
    EXPECT_EQ(position, 700);
    EXPECT_TRUE(preferences.GetValue("FSCV_SERVO_INJECT_POS", &position));
    EXPECT_EQ(position, 2300);
    bool connected = false;
    EXPECT_TRUE(preferences.GetValue("FSCV_SERVO_CONNECTED", &connected));
    EXPECT_TRUE(connected);
    EXPECT_TRUE(preferences.GetValue("FSCV_PUMP_CONNECTED", &connected));
    EXPECT_FALSE(connected);
    uint32_t delay = 0;
    EXPECT_TRUE(preferences.GetValue("FSCV_6230_PUMP_DELAY", &delay));
    EXPECT_EQ(delay, 42u);
    wxString port;
    EXPECT_TRUE(preferences.GetString("FSCV_PUMP_COM", port));
    EXPECT_EQ(port, "COM1");

    // A later start: a lead time beyond the spin's range comes back inside it, and
    // the servo that was connected (its port now gone) stays disconnected with a note.
    preferences.SetUint32("FSCV_6230_PUMP_DELAY", 3600);
    FrameSettingsValues values;
    FrameSettings::Load(preferences, values);
    PaneRig rig;
    // Puts the servo at its buffer position, 700, and tries to connect it again because it was
    // connected when saved.
    rig.side->LoadSettings(values);
    EXPECT_EQ(rig.side->GetServoSide().GetBufferPosition(), 700);
    EXPECT_EQ(rig.side->GetServoSide().GetServoPositionSlider()->GetValue(), 700);
    EXPECT_EQ(rig.side->GetServoSide().GetInjectPosition(), 2300);
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpSweepDelay(), 120);
    EXPECT_FALSE(rig.side->GetServoSide().IsServoConnected());
    EXPECT_TRUE(
        Said(rig.side->GetServoSide().GetServoMessageText()).Contains("could not be opened"));
}

TEST(PeripheralsSidePanes, PumpButtonsWithoutAPumpSaySo)
{
    PaneRig rig;
    rig.Click(ID_PumpRun);
    EXPECT_EQ(rig.PumpMessage(), "Pump is not connected");
    EXPECT_EQ(rig.side->GetPumpSide().GetPumpStateText()->GetLabel(), "Pump is: Off");
}

TEST(PeripheralsSidePanes, PumpWithSweepsLeadsARunAndFollowsContinuous)
{
    struct Case
    {
        const char* name;
        bool withSweeps;
        int delay;
        // What the count-down passed in by the test returns: with 4 the run starts, with 16 it is
        // cancelled.
        int countDownResult;
        bool runStarts;
        // Whether the pump is on when PumpBeforeSweeps returns. In the cancelled case it is, since
        // the pump is started before the count-down and left for the caller to stop.
        bool pumpRuns;
        int countDownSeconds; // -1: no count-down
    };
    const Case cases[] = {
        {"lead time counted", true, 10, 4, true, true, 10},
        {"no lead time, no count-down", true, 0, 4, true, true, -1},
        {"count-down cancelled", true, 5, 16, false, true, 5},
        {"pump not with sweeps", false, 10, 4, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyringePumpSimulator pump;
        PaneRig rig;
        rig.SetPumpPort(pump.PortName());
        rig.Click(ID_PumpConnect);
        ASSERT_TRUE(rig.side->GetPumpSide().IsPumpConnected());
        rig.side->GetPumpSide().SetPumpWithSweeps(c.withSweeps);
        rig.side->GetPumpSide().GetPumpSweepDelaySpin()->SetValue(c.delay);
        // Stays at -1 when the count-down is never called, which tells that case from a count-down
        // of 0 seconds.
        int counted = -1;
        const bool starts = rig.side->GetPumpSide().PumpBeforeSweeps([&](int seconds) {
            counted = seconds;
            return c.countDownResult;
        });
        EXPECT_EQ(starts, c.runStarts);
        EXPECT_EQ(pump.IsRunning(), c.pumpRuns);
        EXPECT_EQ(counted, c.countDownSeconds);
        // Stops the pump after a cancelled run as well. In the last case it was never on, and
        // stopping must do no harm.
        rig.side->GetPumpSide().StopPumpWithSweeps();
        EXPECT_FALSE(pump.IsRunning());
        // Continuous running takes no count-down: the pump just starts if it goes with the sweeps,
        // whatever the lead time says.
        rig.side->GetPumpSide().PumpWithContinuous();
        EXPECT_EQ(pump.IsRunning(), c.withSweeps);
    }
    // Without a pump a run starts at once.
    PaneRig rig;
    // The count-down would answer 16, which cancels a run, so a true result shows that its answer
    // has no say without a pump.
    EXPECT_TRUE(rig.side->GetPumpSide().PumpBeforeSweeps([](int) { return 16; }));
}
