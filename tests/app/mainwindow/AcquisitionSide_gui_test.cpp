// The main window's instrument road with the simulated instrument on a pty:
// the connection dialog, continuous acquisition with a lost sweep, recording,
// counted runs, a port that does not open, and a recorder killed mid-run.

#include "app/LogFile.h"
#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "core/rzMutex.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "plotting/gl/kglExperimentAnnotationGroup.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/PreferencesDatabase.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/ChildProcesses.h"
#include "tests/app/mainwindow/RecordedFrames.h"
#include "tests/support/AsyncIOEventRecorder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/SweepsTakenIn.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/SweepArithmetic.h"
#include "voltammetry/SweepFrame.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/WindowUtilities.h"
#include "widgets/awxLed.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

constexpr int kSamples = 818; // the instrument's default Setup

// The video pages' part of a recording: which videos were started and how often one
// was stopped.
struct VideoBesideRecording : RecordingSideHost
{
    bool chosen = false; // "Capture Video"
    bool starts = true;  // false: no video can be made there
    std::vector<wxString> started;
    int stops = 0;

    bool IsVideoChosen() const override { return chosen; }
    bool StartVideo(const wxString& path) override
    {
        started.push_back(path);
        return starts;
    }
    void StopVideo() override { ++stops; }
};

// A frame as the main window wires it: status bar, lamp, the four panes, and
// every command event of the fixed ids through the dispatcher.
struct TestWindow
{
    explicit TestWindow(SweepProcessor& processor)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "FSCV");
        frame->CreateStatusBar();
        side = std::make_unique<AcquisitionSide>(frame, processor);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        led = new awxLed(frame, wxSize(16, 16));
        side->SetConnectionLed(led);
        sizer->Add(led);
        sizer->Add(side->CreateInstrumentPane(frame), 1, wxEXPAND);
        sizer->Add(side->CreateFilterPane(frame));
        sizer->Add(side->CreateSweepStimSweepPane(frame));
        sizer->Add(side->CreateFileSettingsPane(frame), 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetSize(1200, 700);
        side->RegisterCommands(dispatcher);
        auto dispatch = [this](wxCommandEvent& event) {
            if (!dispatcher.Dispatch(event))
                event.Skip();
        };
        frame->Bind(wxEVT_MENU, dispatch);
        frame->Bind(wxEVT_BUTTON, dispatch);
        frame->Bind(wxEVT_SPINCTRL, dispatch);
    }
    ~TestWindow()
    {
        // As the frame does it: sweeps stop, then the children go.
        if (side)
            side->StopSweepDelivery();
        frame->DestroyChildren();
        side.reset();
        frame->Destroy();
        PumpEvents();
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    wxString StatusText() const { return frame->GetStatusBar()->GetStatusText(); }

    wxFrame* frame = nullptr;
    awxLed* led = nullptr;
    CommandDispatcher dispatcher;
    std::unique_ptr<AcquisitionSide> side;
};

// Saves the window's picture when FSCV_TEST_SNAPSHOT_DIR names a folder.
void SaveSnapshot(wxWindow* window, const char* name)
{
    const char* folder = std::getenv("FSCV_TEST_SNAPSHOT_DIR");
    if (folder == nullptr)
        return;
    EXPECT_TRUE(PumpUntilSettled(window)) << "the window kept moving";
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxClientDC screen(window);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(
        bitmap.ConvertToImage().SaveFile(std::string(folder) + "/" + name, wxBITMAP_TYPE_PNG));
}

// A button click as the toolkit delivers it.
void PanelClick(wxWindow* button)
{
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

using fscv::test::CheckRecordsAgainstFrames;

class AcquisitionWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        window.side->GetConnectionSerialPanel()->SetPortFolder(pty.Folder());
        messages.SetDialogHandler([this](wxDialog* dialog) { return Answer(dialog); });
        ASSERT_TRUE(ShowAndWait(window.frame));
    }

    // What the user does in the dialogs: pick the port and press OK; name the
    // recording's file.
    int Answer(wxDialog* dialog)
    {
        if (auto* connection = dynamic_cast<IOConnectionSettingsDialog*>(dialog)) {
            wxComboBox* port = window.side->GetConnectionSerialPanel()->GetPortComboBox();
            ++connectionDialogs;
            if (typedPort.empty()) {
                const int entry = port->FindString(wxFileName(pty.PortName()).GetFullName());
                EXPECT_NE(entry, wxNOT_FOUND) << "the pty is not offered";
                port->SetSelection(entry);
            } else {
                port->SetValue(typedPort);
            }
            (void)connection;
            return IOConnectionSettingsDialog::kOkId;
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            ++fileDialogs;
            if (fileDialogTime.count() > 0) // the user takes a while to answer
                std::this_thread::sleep_for(fileDialogTime);
            if (recordingPath.empty())
                return wxID_CANCEL;
            files->SetPath(recordingPath);
            return wxID_OK;
        }
        return wxID_NONE; // message boxes: recorded and answered by the catcher
    }

    void ConnectThroughDialog()
    {
        window.Command(ID_Connect);
        ASSERT_TRUE(window.side->IsConnected())
            << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    }

    TempDir dir;                // outlives the window, which finishes a recording still open
    VideoBesideRecording video; // outlives the window too, for the same reason
    PtyPair pty;
    InstrumentSimulator simulator{pty};
    SweepProcessor processor;
    MessageBoxCatcher messages;
    TestWindow window{processor};
    std::string recordingPath;
    wxString typedPort;
    int connectionDialogs = 0;
    int fileDialogs = 0;
    std::chrono::milliseconds fileDialogTime{0};
};

} // namespace

TEST_F(AcquisitionWindow, ContinuousRecordingKeepsEverySweepAndAnnotatesTheGap)
{
    EXPECT_FALSE(window.dispatcher.IsEnabled(ID_Continuous));
    ConnectThroughDialog();
    EXPECT_EQ(connectionDialogs, 1);
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_ON);
    EXPECT_EQ(window.led->GetColour(), awxLed::COLOUR_GREEN);
    EXPECT_TRUE(window.dispatcher.IsEnabled(ID_Continuous));
    EXPECT_TRUE(window.dispatcher.IsEnabled(ID_Record));
    EXPECT_FALSE(window.dispatcher.IsEnabled(ID_StopRecording));
    EXPECT_EQ(window.side->GetInstrumentPort(), pty.PortName());

    recordingPath = dir.File("run.fscv");
    simulator.SetFramePeriodMs(10);
    SweepStimSweepControlPanel& stimSweepPanel = *window.side->GetSweepStimSweepPanel();
    stimSweepPanel.SetCounts(SweepStimSweepCounts{5, 6, 7});
    stimSweepPanel.GetStimPanel().m_StartDelayField->SetValue(12.5);
    window.Command(ID_Continuous);
    ASSERT_TRUE(window.side->IsContinuous());
    ASSERT_TRUE(window.side->IsRecording());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(window.frame->GetTitle(), "FSCV - " + recordingPath);
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_BLINKING);
    EXPECT_EQ(window.led->GetColour(), awxLed::COLOUR_RED);
    EXPECT_FALSE(window.dispatcher.IsEnabled(ID_Record));
    EXPECT_TRUE(window.dispatcher.IsEnabled(ID_StopRecording));

    AcquisitionSide& side = *window.side;
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 40; }, 20s));
    // Until the lost id has come: on a busy machine the count may pass 100 first.
    simulator.SkipCycleIds(1);
    const int32_t sweepsAtSkip = side.GetSweepCount();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return side.GetIntake().GetGapCount() >= 1
                && side.GetSweepCount() >= std::max(100, sweepsAtSkip + 20);
        },
        20s));
    window.Command(ID_Continuous); // back to Condition; the recording stays open
    EXPECT_FALSE(side.IsContinuous());
    EXPECT_TRUE(side.IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
    // Frames already on their way still arrive and are recorded.
    ASSERT_TRUE(
        PumpUntil([&] { return uint64_t(side.GetSweepCount()) == simulator.FramesSent(); }, 20s))
        << side.GetSweepCount() << " of " << simulator.FramesSent();
    const int32_t sweeps = side.GetSweepCount();
    window.Command(ID_StopRecording);
    EXPECT_FALSE(side.IsRecording());
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_ON);
    EXPECT_EQ(window.led->GetColour(), awxLed::COLOUR_GREEN);
    EXPECT_EQ(side.GetIntake().GetGapCount(), 1u);

    // The status timer shows the count while connected.
    const wxString shown = wxString::Format("# Sweeps: %d", sweeps);
    EXPECT_TRUE(PumpUntil([&] { return window.StatusText() == shown; }, 5s)) << window.StatusText();

    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath)) << file.GetLastError();
    EXPECT_EQ(file.GetRecordCount(), uint32_t(sweeps));
    EXPECT_EQ(file.GetSamplesPerSweep(), uint32_t(kSamples));
    const k6230SweepSettings settings = side.GetInstrument().GetSweepSettings();
    EXPECT_FLOAT_EQ(file.GetScanRate(), float(settings.desired_slope));
    EXPECT_FLOAT_EQ(file.GetLowPotential(), float(settings.low_voltage));
    EXPECT_FLOAT_EQ(file.GetHighPotential(), float(settings.high_voltage));
    // The true period of the instrument's settings, not a fixed 5 Hz.
    const double period = (settings.sweep_trigger + settings.sweep_trigger_10us * 0.01) * 0.001;
    EXPECT_NEAR(file.GetSweepFrequency(), 1.0 / period, 1e-3);
    EXPECT_EQ(CheckRecordsAgainstFrames(file, side.GetInstrument()), 1);

    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(recordingPath) + ".db3"));
    const ExperimentAnnotationRecordArray annotations = database.GetAnnotations(
        rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0));
    ASSERT_EQ(annotations.GetCount(), 1u);
    EXPECT_EQ(annotations[0].GetComment().rfind("Gap In Sweep from #", 0), 0u);
    const ExperimentInformationRecord information = database.GetExperimentInformation();
    EXPECT_LT(information.GetStartTime(), information.GetEndTime());
    double slope = 0.0;
    EXPECT_TRUE(database.GetValue("6230::DesiredSlope", &slope));
    EXPECT_EQ(slope, settings.desired_slope);
    // What the sweep-stim-sweep pane held when the recording started.
    double stimDelay = 0.0;
    EXPECT_TRUE(database.GetValue("FSCV::StimDelay", &stimDelay));
    EXPECT_NEAR(stimDelay, 12.5, 1e-9);
    const std::pair<const char*, uint32_t> storedCounts[] = {
        {SweepStimSweepControlPanel::kSweep1Key, 5u},
        {SweepStimSweepControlPanel::kStimKey, 6u},
        {SweepStimSweepControlPanel::kSweep2Key, 7u}};
    for (const auto& [key, expected] : storedCounts) {
        uint32_t count = 0;
        EXPECT_TRUE(database.GetValue(key, &count)) << key;
        EXPECT_EQ(count, expected) << key;
    }

    window.Command(ID_Disconnect);
    EXPECT_FALSE(side.IsConnected());
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_OFF);
    EXPECT_FALSE(window.dispatcher.IsEnabled(ID_SimpleRun));
}

