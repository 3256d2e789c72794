// A user's day through the real program start-up and main window, with a fresh home
// folder and the simulated instrument on a pty: connect through the dialog, set the
// sweep period and the gain on the instrument pane, record a continuous run with a lost
// cycle id and an annotation of the user's, stop, open the recording for review, play it back, export it as
// tab-separated and Tarheel files, save and restore a session and quit. Then the files,
// the experiment database, the preferences and the log are checked. A second test kills
// a recording child process with SIGKILL and opens what it left.

#include "app/AnnotationDialog.h"
#include "app/LogFile.h"
#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "link/connections/FTDI_IOConnectionSettingsPanel.h"
#include "link/connections/FTDI_USB_ConnectionList.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/PreferencesDatabase.h"
#include "storage/database/UserPreferencesTable.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/FakeFtdiDriver.h"
#include "tests/app/mainwindow/ChildProcesses.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/RecordedFrames.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempDir.h"
#include "tests/support/VornDeviceSimulator.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/SweepFrame.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

constexpr int kSamples = 818; // the instrument's default Setup
constexpr double kPeriodMs = 120.0;
constexpr int kGainEntry = 2;
constexpr const char* kUserAnnotation = "drug in";

using fscv::test::CheckRecordsAgainstFrames;

// The program as its start-up makes it, in this process, with its home folder at `home`.
class ProgramSession
{
public:
    explicit ProgramSession(const std::string& home) : m_Home(home) {}
    ~ProgramSession() { Quit(); }
    bool Start()
    {
        if (!StartProgram())
            return false;
        frame = OpenMainWindow();
        if (!frame)
            return false;
        ShowAndWait(frame); // may time out on a slow machine; nothing needs it mapped
        return true;
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame.get());
        frame->GetEventHandler()->ProcessEvent(event);
    }
    // File > Exit, as the user ends the day.
    bool Quit()
    {
        if (!frame)
            return true;
        Command(ID_Exit);
        return PumpUntil([this] { return !frame; }, 20s);
    }

    wxWeakRef<FSCV_wxFrame> frame;

private:
    ProgramHomeScope m_Home; // undone after the window is gone
};

// What the user answers in the dialogs: the pty typed as the port, the annotation
// stamped when OK is pressed, then the file names asked for in turn.
void AnswerDialogs(MessageBoxCatcher& messages, ProgramSession& program, const std::string& port,
                   std::deque<std::string>& files, std::vector<wxString>& fileTitles)
{
    messages.SetDialogHandler([&, port](wxDialog* dialog) {
        if (dynamic_cast<IOConnectionSettingsDialog*>(dialog)) {
            program.frame->GetConnectionSerialPanel()->GetPortComboBox()->SetValue(port);
            return int(IOConnectionSettingsDialog::kOkId);
        }
        if (auto* annotation = dynamic_cast<AnnotationDialog*>(dialog)) {
            annotation->SetSetOnExit(true);
            annotation->GetCommentText()->SetValue(kUserAnnotation);
            return int(AnnotationDialog::ID_OK);
        }
        if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
            fileTitles.push_back(chooser->GetTitle());
            if (files.empty())
                return int(wxID_CANCEL);
            chooser->SetPath(files.front());
            files.pop_front();
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
}

// The stimulus controller: an FTDI device in the list, reached over a pseudo-terminal
// instead of the USB bridge.
struct StimControllerLink
{
    StimControllerLink()
    {
        driver.AddDevice("Stim Controller", "SC0001");
        simulator.Attach(pty.MasterFd());
    }
    ~StimControllerLink() { simulator.Detach(); }
    StimControllerSide::ConnectionFactory Factory()
    {
        return [this](const IOConnectionSettings*) {
            SerialIOConnectionSettings settings(pty.PortName(), 115200);
            return std::unique_ptr<IOConnection>(new SerialIOConnection(&settings));
        };
    }
    FakeFtdiDriver driver;
    PtyPair pty;
    VornDeviceSimulator simulator;
};

class UserDay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        AnswerDialogs(messages, program, pty.PortName(), files, fileTitles);
        ASSERT_TRUE(program.Start());
    }
    wxString LastMessage() const
    {
        return messages.boxes.empty() ? "" : messages.boxes.back().message;
    }

    TempDir home;
    TempDir data;
    PtyPair pty;
    InstrumentSimulator simulator{pty};
    StimControllerLink stimLink;
    MessageBoxCatcher messages;
    ProgramSession program{home.Path()};
    std::deque<std::string> files;
    std::vector<wxString> fileTitles;
};

} // namespace

