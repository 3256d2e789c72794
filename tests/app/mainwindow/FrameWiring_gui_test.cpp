// The collaborators as one program, through the real main window: the pump and the
// servo follow the runs, the periodic stimulation reaches the instrument and the
// recording's database, the review sees the acquisition, and closing the window
// while sweeps stream shuts down in order.
#include "app/CountDownDialog.h"
#include "app/LogFile.h"
#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/RecordingSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "app/mainwindow/VideoPages.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/PreferencesDatabase.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SyringePumpSimulator.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/spinctrl.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> ServoBytes(uint16_t target)
{
    const uint16_t v = static_cast<uint16_t>(target * 4);
    return {0x84, 0x00, static_cast<uint8_t>(v & 0x7F), static_cast<uint8_t>((v >> 7) & 0x7F)};
}

size_t CountCommands(const InstrumentSimulator& simulator, uint16_t id)
{
    size_t count = 0;
    for (const InstrumentSimulator::Command& command : simulator.Commands())
        count += command.id == id ? 1 : 0;
    return count;
}

class FrameWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(pump.IsValid());
        ASSERT_TRUE(servo.IsValid());
        m_SavedCwd = wxGetCwd();
        m_HadHome = wxGetEnv("VEXA_HOME_PATH", &m_SavedHome);
        wxSetEnv("VEXA_HOME_PATH", home.Path());
        ASSERT_TRUE(StartProgram());
        frame = OpenMainWindow();
        ASSERT_NE(frame, nullptr);
        ShowAndWait(frame);
        messages.SetDialogHandler([this](wxDialog* dialog) { return Answer(dialog); });
    }
    void TearDown() override
    {
        if (frame) {
            frame->Close(false);
            EXPECT_TRUE(PumpUntil([this] { return !frame; }, 10s));
        }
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
    int Answer(wxDialog* dialog)
    {
        if (dynamic_cast<IOConnectionSettingsDialog*>(dialog)) {
            frame->GetConnectionSerialPanel()->GetPortComboBox()->SetValue(pty.PortName());
            return int(IOConnectionSettingsDialog::kOkId);
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            ++fileDialogs;
            if (recordingPath.empty())
                return int(wxID_CANCEL);
            files->SetPath(recordingPath);
            return int(wxID_OK);
        }
        if (dynamic_cast<CountDownDialog*>(dialog)) {
            ++countDowns;
            return countDownAnswer;
        }
        return int(wxID_NONE);
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    void ConnectInstrument()
    {
        Command(ID_Connect);
        ASSERT_TRUE(frame->GetAcquisition().IsConnected())
            << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    }
    void ConnectPump(int leadSeconds)
    {
        PeripheralsSide& side = frame->GetPeripherals();
        side.GetPumpConnectionPanel()->GetPortComboBox()->SetValue(pump.PortName());
        side.ConnectPump();
        ASSERT_TRUE(side.IsPumpConnected());
        side.SetPumpWithSweeps(true);
        side.GetPumpSweepDelaySpin()->SetValue(leadSeconds);
    }
    void ConnectServo()
    {
        PeripheralsSide& side = frame->GetPeripherals();
        side.GetServoConnectionPanel()->GetPortComboBox()->SetValue(servo.PortName());
        side.ConnectServo();
        ASSERT_TRUE(side.IsServoConnected());
    }

    TempDir home;
    TempDir dir;
    PtyPair pty;
    InstrumentSimulator simulator{pty};
    SyringePumpSimulator pump;
    PtyPair servo;
    MessageBoxCatcher messages;
    wxWeakRef<FSCV_wxFrame> frame;
    std::string recordingPath;
    int fileDialogs = 0;
    int countDowns = 0;
    int countDownAnswer = CountDownDialog::RESULT_PROCEED;
    wxString m_SavedCwd;
    wxString m_SavedHome;
    bool m_HadHome = false;
};

} // namespace

TEST_F(FrameWiring, CountedRunPumpsFirstAndACancelledCountDownStartsNoSweeps)
{
    ConnectInstrument();
    ConnectPump(3);
    simulator.SetFramePeriodMs(5);
    simulator.ClearCommands();

    countDownAnswer = CountDownDialog::RESULT_CANCEL;
    Command(ID_SimpleRun);
    EXPECT_EQ(countDowns, 1);
    EXPECT_TRUE(PumpUntil([&] { return pump.IsRunning(); }));
    EXPECT_EQ(CountCommands(simulator, k6230_Begin), 0u);

    countDownAnswer = CountDownDialog::RESULT_PROCEED;
    Command(ID_SimpleRun);
    EXPECT_EQ(countDowns, 2);
    EXPECT_TRUE(PumpUntil([&] { return frame->GetAcquisition().GetSweepCount() > 0; }, 20s));
    EXPECT_EQ(CountCommands(simulator, k6230_Begin), 1u);
    // A new run's sweeps are unsaved data to the review.
    EXPECT_FALSE(frame->GetReview().IsDataSaved());

    // Without a lead time no count-down is shown; the review asks about the unsaved
    // sweeps first.
    frame->GetPeripherals().GetPumpSweepDelaySpin()->SetValue(0);
    const size_t boxesBefore = messages.boxes.size();
    messages.QueueAnswer(wxID_NO);
    Command(ID_SimpleRun);
    EXPECT_EQ(countDowns, 2);
    ASSERT_EQ(messages.boxes.size(), boxesBefore + 1);
    EXPECT_EQ(messages.boxes.back().message, "Data is unsaved, save?");
    messages.QueueAnswer(wxID_NO); // the same question when the window closes
}