// Records what the acquisition asks of the window around the pump.
struct PumpHost : AcquisitionSideHost
{
    bool IsPumpWithSweeps() const override { return withSweeps; }
    void StopPump() override { ++stops; }
    void OnRingRestarted(const rzHighTime&) override { ++wraps; }
    bool withSweeps = false;
    int stops = 0;
    int wraps = 0;
};

TEST_F(AcquisitionWindow, EachWrapOfAContinuousRunStopsAPumpThatRunsWithTheSweeps)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    window.side->GetControlPanel()->m_CycleSpin->SetValue(5); // a ring of 5 slots
    for (bool withSweeps : {true, false}) {
        PumpHost host;
        host.withSweeps = withSweeps;
        window.side->SetHost(&host);
        window.Command(ID_Continuous); // no file chosen: sweeps are shown, not recorded
        ASSERT_TRUE(window.side->IsContinuous());
        ASSERT_TRUE(PumpUntil([&] { return host.wraps >= 3; }, 20s)) << host.wraps;
        window.Command(ID_Continuous);
        ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
        PumpEvents();
        if (withSweeps)
            EXPECT_GE(host.stops, 3);
        else
            EXPECT_EQ(host.stops, 0);
        window.side->SetHost(nullptr);
    }
}

TEST_F(AcquisitionWindow, CountedRunDeliversExactlyTheCycleCount)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    // The control panel's own cycle spin, as the user sets it.
    wxSpinCtrl* cycles = nullptr;
    for (wxWindow* child : window.side->GetControlPanel()->GetChildren())
        if (child->GetId() == k6230_ControlPanel::ID_CYCLES && child->GetName() == "wxSpinCtrl")
            cycles = dynamic_cast<wxSpinCtrl*>(child);
    ASSERT_NE(cycles, nullptr);
    for (int count : {7, 30}) {
        cycles->SetValue(count);
        simulator.ClearCommands();
        window.Command(ID_SimpleRun);
        ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= count; }, 20s)) << count;
        ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
        // Nothing more may come: the last frame the instrument sent has been taken in.
        ASSERT_TRUE(PumpUntil([&] {
            // Under the sweep-data lock: a sweep is counted after its id is noted.
            rzMutexLocker lock(processor.GetLock());
            return int(window.side->GetIntake().GetLastCycleId()) == simulator.LastSentCycleId();
        })) << "the last frame sent was not taken in";
        EXPECT_EQ(window.side->GetSweepCount(), count);
        EXPECT_EQ(window.side->GetIntake().GetGapCount(), 0u);
        EXPECT_EQ(window.frame->GetTitle(), "FSCV - Unsaved Data");
        // No stimulus in a counted run: Stim with trigger 255 goes before Begin.
        std::vector<std::string> names;
        uint32_t trigger = 0;
        for (const auto& command : simulator.Commands()) {
            names.push_back(command.name);
            if (command.name == "Stim" && command.fields.count("trigger"))
                trigger = command.fields.at("trigger");
        }
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names[names.size() - 2], "Stim");
        EXPECT_EQ(names.back(), "Begin");
        EXPECT_EQ(trigger, 255u);
    }
}

TEST_F(AcquisitionWindow, ASlowSaveDialogBeforeARecordingDoesNotReconnectTheInstrument)
{
    // Record sends its settings, then asks for the file; the instrument is quiet while
    // the dialog is open. Silence detection starts with Continuous, after the dialog,
    // so the quiet time before it must not count.
    ConnectThroughDialog();
    AsyncIOConnection& connection = window.side->GetConnection();
    constexpr auto kSilence = 300ms;
    connection.SetSilenceTimeout(static_cast<int32_t>(kSilence.count()));
    AsyncIOEventRecorder events;
    connection.AddListener(&events);
    simulator.SetFramePeriodMs(10);
    simulator.ClearCommands();
    recordingPath = dir.File("slow.fscv");
    fileDialogTime = 3 * kSilence;
    window.Command(ID_Record);
    ASSERT_TRUE(window.side->IsRecording());
    AcquisitionSide& side = *window.side;
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 20; }, 20s));
    connection.RemoveListener(&events);
    EXPECT_EQ(events.Count(AsyncIOEvent_Reconnected), 0u);
    std::vector<std::string> names;
    for (const auto& command : simulator.Commands())
        names.push_back(command.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Continuous"), 1)
        << "a reconnect sends Stim, Setup and Continuous again";
    window.Command(ID_StopRecording);
    window.Command(ID_Continuous);
}

TEST_F(AcquisitionWindow, TheStatusTimerRunsOnlyWhileAnInstrumentIsConnected)
{
    EXPECT_FALSE(window.side->IsStatusTimerRunning());
    ConnectThroughDialog();
    EXPECT_TRUE(window.side->IsStatusTimerRunning());
    window.Command(ID_Disconnect);
    EXPECT_FALSE(window.side->IsStatusTimerRunning());
}

// The resident anonymous memory of this process, in kB, counted page by page (the
// totals of /proc/self/status are kept per processor and may lag by megabytes).
long ResidentAnonymousKb()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Anonymous:", 0) == 0)
            return std::atol(line.c_str() + 10);
    return -1;
}

// Hours of streaming leave freed stretches between blocks that stay; the status timer
// gives their pages back, so the resident size follows the memory in use.
TEST_F(AcquisitionWindow, TheStatusTimerGivesFreedHeapPagesBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory for itself";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory for itself";
#endif
#endif
    ConnectThroughDialog();
    // 48 MB freed in pieces, each held apart from the next by a block that stays (as
    // large, so that it comes from the heap's end and not from a free piece).
    constexpr size_t kPieces = 2048, kPieceBytes = 24 * 1024;
    std::vector<std::unique_ptr<char[]>> freed, kept;
    for (size_t i = 0; i < kPieces; ++i) {
        freed.emplace_back(new char[kPieceBytes]);
        std::memset(freed.back().get(), 1, kPieceBytes);
        kept.emplace_back(new char[kPieceBytes]);
    }
    freed.clear();
    const long before = ResidentAnonymousKb();
    ASSERT_GT(before, 0);
    for (int tick = 0; tick < AcquisitionSide::kStatusTicksPerHeapReturn; ++tick)
        window.side->OnStatusTimer();
    const long after = ResidentAnonymousKb();

    EXPECT_LT(after, before - long(kPieces * kPieceBytes / 1024) * 3 / 4)
        << "resident " << before << " kB before the ticks, " << after << " kB after";
}

TEST_F(AcquisitionWindow, PortThatDoesNotOpenLeavesTheWindowUsable)
{
    typedPort = dir.File("no-such-port");
    window.Command(ID_Connect);
    EXPECT_FALSE(window.side->IsConnected());
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_EQ(messages.boxes.front().message.rfind("Serial I/O Error: ", 0), 0u)
        << messages.boxes.front().message;
    EXPECT_EQ(messages.boxes.front().caption, "Message");
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_OFF);
    EXPECT_FALSE(window.dispatcher.IsEnabled(ID_Continuous));
    window.Command(ID_SimpleRun); // nothing happens without a connection
    EXPECT_EQ(window.side->GetSweepCount(), 0);

    typedPort.clear();
    ConnectThroughDialog();
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_ON);
}

