// The main window with the simulated instrument going away and coming back, and with a
// "Continuous" the instrument does not take: what the lamp, the title, the menu, the
// status bar, the log and the recording's files say at each moment.
#include "app/LogFile.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/RecordingSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/ConnectedMainWindow.h"
#include "tests/app/mainwindow/StatusTicks.h"
#include "tests/app/mainwindow/TriangleRecording.h"
#include "tests/support/SweepsTakenIn.h"
#include "tests/support/WindowCapture.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/NoticeWindow.h"
#include "widgets/awxLed.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kContinuousCommand = 106;

class InstrumentPresence : public ConnectedMainWindowTest
{
protected:
    void SetUp() override
    {
        ConnectedMainWindowTest::SetUp();
        // The recording's file chooser names a file in the test's folder.
        m_Boxes.SetDialogHandler([this](wxDialog* dialog) {
            if (const int answer = AnswerConnectionDialog(dialog); answer != wxID_NONE)
                return answer;
            if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
                chooser->SetPath(m_RecordingPath);
                return int(wxID_OK);
            }
            return int(wxID_NONE);
        });
        m_RecordingPath = wxFileName(m_Files.Path(), "run.fscv").GetFullPath();
    }

    AcquisitionSide& Side() { return m_Frame->GetAcquisition(); }
    awxLed& Lamp() { return *m_Frame->GetToolbars().GetConnectionLed(); }
    wxString StatusText() { return m_Frame->GetStatusBar()->GetStatusText(); }
    bool ContinuousChecked() { return m_Frame->GetMainMenuBar()->IsChecked(ID_Continuous); }
    static std::string LogText()
    {
        std::ifstream log(TheLogFile().GetPath().ToStdString());
        std::stringstream text;
        text << log.rdbuf();
        return text.str();
    }
    // The notices shown now.
    static int NoticeCount()
    {
        int notices = 0;
        for (wxWindow* top : wxTopLevelWindows)
            if (top->GetName() == NoticeWindow::kName && !top->IsBeingDeleted())
                ++notices;
        return notices;
    }
    void SaveWindowPicture(const char* name)
    {
        EXPECT_TRUE(PumpUntilSettled(m_Frame.get()));
        SaveWholeWindowPng(m_Frame.get(), name);
    }

    // Streaming into a new recording when the cable is pulled: lost, reconnecting, and
    // (on a short not-answering time) its notice up.
    void LoseTheInstrumentWhileRecording(const char* recording)
    {
        AcquisitionSide& side = Side();
        side.GetLinkWatch().SetNotAnsweringSeconds(1.0);
        side.GetConnection().SetSilenceTimeout(300);
        m_Simulator.SetFramePeriodMs(10);
        m_RecordingPath = wxFileName(m_Files.Path(), recording).GetFullPath();
        Menu(ID_Continuous, 1);
        ASSERT_TRUE(side.IsRecording());
        ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 10; }, 20s));
        m_Simulator.Unplug();
        ASSERT_TRUE(PumpUntil(
            [&] {
                return side.GetLostNotice() != nullptr
                    && StatusText().Contains("; reconnecting to " + m_Pty.PortName());
            },
            30s))
            << StatusText();
    }
    // The instrument back behind its port and connected again, idle.
    void PlugInAndConnect()
    {
        m_Simulator.PlugIn();
        ConnectInstrument();
        ASSERT_FALSE(Side().IsInstrumentLost());
    }
    // Once nothing reconnects, nothing says it does, and it stays so while the window
    // goes on (its status ticks, attempts already on their way arrive).
    void ExpectNothingSaysItReconnects()
    {
        const auto check = [&] {
            EXPECT_FALSE(StatusText().Contains("reconnecting")) << StatusText();
            EXPECT_TRUE(PumpUntil([] { return NoticeCount() == 0; }, 10s));
            EXPECT_NE(Lamp().GetState(), awxLed::STATE_BLINKING);
            EXPECT_EQ(m_Frame->GetTitle().Find("Continuous"), wxNOT_FOUND) << m_Frame->GetTitle();
        };
        check();
        StatusTicks ticks(Side());
        EXPECT_TRUE(ticks.Pump(3));
        check();
    }

    TempDir m_Files;
    wxString m_RecordingPath;
};

} // namespace

