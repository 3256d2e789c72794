// What a user reads off the real main window, with the simulated instrument on a pty:
// playback moves the time line, its spin and the one voltammogram drawn; every resize
// of the ring reaches the sweep-index spins; the servo follows the injection band in
// seconds of the run; the "Settings" tool follows the connection; the status bar and
// the title tell what the views hold.
//
// Set FSCV_TEST_PNG_DIR to keep the pictures the tests take.

#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "plotting/gl/kgl_wxGradientColorPanel.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/StatusTicks.h"
#include "tests/app/mainwindow/TriangleRecording.h"
#include "tests/app/mainwindow/TypedInput.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ServoMoves.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/WidgetEvents.h"
#include "widgets/wxQuadSplitter.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

bool SameImage(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize()
        && std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

class WhatTheWindowShows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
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
            messages.QueueAnswer(wxID_NO); // unsaved live sweeps are let go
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
            if (recordingPath.empty())
                return int(wxID_CANCEL); // live runs go unrecorded
            files->SetPath(recordingPath);
            return int(wxID_OK);
        }
        if (onMessageBox)
            onMessageBox(dialog);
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
    void OpenRecording(const std::string& path)
    {
        frame->GetReview().SetFileChooser([path](const ReviewSide::FileRequest&) { return path; });
        Command(ID_Open);
        ASSERT_EQ(frame->GetReview().GetDataFileName(), path);
    }
    // A counted run of `cycles` sweeps from the instrument pane's cycle count.
    void CountedRun(int cycles)
    {
        k6230_ControlPanel* panel = frame->GetAcquisition().GetControlPanel();
        ASSERT_NE(panel, nullptr);
        panel->m_CycleSpin->SetValue(cycles);
        const int before = frame->GetAcquisition().GetSweepCount();
        Command(ID_SimpleRun);
        ASSERT_TRUE(PumpUntil(
            [&] {
                const int now = frame->GetAcquisition().GetSweepCount();
                return now >= cycles && now != before;
            },
            60s));
    }
    void TypeTimeLine(int slot)
    {
        frame->GetInformation().GetTimeLineSpin()->SetValue(slot);
        wxCommandEvent typed(wxEVT_SPINCTRL, ID_TimeLineSpin);
        frame->ProcessWindowEvent(typed);
    }
    double SlotSeconds(int slot)
    {
        SweepProcessor& processor = frame->GetViews().GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        return processor.GetRing().SecondsFromStart(slot);
    }
    // The per-sweep lines drawn by each plotter.
    std::vector<int> EnabledLines(bool secondary)
    {
        SweepViews& views = frame->GetViews();
        std::vector<int> enabled;
        for (int i = 0; i < views.GetLineCount(); ++i) {
            ComplexPlottableLine* line =
                secondary ? views.GetSecondaryLine(i) : views.GetVoltammogramLine(i);
            if (line != nullptr && line->IsEnabled())
                enabled.push_back(i);
        }
        return enabled;
    }
    bool ToolEnabled(int id)
    {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        wxToolBar* toolbar = frame->GetToolbars().FindToolbarOf(id);
        return toolbar != nullptr && toolbar->GetToolEnabled(id);
    }
    wxString StatusText() { return frame->GetMainStatusBar()->GetStatusText(); }

    TempDir home;
    TempDir dir;
    PtyPair pty;
    InstrumentSimulator simulator{pty};
    PtyPair servo;
    MessageBoxCatcher messages;
    std::function<void(wxDialog*)> onMessageBox;
    std::string recordingPath; // where a live run's file dialog records, if anywhere
    wxWeakRef<FSCV_wxFrame> frame;
    std::optional<ProgramHomeScope> m_Program;
};

} // namespace

