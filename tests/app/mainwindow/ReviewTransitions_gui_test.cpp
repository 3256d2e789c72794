// The moments between two states of the real main window, read as the user reads them
// (title, status bar, the plots' pixels): a file that fails to open, a connection made
// while a file is reviewed, a file just opened before any click.
//
// Set FSCV_TEST_PNG_DIR to keep the pictures the tests take.

#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/StatusTicks.h"
#include "tests/app/mainwindow/ConnectedMainWindow.h"
#include "tests/app/mainwindow/TriangleRecording.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/SweepProcessor.h"
#include "widgets/UserMessages.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/wxQuadSplitter.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

constexpr int kFileSamples = fscv::test::kTriangleSamples;

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A hump of about 400 nA over the sweep, rising with the record: inside the voltammogram
// plot's default range, different from sweep to sweep.
double Hump(int r, int k)
{
    return 100.0 + 3.0 * r + 300.0 * std::sin(M_PI * k / kFileSamples);
}

class ReviewTransitions : public ConnectedMainWindowTest
{
protected:
    void OpenWith(int command, const std::string& path)
    {
        m_Frame->GetReview().SetFileChooser(
            [path](const ReviewSide::FileRequest&) { return path; });
        Menu(command);
    }
    std::string StatusText() { return m_Frame->GetMainStatusBar()->GetStatusText().utf8_string(); }
    std::string StatusNote()
    {
        return m_Frame->GetMainStatusBar()->GetStatusText(kStatusNoteField).utf8_string();
    }
    int RingSize() { return m_Frame->GetViews().GetRingSize(); }
    double SampleOf(int slot, int k)
    {
        SweepProcessor& processor = m_Frame->GetViews().GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        const SweepRing& ring = processor.GetRing();
        return ring.Slot(slot).samples.GetCount() > uint32_t(k) ? ring.Slot(slot).samples.Get(k).re
                                                                : std::nan("");
    }
    // What the screen shows once the events pending have run, with no repaint asked.
    wxImage AsSeen(wxWindow* window)
    {
        const wxRect area(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
        EXPECT_TRUE(PumpUntilScreenStill(area)) << "the window kept changing";
        return GrabScreenAsIs(area);
    }
    // Pixels of the voltammogram plot as seen that its two sweep lines draw: those that
    // change when the plot is drawn again without them.
    int VoltammogramLinePixels()
    {
        SweepViews& views = m_Frame->GetViews();
        wxWindow* canvas = views.GetVoltammogramGLPlot()->canvas;
        const wxImage seen = AsSeen(canvas);
        kglGradientLine& forward = views.GetDisplay().GetForwardLine();
        kglGradientLine& reverse = views.GetDisplay().GetReverseLine();
        forward.Hide();
        reverse.Hide();
        const wxImage without = GrabWindow(canvas);
        forward.Show();
        reverse.Show();
        GrabWindow(canvas);
        return DifferingPixels(seen, without);
    }
    void SelectPage(int page)
    {
        m_Frame->GetViews().GetNotebook()->m_Notebook->SetSelection(size_t(page));
        PumpEvents();
    }

    TempDir m_Data;
};

} // namespace