TEST_F(FrameWiring, ContinuousRecordingMovesTheServoRunsThePumpAndStoresThePeriodicStim)
{
    ConnectInstrument();
    ConnectServo();
    ConnectPump(0);
    PeripheralsSide& side = frame->GetPeripherals();
    const uint16_t buffer = side.GetBufferPosition();
    const uint16_t injection = side.GetInjectPosition();
    (void)servo.Read(4, 2000); // the move to the buffer position at connect, if any

    // Not continuous: the periodic stimulation does nothing.
    simulator.ClearCommands();
    side.OnPeriodicStimTimer();
    EXPECT_EQ(CountCommands(simulator, k6230_DoStim), 0u);

    recordingPath = dir.File("wired.fscv");
    simulator.SetFramePeriodMs(10);
    Command(ID_Record); // continuous acquisition, then the recording
    AcquisitionSide& acquisition = frame->GetAcquisition();
    ASSERT_TRUE(acquisition.IsRecording());
    EXPECT_TRUE(PumpUntil([&] { return pump.IsRunning(); }));
    EXPECT_TRUE(frame->GetReview().IsDataSaved());

    // Every sweep moves the servo: the buffer position outside the injection window.
    const std::vector<uint8_t> move = servo.Read(4);
    EXPECT_TRUE(move == ServoBytes(buffer) || move == ServoBytes(injection));
    EXPECT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 3; }, 20s));

    side.OnPeriodicStimTimer();
    EXPECT_TRUE(PumpUntil([&] { return CountCommands(simulator, k6230_DoStim) == 1; }));
    ExperimentDatabase& database = acquisition.GetRecording().GetDatabase();
    rzHighTime later = rzHighTime::Now();
    later += 60.0;
    const ExperimentAnnotationRecordArray notes =
        database.GetAnnotations(rzHighTime(0, 0.0), later);
    ASSERT_EQ(notes.GetCount(), 1u);
    EXPECT_EQ(notes[0].GetComment(), "Periodic Stim");

    Command(ID_StopRecording);
    EXPECT_FALSE(acquisition.IsRecording());
    EXPECT_TRUE(PumpUntil([&] { return !pump.IsRunning(); }));
}

TEST_F(FrameWiring, ReviewAsksTheAcquisitionAndTheVideoPages)
{
    ConnectInstrument();
    // Without a camera "Capture Video" is off: a recording asks for no video file.
    EXPECT_FALSE(frame->GetVideoPages().IsCaptureVideoChosen());
    recordingPath = dir.File("review.fscv");
    simulator.SetFramePeriodMs(10);
    Command(ID_Record);
    ASSERT_TRUE(frame->GetAcquisition().IsRecording());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(frame->GetAcquisition().GetRecording().GetVideoPath().empty());

    EXPECT_TRUE(PumpUntil([&] { return frame->GetAcquisition().GetSweepCount() >= 3; }, 20s));
    // The review knows a recording runs.
    EXPECT_FALSE(frame->GetReview().LoadFscvFile(recordingPath));
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_EQ(messages.boxes.back().message,
              "A recording is running. Stop it before opening another file.");
    Command(ID_StopRecording);

    // Opening a file for review disconnects the instrument first.
    const std::string chosen = recordingPath;
    frame->GetReview().SetFileChooser([chosen](const ReviewSide::FileRequest&) { return chosen; });
    frame->GetReview().OpenDataFile();
    EXPECT_FALSE(frame->GetAcquisition().IsConnected());
    EXPECT_EQ(frame->GetReview().GetDataFileName(), recordingPath);
}

// Closing while the worker delivers sweeps as fast as it can, with the servo moved
// for each: delivery stops first, nothing is delivered to an object already gone.
TEST_F(FrameWiring, ClosingWhileSweepsStreamShutsDownInOrder)
{
    ConnectInstrument();
    ConnectServo();
    simulator.SetFramePeriodMs(2);
    Command(ID_Continuous);
    ASSERT_TRUE(frame->GetAcquisition().IsContinuous());
    ASSERT_TRUE(PumpUntil([&] { return frame->GetAcquisition().GetSweepCount() >= 20; }, 20s));
    messages.QueueAnswer(wxID_NO); // the unsaved sweeps are let go
    frame->Close(false);
    ASSERT_TRUE(PumpUntil([this] { return !frame; }, 10s));
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_EQ(messages.boxes.back().message, "Data is unsaved, save?");
    // Whatever was posted from the worker before the close has died with its owners.
    PumpEvents();
}
