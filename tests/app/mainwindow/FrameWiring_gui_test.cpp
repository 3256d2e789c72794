// The collaborators as one program, through the real main window: the pump and the
// servo follow the runs, the periodic stimulation reaches the instrument and the
// recording's database, the review sees the acquisition, and closing the window
// while sweeps stream shuts down in order.
#include "app/CountDownDialog.h"
#include "app/LogFile.h"
#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/ExperimentParameters.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/RecordingSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "app/mainwindow/VideoPages.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/PreferencesDatabase.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"
#include "video/MJPGVideoViewControlPanel.h"
#include "video/MJPGVideoViewPanel.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "widgets/wxFloatSpinCtrl.h"
#include "widgets/WidgetEvents.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ServoMoves.h"
#include "tests/support/SyringePumpSimulator.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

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
        m_Program.emplace(home.Path());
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
        m_Program.reset();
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
        side.GetPumpSide().GetPumpConnectionPanel()->GetPortComboBox()->SetValue(pump.PortName());
        side.GetPumpSide().ConnectPump();
        ASSERT_TRUE(side.GetPumpSide().IsPumpConnected());
        side.GetPumpSide().SetPumpWithSweeps(true);
        side.GetPumpSide().GetPumpSweepDelaySpin()->SetValue(leadSeconds);
    }
    // The injection lines dragged on the current trace plot, as the plot reports it.
    void DragInjection(double start, double end)
    {
        SweepViews& views = frame->GetViews();
        views.GetInjectMarkers().MoveFirst(start);
        views.GetInjectMarkers().MoveSecond(end);
        wxCommandEvent dragged(wxEVT_COMMAND_VALUE_UPDATED, ID_InjectEndLine);
        frame->ProcessWindowEvent(dragged);
    }
    void ConnectServo()
    {
        PeripheralsSide& side = frame->GetPeripherals();
        side.GetServoSide().GetServoConnectionPanel()->GetPortComboBox()->SetValue(
            servo.PortName());
        side.GetServoSide().ConnectServo();
        ASSERT_TRUE(side.GetServoSide().IsServoConnected());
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
    std::optional<ProgramHomeScope> m_Program;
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
    frame->GetPeripherals().GetPumpSide().GetPumpSweepDelaySpin()->SetValue(0);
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
    const uint16_t buffer = side.GetServoSide().GetBufferPosition();
    const uint16_t injection = side.GetServoSide().GetInjectPosition();
    (void)servo.Read(4, 2000); // the move to the buffer position at connect, if any

    // Not continuous: the periodic stimulation does nothing.
    simulator.ClearCommands();
    side.GetAutoStimSide().OnPeriodicStimTimer();
    EXPECT_EQ(CountCommands(simulator, k6230_DoStim), 0u);

    side.GetPumpSide().SetPumpVolume(2.5);
    side.GetPumpSide().SetPumpRate(0.75);
    frame->GetAcquisition().GetSweepStimSweepPanel()->GetStimPanel().m_StartDelayField->SetValue(
        12.3);
    SweepStimSweepCounts counts;
    counts.sweep1 = 4;
    counts.stim = 5;
    counts.sweep2 = 6;
    frame->GetAcquisition().GetSweepStimSweepPanel()->SetCounts(counts);
    ExperimentInfoPane& experiment = frame->GetExperimentInfo();
    ASSERT_NE(experiment.GetExperimentNameText(), nullptr);
    experiment.GetExperimentNameText()->SetValue("wired run");
    experiment.GetTestSubjectIdText()->SetValue("rat 12");
    experiment.GetUserNameText()->SetValue("K. L.");
    recordingPath = dir.File("wired.fscv");
    simulator.SetFramePeriodMs(10);
    Command(ID_Record); // continuous acquisition, then the recording
    AcquisitionSide& acquisition = frame->GetAcquisition();
    ASSERT_TRUE(acquisition.IsRecording());
    // The recording's experiment keeps the pump's part and the sweep-stim-sweep delay.
    {
        ExperimentParameterValues stored;
        ExperimentParameters::Load(acquisition.GetRecording().GetDatabase(), stored);
        EXPECT_EQ(stored.pumpUsed, std::optional<bool>(true));
        EXPECT_EQ(stored.pumpVolume, std::optional<double>(2.5));
        EXPECT_EQ(stored.pumpRate, std::optional<double>(0.75));
        ASSERT_TRUE(stored.sweepStimSweepDelay.has_value());
        EXPECT_NEAR(*stored.sweepStimSweepDelay, 12.3, 1e-9);
        // And the sweep-stim-sweep pane's counts.
        const std::pair<const char*, uint32_t> storedCounts[] = {
            {SweepStimSweepControlPanel::kSweep1Key, 4u},
            {SweepStimSweepControlPanel::kStimKey, 5u},
            {SweepStimSweepControlPanel::kSweep2Key, 6u}};
        for (const auto& [key, expected] : storedCounts) {
            uint32_t count = 0;
            EXPECT_TRUE(acquisition.GetRecording().GetDatabase().GetValue(key, &count)) << key;
            EXPECT_EQ(count, expected) << key;
        }
        // The experiment pane's texts go into the information record too.
        const ExperimentInformationRecord information =
            acquisition.GetRecording().GetDatabase().GetExperimentInformation();
        EXPECT_EQ(information.GetExperimentId(), "wired run");
        EXPECT_EQ(information.GetAnimalId(), "rat 12");
        EXPECT_EQ(information.GetResearcher(), "K. L.");
    }
    EXPECT_TRUE(PumpUntil([&] { return pump.IsRunning(); }));
    EXPECT_TRUE(frame->GetReview().IsDataSaved());

    // Every sweep moves the servo: the buffer position outside the injection window.
    const std::vector<uint8_t> move = servo.Read(4);
    EXPECT_TRUE(move == ServoBytes(buffer) || move == ServoBytes(injection));
    EXPECT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 3; }, 20s));

    side.GetAutoStimSide().OnPeriodicStimTimer();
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