// Play, Forward and Back step the one current sweep of the window: the time line and
// its spin move with them, both plotters draw that sweep alone and the colour plot
// changes; moving the time line is where playback goes on from.
TEST_F(WhatTheWindowShows, PlaybackStepsTheTimeLineItsSpinAndTheOneSweepDrawn)
{
    const std::string path = dir.File("played.fscv");
    fscv::test::WriteTriangleRecording(
        path, 80, [](int r, int k) { return 10.0 * r + std::sin(0.1 * k) * 50.0; });
    OpenRecording(path);
    SweepViews& views = frame->GetViews();
    SweepProcessor& processor = views.GetProcessor();
    wxSpinCtrl* timeLineSpin = frame->GetInformation().GetTimeLineSpin();
    const auto expectShown = [&](int slot) {
        EXPECT_EQ(views.GetCurrentIndex(), slot);
        EXPECT_EQ(timeLineSpin->GetValue(), slot);
        EXPECT_NEAR(views.GetTimeLineSeconds(), SlotSeconds(slot), 1e-4) << slot;
        EXPECT_EQ(processor.GetCursorSlot(), slot);
        EXPECT_EQ(EnabledLines(false), std::vector<int>{slot});
        EXPECT_EQ(EnabledLines(true), std::vector<int>{slot});
    };

    TypeTimeLine(10);
    Command(ID_Forward);
    expectShown(11);
    Command(ID_Back);
    Command(ID_Back);
    expectShown(9);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back);
    Command(ID_Back); // from slot 0 back to the last slot
    expectShown(49);
    // A dragged time line is where Forward goes on from.
    views.MoveTimeLine(SlotSeconds(30));
    wxCommandEvent dragged(wxEVT_COMMAND_VALUE_UPDATED, ID_TimeLine);
    frame->ProcessWindowEvent(dragged);
    Command(ID_Forward);
    expectShown(31);

    // Play: the tools follow, the time line moves on by itself and what is drawn changes.
    Command(ID_Play);
    EXPECT_FALSE(ToolEnabled(ID_Play));
    EXPECT_TRUE(ToolEnabled(ID_Pause));
    EXPECT_FALSE(ToolEnabled(ID_Forward));
    EXPECT_FALSE(ToolEnabled(ID_Back));
    wxWindow* intensity = views.GetQuadSplitter();
    ASSERT_TRUE(PumpUntil([&] { return views.GetCurrentIndex() != 31; }, 20s));
    const wxImage early = GrabWindow(intensity);
    SaveWindowPng(frame, "playback-early");
    const int earlyIndex = views.GetCurrentIndex();
    ASSERT_TRUE(
        PumpUntil([&] { return std::abs(views.GetCurrentIndex() - earlyIndex) >= 3; }, 20s));
    Command(ID_Pause);
    const wxImage later = GrabWindow(intensity);
    SaveWindowPng(frame, "playback-later");
    EXPECT_FALSE(SameImage(early, later));
    EXPECT_TRUE(ToolEnabled(ID_Play));
    expectShown(views.GetCurrentIndex());
    // Forward playback never shows the slots the inter-sweep average cannot fill.
    EXPECT_LT(views.GetCurrentIndex(), 50 - processor.GetAverageCount());
}