// The cable pulled mid-recording and plugged in again after a while: the window says at
// once that no data come and what it does about it, says once that the instrument does
// not answer, and goes back to the live state by itself when the sweeps return, the
// recording going on in the same file throughout and its count the file's.
TEST_F(InstrumentPresence, AnInstrumentThatVanishesIsShownGoneAndItsReturnIsLiveAgain)
{
    ConnectInstrument();
    AcquisitionSide& side = Side();
    // The loss's rules on shorter times, so the test does not wait half a minute.
    side.GetLinkWatch().SetNotAnsweringSeconds(3.0);
    side.GetConnection().SetSilenceTimeout(500);
    m_Simulator.SetFramePeriodMs(10);
    Menu(ID_Continuous, 1);
    ASSERT_TRUE(side.IsContinuous());
    ASSERT_TRUE(side.IsRecording());
    const wxString recordingTitle = "FSCV - " + m_RecordingPath;
    EXPECT_EQ(m_Frame->GetTitle(), recordingTitle);
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 20; }, 20s));
    const wxString port = m_Pty.PortName();

    m_Simulator.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return side.IsInstrumentLost(); }, 20s));
    EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_YELLOW);
    EXPECT_EQ(Lamp().GetState(), awxLed::STATE_BLINKING);
    EXPECT_EQ(m_Frame->GetTitle(), recordingTitle + " (no data from the instrument)");
    // The run goes on: the window still counts itself continuous, and so do its menu
    // and its tools.
    EXPECT_TRUE(side.IsContinuous());
    EXPECT_TRUE(ContinuousChecked());
    EXPECT_TRUE(side.IsRecording());
    const wxString lossStatus = "No data from the instrument since ";
    ASSERT_TRUE(PumpUntil(
        [&] { return StatusText().Contains("; reconnecting to " + port + " (attempt 2)"); }, 20s))
        << StatusText();
    EXPECT_TRUE(StatusText().StartsWith(lossStatus)) << StatusText();
    // Read whole at the window's size, the port's whole path with it.
    wxRect stateField;
    ASSERT_TRUE(m_Frame->GetStatusBar()->GetFieldRect(0, stateField));
    EXPECT_GT(stateField.width, fscv::test::TextWidth(m_Frame->GetStatusBar(), StatusText()))
        << m_Frame->GetSize().x;
    SaveWindowPicture("instrument-lost");

    ASSERT_TRUE(PumpUntil([&] { return side.GetLostNotice() != nullptr; }, 20s)) << LogText();
    const wxString notice = side.GetLostNotice()->GetText();
    EXPECT_TRUE(notice.StartsWith("The instrument is not answering")) << notice;
    EXPECT_TRUE(notice.Contains(m_RecordingPath + " is kept up to its last sweep")) << notice;
    // One notice for the loss, however many attempts follow; no modal box stops anything.
    const int attempts = side.GetLinkWatch().GetAttempts();
    ASSERT_TRUE(PumpUntil([&] { return side.GetLinkWatch().GetAttempts() >= attempts + 2; }, 20s));
    EXPECT_EQ(NoticeCount(), 1);
    EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.front().message;
    SaveWindowPicture("instrument-not-answering");
    const std::string log = LogText();
    EXPECT_NE(log.find("Lost the instrument at " + port.ToStdString()), std::string::npos) << log;
    EXPECT_NE(log.find("Reconnect to " + port.ToStdString() + " (attempt 2) failed: "),
              std::string::npos)
        << log;

    const int32_t sweepsWhileLost = side.GetSweepCount();
    m_Simulator.PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return !side.IsInstrumentLost(); }, 30s));
    EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_RED);
    EXPECT_EQ(Lamp().GetState(), awxLed::STATE_BLINKING);
    EXPECT_EQ(m_Frame->GetTitle(), recordingTitle);
    EXPECT_TRUE(PumpUntil([&] { return NoticeCount() == 0; }, 10s));
    EXPECT_TRUE(PumpUntil([&] { return StatusText().StartsWith("# Sweeps: "); }, 10s))
        << StatusText();
    EXPECT_TRUE(side.IsRecording()) << "the recording is the user's to end";
    // The sweeps the instrument took while unheard are a gap on the time axis.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return side.GetSweepCount() > sweepsWhileLost + 20
                && side.GetIntake().GetGapCount() >= 1;
        },
        20s));
    EXPECT_NE(LogText().find("The instrument at " + port.ToStdString() + " is back"),
              std::string::npos);
    SaveWindowPicture("instrument-back");

    // The count after the reconnect is the file's.
    Menu(ID_Continuous, 0);
    ASSERT_FALSE(side.IsContinuous());
    EXPECT_EQ(m_Frame->GetTitle(), recordingTitle) << "the file is still open";
    ASSERT_TRUE(PumpUntil([&] { return !m_Simulator.IsStreaming(); }, 10s));
    ASSERT_TRUE(fscv::test::PumpUntilSweepsTakenIn(
        side.GetIntake(), m_Frame->GetViews().GetProcessor(), m_Simulator.LastSentCycleId()));
    const int32_t sweeps = side.GetSweepCount();
    Menu(ID_StopRecording);
    ASSERT_FALSE(side.IsRecording());
    EXPECT_EQ(m_Frame->GetTitle(), "FSCV") << "nothing runs, and the file is closed";
    EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_GREEN);
    EXPECT_EQ(Lamp().GetState(), awxLed::STATE_ON);
    EXPECT_TRUE(
        PumpUntil([&] { return StatusText() == wxString::Format("# Sweeps: %d", sweeps); }, 10s))
        << StatusText();
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Open(m_RecordingPath.ToStdString()));
    EXPECT_EQ(file.GetRecordCount(), uint32_t(sweeps));
    ExperimentDatabase database;
    ASSERT_TRUE(database.Open(m_RecordingPath + RecordingSide::kDatabaseSuffix));
    const ExperimentAnnotationRecordArray gaps = database.GetAnnotations(
        rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0));
    ASSERT_GE(gaps.GetCount(), 1u);
    EXPECT_EQ(gaps[0].GetComment().rfind("Gap In Sweep from #", 0), 0u);
}