// A port the list does not offer (here the pty's own device, as an rfcomm link
// would be) is shown again at the next Connect, and after a start that read it
// from the preferences, instead of the first listed port.
TEST_F(AcquisitionWindow, TheConnectionDialogShowsTheLastPortUsed)
{
    typedPort = pty.SlavePath();
    ConnectThroughDialog();
    window.Command(ID_Disconnect);

    std::vector<wxString> shown;
    messages.SetDialogHandler([&](wxDialog* dialog) {
        if (dynamic_cast<IOConnectionSettingsDialog*>(dialog) == nullptr)
            return int(wxID_NONE);
        shown.push_back(window.side->GetConnectionSerialPanel()->GetPortComboBox()->GetValue());
        return int(IOConnectionSettingsDialog::kCancelId);
    });
    window.Command(ID_Connect);
    FrameSettingsValues stored;
    stored.instrumentPort = pty.PortName(); // a listed port, saved by an earlier run
    window.side->LoadSettings(stored);
    window.Command(ID_Connect);
    stored.instrumentPort = pty.SlavePath();
    window.side->LoadSettings(stored);
    window.Command(ID_Connect);
    EXPECT_EQ(shown, (std::vector<wxString>{pty.SlavePath(), "ttyUSB0", pty.SlavePath()}));
}

TEST_F(AcquisitionWindow, SilentInstrumentIsNotConnected)
{
    simulator.SetSilent(true);
    window.side->GetInstrument().SetAnswerTimeout(100);
    window.Command(ID_Connect);
    EXPECT_FALSE(window.side->IsConnected());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].message, "Unable to communication with selected device.");
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_OFF);
}

TEST_F(AcquisitionWindow, CancelledFileDialogRecordsNothingAndAnExistingFileIsAskedFor)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(10);
    window.Command(ID_Continuous); // file dialog cancelled
    EXPECT_TRUE(window.side->IsContinuous());
    EXPECT_FALSE(window.side->IsRecording());
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_ON);
    window.Command(ID_Continuous);

    // An old recording is replaced only when the user says so.
    recordingPath = dir.File("old.fscv");
    {
        FSCV_BinaryFile old;
        ASSERT_TRUE(old.Create(recordingPath));
    }
    struct stat before
    {};
    ASSERT_EQ(stat(recordingPath.c_str(), &before), 0);
    messages.QueueAnswer(wxID_NO);
    window.Command(ID_Record);
    EXPECT_FALSE(window.side->IsRecording());
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_NE(messages.boxes.back().message.find("already exists"), std::string::npos);
    struct stat after
    {};
    ASSERT_EQ(stat(recordingPath.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    window.Command(ID_Continuous);
    window.Command(ID_Continuous);
}

// With video chosen, a recording asks for the video file after the data file, starts
// the video with it and stops it with the recording; a cancelled video dialog records
// data alone.
TEST_F(AcquisitionWindow, ChosenVideoIsRecordedBesideTheData)
{
    video.chosen = true;
    const std::vector<wxString>& started = video.started;
    const int& stops = video.stops;
    window.side->GetRecording().SetHost(&video);
    const std::string videoPath = dir.File("beside.vfs");
    std::vector<bool> videoAsked; // per file dialog: the video's (by its filter)
    bool cancelVideo = false;
    messages.SetDialogHandler([&](wxDialog* dialog) {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            const bool isVideo = files->GetWildcard() == PlainWildcard(RecordingSide::kVideoFilter);
            videoAsked.push_back(isVideo);
            if (isVideo && cancelVideo)
                return int(wxID_CANCEL);
            files->SetPath(isVideo ? videoPath : recordingPath);
            return int(wxID_OK);
        }
        return Answer(dialog);
    });
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(10);

    recordingPath = dir.File("with-video.fscv");
    window.Command(ID_Continuous);
    ASSERT_TRUE(window.side->IsRecording());
    EXPECT_EQ(videoAsked, (std::vector<bool>{false, true}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], wxString(videoPath));
    EXPECT_EQ(stops, 0);
    window.Command(ID_StopRecording);
    EXPECT_EQ(stops, 1);
    window.Command(ID_Continuous);

    cancelVideo = true;
    recordingPath = dir.File("without-video.fscv");
    window.Command(ID_Continuous);
    ASSERT_TRUE(window.side->IsRecording());
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(window.side->GetRecording().GetVideoPath().empty());
    window.Command(ID_StopRecording);
    EXPECT_EQ(stops, 2);
    window.Command(ID_Continuous);
}

TEST_F(AcquisitionWindow, AVideoThatCannotStartIsToldAndTheDataAreRecordedWithoutIt)
{
    video.chosen = true;
    video.starts = false; // no store can be made there
    const int& stops = video.stops;
    window.side->GetRecording().SetHost(&video);
    const std::string videoPath = dir.File("no-such-folder/video.vfs");
    messages.SetDialogHandler([&](wxDialog* dialog) {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            const bool isVideo = files->GetWildcard() == PlainWildcard(RecordingSide::kVideoFilter);
            files->SetPath(isVideo ? videoPath : recordingPath);
            return int(wxID_OK);
        }
        return Answer(dialog);
    });
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(10);
    recordingPath = dir.File("data-only.fscv");
    window.Command(ID_Continuous);
    ASSERT_TRUE(window.side->IsRecording());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].message,
              "Unable to record video to " + videoPath + ". The data are recorded without video.");
    EXPECT_TRUE(window.side->GetRecording().GetVideoPath().empty());
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 10; }, 20s));
    window.Command(ID_StopRecording);
    EXPECT_EQ(stops, 1);
    window.Command(ID_Continuous);
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath));
    EXPECT_GE(file.GetRecordCount(), 10u);
}

TEST_F(AcquisitionWindow, ClosingTheWindowMidRecordingLeavesCompleteFiles)
{
    ConnectThroughDialog();
    recordingPath = dir.File("closed.fscv");
    simulator.SetFramePeriodMs(5);
    window.Command(ID_Continuous);
    ASSERT_TRUE(window.side->IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 20; }, 20s));
    window.side.reset(); // the frame's shut-down: the acquisition goes first
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath));
    EXPECT_FALSE(file.GetOpenReport().Repaired());
    EXPECT_GE(file.GetRecordCount(), 20u);
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(recordingPath) + ".db3"));
    const ExperimentInformationRecord information = database.GetExperimentInformation();
    EXPECT_LT(information.GetStartTime(), information.GetEndTime());
}

// A disk that fills during a recording ends it as "Stop" would (lamp, tools,
// video), with one message naming the file and the sweeps it holds. The file
// and its database stay complete and readable, and once there is room again no
// later sweep is written: the file never holds a hole that nothing marks.
// Both kinds of full disk: a file that may not grow, and a small disk of its own
// (which also refuses new blocks to the database).
TEST_F(AcquisitionWindow, AFullDiskEndsTheRecordingAndSaysSo)
{
    int& videoStops = video.stops;
    window.side->GetRecording().SetHost(&video);
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    const uint64_t recordSize = FSCV_BinaryFile::RecordSize(kSamples);
    const uint64_t fileStart = 1024 + 4 * kSamples;

    SmallDisk disk(2 * 1024 * 1024);
    for (const bool smallDisk : {false, true}) {
        SCOPED_TRACE(smallDisk ? "small disk" : "file size limit");
        if (smallDisk && !disk.IsMounted()) {
            std::cout << "no small disk can be mounted here: that part is skipped\n";
            continue;
        }
        recordingPath = smallDisk ? disk.File("full.fscv") : dir.File("limited.fscv");
        messages.boxes.clear();
        videoStops = 0;
        std::optional<FileSizeLimit> limit;
        if (!smallDisk)
            limit.emplace(fileStart + 30 * recordSize + 100);
        window.Command(ID_Continuous);
        ASSERT_TRUE(window.side->IsRecording());
        ASSERT_TRUE(PumpUntil([&] { return !window.side->IsRecording(); }, 60s))
            << window.side->GetSweepCount() << " sweeps and still recording";
        PumpEvents();
        limit.reset();
        if (smallDisk)
            disk.Free();

        // Stopped as "Stop" stops it, and told once.
        EXPECT_EQ(window.led->GetState(), awxLed::STATE_ON);
        EXPECT_EQ(window.led->GetColour(), awxLed::COLOUR_GREEN);
        EXPECT_TRUE(window.dispatcher.IsEnabled(ID_Record));
        EXPECT_FALSE(window.dispatcher.IsEnabled(ID_StopRecording));
        EXPECT_EQ(videoStops, 1);
        ASSERT_EQ(messages.boxes.size(), 1u);
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Open(recordingPath)) << file.GetLastError();
        const uint32_t kept = file.GetRecordCount();
        if (!smallDisk) {
            EXPECT_EQ(kept, 30u);
        }
        EXPECT_GT(kept, 0u);
        const std::string& said = messages.boxes[0].message;
        EXPECT_NE(said.find(recordingPath), std::string::npos) << said;
        EXPECT_NE(said.find("The file holds " + std::to_string(kept) + " sweeps."),
                  std::string::npos)
            << said;

        // Room again: the sweeps go on into the ring, none into the file.
        const int32_t atStop = window.side->GetSweepCount();
        ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= atStop + 20; }, 20s));
        window.Command(ID_Continuous);
        ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
        file.Close();
        ASSERT_TRUE(file.Open(recordingPath));
        EXPECT_FALSE(file.GetOpenReport().Repaired());
        EXPECT_EQ(file.GetRecordCount(), kept);
        EXPECT_EQ(CheckRecordsAgainstFrames(file, window.side->GetInstrument()), 0);
        ExperimentDatabase database;
        ASSERT_TRUE(database.Open(wxString(recordingPath) + ".db3"));
        const ExperimentInformationRecord information = database.GetExperimentInformation();
        EXPECT_LT(information.GetStartTime(), information.GetEndTime());
        EXPECT_EQ(information.GetEndTime(), file.GetEndTime()) << "the last record's time";
        EXPECT_EQ(messages.boxes.size(), 1u);
    }
}