// A file that cannot be opened is refused as a whole: the file reviewed before stays in
// the title, its count in the status bar, its sweeps in the ring and on the plots.
TEST_F(ReviewTransitions, AFailedOpenLeavesTheFileBeforeOnScreen)
{
    const std::string reviewed = m_Data.File("large.fscv");
    fscv::test::WriteTriangleRecording(reviewed, 600, Hump);
    OpenWith(ID_Open, reviewed);
    ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), reviewed);
    const wxString title = m_Frame->GetTitle();
    ASSERT_EQ(title, "FSCV: " + reviewed);
    ASSERT_EQ(StatusText(), "# Sweeps: 600");
    wxWindow* plots = m_Frame->GetViews().GetQuadSplitter();
    const wxImage before = GrabWindow(plots);
    const double sample = SampleOf(30, 50);
    const int ring = m_Frame->GetViews().GetRingSize();

    // A recording whose database is damaged, one of garbage, an empty one, a text file
    // with no table, a Tarheel file of garbage.
    const std::string brokenDatabase = m_Data.File("broken-db.fscv");
    fscv::test::WriteTriangleRecording(brokenDatabase, 80, [](int, int) { return 0.0; });
    WriteText(brokenDatabase + ".db3", std::string(4096, 'x'));
    WriteText(m_Data.File("garbage.fscv"), std::string(5000, '\x7f'));
    WriteText(m_Data.File("empty.fscv"), "");
    WriteText(m_Data.File("garbage.tsv"), "no\ttable\there\n");
    WriteText(m_Data.File("garbage.tarheel"), std::string(300, 'q'));
    struct Case
    {
        int command;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {ID_Open, brokenDatabase, "Unabled to open parameters database"},
        {ID_Open, m_Data.File("garbage.fscv"), "Unabled able to open datafile:  "},
        {ID_Open, m_Data.File("empty.fscv"), "Unabled able to open datafile:  "},
        {ID_Open, m_Data.File("garbage.tsv"), "Unabled to open data file:  "},
        {ID_OpenTarheel, m_Data.File("garbage.tarheel"), "Unable to open data file:  "},
    };
    bool saved = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_Boxes.boxes.clear();
        // What the window shows while the refusal is read.
        wxString titleDuringMessage;
        std::string statusDuringMessage;
        m_Boxes.SetDialogHandler([&](wxDialog*) {
            titleDuringMessage = m_Frame->GetTitle();
            statusDuringMessage = StatusText();
            if (!saved) {
                SaveWholeWindowPng(m_Frame, "failed-open-message");
                saved = true;
            }
            return int(wxID_NONE);
        });
        OpenWith(c.command, c.path);
        ASSERT_EQ(m_Boxes.boxes.size(), 1u);
        EXPECT_EQ(m_Boxes.boxes[0].message.rfind(c.message, 0), 0u) << m_Boxes.boxes[0].message;
        EXPECT_EQ(titleDuringMessage.utf8_string(), title.utf8_string());
        EXPECT_EQ(statusDuringMessage, "# Sweeps: 600");

        EXPECT_EQ(m_Frame->GetTitle().utf8_string(), title.utf8_string());
        EXPECT_EQ(StatusText(), "# Sweeps: 600");
        EXPECT_EQ(m_Frame->GetReview().GetDataFileName(), reviewed);
        EXPECT_TRUE(m_Frame->GetReview().GetOfflineReview().HasOpenFile());
        EXPECT_EQ(m_Frame->GetViews().GetRingSize(), ring);
        EXPECT_EQ(SampleOf(30, 50), sample);
        wxSpinCtrl* sweeps = m_Frame->GetToolbars().GetSweepsSpin();
        ASSERT_NE(sweeps, nullptr);
        EXPECT_TRUE(sweeps->IsEnabled());
        EXPECT_LT(DifferingPixels(before, GrabWindow(plots)), 50);
    }
    SaveWholeWindowPng(m_Frame, "failed-open-after");
}

// Connecting while a file is reviewed stops its playback; the file stays in the title,
// its count in the status bar and its sweeps on the plots until a run's sweeps replace
// them, and from then on the status bar counts the live sweeps.
TEST_F(ReviewTransitions, ConnectingWhileReviewingShowsTheFileUntilLiveSweepsReplaceIt)
{
    const std::string reviewed = m_Data.File("reviewed.fscv");
    fscv::test::WriteTriangleRecording(reviewed, 120, Hump);
    OpenWith(ID_Open, reviewed);
    ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), reviewed);
    const wxString title = "FSCV: " + reviewed;
    ASSERT_EQ(StatusText(), "# Sweeps: 120");
    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    SweepViews& views = m_Frame->GetViews();
    Menu(ID_Play);
    ASSERT_TRUE(acquisition.IsPlaying());
    ASSERT_TRUE(PumpUntil(
        [&] { return views.GetCurrentIndex() != SweepViews::kDefaultCurrentIndex; }, 20s));

    ConnectInstrument();
    EXPECT_FALSE(acquisition.IsPlaying());
    const int shown = views.GetCurrentIndex();
    const double sample = SampleOf(10, 50);
    // Two status ticks and more pass while the user looks.
    StatusTicks ticks(acquisition);
    ASSERT_TRUE(ticks.Pump(3)) << "the status timer stood";
    EXPECT_EQ(m_Frame->GetTitle().utf8_string(), title.utf8_string());
    EXPECT_EQ(StatusText(), "# Sweeps: 120");
    EXPECT_EQ(views.GetCurrentIndex(), shown);
    EXPECT_EQ(SampleOf(10, 50), sample);
    SaveWholeWindowPng(m_Frame, "connect-after-review");

    // A run: the moment it starts the window no longer names or counts the file.
    m_Simulator.SetFramePeriodMs(50);
    Menu(ID_Continuous);
    ASSERT_TRUE(acquisition.IsContinuous());
    EXPECT_EQ(m_Frame->GetTitle().Find(reviewed), wxNOT_FOUND) << m_Frame->GetTitle();
    EXPECT_NE(StatusText(), "# Sweeps: 120");
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 30; }, 30s));
    // The status bar counts them from then on.
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string text = StatusText();
            return text.rfind("# Sweeps: ", 0) == 0 && std::atoi(text.c_str() + 10) >= 30;
        },
        10s))
        << StatusText();
    SaveWholeWindowPng(m_Frame, "connect-after-review-live");
    Menu(ID_Continuous);
}