// An instrument that stops sending over a link that stays open: once the silence rule
// reconnects, the window says so; when it sends again, the window is live again.
TEST_F(InstrumentPresence, ASilentInstrumentIsShownLostOnceTheSilenceRuleFires)
{
    ConnectInstrument();
    AcquisitionSide& side = Side();
    side.GetConnection().SetSilenceTimeout(1000);
    m_Simulator.SetFramePeriodMs(10);
    Menu(ID_Continuous, 1);
    ASSERT_TRUE(side.IsContinuous());
    ASSERT_TRUE(PumpUntil([&] { return side.GetSweepCount() >= 20; }, 20s));
    m_Simulator.SetSilent(true);
    ASSERT_TRUE(PumpUntil([&] { return side.IsInstrumentLost(); }, 20s));
    EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_YELLOW);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return StatusText().StartsWith("No data from the instrument since ")
                && StatusText().Contains("; reconnecting to " + m_Pty.PortName() + " (attempt ");
        },
        10s))
        << StatusText();
    EXPECT_NE(LogText().find("(attempt 1): the port opened, no sweeps yet"), std::string::npos);
    m_Simulator.SetSilent(false);
    ASSERT_TRUE(PumpUntil([&] { return !side.IsInstrumentLost(); }, 30s));
    EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_RED);
    EXPECT_EQ(m_Frame->GetTitle(), "FSCV - " + m_RecordingPath);
    EXPECT_TRUE(side.IsRecording());
}

// Stopping a recording while streaming goes on, and a new connection while streaming:
// the title names what runs, not what ran; "Sweeps:" shows the live ring's slots.
TEST_F(InstrumentPresence, TheTitleAndTheSweepsSpinFollowWhatRuns)
{
    ConnectInstrument();
    AcquisitionSide& side = Side();
    k6230_ControlPanel* panel = side.GetControlPanel();
    ASSERT_NE(panel, nullptr);
    panel->m_CycleSpin->SetValue(137);
    m_Simulator.SetFramePeriodMs(10);
    Menu(ID_Continuous, 1);
    ASSERT_TRUE(side.IsRecording());
    wxSpinCtrl* sweepsSpin = m_Frame->GetToolbars().GetSweepsSpin();
    {
        rzMutexLocker lock(m_Frame->GetViews().GetProcessor().GetLock());
        EXPECT_EQ(m_Frame->GetViews().GetProcessor().GetRing().GetSize(), 137);
    }
    EXPECT_EQ(sweepsSpin->GetValue(), 137);

    Menu(ID_StopRecording);
    EXPECT_EQ(m_Frame->GetTitle(), "FSCV - Continuous");
    EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_GREEN);

    // Connect again while streaming: the new link starts idle, and says so everywhere.
    Menu(ID_Connect);
    ASSERT_TRUE(side.IsConnected());
    EXPECT_FALSE(side.IsContinuous());
    EXPECT_FALSE(ContinuousChecked());
    EXPECT_NE(m_Frame->GetTitle(), "FSCV - Continuous");
    EXPECT_EQ(m_Frame->GetTitle().Find(m_RecordingPath), wxNOT_FOUND) << m_Frame->GetTitle();
}