// Runs size the ring to their cycle count, a sweep-stim-sweep run to its sweeps: each
// resize reaches the sweep-index spins, clamps the current sweep into the ring and
// fits the legends to the new names.
TEST_F(WhatTheWindowShows, EveryResizeOfTheRingReachesTheSweepSpins)
{
    ConnectInstrument();
    simulator.SetFramePeriodMs(2);
    InformationPane& information = frame->GetInformation();
    SweepViews& views = frame->GetViews();
    const auto expectRing = [&](int slots) {
        ASSERT_EQ(views.GetRingSize(), slots);
        for (wxSpinCtrl* spin :
             {information.GetTimeLineSpin(), information.GetBackgroundStartSpin(),
              information.GetBackgroundEndSpin()}) {
            EXPECT_EQ(spin->GetMin(), 0);
            EXPECT_EQ(spin->GetMax(), slots - 1) << slots;
        }
        for (DefaultPlotter* plotter :
             {views.GetVoltammogramPlotter(), views.GetSecondaryPlotter()}) {
            wxClientDC dc(plotter->legend);
            dc.SetFont(plotter->legend->GetFont());
            const int longest = dc.GetTextExtent(wxString::Format("FSCV %d", slots - 1)).x;
            EXPECT_GE(plotter->GetSplitter()->GetSashPosition(), longest) << slots;
        }
    };

    CountedRun(200);
    expectRing(200);
    TypeTimeLine(150);
    EXPECT_EQ(information.GetTimeLineSpin()->GetValue(), 150);
    // The pane docked beside the plots for the picture (floating needs a window manager).
    wxAuiManager& manager = frame->GetPaneLayout().GetManager();
    manager.GetPane("Information").Show().Dock().Left().Layer(0).Row(0).Position(1);
    manager.Update();
    SaveWholeWindowPng(frame, "sweep-spins-200");

    CountedRun(20);
    expectRing(20);
    EXPECT_EQ(views.GetCurrentIndex(), 19);
    EXPECT_EQ(information.GetTimeLineSpin()->GetValue(), 19);
    EXPECT_NEAR(views.GetTimeLineSeconds(), SlotSeconds(19), 1e-4);

    SweepStimSweepCounts counts;
    counts.sweep1 = 30;
    counts.stim = 10;
    counts.sweep2 = 25;
    frame->GetAcquisition().GetSweepStimSweepPanel()->SetCounts(counts);
    const int before = frame->GetAcquisition().GetSweepCount();
    Command(ID_SweepStimSweep);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const int now = frame->GetAcquisition().GetSweepCount();
            return now >= 65 && now != before;
        },
        60s));
    expectRing(65);
}

// The injection band stands on the current trace in seconds; the servo takes the
// injection position for exactly the sweeps inside it, counted in seconds of the run
// across the wraps of the ring.
TEST_F(WhatTheWindowShows, TheServoFollowsTheInjectionBandInSecondsOfTheRun)
{
    ConnectInstrument();
    PeripheralsSide& side = frame->GetPeripherals();
    side.GetServoSide().GetServoConnectionPanel()->GetPortComboBox()->SetValue(servo.PortName());
    side.GetServoSide().ConnectServo();
    ASSERT_TRUE(side.GetServoSide().IsServoConnected());
    side.GetServoSide().GetServoPositionSlider()->SetValue(1800);
    Command(ID_ServoSetInjection);
    const uint16_t injection = side.GetServoSide().GetInjectPosition();
    const uint16_t buffer = side.GetServoSide().GetBufferPosition();
    ASSERT_NE(injection, buffer);
    ASSERT_EQ(frame->GetInformation().GetInjectStart(), 30);
    ASSERT_EQ(frame->GetInformation().GetInjectEnd(), 40);

    // A sweep every 100 ms on the time axis, sent as fast as the link takes them.
    k6230_SweepControlPanel* sweep = frame->GetAcquisition().GetControlPanel()->m_SweepPanel;
    sweep->m_PeriodField->SetValue(100.0);
    Click(sweep->m_SetupButton);
    simulator.SetFramePeriodMs(2);
    (void)ServoMoves(servo);

    Command(ID_Continuous);
    ASSERT_TRUE(frame->GetAcquisition().IsContinuous());
    ASSERT_TRUE(PumpUntil([&] { return frame->GetAcquisition().GetSweepCount() >= 450; }, 120s));
    Command(ID_Continuous);
    const std::vector<std::vector<uint8_t>> moves = ServoMoves(servo);
    ASSERT_GE(moves.size(), 450u);
    // Move i is sent after sweep i for the sweep that follows it, (i + 1) x 100 ms in.
    for (size_t i = 0; i < moves.size(); ++i) {
        const size_t next = i + 1;
        const bool inside = next >= 300 && next <= 400;
        ASSERT_EQ(moves[i], ServoBytes(inside ? injection : buffer)) << "move " << i;
    }
}