TEST_F(UserDay, RecordReviewExportSessionAndQuit)
{
    FSCV_wxFrame& frame = *program.frame;
    AcquisitionSide& acquisition = frame.GetAcquisition();

    // The plots notebook: the views' pages, then the video pages; the first one shown.
    kwxAuiPopoutNotebook* notebook = frame.GetViews().GetNotebook();
    ASSERT_NE(notebook, nullptr);
    std::vector<wxString> pages;
    for (size_t i = 0; i < notebook->m_Notebook->GetPageCount(); ++i)
        pages.push_back(notebook->m_Notebook->GetPageText(i));
    EXPECT_EQ(pages, (std::vector<wxString>{"Intensity", "Voltammograms", "3D", "T vs I",
                                            "Video Capture", "Video Playback"}));
    EXPECT_EQ(notebook->m_Notebook->GetSelection(), 0);

    program.Command(ID_Connect);
    ASSERT_TRUE(acquisition.IsConnected()) << LastMessage();

    // The instrument pane: a longer sweep period through "Setup", a higher gain through "Set".
    k6230_ControlPanel* panel = acquisition.GetControlPanel();
    ASSERT_NE(panel, nullptr);
    k6230_SweepControlPanel* sweep = panel->m_SweepPanel;
    ASSERT_NE(sweep, nullptr);
    sweep->m_PeriodField->SetValue(kPeriodMs);
    Click(sweep->m_SetupButton);
    const k6230SweepSettings settings = acquisition.GetInstrument().GetSweepSettings();
    EXPECT_NEAR((settings.sweep_trigger + settings.sweep_trigger_10us * 0.01), kPeriodMs, 0.01)
        << LastMessage();
    ASSERT_GT(panel->m_GainChoice->GetCount(), unsigned(kGainEntry));
    panel->m_GainChoice->SetSelection(kGainEntry);
    wxCommandEvent chosen(wxEVT_COMBOBOX, panel->m_GainChoice->GetId());
    chosen.SetInt(kGainEntry);
    chosen.SetEventObject(panel->m_GainChoice);
    panel->m_GainChoice->GetEventHandler()->ProcessEvent(chosen);
    Click(panel->m_GainSetButton);
    // The list starts at gain index 1.
    EXPECT_EQ(acquisition.GetInstrument().GetGainIndex(), kGainEntry + 1) << LastMessage();
    EXPECT_EQ(simulator.SamplesPerSweep(), kSamples);

    // The stimulus controller pane: the device chosen in its list, connected.
    PeripheralsSide& peripherals = frame.GetPeripherals();
    peripherals.GetStimControllerSide().GetStimController().GetWatchDog()->SetManualTicks(true);
    peripherals.GetStimControllerSide().SetConnectionFactory(stimLink.Factory());
    FTDI_USB_ConnectionList* devices =
        peripherals.GetStimControllerSide().GetStimControllerConnectionPanel()->GetDeviceList();
    devices->Refresh("*");
    devices->SetSelection(0);
    program.Command(ID_StimControllerConnect);
    ASSERT_TRUE(peripherals.GetStimControllerSide().IsStimControllerConnected());

    // Continuous acquisition with recording; a stimulation and one lost cycle id on the way.
    const std::string recording = data.File("day.fscv");
    files.push_back(recording);
    simulator.SetFramePeriodMs(5); // frames come faster than the period, to keep the test short
    program.Command(ID_Record);
    ASSERT_TRUE(acquisition.IsRecording()) << LastMessage();
    ASSERT_TRUE(acquisition.IsContinuous());
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 60; }, 60s));
    program.Command(ID_StimControllerDoStim);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return stimLink.simulator.GetStimCount() == 1
                && peripherals.GetStimControllerSide().GetStimControllerDoStimButton()->IsEnabled();
        },
        20s));
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 120; }, 60s));
    // The user's note, from the colour plot's menu.
    const rzHighTime beforeAnnotation = rzHighTime::Now();
    program.Command(ID_AddAnnotationColorPlot);
    const rzHighTime afterAnnotation = rzHighTime::Now();
    // The annotation's dialog may take longer than the frames to 300 on a busy machine:
    // the run goes on until the lost id has come and a few sweeps after it.
    simulator.SkipCycleIds(1);
    const int32_t sweepsAtSkip = acquisition.GetSweepCount();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return acquisition.GetIntake().GetGapCount() >= 1
                && acquisition.GetSweepCount() >= std::max(300, sweepsAtSkip + 20);
        },
        60s));
    program.Command(ID_Continuous); // back to Condition; the frames on their way are recorded
    ASSERT_TRUE(PumpUntil([&] { return !simulator.IsStreaming(); }, 10s));
    ASSERT_TRUE(PumpUntil(
        [&] { return uint64_t(acquisition.GetSweepCount()) == simulator.FramesSent(); }, 30s));
    const int32_t sweeps = acquisition.GetSweepCount();
    program.Command(ID_StopRecording);
    ASSERT_FALSE(acquisition.IsRecording());
    EXPECT_EQ(acquisition.GetIntake().GetGapCount(), 1u);

    // The recording as written.
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Open(recording)) << file.GetLastError();
        EXPECT_EQ(file.GetRecordCount(), uint32_t(sweeps));
        EXPECT_EQ(file.GetSamplesPerSweep(), uint32_t(kSamples));
        EXPECT_FLOAT_EQ(file.GetScanRate(), float(settings.desired_slope));
        EXPECT_FLOAT_EQ(file.GetLowPotential(), float(settings.low_voltage));
        EXPECT_FLOAT_EQ(file.GetHighPotential(), float(settings.high_voltage));
        EXPECT_NEAR(file.GetSweepFrequency(), 1000.0 / kPeriodMs, 1e-3);
        EXPECT_EQ(CheckRecordsAgainstFrames(file, acquisition.GetInstrument()), 1);
    }
    {
        ExperimentDatabase database;
        ASSERT_TRUE(database.Open(wxString(recording) + ".db3"));
        const ExperimentInformationRecord information = database.GetExperimentInformation();
        EXPECT_LT(information.GetStartTime(), information.GetEndTime());
        EXPECT_EQ(information.m_NumChannels, 1);
        const std::vector<ExperimentChannelInformation> channels =
            database.GetChannelInformationTable().SelectAll();
        ASSERT_EQ(channels.size(), 1u);
        EXPECT_EQ(channels[0].name, "FSCV");
        EXPECT_EQ(channels[0].filename, recording);
        EXPECT_EQ(channels[0].unit, "nA");
        EXPECT_NEAR(channels[0].dataRateFloat, 1000.0 / kPeriodMs, 1e-6);
        EXPECT_EQ(channels[0].startTime, information.GetStartTime());
        EXPECT_EQ(channels[0].endTime, information.GetEndTime());
        const ExperimentAnnotationRecordArray annotations = database.GetAnnotations(
            rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0));
        ASSERT_EQ(annotations.GetCount(), 3u);
        EXPECT_EQ(annotations[0].GetComment(), "ZAP!");
        EXPECT_EQ(annotations[1].GetComment(), kUserAnnotation);
        EXPECT_GE(annotations[1].GetStartTime(), rzHighTime::AddSeconds(beforeAnnotation, -0.01));
        EXPECT_LE(annotations[1].GetStartTime(), afterAnnotation);
        EXPECT_EQ(annotations[2].GetComment().rfind("Gap In Sweep from #", 0), 0u)
            << annotations[2].GetComment();
        double slope = 0.0;
        EXPECT_TRUE(database.GetValue("6230::DesiredSlope", &slope));
        EXPECT_EQ(slope, settings.desired_slope);
    }

    program.Command(ID_Disconnect);
    ASSERT_FALSE(acquisition.IsConnected());

    // Review: "Open" reads the recording back into the views, playback steps through it.
    // (Its file questions are answered through its chooser: an open-mode toolkit dialog
    // that is never shown reports no path.)
    ReviewSide& review = frame.GetReview();
    review.SetFileChooser([this](const ReviewSide::FileRequest& request) {
        fileTitles.push_back(request.title);
        if (files.empty())
            return std::string();
        std::string path = files.front();
        files.pop_front();
        return path;
    });
    files.push_back(recording);
    program.Command(ID_Open);
    ASSERT_EQ(review.GetDataFileName(), recording) << LastMessage();
    EXPECT_EQ(review.GetReviewFile().GetRecordCount(), uint32_t(sweeps));
    // Every slot of the ring holds its recorded sweep, sample for sample, at its time.
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.OpenForReading(recording)) << file.GetLastError();
        SweepProcessor& processor = frame.GetViews().GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        const SweepRing& ring = processor.GetRing();
        ASSERT_GT(ring.GetSize(), 0);
        ASSERT_LE(ring.GetSize(), sweeps);
        for (int s = 0; s < ring.GetSize(); ++s) {
            ComplexArray record;
            rzHighTime time;
            ASSERT_TRUE(file.ReadRecord(uint32_t(s), record, &time)) << s;
            const SweepSlot& slot = ring.Slot(s);
            EXPECT_EQ(slot.time, time) << s;
            ASSERT_EQ(slot.samples.GetCount(), record.GetCount()) << s;
            for (uint32_t k = 0; k < record.GetCount(); ++k)
                ASSERT_EQ(slot.samples.Get(k).re, record.Get(k).re) << s << " " << k;
        }
    }
    const int before = acquisition.GetPlaybackIndex();
    program.Command(ID_Forward);
    EXPECT_NE(acquisition.GetPlaybackIndex(), before);
    program.Command(ID_Play);
    EXPECT_TRUE(acquisition.IsPlaying());
    const int playedFrom = acquisition.GetPlaybackIndex();
    EXPECT_TRUE(PumpUntil([&] { return acquisition.GetPlaybackIndex() != playedFrom; }, 10s));
    program.Command(ID_Pause);
    EXPECT_FALSE(acquisition.IsPlaying());

    // Exports.
    const std::string tsv = data.File("day.tsv");
    const std::string tarheel = data.File("day.thl");
    files.push_back(tsv);
    program.Command(ID_Save);
    files.push_back(tarheel);
    program.Command(ID_ExportTarheel);
    EXPECT_FALSE(ReadFileBytes(tsv).empty()) << LastMessage();
    EXPECT_FALSE(ReadFileBytes(tarheel).empty()) << LastMessage();

    // The session names the recording; restoring it opens the recording again.
    const std::string session = data.File("day.session");
    files.push_back(session);
    EXPECT_EQ(review.GetDataFileName(), recording);
    program.Command(ID_SaveSession);
    ASSERT_FALSE(ReadFileBytes(session).empty()) << LastMessage();
    review.CloseExperiment();
    EXPECT_EQ(review.GetDataFileName(), "");
    files.push_back(session);
    program.Command(ID_LoadSession);
    EXPECT_EQ(review.GetDataFileName(), recording) << LastMessage();
    EXPECT_TRUE(files.empty());

    ASSERT_TRUE(program.Quit()) << LastMessage();
    wxString port;
    EXPECT_TRUE(TheUserPreferences().GetString("FSCV_LastComPortName", port));
    EXPECT_EQ(port, pty.PortName());
    double gain = 0.0;
    EXPECT_TRUE(TheUserPreferences().GetValue("FSCV_Gain", &gain));
    EXPECT_GT(gain, 0.0);
    StopProgram();
    CloseLogFile();
    const std::string log = LogOf(home.Path());
    EXPECT_NE(log.find("Started Logging"), std::string::npos) << log;
    EXPECT_NE(log.find("Stopped Logging"), std::string::npos) << log;
    EXPECT_TRUE(messages.boxes.empty()) << LastMessage();
}