// A "Continuous" the instrument does not take leaves no half-started recording: the file
// opened for it goes, the instrument is sent back to Condition, and the window says so.
TEST_F(InstrumentPresence, AContinuousTheInstrumentRefusesLeavesNoRecordingBehind)
{
    ConnectInstrument();
    AcquisitionSide& side = Side();
    m_Simulator.RefuseCommand(kContinuousCommand);
    m_Simulator.ClearCommands();
    Menu(ID_Continuous, 1);
    EXPECT_FALSE(side.IsContinuous());
    EXPECT_FALSE(ContinuousChecked());
    EXPECT_FALSE(side.IsRecording());
    ASSERT_EQ(m_Boxes.boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.boxes[0].message,
              "Could not set continuous mode: the instrument did not take it. No recording was "
              "made ("
                  + m_RecordingPath.ToStdString() + " was removed).");
    EXPECT_FALSE(wxFileName::FileExists(m_RecordingPath));
    EXPECT_FALSE(wxFileName::FileExists(m_RecordingPath + RecordingSide::kDatabaseSuffix));
    EXPECT_EQ(m_Frame->GetTitle().Find(m_RecordingPath), wxNOT_FOUND) << m_Frame->GetTitle();
    EXPECT_NE(m_Frame->GetTitle(), "FSCV - Continuous");
    EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_GREEN);
    EXPECT_EQ(Lamp().GetState(), awxLed::STATE_ON);
    ASSERT_FALSE(m_Simulator.Commands().empty());
    EXPECT_EQ(m_Simulator.Commands().back().name, "Condition");
}

// The menu item and the tool mark themselves when clicked: a start the window refuses
// (a sweep changed under an open recording) takes the mark back.
TEST_F(InstrumentPresence, ARefusedContinuousLeavesItsMenuItemUnchecked)
{
    ConnectInstrument();
    AcquisitionSide& side = Side();
    m_Simulator.SetFramePeriodMs(10);
    Menu(ID_Continuous, 1);
    ASSERT_TRUE(side.IsRecording());
    Menu(ID_Continuous, 0); // streaming stops, the recording stays open
    ASSERT_FALSE(side.IsContinuous());
    side.GetControlPanel()->m_SweepPanel->m_HighField->SetValue(1.3);
    m_Frame->GetMainMenuBar()->Check(ID_Continuous, true); // as the click does
    Menu(ID_Continuous, 1);
    ASSERT_FALSE(m_Boxes.boxes.empty());
    EXPECT_EQ(m_Boxes.boxes.back().message, AcquisitionSide::kSweepChangeRefusal);
    EXPECT_FALSE(side.IsContinuous());
    EXPECT_FALSE(ContinuousChecked());
    EXPECT_EQ(m_Frame->GetTitle(), "FSCV - " + m_RecordingPath);
}