// With the disk full already when "Record" is pressed nothing is recorded, the
// user is told why, and neither an empty data file nor a database is left.
TEST_F(AcquisitionWindow, AFullDiskAtRecordLeavesNoEmptyFiles)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(10);
    for (const uint64_t room : {uint64_t(0), uint64_t(2000)}) {
        SCOPED_TRACE(room);
        recordingPath = dir.File("never.fscv");
        messages.boxes.clear();
        {
            FileSizeLimit limit(room); // 2000: the header fits, nothing after it
            window.Command(ID_Continuous);
        }
        EXPECT_TRUE(window.side->IsContinuous());
        EXPECT_FALSE(window.side->IsRecording());
        EXPECT_EQ(window.led->GetState(), awxLed::STATE_ON);
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_NE(messages.boxes[0].message.find(recordingPath), std::string::npos)
            << messages.boxes[0].message;
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{});
        window.Command(ID_Continuous);
    }
}

TEST_F(AcquisitionWindow, PanesShowOnlyWhatTheWindowDoesNotProvideElsewhere)
{
    k6230_ControlPanel* panel = window.side->GetControlPanel();
    auto shown = [](wxWindow* parent, const char* nameOrLabel) {
        wxWindow* found = FindChild(parent, nameOrLabel);
        return found != nullptr && found->IsShown();
    };
    for (const char* hidden :
         {"Idle", "Condition", "Continuous", "Connected:", "Mode:", "Caclulate DAC/AD values"})
        EXPECT_FALSE(shown(panel, hidden)) << hidden;
    EXPECT_TRUE(shown(panel, "Cycles:"));
    EXPECT_TRUE(shown(panel, "Gain Used"));
    EXPECT_TRUE(shown(window.frame, "Inter-Sweep Average"));
    EXPECT_TRUE(shown(window.frame, "Run"));
    EXPECT_TRUE(shown(window.frame, "Data File:"));
    // The filter spins refuse values outside their ranges.
    auto* average = dynamic_cast<wxSpinCtrl*>(window.frame->FindWindow(ID_InterSweepAverageSpin));
    auto* median = dynamic_cast<wxSpinCtrl*>(window.frame->FindWindow(ID_PerSweepMedianSpin));
    ASSERT_TRUE(average && median);
    EXPECT_EQ(average->GetMin(), 1);
    EXPECT_EQ(average->GetMax(), 32);
    EXPECT_EQ(median->GetMin(), 3);
    EXPECT_EQ(median->GetMax(), 100);
    EXPECT_EQ(average->GetValue(), SweepProcessor::kDefaultAverageCount);
    EXPECT_EQ(median->GetValue(), SweepProcessor::kDefaultMedianWidth);

    SaveSnapshot(window.frame, "acquisition-panes.png");
}

TEST_F(AcquisitionWindow, LosingTheInstrumentMidRecordingLeavesCompleteFiles)
{
    ConnectThroughDialog();
    recordingPath = dir.File("lost.fscv");
    simulator.SetFramePeriodMs(5);
    window.Command(ID_Continuous);
    // A start the instrument did not take leaves no recording: then the second
    // "Continuous" below would start a new run, whose count begins at 0 beside this file.
    ASSERT_TRUE(window.side->IsContinuous())
        << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    ASSERT_TRUE(window.side->IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 20; }, 20s));
    const int32_t beforeTheDrop = window.side->GetSweepCount();
    simulator.DropLink(); // the cable is pulled
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= beforeTheDrop + 30; }, 20s))
        << "the sweeps did not come back after the link was";
    // The reconnect leaves the run as it was: one run, one count, one file.
    ASSERT_TRUE(window.side->IsContinuous());
    ASSERT_TRUE(window.side->IsRecording());
    // The sweeps end before the count is read: while they come, every sweep written
    // after the reading would be one more record than the count read.
    window.Command(ID_Continuous);
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 10s));
    ASSERT_TRUE(fscv::test::PumpUntilSweepsTakenIn(window.side->GetIntake(), processor,
                                                   simulator.LastSentCycleId()))
        << "the last frame sent was not taken in";
    const int32_t sweeps = window.side->GetSweepCount();
    // What the window shows is what the file holds.
    EXPECT_TRUE(PumpUntil(
        [&] { return window.StatusText() == wxString::Format("# Sweeps: %d", sweeps); }, 20s))
        << window.StatusText();
    window.Command(ID_StopRecording);
    EXPECT_FALSE(window.side->IsRecording());
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath));
    EXPECT_FALSE(file.GetOpenReport().Repaired());
    EXPECT_EQ(file.GetRecordCount(), uint32_t(sweeps));
    // Every record is a whole frame, in the order sent. The frame on the wire when the
    // cable goes is lost, and so are those the instrument sends until the link is back:
    // gaps, never a damaged record.
    EXPECT_GE(
        CheckRecordsAgainstFrames(file, window.side->GetInstrument(), kDefaultSetupSamples, 255),
        0);
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(recordingPath) + ".db3"));
    const ExperimentInformationRecord information = database.GetExperimentInformation();
    EXPECT_LT(information.GetStartTime(), information.GetEndTime());
    window.Command(ID_Disconnect);
}

TEST_F(AcquisitionWindow, SweepStimSweepRunFollowsThePanelsCounts)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    SweepStimSweepCounts counts;
    counts.sweep1 = 3;
    counts.stim = 2;
    counts.sweep2 = 4;
    window.side->GetSweepStimSweepPanel()->SetCounts(counts);
    simulator.ClearCommands();
    PanelClick(FindChild(window.frame, "Run"));
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 9; }, 20s))
        << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
    // Nothing more may come: the last frame the instrument sent has been taken in.
    ASSERT_TRUE(PumpUntil([&] {
        // Under the sweep-data lock: a sweep is counted after its id is noted.
        rzMutexLocker lock(processor.GetLock());
        return int(window.side->GetIntake().GetLastCycleId()) == simulator.LastSentCycleId();
    })) << "the last frame sent was not taken in";
    EXPECT_EQ(window.side->GetSweepCount(), 9);
    const auto commands = simulator.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, "DoStim");
    EXPECT_EQ(commands.back().fields.at("sweep1"), 3u);
    EXPECT_EQ(commands.back().fields.at("stim"), 2u);
    EXPECT_EQ(commands.back().fields.at("sweep2"), 4u);
    rzMutexLocker lock(processor.GetLock());
    EXPECT_EQ(processor.GetRing().GetSize(), 9);
}

// The sweep edited last goes out before the run is prepared: its axes, sample count
// and period are the ones the voltammograms and the ring take.
TEST_F(AcquisitionWindow, SweepStimSweepRunTakesTheSweepSetJustBeforeIt)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    k6230_SweepControlPanel* sweep = window.side->GetControlPanel()->m_SweepPanel;
    sweep->m_HighField->SetValue(1.3);
    sweep->m_PeriodField->SetValue(120.0);
    window.side->GetSweepStimSweepPanel()->SetCounts(SweepStimSweepCounts{3, 2, 4});
    simulator.ClearCommands();
    PanelClick(FindChild(window.frame, "Run"));
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 9; }, 20s))
        << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    std::vector<std::string> names;
    for (const auto& command : simulator.Commands())
        names.push_back(command.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Cycle", "Setup", "Stim", "DoStim"}));

    const int samples = simulator.SamplesPerSweep();
    ASSERT_NE(samples, kSamples); // the new sweep is longer than the start-up one
    rzMutexLocker lock(processor.GetLock());
    EXPECT_NEAR(processor.GetHighVoltage(), 1.3, 1e-9);
    EXPECT_NEAR(processor.GetLowVoltage(), -0.4, 1e-9);
    EXPECT_EQ(processor.GetSamplesPerSweep(), samples);
    EXPECT_NEAR(processor.GetSweepPeriod(), 0.120, 1e-9);
    ASSERT_EQ(processor.GetUnfoldedAxis().GetCount(), uint32_t(samples));
    // The unfolded axis runs from the low voltage towards 2 x high - low.
    const double step = 2.0 * (1.3 + 0.4) / samples;
    EXPECT_NEAR(processor.GetUnfoldedAxis().Get(uint32_t(samples - 1)).re,
                -0.4 + (samples - 1) * step, 1e-9);
    const SweepRing& ring = processor.GetRing();
    ASSERT_EQ(ring.GetSize(), 9);
    for (int slot = 0; slot < ring.GetSize(); ++slot)
        EXPECT_EQ(ring.Slot(slot).samples.GetCount(), uint32_t(samples)) << slot;
    EXPECT_NEAR(ring.SecondsFromStart(8), 8 * 0.120, 1e-6);
}