// --- Killed mid-recording ---------------------------------------------------------------------
// The child is this test binary running only UserDayChild.RecordsUntilKilled: the
// program's start-up and main window recording into the named folder until killed.

namespace {
constexpr const char* kChildFolderVariable = "FSCV_TEST_DAY_RECORD_UNTIL_KILLED";
}

TEST(UserDayChild, RecordsUntilKilled)
{
    const char* folder = std::getenv(kChildFolderVariable);
    if (folder == nullptr)
        GTEST_SKIP() << "runs only as the child of the kill test";
    PtyPair pty;
    InstrumentSimulator simulator(pty);
    simulator.SetFramePeriodMs(5);
    const std::string homeFolder = std::string(folder) + "/home";
    ASSERT_TRUE(wxMkdir(homeFolder));
    MessageBoxCatcher messages;
    std::deque<std::string> files{std::string(folder) + "/killed.fscv"};
    std::vector<wxString> titles;
    ProgramSession program(homeFolder);
    AnswerDialogs(messages, program, pty.PortName(), files, titles);
    ASSERT_TRUE(program.Start());
    program.Command(ID_Connect);
    ASSERT_TRUE(program.frame->GetAcquisition().IsConnected());
    program.Command(ID_Record);
    ASSERT_TRUE(program.frame->GetAcquisition().IsRecording());
    PumpUntil([] { return false; }, 300s); // until killed
}

