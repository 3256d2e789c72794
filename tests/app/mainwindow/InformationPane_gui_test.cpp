// The "Information" pane beside the plots in a plain test frame: typed cursor
// values and dragged lines kept in step, the pair read-outs, and the
// background band on the colour plot read back from its pixels.

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "tests/app/mainwindow/TypedInput.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/WidgetEvents.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::SpinTo;
using fscv::test::TypeInto;

// Slot s stands at s * kPeriod seconds, so the ring covers 0 s up to 19 * 0.1 = 1.9 s. The
// expected times and indices in the tests below are worked out from these three values.
constexpr int kSlots = 20;
constexpr int kSamples = 100;
constexpr double kPeriod = 0.1;

// The full-path flag creates missing parent folders and lets the call succeed when the folder is
// already there, so repeated calls and repeated runs are fine.
wxString OutputFolder()
{
    wxString folder = wxFileName::GetTempDir() + "/fscv_information_pane";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

// Sums the absolute differences of the red, green and blue channels: 0 for equal colours, 765
// between black and white. Both points must lie inside the image.
int ColourDistance(const wxImage& image, wxPoint a, wxPoint b)
{
    return std::abs(image.GetRed(a.x, a.y) - image.GetRed(b.x, b.y))
         + std::abs(image.GetGreen(a.x, a.y) - image.GetGreen(b.x, b.y))
         + std::abs(image.GetBlue(a.x, a.y) - image.GetBlue(b.x, b.y));
}

wxPoint CanvasPixel(kgl_wxGLCanvas* canvas, const wxImage& image, double x, double y)
{
    const kglBox& box = canvas->viewport.viewBox;
    const double fx = (x - box.min.x) / (box.max.x - box.min.x);
    const double fy = (box.max.y - y) / (box.max.y - box.min.y);
    return wxPoint(int(fx * image.GetWidth()), int(fy * image.GetHeight()));
}

// Hosts the pane and the plots in a bare frame and forwards their control events to a dispatcher.
// A typed value therefore travels from the spin through the frame to the registered command, while
// a dragged line is imitated by calling the marker's Move methods.
class InformationPaneWindow : public ::testing::Test
{
protected:
    // The views come first because the pane is built on a reference to them. A failed ASSERT here
    // makes the framework skip the test body, but TearDown still runs.
    void SetUp() override
    {
        m_Frame =
            new wxFrame(nullptr, wxID_ANY, "information", wxDefaultPosition, wxSize(1200, 800));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        m_Views = std::make_unique<SweepViews>();
        m_Pane = std::make_unique<InformationPane>(*m_Views);
        sizer->Add(m_Pane->CreatePane(m_Frame), 0, wxEXPAND);
        sizer->Add(m_Views->CreatePlotsNotebookPane(m_Frame), 1, wxEXPAND);
        m_Frame->SetSizer(sizer);
        m_Views->RegisterCommands(m_Dispatcher);
        m_Pane->RegisterCommands(m_Dispatcher);
        // Events that no registered command takes are skipped, so that other handlers still get to
        // see them.
        const auto dispatch = [this](wxCommandEvent& e) {
            if (!m_Dispatcher.Dispatch(e))
                e.Skip();
        };
        // A wxSpinEvent is also a wxCommandEvent, so the integer spins can share the dispatch
        // lambda with the float spins and the value events bound below.
        m_Frame->Bind(wxEVT_SPINCTRL, [dispatch](wxSpinEvent& e) { dispatch(e); });
        m_Frame->Bind(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, dispatch);
        m_Frame->Bind(wxEVT_COMMAND_VALUE_UPDATED, dispatch);
        ASSERT_TRUE(fscv::test::ShowAndWait(m_Frame));
        // A shown frame does not yet mean a shown canvas, and the pixel tests read this canvas
        // back, so setup waits for it too.
        ASSERT_TRUE(
            PumpUntil([this] { return m_Views->GetIntensityPlot()->canvas->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        // Destroy on a top-level window only queues the deletion. Pumping events lets the windows
        // go while the pane and the views still exist; after that the pane goes before the views
        // it refers to.
        m_Frame->Destroy();
        PumpEvents();
        m_Pane.reset();
        m_Views.reset();
    }

    // kSlots sweeps of one current, so the colour plot is one colour.
    void FillFlatRing()
    {
        // Background removal and the median filter are off and one sweep is averaged, so earlier
        // settings cannot tint or smooth the flat data.
        SweepProcessor& processor = m_Views->GetProcessor();
        processor.SetRemoveBackground(false);
        processor.SetMedianFilter(false);
        processor.SetAverageCount(1);
        processor.SetSweepPeriod(kPeriod);
        ASSERT_TRUE(processor.SetSamplesPerSweep(kSamples));
        // The views and the pane are told the count separately: the first sizes the ring, the
        // second gives the sweep spins their upper limit of kSlots - 1.
        ASSERT_EQ(m_Views->SetSweepCount(kSlots), kSlots);
        m_Pane->SetSweepCount(kSlots);
        // Held until the helper returns, so that other code taking this lock never meets a
        // half-filled ring.
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < kSlots; ++s) {
            ComplexArray sweep;
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(-300.0);
            // Storing the raw samples does not process them, so the same sweep is also passed to
            // ProcessSweep and its strip of the surface is invalidated.
            processor.GetRing().Slot(s).samples = sweep;
            processor.ProcessSweep(s, sweep);
            processor.InvalidateSurfaceStrips(s);
        }
    }

    // Owned by the toolkit and released through Destroy in TearDown, never by delete.
    wxFrame* m_Frame = nullptr;
    std::unique_ptr<SweepViews> m_Views;
    // Declared after m_Views, so the pane would still be destroyed first if the resets in TearDown
    // were not reached.
    std::unique_ptr<InformationPane> m_Pane;
    CommandDispatcher m_Dispatcher;
    fscv::test::MessageBoxCatcher m_Boxes;
};

} // namespace

TEST(InformationPaneRules, DistanceIsAbsoluteAndFoldMirrorsTheFallingHalf)
{
    // The read-out text has three decimals and no sign, whichever of the two values is larger.
    EXPECT_EQ(InformationPane::Distance(0.0, 0.4), "0.400");
    EXPECT_EQ(InformationPane::Distance(0.9, 0.4), "0.500");
    EXPECT_EQ(InformationPane::Distance(0.4, 0.9), "0.500");
    // Above the turning point 1.4 a value is reflected: 2 * 1.4 - 1.6 = 1.2. Below it, 0.6 comes
    // back unchanged.
    EXPECT_DOUBLE_EQ(InformationPane::Fold(1.6, 1.4), 2.8 - 1.6);
    EXPECT_DOUBLE_EQ(InformationPane::Fold(0.6, 1.4), 0.6);
}

TEST_F(InformationPaneWindow, StartsWhereTheViewsPutTheirMarkers)
{
    // Each spin against the marker it moves, before anything is edited.
    const struct
    {
        // Names the pair in the failure message, since one loop checks them all.
        const char* name;
        double spin;
        double marker;
    } pairs[] = {
        {"voltage", m_Pane->GetVoltageLineSpin()->GetValue(),
         float(m_Views->GetVoltageLinePotential())},
        {"time line", double(m_Pane->GetTimeLineSpin()->GetValue()),
         float(m_Views->GetTimeLineSeconds())},
        {"background start", double(m_Pane->GetBackgroundStartSpin()->GetValue()),
         float(m_Views->GetBackgroundMarkers().GetFirst())},
        {"background end", double(m_Pane->GetBackgroundEndSpin()->GetValue()),
         float(m_Views->GetBackgroundMarkers().GetSecond())},
        {"X1", m_Pane->GetVoltammogramX1Spin()->GetValue(),
         float(m_Views->GetVoltammogramCursorsX().GetFirst())},
        {"X2", m_Pane->GetVoltammogramX2Spin()->GetValue(),
         float(m_Views->GetVoltammogramCursorsX().GetSecond())},
        {"Y1", m_Pane->GetVoltammogramY1Spin()->GetValue(),
         float(m_Views->GetVoltammogramCursorsY().GetFirst())},
        {"Y2", m_Pane->GetVoltammogramY2Spin()->GetValue(),
         float(m_Views->GetVoltammogramCursorsY().GetSecond())},
        {"I1", m_Pane->GetTimeI1Spin()->GetValue(),
         float(m_Views->GetCurrentCursorsI().GetFirst())},
        {"I2", m_Pane->GetTimeI2Spin()->GetValue(),
         float(m_Views->GetCurrentCursorsI().GetSecond())},
        {"T1", m_Pane->GetTimeT1Spin()->GetValue(),
         float(m_Views->GetCurrentCursorsT().GetFirst())},
        {"T2", m_Pane->GetTimeT2Spin()->GetValue(),
         float(m_Views->GetCurrentCursorsT().GetSecond())},
    };
    // The markers are compared as floats, so values such as 0.6 differ from the spin's double by a
    // few 1e-8, hence the tolerance. Sweep indices can be compared with marker positions in
    // seconds because in the start state index n stands at n s; after FillFlatRing, index 19
    // stands at 1.9 s.
    for (const auto& pair : pairs)
        EXPECT_NEAR(pair.spin, pair.marker, 1e-6) << pair.name;
    // The window's start state: voltage 0.6, sweep 25, background 1 .. 2.
    EXPECT_DOUBLE_EQ(m_Pane->GetVoltageLineSpin()->GetValue(), 0.6);
    EXPECT_EQ(m_Pane->GetTimeLineSpin()->GetValue(), SweepViews::kDefaultCurrentIndex);
    EXPECT_EQ(m_Pane->GetBackgroundStart(), SweepViews::kDefaultBackgroundStart);
    EXPECT_EQ(m_Pane->GetBackgroundEnd(), SweepViews::kDefaultBackgroundEnd);
    EXPECT_EQ(m_Pane->GetInjectStart(), SweepViews::kDefaultInjectStart);
    EXPECT_EQ(m_Pane->GetInjectEnd(), SweepViews::kDefaultInjectEnd);
    // The starting read-outs are short texts such as 0.4, not the three-decimal form that Distance
    // gives once a cursor has been changed.
    EXPECT_EQ(m_Pane->GetVoltammogramDXText()->GetLabel(), "0.4");
    EXPECT_EQ(m_Pane->GetVoltammogramDYText()->GetLabel(), "5");
    EXPECT_EQ(m_Pane->GetTimeDIText()->GetLabel(), "5");
    EXPECT_EQ(m_Pane->GetTimeDTText()->GetLabel(), "1");

    // The blit below copies whatever the screen shows, so the layout has to come to rest first.
    ASSERT_TRUE(fscv::test::PumpUntilSettled(m_Pane->GetPanel())) << "the pane kept moving";
    wxScreenDC screen;
    const wxRect rect = m_Pane->GetPanel()->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    wxMemoryDC dc(bitmap);
    dc.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // The bitmap must be released from the memory DC before it is converted to an image.
    dc.SelectObject(wxNullBitmap);
    EXPECT_TRUE(
        bitmap.ConvertToImage().SaveFile(OutputFolder() + "/information.png", wxBITMAP_TYPE_PNG));
    // Every label and control in one column pair, nothing cut off at the bottom.
    EXPECT_GE(rect.height, m_Pane->GetPanel()->GetBestSize().y);
}

TEST_F(InformationPaneWindow, TypedCursorsMoveTheLinesAndSetTheReadOuts)
{
    // X2 starts at 0.8, I2 at 10.
    TypeInto(m_Pane->GetVoltammogramX1Spin(), "1.3");
    // |1.3 - 0.8| = 0.5. X1 now lies to the right of X2, which is allowed: neither cursor is
    // pushed along or swapped.
    EXPECT_EQ(m_Pane->GetVoltammogramDXText()->GetLabel(), "0.500");
    EXPECT_FLOAT_EQ(float(m_Views->GetVoltammogramCursorsX().GetFirst()), 1.3f);
    EXPECT_FLOAT_EQ(float(m_Views->GetVoltammogramCursorsX().GetSecond()), 0.8f);
    // The band ends keep the order of the cursors and are not sorted, so it runs from 1.3 back to
    // 0.8.
    EXPECT_DOUBLE_EQ(m_Views->GetVoltammogramCursorsX().GetBandFrom(), 1.3);
    EXPECT_NEAR(m_Views->GetVoltammogramCursorsX().GetBandTo(), 0.8, 1e-6);

    TypeInto(m_Pane->GetVoltammogramY2Spin(), "-12.5");
    // A negative cursor value still gives a read-out without a sign.
    EXPECT_EQ(m_Pane->GetVoltammogramDYText()->GetLabel(), "12.500");
    EXPECT_FLOAT_EQ(float(m_Views->GetVoltammogramCursorsY().GetSecond()), -12.5f);

    TypeInto(m_Pane->GetTimeI1Spin(), "7.25");
    // I2 is still at 10, so the distance is 10 - 7.25 = 2.75.
    EXPECT_EQ(m_Pane->GetTimeDIText()->GetLabel(), "2.750");
    TypeInto(m_Pane->GetTimeT2Spin(), "0.4");
    // T1 stands at 1.0, so the distance is 1.0 - 0.4 = 0.6.
    EXPECT_EQ(m_Pane->GetTimeDTText()->GetLabel(), "0.600");
    EXPECT_FLOAT_EQ(float(m_Views->GetCurrentCursorsT().GetSecond()), 0.4f);
}

TEST_F(InformationPaneWindow, ValuesOutsideARangeAreClampedNeverStored)
{
    TypeInto(m_Pane->GetVoltageLineSpin(), "7");
    // The limit has to reach both sides: the pane's stored value and the line on the plot.
    EXPECT_DOUBLE_EQ(m_Pane->GetVoltageLinePos(), 5.0);
    EXPECT_FLOAT_EQ(float(m_Views->GetVoltageLinePotential()), 5.0f);
    TypeInto(m_Pane->GetTimeT1Spin(), "-3");
    // The time cursors accept 0 to 250, so -3 ends at the lower limit and 900 at the upper one.
    EXPECT_FLOAT_EQ(float(m_Views->GetCurrentCursorsT().GetFirst()), 0.0f);
    TypeInto(m_Pane->GetTimeT1Spin(), "900");
    EXPECT_FLOAT_EQ(float(m_Views->GetCurrentCursorsT().GetFirst()), 250.0f);

    // Sweep indices address slots 0 .. n - 1 of the ring.
    FillFlatRing();
    EXPECT_EQ(m_Pane->GetTimeLineSpin()->GetMax(), kSlots - 1);
    // 40 lies past the ring and must end as index 19, which puts the time line at 19 * 0.1 = 1.9
    // s.
    SpinTo(m_Pane->GetTimeLineSpin(), 40);
    EXPECT_EQ(m_Views->GetCurrentIndex(), kSlots - 1);
    EXPECT_NEAR(float(m_Views->GetTimeLineSeconds()), (kSlots - 1) * kPeriod, 1e-6);
}

TEST_F(InformationPaneWindow, DraggedLinesSetTheSpinsAndTheReadOuts)
{
    FillFlatRing();
    TypeInto(m_Pane->GetVoltammogramX1Spin(), "0");
    // The pane learns of a moved marker through events, so the test pumps until the spin agrees.
    // 1.25 is exact in float as well as double, which makes the == comparison sound.
    m_Views->GetVoltammogramCursorsX().MoveSecond(1.25);
    ASSERT_TRUE(PumpUntil([this] { return m_Pane->GetVoltammogramX2Spin()->GetValue() == 1.25; }));
    EXPECT_EQ(m_Pane->GetVoltammogramDXText()->GetLabel(), "1.250");
    // The cursor pair carries its own distance label on the plot, and this must show the same text
    // as the pane.
    EXPECT_EQ(m_Views->GetVoltammogramCursorsX().GetLabelText(), "1.250");

    // Past the last sweep selects the last slot.
    m_Views->MoveTimeLine(99.0);
    // 99 s at 0.1 s a sweep would be index 990, far beyond the ring, so the spin has to stop at
    // 19.
    ASSERT_TRUE(PumpUntil([this] { return m_Pane->GetTimeLineSpin()->GetValue() == kSlots - 1; }));
    EXPECT_EQ(m_Views->GetCurrentIndex(), kSlots - 1);

    // An injection end dragged before its start is stored swapped; the band keeps the drag.
    m_Views->GetInjectMarkers().MoveFirst(20.0);
    m_Views->GetInjectMarkers().MoveSecond(10.0);
    // The dragged end, 10, becomes the stored start once the pair is put in order, so the start is
    // what the wait looks at. Injection positions are taken as they stand and not divided by the
    // sweep period: 20 stays 20 although the ring ends at slot 19.
    ASSERT_TRUE(PumpUntil([this] { return m_Pane->GetInjectStart() == 10; }));
    EXPECT_EQ(m_Pane->GetInjectEnd(), 20);
    EXPECT_DOUBLE_EQ(m_Views->GetInjectMarkers().GetBandFrom(), 20.0);
    EXPECT_DOUBLE_EQ(m_Views->GetInjectMarkers().GetBandTo(), 10.0);
}

TEST_F(InformationPaneWindow, BackgroundSpinsMoveTheBandOnTheColourPlot)
{
    FillFlatRing();
    kgl_wxTimePlot* colour = m_Views->GetIntensityPlot();
    const double last = (kSlots - 1) * kPeriod;
    // The markers stand in front of the surface (z 19000): keep the plot's depth range.
    kglBox box = colour->canvas->viewport.viewBox;
    // The view spans exactly the time of the ring, 0 to 1.9 s, so both sampled points fall on
    // filled surface.
    box.min.x = 0.0f;
    box.max.x = float(last);
    box.min.y = -0.4f;
    box.max.y = 2.6f;
    colour->canvas->SetViewBox(box);
    // A cursor line crossing one of the sampled pixels would spoil the colour comparison.
    m_Views->SetColourPlotLinesShown(false);

    SpinTo(m_Pane->GetBackgroundStartSpin(), 4);
    SpinTo(m_Pane->GetBackgroundEndSpin(), 8);
    // Slots 4 and 8 stand at 4 * 0.1 = 0.4 s and 8 * 0.1 = 0.8 s.
    EXPECT_NEAR(m_Views->GetBackgroundMarkers().GetBandFrom(), 0.4, 1e-6);
    EXPECT_NEAR(m_Views->GetBackgroundMarkers().GetBandTo(), 0.8, 1e-6);
    const wxImage before = colour->canvas->GetScreenshot();
    // 0.6 s is the middle of the first band, 0.4 to 0.8 s, and 1.4 s the middle of the later one,
    // 1.2 to 1.6 s. Sampling the centres keeps the result clear of the band edges.
    const wxPoint inFirst = CanvasPixel(colour->canvas, before, 0.6, 1.0);
    const wxPoint inSecond = CanvasPixel(colour->canvas, before, 1.4, 1.0);
    // The ring holds a single current, so a difference between the two points has to come from the
    // band.
    EXPECT_GT(ColourDistance(before, inFirst, inSecond), 30);

    SpinTo(m_Pane->GetBackgroundStartSpin(), 12);
    SpinTo(m_Pane->GetBackgroundEndSpin(), 16);
    EXPECT_EQ(m_Pane->GetBackgroundStart(), 12);
    // The pixel positions worked out from the first image are used again here, which relies on the
    // canvas keeping its size and view box.
    const wxImage after = colour->canvas->GetScreenshot();
    EXPECT_TRUE(colour->GetScreenshot().SaveFile(OutputFolder() + "/background_band.png",
                                                 wxBITMAP_TYPE_PNG));
    // The band's shade moved from 0.6 s to 1.4 s; the plot under it is the same everywhere.
    EXPECT_LT(std::abs(after.GetRed(inSecond.x, inSecond.y) - before.GetRed(inFirst.x, inFirst.y)),
              10);
    EXPECT_LT(std::abs(after.GetRed(inFirst.x, inFirst.y) - before.GetRed(inSecond.x, inSecond.y)),
              10);
    EXPECT_GT(ColourDistance(after, inFirst, inSecond), 30);
}

TEST_F(InformationPaneWindow, SetBackgroundTakesTheSweepsTheMarkersStandAt)
{
    // Slot s holds the current -10 s; the ring's first sweep was taken long after 1970.
    FillFlatRing();
    SweepProcessor& processor = m_Views->GetProcessor();
    {
        // The inner block gives the lock back before the sweep times are updated and the commands
        // are dispatched.
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < kSlots; ++s) {
            ComplexArray sweep;
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(-10.0 * s);
            // Only the raw samples are replaced and ProcessSweep is not called again, so the
            // expected means show that the background is taken from the ring and not from the
            // earlier processed data at -300.
            processor.GetRing().Slot(s).samples = sweep;
        }
    }
    processor.UpdateSweepTimes(rzHighTime::FromSeconds(1.7e9 + 0.25));

    // Typed slots, then slots under dragged lines: the mean of the sweeps from the
    // start marker up to the end marker.
    const struct
    {
        // The end slot itself is left out. 5 to 10 averages slots 5..9, whose mean index 7 gives
        // -70, where including slot 10 would give -75. 7 to 17 averages 7..16, mean 11.5, so -115.
        // The reversed 12 and 3 are put in order and average 3..11, again -70.
        int start;
        int end;
        double mean;
    } cases[] = {{5, 10, -70.0}, {7, 17, -115.0}, {12, 3, -70.0}};
    for (const auto& c : cases) {
        SpinTo(m_Pane->GetBackgroundStartSpin(), c.start);
        SpinTo(m_Pane->GetBackgroundEndSpin(), c.end);
        // Sends the command as a menu choice would; the ASSERT also proves that a handler is
        // registered for it.
        wxCommandEvent command(wxEVT_MENU, ID_SetBackground);
        ASSERT_TRUE(m_Dispatcher.Dispatch(command));
        const ComplexArray background = processor.GetBackground();
        ASSERT_EQ(background.GetCount(), uint32_t(kSamples));
        // One sample is enough to check, because each slot holds the same value in all its
        // samples.
        EXPECT_NEAR(background.Get(0).re, c.mean, 1e-9) << c.start << ".." << c.end;
    }
    m_Views->GetBackgroundMarkers().MoveFirst(4 * kPeriod);
    m_Views->GetBackgroundMarkers().MoveSecond(6 * kPeriod);
    // The command reads the pane's slots, so both drags must have arrived before it is dispatched.
    ASSERT_TRUE(PumpUntil([this] { return m_Pane->GetBackgroundEnd() == 6; }));
    EXPECT_EQ(m_Pane->GetBackgroundStart(), 4);
    wxCommandEvent command(wxEVT_MENU, ID_SetBackground);
    ASSERT_TRUE(m_Dispatcher.Dispatch(command));
    // Markers at 0.4 s and 0.6 s select slots 4 and 5, mean 4.5, so -45.
    EXPECT_NEAR(processor.GetBackground().Get(0).re, -45.0, 1e-9);
}

TEST_F(InformationPaneWindow, SavedInjectionWindowPlacesTheMarkersAndFollowsTheDrag)
{
    FrameSettingsValues saved;
    saved.injectStart = 18; // stored the wrong way round by hand
    saved.injectEnd = 12;
    m_Pane->LoadSettings(saved);
    // Loading puts the pair in order before the markers are placed, so here the band runs forwards
    // from 12 to 18, unlike after a reversed drag, where it keeps the order of the drag.
    EXPECT_EQ(m_Pane->GetInjectStart(), 12);
    EXPECT_EQ(m_Pane->GetInjectEnd(), 18);
    EXPECT_FLOAT_EQ(float(m_Views->GetInjectMarkers().GetFirst()), 12.0f);
    EXPECT_FLOAT_EQ(float(m_Views->GetInjectMarkers().GetSecond()), 18.0f);
    EXPECT_DOUBLE_EQ(m_Views->GetInjectMarkers().GetBandFrom(), 12.0);
    EXPECT_DOUBLE_EQ(m_Views->GetInjectMarkers().GetBandTo(), 18.0);

    m_Views->GetInjectMarkers().MoveSecond(25.5);
    // The window is kept in whole numbers: a marker at 25.5 is stored as 25.
    ASSERT_TRUE(PumpUntil([this] { return m_Pane->GetInjectEnd() == 25; }));
    FrameSettingsValues written;
    // Saving must write the dragged end together with the corrected start, not the 18 and 12 that
    // were loaded.
    m_Pane->SaveSettings(written);
    EXPECT_EQ(written.injectStart, 12);
    EXPECT_EQ(written.injectEnd, 25);
}

TEST(InformationPaneSize, AtThePaneLayoutsBestSizeEveryRowScrollsIntoView)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "information size");
    SweepViews views;
    InformationPane pane(views);
    // The pane is a scrolled panel (its type info is not reliable across the
    // toolkit's template instances, so no dynamic_cast).
    auto* panel = static_cast<wxScrolled<wxPanel>*>(pane.CreatePane(frame));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    // Deliberately smaller than the rows need, so that the panel has something to scroll.
    frame->SetClientSize(223, 343);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    frame->Raise();
    ASSERT_TRUE(fscv::test::PumpUntilSettled(frame)) << "the pane kept moving";

    // The rows need more than the pane: the panel scrolls over all of them.
    const wxSize needed = panel->GetSizer()->GetMinSize();
    EXPECT_GE(panel->GetVirtualSize().y, needed.y);
    EXPECT_GE(panel->GetVirtualSize().x, needed.x);
    // Scroll counts in scroll units, not pixels, so the pixel height overshoots and the toolkit
    // stops at the end of the range.
    panel->Scroll(0, panel->GetVirtualSize().y);
    PumpEvents();
    // Scrolling moves the child windows, so this rectangle is relative to the visible part of the
    // panel: a y of at least 0 and a bottom within the client height mean that the last row is in
    // view.
    const wxRect last = pane.GetTimeDTText()->GetRect();
    EXPECT_GE(last.y, 0);
    EXPECT_LE(last.GetBottom(), panel->GetClientSize().y);

    // Through the shared grab: a blit from a screen context of the test's own, alive
    // while the frame went, left the next test's main window unpainted.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    // Saving as PNG needs a registered handler, which is added above if there is none yet.
    EXPECT_TRUE(fscv::test::GrabWindow(panel).SaveFile(OutputFolder() + "/information_scrolled.png",
                                                       wxBITMAP_TYPE_PNG));
    // The pumped events carry out the deletion while views and pane, both locals, are still alive.
    frame->Destroy();
    PumpEvents();
}