// "Record" is a plain recording: "no stimulus" (trigger 255) goes out before
// Continuous; "Continuous" applies the sweep-stim-sweep pane's stimulation.
TEST_F(AcquisitionWindow, RecordArmsNoStimulusAndContinuousArmsThePanesStimulation)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    const uint32_t paneTrigger = 16; // the stim pane's start delay of 16.7 ms
    const struct
    {
        int command;
        std::vector<std::string> sent;
        uint32_t trigger;
    } cases[] = {
        {ID_Record, {"Cycle", "Setup", "Stim", "Continuous"}, 255},
        {ID_Continuous, {"Stim", "Cycle", "Setup", "Continuous"}, paneTrigger},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        recordingPath = dir.File("plain" + std::to_string(run++) + ".fscv");
        simulator.ClearCommands();
        window.Command(c.command);
        ASSERT_TRUE(window.side->IsContinuous());
        ASSERT_TRUE(window.side->IsRecording());
        const int32_t before = window.side->GetSweepCount();
        ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= before + 5; }, 20s));
        std::vector<std::string> names;
        std::vector<uint32_t> triggers;
        for (const auto& command : simulator.Commands()) {
            names.push_back(command.name);
            if (command.name == "Stim")
                triggers.push_back(command.fields.at("trigger"));
        }
        EXPECT_EQ(names, c.sent);
        EXPECT_EQ(triggers, std::vector<uint32_t>{c.trigger});
        window.Command(ID_StopRecording);
        window.Command(ID_Continuous);
        ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
    }
}

// Leaving the instrument: it is put back into Condition before the link closes, and a
// recording is ended only when the user says so (as "Stop" ends it).
TEST_F(AcquisitionWindow, DisconnectReturnsTheInstrumentToConditionAndAsksBeforeEndingARecording)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    window.Command(ID_Continuous); // no file chosen: nothing is recorded
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 5; }, 20s));
    window.Command(ID_Disconnect);
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_FALSE(window.side->IsConnected());
    EXPECT_FALSE(window.side->IsContinuous());
    ASSERT_FALSE(simulator.Commands().empty());
    EXPECT_EQ(simulator.Commands().back().name, "Condition");
    EXPECT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));

    ConnectThroughDialog();
    recordingPath = dir.File("kept.fscv");
    window.Command(ID_Record);
    ASSERT_TRUE(window.side->IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 10; }, 20s));
    // Neither Disconnect nor a new Connect ends the recording on a No.
    for (int command : {ID_Disconnect, ID_Connect}) {
        SCOPED_TRACE(command);
        messages.QueueAnswer(wxID_NO);
        const size_t boxes = messages.boxes.size();
        window.Command(command);
        ASSERT_EQ(messages.boxes.size(), boxes + 1);
        EXPECT_EQ(messages.boxes.back().message,
                  AcquisitionSide::kDisconnectWhileRecordingQuestion);
        EXPECT_TRUE(window.side->IsConnected());
        EXPECT_TRUE(window.side->IsRecording());
        EXPECT_TRUE(simulator.IsStreaming());
    }
    const int32_t before = window.side->GetSweepCount();
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= before + 5; }, 20s));

    messages.QueueAnswer(wxID_YES);
    window.Command(ID_Disconnect);
    EXPECT_FALSE(window.side->IsRecording());
    EXPECT_FALSE(window.side->IsConnected());
    EXPECT_EQ(simulator.Commands().back().name, "Condition");
    EXPECT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
    EXPECT_EQ(window.led->GetState(), awxLed::STATE_OFF);
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath)) << file.GetLastError();
    EXPECT_FALSE(file.GetOpenReport().Repaired());
    EXPECT_GE(file.GetRecordCount(), uint32_t(before + 5));
    EXPECT_EQ(CheckRecordsAgainstFrames(file, window.side->GetInstrument()), 0);
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(recordingPath) + ".db3"));
    const ExperimentInformationRecord information = database.GetExperimentInformation();
    EXPECT_LT(information.GetStartTime(), information.GetEndTime());
}

// A recording's file keeps the sweep it started with: a new sweep, from "Setup Sweep"
// or from a run started meanwhile, is refused with the reason and reaches nothing.
TEST_F(AcquisitionWindow, SweepChangesAreRefusedWhileARecordingRuns)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    recordingPath = dir.File("steady.fscv");
    window.Command(ID_Record);
    ASSERT_TRUE(window.side->IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 5; }, 20s));
    const k6230SweepSettings recorded = window.side->GetInstrument().GetSweepSettings();
    k6230_SweepControlPanel* sweep = window.side->GetControlPanel()->m_SweepPanel;
    auto expectRefused = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(messages.boxes.empty());
        EXPECT_EQ(messages.boxes.back().message, AcquisitionSide::kSweepChangeRefusal);
        EXPECT_NE(messages.boxes.back().message.find("Stop the recording first"),
                  std::string::npos);
        const k6230SweepSettings now = window.side->GetInstrument().GetSweepSettings();
        EXPECT_EQ(now.high_voltage, recorded.high_voltage);
        EXPECT_EQ(now.sweep_trigger, recorded.sweep_trigger);
        EXPECT_EQ(now.sample_value, recorded.sample_value);
        EXPECT_NEAR(sweep->m_HighField->GetValue(), recorded.high_voltage, 1e-9);
        EXPECT_NEAR(sweep->m_PeriodField->GetValue(),
                    recorded.sweep_trigger + recorded.sweep_trigger_10us * 0.01, 1e-9);
    };

    simulator.ClearCommands();
    sweep->m_HighField->SetValue(1.3);
    PanelClick(sweep->m_SetupButton);
    expectRefused("Setup Sweep");
    // Unchanged fields are no change: the same sweep may be sent again.
    const size_t boxes = messages.boxes.size();
    PanelClick(sweep->m_SetupButton);
    EXPECT_EQ(messages.boxes.size(), boxes);

    window.Command(ID_Continuous); // stopped; the recording stays open
    ASSERT_TRUE(window.side->IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
    sweep->m_PeriodField->SetValue(120.0);
    window.Command(ID_Continuous);
    EXPECT_FALSE(window.side->IsContinuous());
    expectRefused("Continuous");
    EXPECT_EQ(messages.boxes.size(), boxes + 1); // told once, by the refusal alone
    sweep->m_LowField->SetValue(-0.2);
    window.Command(ID_SimpleRun);
    expectRefused("counted run");
    sweep->m_LowField->SetValue(-0.2);
    PanelClick(FindChild(window.frame, "Run"));
    expectRefused("sweep-stim-sweep run");
    {
        std::vector<std::string> names;
        for (const auto& command : simulator.Commands())
            names.push_back(command.name);
        // Only the unchanged sweep and the mode went out.
        EXPECT_EQ(names, (std::vector<std::string>{"Setup", "Condition"}));
    }
    for (const auto& command : simulator.Commands()) {
        if (command.name != "Setup")
            continue;
        EXPECT_EQ(command.fields.at("dac_start"), uint32_t(recorded.dac_start));
        EXPECT_EQ(command.fields.at("dac_end"), uint32_t(recorded.dac_end));
        EXPECT_EQ(command.fields.at("sweep_trigger"), uint32_t(recorded.sweep_trigger));
    }

    window.Command(ID_StopRecording);
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath)) << file.GetLastError();
    EXPECT_EQ(file.GetSamplesPerSweep(), uint32_t(recorded.sample_value));
    // Once the recording is finished the sweep changes as asked.
    sweep->m_HighField->SetValue(1.3);
    PanelClick(sweep->m_SetupButton);
    EXPECT_NEAR(window.side->GetInstrument().GetSweepSettings().high_voltage, 1.3, 1e-9);
    EXPECT_EQ(simulator.Commands().back().name, "Setup");
}

// The gain the records are converted with is the one the recording started with: a new
// "Gain Used" (its field, its "Set") or gain choice is refused with the reason, and the
// field shows the gain in force again.
TEST_F(AcquisitionWindow, GainChangesAreRefusedWhileARecordingRuns)
{
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    recordingPath = dir.File("gain.fscv");
    window.Command(ID_Record);
    ASSERT_TRUE(window.side->IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= 5; }, 20s));
    k6230& instrument = window.side->GetInstrument();
    const double recorded = instrument.GetGainValue();
    const uint8_t recordedIndex = instrument.GetGainIndex();
    k6230_ControlPanel* control = window.side->GetControlPanel();
    wxFloatSpinCtrl* field = control->m_GainValueField;
    // A value entered in the field, reported as the field reports the user's edit.
    auto enterGain = [field](double value) {
        field->SetValue(value);
        wxCommandEvent edited(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, field->GetId());
        edited.SetEventObject(field);
        field->HandleWindowEvent(edited);
    };

    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"field", [&] { enterGain(44750.0); }},
        {"Set",
         [&] {
             field->SetValue(44750.0);
             PanelClick(control->m_GainValueSetButton);
         }},
        {"gain choice",
         [&] {
             control->m_GainChoice->SetSelection(2);
             wxCommandEvent chosen(wxEVT_COMBOBOX, k6230_ControlPanel::ID_GAIN_CHOICE);
             chosen.SetEventObject(control->m_GainChoice);
             control->m_GainChoice->ProcessWindowEvent(chosen);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const size_t boxes = messages.boxes.size();
        c.change();
        PumpEvents();
        ASSERT_GT(messages.boxes.size(), boxes);
        EXPECT_EQ(messages.boxes.back().message, AcquisitionSide::kGainChangeRefusal);
        EXPECT_EQ(instrument.GetGainValue(), recorded);
        EXPECT_EQ(instrument.GetGainIndex(), recordedIndex);
        EXPECT_EQ(field->GetValue(), recorded);
        EXPECT_EQ(control->m_GainChoice->GetSelection(), int(recordedIndex) - 1);
    }
    const int32_t before = window.side->GetSweepCount();
    ASSERT_TRUE(PumpUntil([&] { return window.side->GetSweepCount() >= before + 5; }, 20s));
    window.Command(ID_StopRecording);

    // Every record converted with the recording's gain, which its database keeps.
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath)) << file.GetLastError();
    EXPECT_EQ(CheckRecordsAgainstFrames(file, instrument), 0);
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(recordingPath) + ".db3"));
    double stored = 0.0;
    EXPECT_TRUE(database.GetValue("6230::Gain", &stored));
    EXPECT_EQ(stored, recorded);

    // Once the recording is finished the gain changes as asked.
    enterGain(44750.0);
    EXPECT_EQ(instrument.GetGainValue(), 44750.0);
    window.Command(ID_Continuous);
}