// A file just opened shows the voltammogram at its time line at once, whichever page is
// in front when it opens, and when the next file follows.
TEST_F(ReviewTransitions, AnOpenedFileShowsTheVoltammogramAtTheTimeLine)
{
    SweepViews& views = m_Frame->GetViews();
    struct Case
    {
        std::string name;
        int records;
        int pageInFront;
    };
    const Case cases[] = {{"sixty.fscv", 60, 0},
                          {"eighty-four.fscv", 84, 1},
                          {"again-sixty.fscv", 60, 3},
                          {"again-eighty-four.fscv", 84, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_Data.File(c.name);
        fscv::test::WriteTriangleRecording(path, c.records, Hump);
        SelectPage(c.pageInFront);
        OpenWith(ID_Open, path);
        ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), path);
        SelectPage(0);
        // The sweep drawn is the one at the time line.
        EXPECT_EQ(views.GetProcessor().GetCursorSlot(), views.GetCurrentIndex());
        EXPECT_EQ(m_Frame->GetInformation().GetTimeLineSpin()->GetValue(), views.GetCurrentIndex());
        EXPECT_GT(VoltammogramLinePixels(), 300);
        if (c.pageInFront == 3)
            SavePng(GrabScreenAsIs(m_Frame->GetScreenRect()), "reopened-before-click");
    }
}

// Open while the instrument streams: a file that cannot be opened leaves the run going as
// it was; one that opens is shown, the instrument left for it, and the status bar says so.
TEST_F(ReviewTransitions, OpenLeavesTheLiveInstrumentOnlyForAFileItShows)
{
    m_Frame->GetReview().SetCheckSave(false);
    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    ConnectInstrument();
    m_Simulator.SetFramePeriodMs(20);
    Menu(ID_Continuous);
    ASSERT_TRUE(acquisition.IsContinuous());
    ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 5; }, 20s));
    const wxString title = m_Frame->GetTitle();

    const std::string brokenDatabase = m_Data.File("broken-db.fscv");
    fscv::test::WriteTriangleRecording(brokenDatabase, 80, Hump);
    WriteText(brokenDatabase + ".db3", std::string(4096, 'x'));
    WriteText(m_Data.File("garbage.fscv"), std::string(5000, '\x7f'));
    WriteText(m_Data.File("garbage.tsv"), "no\ttable\there\n");
    for (const std::string& path :
         {brokenDatabase, m_Data.File("garbage.fscv"), m_Data.File("garbage.tsv")}) {
        SCOPED_TRACE(path);
        m_Boxes.boxes.clear();
        OpenWith(ID_Open, path);
        ASSERT_EQ(m_Boxes.boxes.size(), 1u);
        EXPECT_TRUE(acquisition.IsConnected());
        EXPECT_TRUE(acquisition.IsContinuous());
        EXPECT_EQ(m_Frame->GetTitle().utf8_string(), title.utf8_string());
        EXPECT_EQ(m_Frame->GetReview().GetDataFileName(), "");
        const int32_t sweeps = acquisition.GetSweepCount();
        EXPECT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= sweeps + 5; }, 20s))
            << "the run stood";
    }
    // The damaged database is named, with what is wrong with it.
    {
        m_Boxes.boxes.clear();
        OpenWith(ID_Open, brokenDatabase);
        ASSERT_EQ(m_Boxes.boxes.size(), 1u);
        const std::string& message = m_Boxes.boxes[0].message;
        EXPECT_NE(message.find(brokenDatabase + ".db3"), std::string::npos) << message;
        EXPECT_NE(message.find("file is not a database"), std::string::npos) << message;
    }

    const std::string reviewed = m_Data.File("run1.fscv");
    fscv::test::WriteTriangleRecording(reviewed, 60, Hump);
    m_Boxes.boxes.clear();
    OpenWith(ID_Open, reviewed);
    EXPECT_TRUE(m_Boxes.boxes.empty());
    EXPECT_EQ(m_Frame->GetReview().GetDataFileName(), reviewed);
    EXPECT_FALSE(acquisition.IsConnected());
    EXPECT_FALSE(acquisition.IsContinuous());
    EXPECT_EQ(StatusText(), "# Sweeps: 60");
    EXPECT_EQ(StatusNote(), "Disconnected from the instrument to review run1.fscv");
    SaveWholeWindowPng(m_Frame, "open-leaves-instrument");
}