// The servo takes the injection position exactly for the sweeps inside the window's
// injection window, wherever the user dragged it; the window comes back at the next start.
TEST_F(FrameWiring, TheServoFollowsTheDraggedInjectionWindowKeptForTheNextStart)
{
    ConnectInstrument();
    ConnectServo();
    PeripheralsSide& side = frame->GetPeripherals();
    side.GetServoSide().GetServoPositionSlider()->SetValue(1500);
    Command(ID_ServoSetInjection);
    ASSERT_EQ(side.GetServoSide().GetInjectPosition(), 1500);
    const uint16_t buffer = side.GetServoSide().GetBufferPosition();
    ASSERT_NE(buffer, 1500);
    simulator.SetFramePeriodMs(2);

    struct Case
    {
        int start, end;
        uint16_t expected; // for every sweep, whatever slot of the ring it fills
    };
    for (const Case& c : {Case{100000, 200000, buffer}, Case{0, 100000, uint16_t(1500)}}) {
        DragInjection(c.end, c.start); // dragged the wrong way round
        EXPECT_EQ(frame->GetInformation().GetInjectStart(), c.start);
        EXPECT_EQ(frame->GetInformation().GetInjectEnd(), c.end);
        (void)ServoMoves(servo);
        const int before = frame->GetAcquisition().GetSweepCount();
        Command(ID_Continuous);
        ASSERT_TRUE(frame->GetAcquisition().IsContinuous());
        // The run starts at slot 0: past the slots 30 to 40 of the start-up window.
        EXPECT_TRUE(
            PumpUntil([&] { return frame->GetAcquisition().GetSweepCount() >= before + 60; }, 20s));
        Command(ID_Continuous);
        const std::vector<std::vector<uint8_t>> moves = ServoMoves(servo, 60);
        EXPECT_GE(moves.size(), 60u);
        for (const std::vector<uint8_t>& move : moves)
            ASSERT_EQ(move, ServoBytes(c.expected)) << c.start << ".." << c.end;
    }

    messages.QueueAnswer(wxID_NO);
    frame->Close(false);
    ASSERT_TRUE(PumpUntil([this] { return !frame; }, 10s));
    frame = OpenMainWindow();
    ASSERT_NE(frame, nullptr);
    ShowAndWait(frame);
    EXPECT_EQ(frame->GetInformation().GetInjectStart(), 0);
    EXPECT_EQ(frame->GetInformation().GetInjectEnd(), 100000);
    EXPECT_EQ(frame->GetViews().GetInjectMarkers().GetFirst(), 0.0);
    EXPECT_EQ(frame->GetViews().GetInjectMarkers().GetSecond(), 100000.0);
    messages.QueueAnswer(wxID_NO);
}

// With no instrument connected, moving the time line shows that sweep's moment of the
// video; while one is connected the video is left alone.
TEST_F(FrameWiring, TheVideoPlaybackFollowsTheTimeLineOnlyWithoutAnInstrument)
{
    const rzHighTime start(1700000000, 0.0);
    SweepProcessor& processor = frame->GetViews().GetProcessor();
    int slots = 0;
    {
        rzMutexLocker lock(processor.GetLock());
        processor.GetRing().UpdateSweepTimes(start, 0.1);
        slots = processor.GetRing().GetSize();
    }
    ASSERT_GE(slots, 30);

    const std::string path = dir.File("follow.vfs");
    {
        KVFS_Store* store = KVFS_Create(path.c_str());
        ASSERT_NE(store, nullptr);
        MJPGVideoStore writer;
        ASSERT_TRUE(writer.OpenForWriting(store, "video"));
        wxImage picture(16, 8);
        for (int i = 0; i < slots; ++i)
            ASSERT_TRUE(writer.AppendFrame(picture, rzHighTime::AddSeconds(start, 0.1 * i)));
        writer.Close();
        KVFS_Close(store);
    }
    frame->GetVideoPages().OpenPlayback(path);
    MJPGVideoViewPanel* view = frame->GetVideoPages().GetVideoViewControlPanel()->GetView();
    ASSERT_TRUE(view->IsVideoOpen());

    const auto moveTimeLine = [this](int slot) {
        frame->GetInformation().GetTimeLineSpin()->SetValue(slot);
        wxCommandEvent moved(wxEVT_SPINCTRL, ID_TimeLineSpin);
        frame->ProcessWindowEvent(moved);
    };
    for (int slot : {7, 23, 0}) {
        moveTimeLine(slot);
        EXPECT_TRUE(PumpUntil([&] { return view->GetVideo().GetCurrentIndex() == slot; }))
            << slot << " shows " << view->GetVideo().GetCurrentIndex();
    }

    ConnectInstrument();
    moveTimeLine(23);
    PumpEvents();
    EXPECT_EQ(frame->GetInformation().GetTimeLineSpin()->GetValue(), 23);
    EXPECT_EQ(view->GetVideo().GetCurrentIndex(), 0);
}