// Every way out of a loss while reconnecting: a recording stopped (reconnecting goes on,
// and the notice no longer speaks of the file), the run stopped, Disconnect, a file
// opened, a session loaded and the window closed. Once nothing reconnects, the lamp,
// the title, the status bar and the notice no longer say it does; the status bar says
// what holds.
TEST_F(InstrumentPresence, NothingSaysItReconnectsOnceNothingDoes)
{
    AcquisitionSide& side = Side();
    const wxString port = m_Pty.PortName();
    const std::string reviewed = m_Files.File("reviewed.fscv");
    WriteTriangleRecording(reviewed, 40, [](int r, int k) { return 100.0 + r + k * 0.01; });
    m_Frame->GetReview().SetFileChooser(
        [reviewed](const ReviewSide::FileRequest&) { return reviewed; });
    Menu(ID_Open);
    const std::string session = m_Files.File("reviewed.fscv_session");
    ASSERT_TRUE(m_Frame->GetReview().SaveSession(session));
    const wxString lossStatus = "No data from the instrument since ";

    ConnectInstrument();
    LoseTheInstrumentWhileRecording("first.fscv");
    {
        SCOPED_TRACE("the recording stopped: reconnecting goes on");
        Menu(ID_StopRecording);
        ASSERT_FALSE(side.IsRecording());
        EXPECT_TRUE(StatusText().Contains("; reconnecting to " + port)) << StatusText();
        EXPECT_EQ(m_Frame->GetTitle(), "FSCV - Continuous (no data from the instrument)");
        EXPECT_EQ(Lamp().GetState(), awxLed::STATE_BLINKING);
        ASSERT_TRUE(PumpUntil([&] { return side.GetLostNotice() != nullptr; }, 20s));
        const wxString notice = side.GetLostNotice()->GetText();
        EXPECT_TRUE(notice.Contains("goes on reconnecting")) << notice;
        EXPECT_FALSE(notice.Contains(m_RecordingPath)) << notice;
        EXPECT_TRUE(PumpUntil([] { return NoticeCount() == 1; }, 10s)) << NoticeCount();
    }
    {
        SCOPED_TRACE("the run stopped");
        Menu(ID_Continuous, 0);
        ASSERT_FALSE(side.IsContinuous());
        EXPECT_TRUE(side.IsInstrumentLost()) << "no sweep came back";
        EXPECT_TRUE(StatusText().StartsWith(lossStatus)) << StatusText();
        EXPECT_TRUE(
            StatusText().EndsWith("; the link to " + port + " is closed (Connect opens it again)"))
            << StatusText();
        EXPECT_EQ(Lamp().GetColour(), awxLed::COLOUR_YELLOW);
        EXPECT_NE(LogText().find("No longer reconnecting to " + port.ToStdString()),
                  std::string::npos);
        ExpectNothingSaysItReconnects();
    }
    {
        SCOPED_TRACE("a session loaded after the run stopped");
        const wxString cwd = wxGetCwd();
        ASSERT_TRUE(m_Frame->GetReview().LoadSession(session));
        wxSetWorkingDirectory(cwd); // the session's folder goes with the test
        ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), reviewed);
        EXPECT_EQ(StatusText(), "# Sweeps: 40");
        ExpectNothingSaysItReconnects();
        EXPECT_EQ(StatusText(), "# Sweeps: 40");
    }

    PlugInAndConnect();
    LoseTheInstrumentWhileRecording("second.fscv");
    {
        SCOPED_TRACE("Disconnect");
        m_Boxes.QueueAnswer(wxID_YES); // the recording may end
        Menu(ID_Disconnect);
        ASSERT_FALSE(side.IsConnected());
        ASSERT_FALSE(side.IsRecording());
        EXPECT_TRUE(StatusText().StartsWith(lossStatus)) << StatusText();
        EXPECT_TRUE(StatusText().EndsWith("; disconnected from " + port)) << StatusText();
        EXPECT_EQ(Lamp().GetState(), awxLed::STATE_OFF);
        EXPECT_EQ(m_Frame->GetTitle().Find("no data"), wxNOT_FOUND) << m_Frame->GetTitle();
        ExpectNothingSaysItReconnects();
    }

    PlugInAndConnect();
    LoseTheInstrumentWhileRecording("third.fscv");
    {
        SCOPED_TRACE("a file opened");
        Menu(ID_StopRecording);
        Menu(ID_Open);
        ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), reviewed);
        EXPECT_FALSE(side.IsConnected());
        EXPECT_EQ(StatusText(), "# Sweeps: 40");
        EXPECT_EQ(m_Frame->GetTitle(), "FSCV: " + reviewed);
        ExpectNothingSaysItReconnects();
    }

    PlugInAndConnect();
    LoseTheInstrumentWhileRecording("fourth.fscv");
    {
        SCOPED_TRACE("the window closed");
        CloseAndWait(m_Frame);
        EXPECT_FALSE(m_Frame);
        EXPECT_TRUE(PumpUntil([] { return NoticeCount() == 0; }, 10s));
        FSCV_BinaryFile file;
        EXPECT_TRUE(file.Open(m_RecordingPath.ToStdString())) << "the recording is complete";
    }
}