// While the instrument runs (continuously, counted or sweep-stim-sweep), Load Session is
// refused before anything is asked or sent; with the instrument idle it loads.
TEST_F(ReviewTransitions, LoadSessionWaitsUntilNoRunIsActive)
{
    m_Frame->GetReview().SetCheckSave(false);
    const std::string session = m_Data.File("view.fscv_session");
    ASSERT_TRUE(m_Frame->GetReview().SaveSession(session));
    int asked = 0;
    m_Frame->GetReview().SetFileChooser([&](const ReviewSide::FileRequest&) {
        ++asked;
        return session;
    });
    AcquisitionSide& acquisition = m_Frame->GetAcquisition();
    ConnectInstrument();
    m_Simulator.SetFramePeriodMs(50);
    wxSpinCtrl* cycles = nullptr;
    for (wxWindow* child : acquisition.GetControlPanel()->GetChildren())
        if (child->GetId() == k6230_ControlPanel::ID_CYCLES && child->GetName() == "wxSpinCtrl")
            cycles = dynamic_cast<wxSpinCtrl*>(child);
    ASSERT_NE(cycles, nullptr);
    cycles->SetValue(200);
    acquisition.GetSweepStimSweepPanel()->SetCounts(SweepStimSweepCounts{100, 20, 100});
    for (int run : {ID_SimpleRun, ID_SweepStimSweep, ID_Continuous}) {
        SCOPED_TRACE(run);
        Menu(run);
        ASSERT_TRUE(PumpUntil([&] { return acquisition.GetSweepCount() >= 3; }, 20s));
        ASSERT_TRUE(acquisition.IsRunActive());
        m_Simulator.ClearCommands();
        m_Boxes.boxes.clear();
        Menu(ID_LoadSession);
        ASSERT_EQ(m_Boxes.boxes.size(), 1u);
        EXPECT_EQ(m_Boxes.boxes[0].message.rfind("The instrument is running.", 0), 0u)
            << m_Boxes.boxes[0].message;
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(m_Simulator.Commands().empty()) << "the running instrument was sent settings";
        // The run ends (Condition), and the next starts on an idle instrument.
        Menu(ID_Disconnect);
        ConnectInstrument();
    }
    m_Boxes.boxes.clear();
    ASSERT_FALSE(acquisition.IsRunActive());
    Menu(ID_LoadSession);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.front().message;
}

// A file opened after a text file of three columns gets a ring that draws it with the
// inter-sweep average; a file too short for the average says so, and what to change.
TEST_F(ReviewTransitions, AnOpenedFileIsDrawnOrTheWindowSaysWhyNot)
{
    SweepViews& views = m_Frame->GetViews();
    views.GetProcessor().SetAverageCount(5);
    std::string tsv = "3\t" + std::to_string(kFileSamples) + "\n";
    for (int k = 0; k < kFileSamples; ++k)
        tsv += std::to_string(-0.4 + 0.01 * k) + "\t1.0\t2.0\t3.0\n";
    const std::string text = m_Data.File("three.tsv");
    WriteText(text, tsv);
    OpenWith(ID_Open, text);
    ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), text);
    ASSERT_EQ(RingSize(), 3);
    EXPECT_NE(StatusNote().find("Set it to 2 or less (Filter Settings)"), std::string::npos)
        << StatusNote();

    const std::string sixty = m_Data.File("sixty.fscv");
    fscv::test::WriteTriangleRecording(sixty, 60, Hump);
    OpenWith(ID_Open, sixty);
    ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), sixty);
    EXPECT_EQ(StatusText(), "# Sweeps: 60");
    EXPECT_GT(RingSize(), 5);
    EXPECT_EQ(StatusNote(), "");
    {
        SweepProcessor& processor = views.GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        EXPECT_GT(processor.ShownSpanSeconds(), 0.0);
    }
    // The colour plot draws the surface (hues that no marker has).
    SelectPage(0);
    const wxImage colour = GrabWindow(views.GetIntensityPlot()->canvas);
    int hued = 0;
    for (int y = 0; y < colour.GetHeight(); ++y)
        for (int x = 0; x < colour.GetWidth(); ++x) {
            const int r = colour.GetRed(x, y), g = colour.GetGreen(x, y), b = colour.GetBlue(x, y);
            const bool red = r > 200 && g < 60 && b < 60;
            hued += !red && std::max({r, g, b}) - std::min({r, g, b}) > 80;
        }
    EXPECT_GT(hued, colour.GetWidth() * colour.GetHeight() / 4);
    SaveWholeWindowPng(m_Frame, "sixty-after-three");

    const std::string four = m_Data.File("four.fscv");
    fscv::test::WriteTriangleRecording(four, 4, Hump);
    OpenWith(ID_Open, four);
    ASSERT_EQ(m_Frame->GetReview().GetDataFileName(), four);
    EXPECT_EQ(RingSize(), 4);
    EXPECT_EQ(StatusNote(), "Plots over time empty: Inter-Sweep Average 5 needs 6 sweeps, 4 shown. "
                            "Set it to 3 or less (Filter Settings).");
}