// The "Settings" tool of the connection toolbar is usable exactly while an instrument
// is connected; its menu twin always is.
TEST_F(WhatTheWindowShows, TheSettingsToolFollowsTheConnection)
{
    EXPECT_FALSE(ToolEnabled(ID_ShowSweepSettings));
    simulator.SetSilent(true);
    Command(ID_Connect);
    ASSERT_FALSE(frame->GetAcquisition().IsConnected());
    EXPECT_FALSE(ToolEnabled(ID_ShowSweepSettings));
    simulator.SetSilent(false);
    ConnectInstrument();
    EXPECT_TRUE(ToolEnabled(ID_ShowSweepSettings));
    EXPECT_TRUE(ToolEnabled(ID_Continuous)); // beside its neighbours
    Command(ID_Disconnect);
    EXPECT_FALSE(ToolEnabled(ID_ShowSweepSettings));
    EXPECT_TRUE(frame->GetMainMenuBar()->IsEnabled(ID_ShowSweepSettings));
}

// The status bar tells the sweeps the views hold: nothing left over from a connection
// that failed while its message was read, the file's own count once one is opened.
TEST_F(WhatTheWindowShows, TheStatusBarCountsTheSweepsShown)
{
    // The user reads the failure's message for a while; the timers run meanwhile.
    simulator.SetSilent(true);
    StatusTicks ticks(frame->GetAcquisition());
    onMessageBox = [&](wxDialog*) { EXPECT_TRUE(ticks.Pump(2)) << "the status timer stood"; };
    Command(ID_Connect);
    onMessageBox = nullptr;
    ASSERT_TRUE(messages.Saw("Unable to communication with selected device."));
    EXPECT_TRUE(ticks.Pump(2)) << "the status timer stood";
    EXPECT_EQ(StatusText(), "");

    const std::string path = dir.File("six-hundred.fscv");
    fscv::test::WriteTriangleRecording(path, 600, [](int r, int k) { return r + 0.01 * k; });
    OpenRecording(path);
    EXPECT_EQ(StatusText(), "# Sweeps: 600");
    SaveWholeWindowPng(frame, "status-file-open");
}

namespace {

// What the current views span, and what their axes and the colour pane show of it.
struct CurrentRanges
{
    kglBox voltammogram;        // the GL voltammogram's view: potentials and currents
    double voltammogramAxis[2]; // its current axis, lower and upper end
    float current[2];           // the current plot's currents
    double currentAxis[2];
    double plotterTop[2]; // the voltammogram plotter's, then the second one's
    double plotterHeight[2];
    float colour[2];      // the gradient's first and last stop
    double colourPane[2]; // the colour pane's lower and upper limit
};

CurrentRanges RangesShown(FSCV_wxFrame& frame)
{
    SweepViews& views = frame.GetViews();
    CurrentRanges r{};
    kgl_wxXYPlot* voltammogram = views.GetVoltammogramGLPlot();
    r.voltammogram = voltammogram->canvas->viewport.viewBox;
    r.voltammogramAxis[0] = voltammogram->valueAxis->lower;
    r.voltammogramAxis[1] = voltammogram->valueAxis->upper;
    kgl_wxXYPlot* current = views.GetCurrentPlot();
    r.current[0] = current->canvas->viewport.viewBox.min.y;
    r.current[1] = current->canvas->viewport.viewBox.max.y;
    r.currentAxis[0] = current->valueAxis->lower;
    r.currentAxis[1] = current->valueAxis->upper;
    int p = 0;
    for (DefaultPlotter* plotter : {views.GetVoltammogramPlotter(), views.GetSecondaryPlotter()}) {
        r.plotterTop[p] = plotter->GetViewport().top;
        r.plotterHeight[p] = plotter->GetViewport().height;
        ++p;
    }
    const kglGradientColor& gradient = views.GetColorGradient();
    r.colour[0] = gradient.stops.Get(0).position;
    r.colour[1] = gradient.stops.Get(gradient.GetStopCount() - 1).position;
    kgl_wxGradientColorPanel* pane = frame.GetColourPrint().GetGradientPanel();
    r.colourPane[0] = pane->lowerSpin->GetValue();
    r.colourPane[1] = pane->upperSpin->GetValue();
    return r;
}

void ExpectSameRanges(const CurrentRanges& shown, const CurrentRanges& expected)
{
    for (int axis : {0, 1}) {
        EXPECT_EQ(shown.voltammogram.min[axis], expected.voltammogram.min[axis]) << axis;
        EXPECT_EQ(shown.voltammogram.max[axis], expected.voltammogram.max[axis]) << axis;
    }
    for (int end : {0, 1}) {
        EXPECT_FLOAT_EQ(float(shown.voltammogramAxis[end]),
                        shown.voltammogram.min.y * (1 - end) + shown.voltammogram.max.y * end);
        EXPECT_EQ(shown.current[end], expected.current[end]) << end;
        EXPECT_FLOAT_EQ(float(shown.currentAxis[end]), shown.current[end]) << end;
        EXPECT_DOUBLE_EQ(shown.plotterTop[end], expected.plotterTop[end]) << end;
        EXPECT_DOUBLE_EQ(shown.plotterHeight[end], expected.plotterHeight[end]) << end;
        EXPECT_EQ(shown.colour[end], expected.colour[end]) << end;
        EXPECT_NEAR(shown.colourPane[end], shown.colour[end], 1e-3) << end;
    }
}

// Pixels of a canvas picture that pass the test.
int CountPixels(const wxImage& image, const std::function<bool(int, int, int)>& test)
{
    int count = 0;
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
        count += test(rgb[0], rgb[1], rgb[2]) ? 1 : 0;
    return count;
}

} // namespace