// A sweep-stim-sweep run inside a recording: when its last sweep is in, streaming goes
// on at once as "Record" started it ("no stimulus", then Continuous), not after the
// silence recovery with the run's stimulus; the file goes on without a lost sweep, and
// a pause longer than a sweep between the run and the resumed stream is annotated.
TEST_F(AcquisitionWindow, ARunInsideARecordingResumesTheRecordingsStreamAtOnce)
{
    ConnectThroughDialog();
    // The sweeps come at the sweep's own period, which the pause is measured in.
    k6230_SweepControlPanel* sweep = window.side->GetControlPanel()->m_SweepPanel;
    sweep->m_PeriodField->SetValue(90.0);
    recordingPath = dir.File("resumed.fscv");
    window.Command(ID_Record);
    ASSERT_TRUE(window.side->IsRecording());
    AcquisitionSide& side = *window.side;
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 3; }, 20s));

    side.GetSweepStimSweepPanel()->SetCounts(SweepStimSweepCounts{3, 2, 3});
    simulator.ClearCommands();
    window.Command(ID_SweepStimSweep);
    ASSERT_TRUE(messages.boxes.empty()) << messages.boxes.back().message;
    // The silence recovery would come 10 s after the run: it is waited for, if it comes.
    auto sentAfterRun = [&] {
        std::vector<InstrumentSimulator::Command> after;
        bool run = false;
        for (const auto& command : simulator.Commands()) {
            if (run)
                after.push_back(command);
            run = run || command.name == "DoStim";
        }
        return after;
    };
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto after = sentAfterRun();
            return !after.empty() && after.back().name == "Continuous";
        },
        30s));
    std::vector<std::string> names;
    for (const auto& command : sentAfterRun())
        names.push_back(command.name);
    ASSERT_EQ(names, (std::vector<std::string>{"Stim", "Continuous"}));
    EXPECT_EQ(sentAfterRun().front().fields.at("trigger"), 255u);
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 8 + 3; }, 20s));
    // The first record of the resumed stream follows the run's last one: the sweeps
    // since the run was prepared are the file's last records.
    uint32_t resumed = 0;
    {
        rzMutexLocker lock(processor.GetLock());
        resumed =
            side.GetRecording().GetDataFile().GetRecordCount() - uint32_t(side.GetSweepCount()) + 8;
    }
    window.Command(ID_StopRecording);
    window.Command(ID_Continuous);

    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(recordingPath)) << file.GetLastError();
    EXPECT_EQ(CheckRecordsAgainstFrames(file, side.GetInstrument(), file.GetSamplesPerSweep()), 0);
    ASSERT_LT(resumed, file.GetRecordCount());
    const double pause =
        (file.GetRecordTime(resumed) - file.GetRecordTime(resumed - 1)).ToSeconds() / 0.090;
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(recordingPath) + ".db3"));
    int gaps = 0;
    const ExperimentAnnotationRecordArray annotations = database.GetAnnotations(
        rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0));
    for (size_t i = 0; i < annotations.GetCount(); ++i)
        gaps += annotations[i].GetComment().StartsWith("Gap In Sweep from #") ? 1 : 0;
    // In sweep periods; close to 1.5 the two clocks may round either way.
    if (pause > 1.7) {
        EXPECT_EQ(gaps, 1) << pause;
    } else if (pause < 1.3) {
        EXPECT_EQ(gaps, 0) << pause;
    }
}

// An instrument that streams on its own, with no run prepared, never writes over the
// ring the window shows (a reviewed file's); the sweeps it sends are dropped and counted
// in the log.
TEST_F(AcquisitionWindow, AnInstrumentStreamingOnItsOwnLeavesTheShownRingAlone)
{
    TheLogFile().Open(wxString(dir.Path()), "stray");
    constexpr int kSlots = 10;
    {
        rzMutexLocker lock(processor.GetLock());
        processor.SetSweepCount(kSlots);
        processor.SetSamplesPerSweep(kSamples);
        for (int slot = 0; slot < kSlots; ++slot) {
            SweepSlot& shown = processor.GetRing().Slot(slot);
            shown.samples.Resize(kSamples);
            shown.samples.Floats()[0] = 42.0f;
        }
    }
    ConnectThroughDialog();
    simulator.SetFramePeriodMs(5);
    simulator.StartStreaming();
    ASSERT_TRUE(PumpUntil(
        [&] { return window.side->GetInstrument().GetFrameStatistics().frames >= 12; }, 20s));
    EXPECT_EQ(window.side->GetSweepCount(), 0);
    {
        rzMutexLocker lock(processor.GetLock());
        for (int slot = 0; slot < kSlots; ++slot)
            EXPECT_EQ(processor.GetRing().Slot(slot).samples.Get(0).re, 42.0) << slot;
    }
    window.Command(ID_Disconnect);
    const wxString log = TheLogFile().GetPath();
    TheLogFile().Close();
    const std::string text = ReadFileBytes(log.ToStdString());
    EXPECT_NE(text.find("sweeps arrived outside a run and were dropped"), std::string::npos)
        << text;
}

TEST(PlaybackIndex, ForwardStopsBeforeTheAveragedTailAndBackWraps)
{
    EXPECT_EQ(AcquisitionSide::NextPlaybackIndex(44, 50, 5), 0);
    EXPECT_EQ(AcquisitionSide::NextPlaybackIndex(43, 50, 5), 44);
    EXPECT_EQ(AcquisitionSide::PreviousPlaybackIndex(0, 50), 49);
    EXPECT_EQ(AcquisitionSide::PreviousPlaybackIndex(25, 50), 24);
    EXPECT_EQ(AcquisitionSide::NextPlaybackIndex(0, 3, 5), 0); // ring smaller than the average
}

// --- Killed mid-recording ---------------------------------------------------------------------
// The child is this test binary running only AcquisitionChild.RecordsUntilKilled,
// which records into the folder named by the environment until it is killed.

namespace {
constexpr const char* kChildFolderVariable = "FSCV_TEST_RECORD_UNTIL_KILLED";
}

TEST(AcquisitionChild, RecordsUntilKilled)
{
    const char* folder = std::getenv(kChildFolderVariable);
    if (folder == nullptr)
        GTEST_SKIP() << "runs only as the child of the kill test";
    PtyPair pty;
    InstrumentSimulator simulator(pty);
    simulator.SetFramePeriodMs(5);
    SweepProcessor processor;
    MessageBoxCatcher messages;
    const std::string path = std::string(folder) + "/killed.fscv";
    messages.SetDialogHandler([&](wxDialog* dialog) {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            files->SetPath(path);
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    TestWindow window(processor);
    SerialIOConnectionSettings settings(pty.PortName(), 115200, 8, SerialStopBits_One,
                                        SerialParity_None, SerialFlowControl_None, 0);
    ASSERT_TRUE(window.side->ConnectDevice(settings));
    window.Command(ID_Continuous);
    ASSERT_TRUE(window.side->IsRecording());
    PumpUntil([] { return false; }, 120s); // until killed
}

TEST(AcquisitionKill, KilledRecorderLeavesAReadableFileAndDatabase)
{
    TempDir dir;
    const std::string path = dir.File("killed.fscv");
    const pid_t child = fscv::test::StartThisTestAsChild("AcquisitionChild.RecordsUntilKilled",
                                                         kChildFolderVariable, dir.Path());
    ASSERT_GE(child, 0);
    // Wait for a good number of records on disk, then kill without warning.
    const uint64_t recordSize = FSCV_BinaryFile::RecordSize(kSamples);
    auto recordsOnDisk = [&] {
        struct stat info
        {};
        if (stat(path.c_str(), &info) != 0 || uint64_t(info.st_size) < 1024 + 4 * kSamples)
            return uint64_t(0);
        return (uint64_t(info.st_size) - 1024 - 4 * kSamples) / recordSize;
    };
    const std::optional<int> status = fscv::test::KillChildWhen(
        child, [&] { return recordsOnDisk() >= 40; }, 60s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status)) << "the child ended before it was killed: " << *status;
    ASSERT_GE(recordsOnDisk(), 40u);

    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(path)) << file.GetLastError();
    EXPECT_EQ(file.GetRecordCount(), uint32_t(recordsOnDisk()));
    EXPECT_EQ(file.GetSamplesPerSweep(), uint32_t(kSamples));
    k6230 instrument; // the child's default gain
    EXPECT_EQ(CheckRecordsAgainstFrames(file, instrument), 0);

    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(path) + ".db3"));
    double slope = 0.0;
    EXPECT_TRUE(database.GetValue("6230::DesiredSlope", &slope));
    // The information row was written at the start.
    EXPECT_GT(database.GetExperimentInformation().GetStartTime(), rzHighTime(0, 0.0));
}