TEST(UserDayKill, KilledRecordingReopensWithEveryCompleteSweep)
{
    TempDir dir;
    const std::string path = dir.File("killed.fscv");
    const pid_t child = fscv::test::StartThisTestAsChild("UserDayChild.RecordsUntilKilled",
                                                         kChildFolderVariable, dir.Path());
    ASSERT_GE(child, 0);
    const uint64_t recordSize = FSCV_BinaryFile::RecordSize(kSamples);
    auto fileSize = [&] {
        struct stat info
        {};
        return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : uint64_t(0);
    };
    const uint64_t headerSize = 1024 + 4 * kSamples;
    const std::optional<int> status = fscv::test::KillChildWhen(
        child, [&] { return fileSize() >= headerSize + 150 * recordSize; }, 120s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status)) << "the child ended before it was killed: " << *status;
    const uint64_t size = fileSize();
    ASSERT_GE(size, headerSize + 150 * recordSize);

    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(path)) << file.GetLastError();
    EXPECT_EQ(file.GetRecordCount(), uint32_t((size - headerSize) / recordSize));
    EXPECT_EQ(file.GetSamplesPerSweep(), uint32_t(kSamples));
    k6230 instrument; // the child's default gain
    EXPECT_EQ(CheckRecordsAgainstFrames(file, instrument), 0);

    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(wxString(path) + ".db3"));
    double slope = 0.0;
    EXPECT_TRUE(database.GetValue("6230::DesiredSlope", &slope));
    EXPECT_GT(database.GetExperimentInformation().GetStartTime(), rzHighTime(0, 0.0));
    // The channel's row is written at the start, so the kill leaves it.
    const std::vector<ExperimentChannelInformation> channels =
        database.GetChannelInformationTable().SelectAll();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].filename, path);
    // The child's preferences and log were left in its home folder.
    EXPECT_FALSE(ReadFileBytes(dir.File("home/preferences.db3")).empty());
    EXPECT_NE(LogOf(dir.File("home")).find("Started Logging"), std::string::npos);
}