// A live run after a review goes back to the current and colour ranges live work had
// before the file was opened, the defaults after a fresh start, and shows its sweeps
// there: the colour plot in colour, the voltammogram and the current trace drawn. It is
// never fitted to its first sweeps: with the reviewed recording's background taken off
// they are noise, which every later sweep lies outside of. A zoom of the user's stays.
TEST_F(WhatTheWindowShows, ALiveRunAfterAReviewTakesBackTheRangesOfLiveWork)
{
    simulator.SetSweepShape(InstrumentSimulator::SweepShape::Voltammetry);
    simulator.SetFramePeriodMs(20);
    SweepViews& views = frame->GetViews();
    StatusTicks ticks(frame->GetAcquisition());
    const auto runLive = [&] {
        ConnectInstrument();
        Command(ID_Continuous);
        ASSERT_TRUE(frame->GetAcquisition().IsContinuous());
        // The whole ring holds live sweeps, the first ones long gone.
        const int sweeps = views.GetRingSize() + 30;
        ASSERT_TRUE(
            PumpUntil([&] { return frame->GetAcquisition().GetSweepCount() >= sweeps; }, 60s));
        // The views are drawn at the status ticks.
        ASSERT_TRUE(ticks.Pump(2)) << "the status timer stood";
    };
    // The review takes the background off the file's slots 1 and 2, the markers midway
    // in their slots (at the slots' own times they may fall on either side of a time
    // recorded a little late).
    const auto takeBackground = [&] {
        const double half = 0.5 * (SlotSeconds(1) - SlotSeconds(0));
        views.GetBackgroundMarkers().MoveFirst(SlotSeconds(1) + half);
        views.GetBackgroundMarkers().MoveSecond(SlotSeconds(3) + half);
        PumpEvents();
        Command(ID_SetBackground);
        EXPECT_GT(views.GetProcessor().GetBackground().GetCount(), 0u);
    };
    const auto expectSweepsDrawn = [&](const char* picture, bool currentTrace) {
        SCOPED_TRACE(picture);
        const wxImage colour = views.GetIntensityPlot()->canvas->GetScreenshot();
        const int white =
            CountPixels(colour, [](int r, int g, int b) { return r > 245 && g > 245 && b > 245; });
        EXPECT_LT(white, colour.GetWidth() * colour.GetHeight() / 10);
        // The voltammogram's black and dark green lines, the current trace's red one
        // (a line across the plot, some of it under the cursor bands).
        const wxImage voltammogram = views.GetVoltammogramGLPlot()->canvas->GetScreenshot();
        EXPECT_GT(CountPixels(voltammogram,
                              [](int r, int g, int b) { return r < 80 && g < 190 && b < 80; }),
                  voltammogram.GetWidth());
        if (currentTrace) {
            const wxImage current = views.GetCurrentPlot()->canvas->GetScreenshot();
            EXPECT_GT(CountPixels(current,
                                  [](int r, int g, int b) { return r > 200 && g < 80 && b < 80; }),
                      current.GetWidth() / 2);
        }
        SaveWholeWindowPng(frame, picture);
    };

    // A fresh start: live work in the defaults, recorded.
    const CurrentRanges defaults = RangesShown(*frame);
    const std::string recorded = dir.File("recorded.fscv");
    recordingPath = recorded;
    ASSERT_NO_FATAL_FAILURE(runLive());
    Command(ID_Continuous);
    Command(ID_StopRecording);
    recordingPath.clear();
    ExpectSameRanges(RangesShown(*frame), defaults);

    // Its review fits the views to the file's currents less its background; the run
    // after it goes back.
    OpenRecording(recorded);
    takeBackground();
    const CurrentRanges reviewed = RangesShown(*frame);
    EXPECT_NE(reviewed.voltammogram.max.y, defaults.voltammogram.max.y);
    EXPECT_NE(reviewed.colour[1], defaults.colour[1]);
    ASSERT_NO_FATAL_FAILURE(runLive());
    EXPECT_EQ(frame->GetTitle().Find(recorded), wxNOT_FOUND) << frame->GetTitle();
    ExpectSameRanges(RangesShown(*frame), defaults);
    // The defaults' current plot spans 2 nA: no room for a trace.
    expectSweepsDrawn("live-after-review-defaults", false);

    // The user's own limits for live work, typed while the sweeps come.
    kgl_wxXYPlot* voltammogram = views.GetVoltammogramGLPlot();
    TypeInto(voltammogram->valueAxis->lowerSpin, -30.0);
    TypeInto(voltammogram->valueAxis->upperSpin, 80.0);
    kgl_wxXYPlot* current = views.GetCurrentPlot();
    TypeInto(current->valueAxis->lowerSpin, -10.0);
    TypeInto(current->valueAxis->upperSpin, 60.0);
    kgl_wxGradientColorPanel* colourPane = frame->GetColourPrint().GetGradientPanel();
    TypeInto(colourPane->lowerSpin, -20.0);
    TypeInto(colourPane->upperSpin, 60.0);
    ASSERT_TRUE(ticks.Pump(1)) << "the status timer stood";
    const CurrentRanges typed = RangesShown(*frame);
    ASSERT_EQ(typed.voltammogram.max.y, 80.0f);
    ASSERT_EQ(typed.current[0], -10.0f);
    ASSERT_NEAR(typed.colour[1], 60.0f, 0.1f);
    Command(ID_Continuous);

    // Two reviews, then live work again: back to the typed limits.
    OpenRecording(recorded);
    OpenRecording(recorded);
    takeBackground();
    ASSERT_NO_FATAL_FAILURE(runLive());
    ExpectSameRanges(RangesShown(*frame), typed);
    expectSweepsDrawn("live-after-review-typed", true);

    // The user's zoom stays while the sweeps go on.
    kglBox zoomed = voltammogram->canvas->viewport.viewBox;
    zoomed.min.y = -3.0f;
    zoomed.max.y = 3.0f;
    voltammogram->canvas->SetViewBox(zoomed);
    const int seen = frame->GetAcquisition().GetSweepCount();
    ASSERT_TRUE(
        PumpUntil([&] { return frame->GetAcquisition().GetSweepCount() >= seen + 40; }, 20s));
    ASSERT_TRUE(ticks.Pump(2)) << "the status timer stood";
    EXPECT_EQ(voltammogram->canvas->viewport.viewBox.min.y, -3.0f);
    EXPECT_EQ(voltammogram->canvas->viewport.viewBox.max.y, 3.0f);
    Command(ID_Continuous);
}