// --- Through the real main window ----------------------------------------------------------

namespace {

class AcquisitionInMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        m_Program.emplace(home.Path());
        ASSERT_TRUE(StartProgram());
        frame = OpenMainWindow();
        ASSERT_NE(frame, nullptr);
        ShowAndWait(frame); // may time out on a slow machine; nothing below needs it
    }
    void TearDown() override
    {
        if (frame) {
            frame->Close(false);
            EXPECT_TRUE(PumpUntil([this] { return !frame; }, 10s));
        }
        m_Program.reset();
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    // The user picks the pty in the connection dialog and names `recording` in the
    // file dialogs (cancels them when it is empty).
    void AnswerDialogs(const std::string& recording)
    {
        messages.SetDialogHandler([this, recording](wxDialog* dialog) {
            if (dynamic_cast<IOConnectionSettingsDialog*>(dialog)) {
                frame->GetConnectionSerialPanel()->GetPortComboBox()->SetValue(pty.PortName());
                return int(IOConnectionSettingsDialog::kOkId);
            }
            if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
                if (recording.empty())
                    return int(wxID_CANCEL);
                files->SetPath(recording);
                return int(wxID_OK);
            }
            return int(wxID_NONE);
        });
    }
    void ConnectInstrument()
    {
        Command(ID_Connect);
        ASSERT_TRUE(frame->GetAcquisition().IsConnected())
            << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    }

    TempDir home;
    TempDir dir;
    PtyPair pty;
    InstrumentSimulator simulator{pty};
    MessageBoxCatcher messages;
    wxWeakRef<FSCV_wxFrame> frame;
    std::optional<ProgramHomeScope> m_Program;
};

} // namespace

TEST_F(AcquisitionInMainWindow, ConnectRecordAndCloseThroughTheFrame)
{
    const std::string path = dir.File("frame.fscv");
    AnswerDialogs(path);
    AcquisitionSide& side = frame->GetAcquisition();
    awxLed* led = frame->GetToolbars().GetConnectionLed();
    EXPECT_FALSE(frame->GetMainMenuBar()->IsFscvMenuEnabled());
    Command(ID_Connect);
    ASSERT_TRUE(side.IsConnected())
        << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    EXPECT_EQ(led->GetState(), awxLed::STATE_ON);
    EXPECT_TRUE(frame->GetMainMenuBar()->IsFscvMenuEnabled());
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(frame->GetToolbars().GetConnectionToolbar()->GetToolEnabled(ID_Continuous));

    simulator.SetFramePeriodMs(10);
    Command(ID_Record); // starts continuous acquisition, then the recording
    ASSERT_TRUE(side.IsRecording());
    EXPECT_TRUE(side.IsContinuous());
    EXPECT_TRUE(frame->GetToolbars().GetConnectionToolbar()->GetToolState(ID_Continuous));
    EXPECT_EQ(led->GetState(), awxLed::STATE_BLINKING);
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 30; }, 20s));
    EXPECT_TRUE(PumpUntil(
        [&] { return frame->GetMainStatusBar()->GetStatusText().StartsWith("# Sweeps: "); }, 5s));

    for (int id :
         {ID_ShowSweepSettings, ID_ShowFilterSettings, ID_ShowSweepStimSweep, ID_ShowFileSettings})
        Command(id);
    SaveSnapshot(frame, "main-window-recording.png");

    frame->Close(false); // mid-recording
    ASSERT_TRUE(PumpUntil([this] { return !frame; }, 10s));
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.GetOpenReport().Repaired());
    EXPECT_GE(file.GetRecordCount(), 30u);
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(path) + ".db3"));
    const ExperimentInformationRecord information = database.GetExperimentInformation();
    EXPECT_LT(information.GetStartTime(), information.GetEndTime());
}

TEST_F(AcquisitionInMainWindow, ARunSetsThePotentialRangesAndEachWrapMovesTheAnnotationOrigin)
{
    AnswerDialogs(std::string());
    AcquisitionSide& side = frame->GetAcquisition();
    ASSERT_NO_FATAL_FAILURE(ConnectInstrument());
    side.GetControlPanel()->m_CycleSpin->SetValue(5); // a ring of 5 slots
    simulator.SetFramePeriodMs(5);
    SweepViews& views = frame->GetViews();
    const rzHighTime before = views.GetIntensityAnnotations().timeOrigin;
    Command(ID_Continuous); // no file chosen: shown, not recorded
    ASSERT_TRUE(side.IsContinuous());
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 12; }, 20s));
    Command(ID_Continuous);
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
    PumpEvents();

    const k6230SweepSettings sweep = side.GetInstrument().GetSweepSettings();
    const double low = sweep.low_voltage;
    const double unfolded = 2.0 * sweep.high_voltage - sweep.low_voltage;
    const kglBox& colour = views.GetIntensityPlot()->canvas->GetViewport().viewBox;
    EXPECT_NEAR(colour.min.y, low, 1e-6);
    EXPECT_NEAR(colour.max.y, unfolded, 1e-6);
    for (DefaultPlotter* plotter : {views.GetVoltammogramPlotter(), views.GetSecondaryPlotter()}) {
        EXPECT_NEAR(plotter->GetViewport().left, low, 1e-9);
        EXPECT_NEAR(plotter->GetViewport().right, unfolded, 1e-9);
    }

    // The ring wrapped: both annotation groups count time from the new slot 0.
    rzHighTime slot0;
    {
        rzMutexLocker lock(views.GetProcessor().GetLock());
        slot0 = views.GetProcessor().GetRing().Slot(0).time;
    }
    EXPECT_NE(views.GetIntensityAnnotations().timeOrigin, before);
    EXPECT_EQ(views.GetIntensityAnnotations().timeOrigin, slot0);
    EXPECT_EQ(views.GetCurrentAnnotations().timeOrigin, slot0);
    frame->GetReview().SetDataSaved(true); // closing asks nothing
}

namespace {

// Pixels of the stimulation band's colour (its yellow over the white canvas) in the
// column of the canvas picture that shows time `seconds`.
int BandPixelsAt(const wxImage& picture, const kglViewport& view, double seconds)
{
    const double fraction =
        (seconds - view.viewBox.min.x) / double(view.viewBox.max.x - view.viewBox.min.x);
    const int x = view.pixelX + int(fraction * view.pixelWidth);
    if (x < 0 || x >= picture.GetWidth())
        return -1;
    int count = 0;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        const int r = picture.GetRed(x, y);
        const int g = picture.GetGreen(x, y);
        const int b = picture.GetBlue(x, y);
        count += r > 150 && g > 150 && b < 140 && std::abs(r - g) < 40 ? 1 : 0;
    }
    return count;
}

bool StimMarkersShown(SweepViews& views)
{
    const bool band = views.GetStimMarkers().IsShown();
    EXPECT_EQ(views.GetStimMarkers().First().IsVisible(), band);
    EXPECT_EQ(views.GetStimMarkers().Second().IsVisible(), band);
    return band;
}

} // namespace