TEST(InformationPaneSize, EachLabelStandsCentredBesideItsControl)
{
    fscv::test::MessageBoxCatcher boxes;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "information rows");
    SweepViews views;
    InformationPane pane(views);
    wxWindow* panel = pane.CreatePane(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    // Leaves 20 pixels to spare in each direction, so no row is squeezed or scrolled while the
    // positions are measured.
    frame->SetClientSize(panel->GetSizer()->GetMinSize() + wxSize(20, 20));
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    ASSERT_TRUE(fscv::test::PumpUntilSettled(frame)) << "the pane kept moving";
    fscv::test::SaveWindowPng(panel, "information_rows");

    // The rows are label, control pairs: a label's middle is its control's middle,
    // for the spins as for the read-outs.
    const wxSizerItemList& items = panel->GetSizer()->GetChildren();
    // Each turn of the loop takes two items, so an odd count would step past the end of the list.
    ASSERT_EQ(items.size() % 2, 0u);
    int rows = 0;
    for (auto item = items.begin(); item != items.end(); ++item) {
        wxWindow* label = (*item)->GetWindow();
        // Moves the iterator on to the control; the loop header then moves it to the next label.
        wxWindow* control = (*++item)->GetWindow();
        // A spacer in the sizer has no window, and would also throw the pairing out of step.
        ASSERT_NE(label, nullptr);
        ASSERT_NE(control, nullptr);
        const wxRect labelRect = label->GetRect();
        const wxRect controlRect = control->GetRect();
        // Compares the vertical centres: a label at y 10 with height 16 and a control at y 6 with
        // height 24 both have their middle at 18. One pixel is allowed for rounding when the
        // heights differ by an odd amount.
        EXPECT_NEAR(labelRect.y + labelRect.height / 2.0, controlRect.y + controlRect.height / 2.0,
                    1.0)
            << label->GetLabel();
        // A read-out never touches its label.
        EXPECT_LT(labelRect.GetRight(), controlRect.x) << label->GetLabel();
        // Nothing of the label runs into the next row or the one above.
        EXPECT_GE(labelRect.y, controlRect.y) << label->GetLabel();
        // Together with the check on the top edge, this requires the control to be at least as
        // tall as its label.
        EXPECT_LE(labelRect.GetBottom(), controlRect.GetBottom()) << label->GetLabel();
        ++rows;
    }
    // Guards against an empty or shortened list passing unnoticed; adding or removing a row in the
    // pane means changing this number.
    EXPECT_EQ(rows, 16);
    frame->Destroy();
    PumpEvents();
}