// A 70/15/200 run at 199 ms: the band and its lines mark 13.93 to 16.915 s on the
// current trace, the saved run keeps them, and a run without stimulus hides them,
// also when they came from a reviewed file.
TEST_F(AcquisitionInMainWindow, ASweepStimSweepRunMarksItsStimulationAndTheSavedRunKeepsIt)
{
    AnswerDialogs(std::string());
    AcquisitionSide& side = frame->GetAcquisition();
    SweepViews& views = frame->GetViews();
    ReviewSide& review = frame->GetReview();
    ASSERT_NO_FATAL_FAILURE(ConnectInstrument());
    side.GetControlPanel()->m_SweepPanel->m_PeriodField->SetValue(199.0);
    side.GetSweepStimSweepPanel()->SetCounts(SweepStimSweepCounts{70, 15, 200});
    simulator.SetFramePeriodMs(2);
    EXPECT_FALSE(StimMarkersShown(views));
    Command(ID_SweepStimSweep);
    ASSERT_TRUE(StimMarkersShown(views))
        << (messages.boxes.empty() ? "" : messages.boxes.back().message);
    const double start = 70 * 0.199;
    const double end = 85 * 0.199;
    EXPECT_NEAR(views.GetStimMarkers().GetBandFrom(), start, 1e-6);
    EXPECT_NEAR(views.GetStimMarkers().GetBandTo(), end, 1e-6);
    EXPECT_NEAR(float(views.GetStimMarkers().GetFirst()), start, 1e-4);
    EXPECT_NEAR(float(views.GetStimMarkers().GetSecond()), end, 1e-4);
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 285; }, 60s));
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));

    // What the user sees: the band's yellow over 13.9 to 16.9 s, nowhere later.
    kgl_wxXYPlot* plot = views.GetCurrentPlot();
    const wxImage picture = GrabWindow(plot->canvas);
    SavePng(picture, "sweep-stim-sweep-stim-band");
    const kglViewport& view = plot->canvas->GetViewport();
    EXPECT_GT(BandPixelsAt(picture, view, (start + end) / 2), picture.GetHeight() / 2);
    EXPECT_EQ(BandPixelsAt(picture, view, 40.0), 0);

    // Saved: the stimulation that was delivered.
    const std::string saved = dir.File("evoked.tsv");
    ASSERT_TRUE(review.SaveDataAsTsv(saved));
    {
        ExperimentDatabase database;
        ASSERT_TRUE(database.Open(wxString(saved) + ".db3"));
        bool used = false;
        double stored[2] = {0, 0};
        EXPECT_TRUE(database.GetValue("6230::StimUsed", &used));
        EXPECT_TRUE(used);
        EXPECT_TRUE(database.GetValue("6230::StimStart", &stored[0]));
        EXPECT_TRUE(database.GetValue("6230::StimEnd", &stored[1]));
        EXPECT_NEAR(stored[0], start, 1e-6);
        EXPECT_NEAR(stored[1], end, 1e-6);
    }

    // Runs without stimulus hide the band: a counted run, and continuous acquisition
    // after a reviewed file showed its band.
    Command(ID_SimpleRun);
    EXPECT_FALSE(StimMarkersShown(views));
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() > 0; }, 20s));
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 20s));
    review.SetDataSaved(true);
    ASSERT_TRUE(review.LoadTsvFile(saved));
    ASSERT_TRUE(StimMarkersShown(views));
    EXPECT_NEAR(views.GetStimMarkers().GetBandFrom(), start, 1e-6);
    Command(ID_Continuous);
    ASSERT_TRUE(side.IsContinuous());
    EXPECT_FALSE(StimMarkersShown(views));
    Command(ID_Continuous);
    review.SetDataSaved(true); // closing asks nothing
}

// Sweep-stim-sweep runs inside a recording: the recording's database keeps the
// stimulation delivered and the band of the last run in seconds from the file's first
// record; each run's band is annotated at its start and its end.
TEST_F(AcquisitionInMainWindow, ARecordingKeepsTheStimulationOfEachRunInsideIt)
{
    const std::string path = dir.File("evoked.fscv");
    AnswerDialogs(path);
    AcquisitionSide& side = frame->GetAcquisition();
    ASSERT_NO_FATAL_FAILURE(ConnectInstrument());
    simulator.SetFramePeriodMs(2);
    Command(ID_Record);
    ASSERT_TRUE(side.IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 20; }, 20s));
    Command(ID_Continuous); // the recording stays open
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
    ASSERT_TRUE(
        PumpUntil([&] { return uint64_t(side.GetSweepCount()) == simulator.FramesSent(); }, 20s));

    side.GetSweepStimSweepPanel()->SetCounts(SweepStimSweepCounts{10, 5, 20});
    std::vector<uint32_t> runFirstRecords;
    std::vector<rzHighTime> runStarts; // slot 0 of each run
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        runFirstRecords.push_back(side.GetRecording().GetDataFile().GetRecordCount());
        const uint64_t framesBefore = simulator.FramesSent();
        Command(ID_SweepStimSweep);
        {
            rzMutexLocker lock(frame->GetViews().GetProcessor().GetLock());
            runStarts.push_back(frame->GetViews().GetProcessor().GetRing().Slot(0).time);
        }
        ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 35; }, 20s));
        ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));
        ASSERT_TRUE(PumpUntil(
            [&] { return uint64_t(side.GetSweepCount()) == simulator.FramesSent() - framesBefore; },
            20s));
    }
    Command(ID_StopRecording);

    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(path)) << file.GetLastError();
    ASSERT_EQ(file.GetRecordCount(), runFirstRecords.back() + 35);
    const k6230SweepSettings sweep = side.GetInstrument().GetSweepSettings();
    const double period = (sweep.sweep_trigger + sweep.sweep_trigger_10us * 0.01) * 0.001;
    const double runStart =
        (file.GetRecordTime(runFirstRecords.back()) - file.GetRecordTime(0)).ToSeconds();
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(path) + ".db3"));
    bool used = false;
    double stored[2] = {0, 0};
    double delay = 0;
    EXPECT_TRUE(database.GetValue("6230::StimUsed", &used));
    EXPECT_TRUE(used);
    EXPECT_TRUE(database.GetValue("6230::StimStart", &stored[0]));
    EXPECT_TRUE(database.GetValue("6230::StimEnd", &stored[1]));
    // The run's slot 0 is taken when it is prepared, a moment before its first record.
    EXPECT_NEAR(stored[0] - runStart, 10 * period, 1.0);
    EXPECT_NEAR(stored[1] - stored[0], 5 * period, 1e-6);
    // The stimulation pane's delay (16.7 ms), not the "no stimulus" of the start.
    EXPECT_TRUE(database.GetValue("6230::StimDelay", &delay));
    EXPECT_NEAR(delay, 16.7, 1e-6);

    std::vector<std::pair<std::string, rzHighTime>> marks;
    const ExperimentAnnotationRecordArray annotations = database.GetAnnotations(
        rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0));
    for (size_t i = 0; i < annotations.GetCount(); ++i)
        marks.emplace_back(annotations[i].GetComment().ToStdString(),
                           annotations[i].GetStartTime());
    // At the planned times of the slots (the simulator streams faster than they say).
    auto marked = [&marks](const char* text, const rzHighTime& time) {
        return std::count_if(marks.begin(), marks.end(), [&](const auto& mark) {
            return mark.first == text && std::abs((mark.second - time).ToSeconds()) < 1e-3;
        });
    };
    EXPECT_EQ(marks.size(), 4u);
    for (size_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(marked(RecordingSide::kStimStartAnnotation,
                         rzHighTime::AddSeconds(runStarts[run], 10 * period)),
                  1);
        EXPECT_EQ(marked(RecordingSide::kStimEndAnnotation,
                         rzHighTime::AddSeconds(runStarts[run], 15 * period)),
                  1);
    }
    frame->GetReview().SetDataSaved(true); // closing asks nothing
}

// A recording that delivers no stimulus stores "no stimulus" as its delay and no band,
// also when a sweep-stim-sweep run before it left its band on the plot.
TEST_F(AcquisitionInMainWindow, ARecordingWithoutStimulusStoresNoDelayAndNoBand)
{
    const std::string path = dir.File("plain.fscv");
    AnswerDialogs(path);
    AcquisitionSide& side = frame->GetAcquisition();
    ASSERT_NO_FATAL_FAILURE(ConnectInstrument());
    simulator.SetFramePeriodMs(2);
    side.GetSweepStimSweepPanel()->SetCounts(SweepStimSweepCounts{5, 3, 4});
    Command(ID_SweepStimSweep);
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 12; }, 20s));
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 5s));

    Command(ID_Record);
    ASSERT_TRUE(side.IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 10; }, 20s));
    Command(ID_StopRecording);
    Command(ID_Continuous);

    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(path) + ".db3"));
    double delay = 0.0;
    EXPECT_TRUE(database.GetValue("6230::StimDelay", &delay));
    EXPECT_EQ(delay, double(SweepArithmetic::kNoStimulusTrigger));
    bool used = true;
    EXPECT_TRUE(database.GetValue("6230::StimUsed", &used));
    EXPECT_FALSE(used);
    double seconds = 0.0;
    EXPECT_FALSE(database.GetValue("6230::StimStart", &seconds));
    EXPECT_FALSE(database.GetValue("6230::StimEnd", &seconds));
    EXPECT_EQ(
        database.GetAnnotations(rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0))
            .GetCount(),
        0u);
    frame->GetReview().SetDataSaved(true); // closing asks nothing
}

// While a recording runs, no file opens: each load is refused with the reason before
// anything is asked or disconnected, and the recording goes on.
TEST_F(AcquisitionInMainWindow, OpeningAFileWhileRecordingIsRefusedBeforeTheInstrumentIsLeft)
{
    const std::string path = dir.File("running.fscv");
    AnswerDialogs(path);
    AcquisitionSide& side = frame->GetAcquisition();
    ASSERT_NO_FATAL_FAILURE(ConnectInstrument());
    simulator.SetFramePeriodMs(5);
    Command(ID_Record);
    ASSERT_TRUE(side.IsRecording());
    int asked = 0;
    frame->GetReview().SetFileChooser([&](const ReviewSide::FileRequest&) {
        ++asked;
        return dir.File("other.tsv");
    });
    for (int command : {ID_Open, ID_OpenTarheel, ID_LoadSession}) {
        SCOPED_TRACE(command);
        const size_t boxes = messages.boxes.size();
        Command(command);
        ASSERT_EQ(messages.boxes.size(), boxes + 1);
        EXPECT_EQ(messages.boxes.back().message,
                  "A recording is running. Stop it before opening another file.");
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(side.IsConnected());
        EXPECT_TRUE(side.IsRecording());
    }
    const int32_t sweeps = side.GetSweepCount();
    EXPECT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= sweeps + 5; }, 20s));
    Command(ID_StopRecording);
    Command(ID_Continuous);
}
