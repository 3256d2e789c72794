// The plots notebook in a plain test frame: its pages and tools as built,
// known sweeps read back from every view's pixels, and every command id of
// the views delivered through the frame to its handler.

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/SweepViewMath.h"
#include "app/mainwindow/SweepViews.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/WxTestSupport.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/PlotLegend.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/kwxMenu.h"
#include "widgets/wxQuadSplitter.h"
#include "widgets/wx_rzHighTimeControlPanel.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <set>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

// Even, so that every slot has a partner: ten pairs, whose currents run from -500 nA for pair 0 to
// 200 * 9 - 500 = 1300 nA for pair 9. With kPeriod the sweeps stand at 0.0 to 1.9 s.
constexpr int kSlots = 20;
constexpr int kSamples = 100;
constexpr double kPeriod = 0.1;

// Slots come in equal pairs, so the strip between the two lines of a pair
// has one colour: pair j carries 200 j - 500 nA.
double SlotCurrent(int slot)
{
    // The integer division puts an odd slot on the value of the even one before it: slots 6 and 7
    // both give 200 * 3 - 500 = 100 nA. Divided as doubles, each slot would have its own current
    // and no strip would have a single colour.
    return 200.0 * (slot / 2) - 500.0;
}

struct Pixel
{
    int r, g, b;
};

Pixel At(const wxImage& image, int x, int y)
{
    return Pixel{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Each channel is compared by itself and the tolerance is inclusive: with 40, (215, 40, 40) still
// counts as red, (255, 41, 0) does not. Alpha plays no part.
bool Near(const Pixel& p, const wxColour& c, int tolerance)
{
    return std::abs(p.r - c.Red()) <= tolerance && std::abs(p.g - c.Green()) <= tolerance
        && std::abs(p.b - c.Blue()) <= tolerance;
}

// Expects channels from 0 to 1 and rounds instead of cutting off, so 0.5 becomes 128. A channel
// above 1 would wrap in the cast: 1.01 gives 258, stored as 2.
wxColour ToColour(const kglColor& c)
{
    return wxColour((unsigned char)std::lround(c.red * 255),
                    (unsigned char)std::lround(c.green * 255),
                    (unsigned char)std::lround(c.blue * 255));
}

// Pixel column and row of a world point on a canvas showing its view box.
wxPoint CanvasPixel(kgl_wxGLCanvas* canvas, const wxImage& image, double x, double y)
{
    // The image has to be a shot of the canvas alone, since its whole width and height are taken
    // to be this box. The box must have an extent in both directions, or the divisions below have
    // no finite result.
    const kglBox& box = canvas->viewport.viewBox;
    const double fx = (x - box.min.x) / (box.max.x - box.min.x);
    // Image rows count downwards while y grows upwards, so the fraction is measured from the top
    // of the box. In a box from -700 to 1600, 100 nA lies at 1500 / 2300 = 0.652, which is row 391
    // of 600.
    const double fy = (box.max.y - y) / (box.max.y - box.min.y);
    // Truncation picks the pixel that contains the point. A point right on the right or bottom
    // edge gives an index one past the image, so callers pass points inside the box.
    return wxPoint(int(fx * image.GetWidth()), int(fy * image.GetHeight()));
}

// The rows of a column whose colour is within tolerance of c.
std::vector<int> RowsOf(const wxImage& image, int x, const wxColour& c, int tolerance)
{
    // Filled from top to bottom and left empty when the colour does not occur. The column is not
    // checked against the width, so x must lie inside the image.
    std::vector<int> rows;
    for (int y = 0; y < image.GetHeight(); ++y) {
        if (Near(At(image, x, y), c, tolerance))
            rows.push_back(y);
    }
    return rows;
}

// An empty list gives false, so a column without the wanted colour fails the caller's check. The
// slack is inclusive: 3 accepts rows 97 to 103 for row 100.
bool HasRowNear(const std::vector<int>& rows, int row, int slack)
{
    for (int r : rows) {
        if (std::abs(r - row) <= slack)
            return true;
    }
    return false;
}

wxString OutputFolder()
{
    wxString folder = wxFileName::GetTempDir() + "/fscv_sweep_views";
    // The full flag creates missing parents and accepts a folder that is already there, so each
    // saved picture can call this again. The result is not looked at here; a folder that cannot be
    // made shows up when SaveImage fails to write.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

class SweepViewsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Frame =
            new wxFrame(nullptr, wxID_ANY, "sweep views", wxDefaultPosition, wxSize(1200, 900));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_Views = std::make_unique<SweepViews>();
        m_Pane = m_Views->CreatePlotsNotebookPane(m_Frame);
        sizer->Add(m_Pane, 1, wxEXPAND);
        m_Frame->SetSizer(sizer);
        m_Views->RegisterCommands(m_Dispatcher);
        // Generic because the bindings below pass two event types, wxCommandEvent and wxSpinEvent.
        // An event the dispatcher does not take is skipped, so wxWidgets goes on looking for
        // another handler. Each binding holds its own copy, as this local is gone when the events
        // arrive.
        const auto dispatch = [this](auto& event) {
            if (!m_Dispatcher.Dispatch(event))
                event.Skip();
        };
        // Toolbar tools arrive here too, because wxEVT_TOOL is the same event type as wxEVT_MENU.
        // Command events climb from a child control through its parents, so one binding on the
        // frame serves the controls in the pane.
        m_Frame->Bind(wxEVT_MENU, [dispatch](wxCommandEvent& e) { dispatch(e); });
        m_Frame->Bind(wxEVT_CHECKBOX, [dispatch](wxCommandEvent& e) { dispatch(e); });
        m_Frame->Bind(wxEVT_COMBOBOX, [dispatch](wxCommandEvent& e) { dispatch(e); });
        m_Frame->Bind(wxEVT_SPINCTRL, [dispatch](wxSpinEvent& e) { dispatch(e); });
        // The tests read pixels back from GL canvases, so both the frame and the first page's
        // canvas must be on screen before a test body starts. A fatal failure here skips the body,
        // and TearDown still runs.
        ASSERT_TRUE(fscv::test::ShowAndWait(m_Frame));
        ASSERT_TRUE(
            PumpUntil([this] { return m_Views->GetIntensityPlot()->canvas->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        // Destroy only schedules the deletion of a top-level window, so events are pumped to let
        // it happen. The views are released last; the other way round the windows would outlive
        // the object that built them.
        m_Frame->Destroy();
        PumpEvents();
        m_Views.reset();
    }

    // kSlots known sweeps, processed as the worker does it.
    void FillRing()
    {
        // Median filter and background removal are off and the average covers a single sweep, so
        // the processed values equal the raw ones and the tests can expect SlotCurrent exactly.
        SweepProcessor& processor = m_Views->GetProcessor();
        processor.SetMedianFilter(false);
        processor.SetRemoveBackground(false);
        processor.SetAverageCount(1);
        processor.SetSweepPeriod(kPeriod);
        ASSERT_TRUE(processor.SetSamplesPerSweep(kSamples));
        // Must come before the slots are written: setting the count empties the values of the
        // lines, even when the count stays the same.
        ASSERT_EQ(m_Views->SetSweepCount(kSlots), kSlots);
        // Held to the end of the function, so the sweeps, the time plot and the cursor change as
        // one step for anyone else who takes this lock.
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < kSlots; ++s) {
            ComplexArray sweep;
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(SlotCurrent(s));
            // The ring keeps the raw sweep, and ProcessSweep gets the same values separately to
            // fill the views. Later tests take raw sweeps back out of the ring as input.
            processor.GetRing().Slot(s).samples = sweep;
            processor.ProcessSweep(s, sweep);
            processor.InvalidateSurfaceStrips(s);
        }
        // The sweeps are flat, so the trace would hold the same currents at another potential of
        // the sweep.
        processor.SetTracePotential(0.6);
        processor.RefreshTimePlot();
        // At 0.1 s per sweep, 0.7 s is slot 7, the sweep that the GL voltammogram is expected to
        // show. The cursor has to be placed before the voltammogram at it is drawn.
        processor.SetTimeCursor(7 * kPeriod);
        processor.ShowVoltammogramAtCursor();
    }

    void ShowPage(int page)
    {
        wxAuiNotebook* tabs = m_Views->GetNotebook()->m_Notebook;
        tabs->SetSelection(size_t(page));
        EXPECT_EQ(tabs->GetSelection(), page);
        // The casts give the branches one common type, as the pages hold canvases and a plotter.
        // The order matches the notebook's tabs, and an index other than 0, 1 or 2 waits for the
        // last page.
        wxWindow* shown = page == 0 ? static_cast<wxWindow*>(m_Views->GetIntensityPlot()->canvas)
                        : page == 1 ? static_cast<wxWindow*>(m_Views->GetSecondaryPlotter())
                        : page == 2 ? static_cast<wxWindow*>(m_Views->GetSurfacePlot()->canvas)
                                    : static_cast<wxWindow*>(m_Views->GetTimeCurrentPlot()->canvas);
        // Being on screen is not enough: a page that has not been laid out yet can still have no
        // width. The pump afterwards handles events that the change of page left waiting.
        ASSERT_TRUE(PumpUntil(
            [shown] { return shown->IsShownOnScreen() && shown->GetClientSize().x > 0; }));
        PumpEvents();
    }

    void SaveImage(const wxImage& image, const char* name)
    {
        // The pictures are for people to look at, and no test reads them back. An invalid image
        // ends the helper here, before anything tries to write it.
        ASSERT_TRUE(image.IsOk()) << name;
        EXPECT_TRUE(image.SaveFile(OutputFolder() + "/" + name, wxBITMAP_TYPE_PNG)) << name;
    }

    // The pane as the screen shows it (GL canvases included).
    wxImage GrabPane()
    {
        // Only for the pictures: the screen shows the new tab once it has settled.
        EXPECT_TRUE(fscv::test::PumpUntilSettled(m_Pane)) << "the pane kept moving";
        // Copies what the display shows inside the pane's rectangle, so a window lying over the
        // pane would appear in the picture.
        wxScreenDC screen;
        const wxRect rect = m_Pane->GetScreenRect();
        wxBitmap bitmap(rect.width, rect.height);
        wxMemoryDC dc(bitmap);
        dc.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
        // The bitmap has to be released from the memory DC before it is converted; while selected
        // it belongs to the DC.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    // Not owned by the fixture: wxWidgets deletes the frame after Destroy in TearDown, and the
    // pane goes with it as its child.
    wxFrame* m_Frame = nullptr;
    wxWindow* m_Pane = nullptr;
    std::unique_ptr<SweepViews> m_Views;
    CommandDispatcher m_Dispatcher;
    // Message boxes raised during a test are collected here. The command test ends by requiring
    // that there were none.
    fscv::test::MessageBoxCatcher m_Boxes;
};

// Runs without FillRing, so the expected values are those of a freshly built pane. A default
// changed in the views has to be changed here as well.
TEST_F(SweepViewsWindow, NotebookPagesPlottersAndMenusAsBuilt)
{
    wxAuiNotebook* tabs = m_Views->GetNotebook()->m_Notebook;
    ASSERT_EQ(tabs->GetPageCount(), 4u);
    const char* captions[] = {"Intensity", "Voltammograms", "3D", "T vs I"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->GetPageText(i), wxString(captions[i]));
    EXPECT_FALSE(m_Views->GetTimeControlPanel()->IsShown());
    // The hidden time control panel must leave no gap: the notebook takes the full height of the
    // pane.
    EXPECT_EQ(m_Views->GetNotebook()->GetSize().GetHeight(), m_Pane->GetClientSize().GetHeight());

    wxQuadSplitter* quad = m_Views->GetQuadSplitter();
    EXPECT_EQ(quad->GetWindow(1), m_Views->GetVoltammogramGLPlot());
    // The second quadrant holds a container whose first child is the current plot, whereas the
    // first quadrant is the voltammogram plot itself.
    EXPECT_EQ(quad->GetWindow(2)->GetChildren().GetFirst()->GetData(), m_Views->GetCurrentPlot());

    for (DefaultPlotter* plotter :
         {m_Views->GetVoltammogramPlotter(), m_Views->GetSecondaryPlotter()}) {
        const PlotViewport v = plotter->GetViewport();
        EXPECT_NEAR(v.left, -0.5, 1e-9);
        EXPECT_NEAR(v.right, 2.7, 1e-9);
        EXPECT_NEAR(v.top, 10.0, 1e-9);
        EXPECT_NEAR(v.bottom, -10.0, 1e-9);
        EXPECT_FALSE(plotter->menuEnabled);
        EXPECT_TRUE(plotter->IsLegendShown());
        EXPECT_EQ(plotter->GetLegendSide(), wxLEFT);
        // The legend is wide enough for its longest name.
        wxClientDC dc(plotter->legend);
        // Text is measured in the legend's own font; with the DC's default font the width could
        // differ from what is drawn.
        dc.SetFont(plotter->legend->GetFont());
        // The legend is on the left, so the sash position is the width it gets. The longest name
        // must fit with more than 16 pixels to spare.
        EXPECT_GT(plotter->GetSplitter()->GetSashPosition(), dc.GetTextExtent("FSCV 49").x + 16);
    }
    EXPECT_EQ(m_Views->GetLineCount(), SweepViews::kDefaultRingSize);
    // Line colours start at pure red for slot 0 and reach nearly full blue by slot 49. The lower
    // limit of 248 leaves room for rounding along the way.
    EXPECT_EQ(m_Views->GetVoltammogramLine(0)->GetPen().GetColour(), wxColour(255, 0, 0));
    EXPECT_GE(m_Views->GetVoltammogramLine(49)->GetPen().GetColour().Blue(), 248);
    EXPECT_EQ(m_Views->GetRemoveBackgroundCheck()->GetLabel(), "Remove Background?");
    EXPECT_FALSE(m_Views->GetRemoveBackgroundCheck()->GetValue());

    // Right-click menus: only "Add Annotation" on the colour and current plots,
    // none on the GL voltammogram, the plot's own on "T vs I".
    ASSERT_EQ(m_Views->GetIntensityPlot()->canvas->contextMenu, m_Views->GetIntensityMenu());
    EXPECT_EQ(m_Views->GetIntensityMenu()->GetMenuItemCount(), 1u);
    EXPECT_NE(m_Views->GetIntensityMenu()->FindItem(ID_AddAnnotationColorPlot), nullptr);
    ASSERT_EQ(m_Views->GetCurrentPlot()->canvas->contextMenu, m_Views->GetCurrentMenu());
    EXPECT_NE(m_Views->GetCurrentMenu()->FindItem(ID_AddAnnotationTimePlot), nullptr);
    EXPECT_EQ(m_Views->GetVoltammogramGLPlot()->canvas->contextMenu, nullptr);
    EXPECT_EQ(m_Views->GetTimeCurrentPlot()->canvas->contextMenu,
              &m_Views->GetTimeCurrentPlot()->rightClickMenu);

    // Toolbars.
    const auto toolIds = [](wxToolBar* toolbar) {
        // Separators and embedded controls also count as tools, so only the buttons are kept. The
        // ids stay in toolbar order, and the comparisons below therefore check the order as well
        // as the set.
        std::vector<int> ids;
        for (size_t i = 0; i < toolbar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* tool = toolbar->GetToolByPos(int(i));
            if (tool->IsButton())
                ids.push_back(tool->GetId());
        }
        return ids;
    };
    EXPECT_EQ(toolIds(m_Views->GetIntensityPlot()->toolbar), (std::vector<int>{2, 23, 24}));
    EXPECT_EQ(toolIds(m_Views->GetSurfacePlot()->toolbar),
              (std::vector<int>{2, 23, 24, ID_SurfaceResetView}));
    EXPECT_EQ(toolIds(m_Views->GetVoltammogramGLPlot()->toolbar),
              (std::vector<int>{2, 11, 10, 8, 23, 24, ID_SaveVoltammogramToTsv}));
    EXPECT_EQ(toolIds(m_Views->GetCurrentPlot()->toolbar),
              (std::vector<int>{2, 11, 10, 8, 23, 24, ID_SaveTimePlotToTsv}));
    EXPECT_EQ(toolIds(m_Views->GetTimeCurrentPlot()->toolbar),
              (std::vector<int>{2, 11, 4, 9, 7, 10, 8, 23, 24, ID_SaveTvsIToTsv}));
    EXPECT_TRUE(m_Views->GetCurrentPlot()->toolbar->GetToolState(2));
    EXPECT_EQ(m_Views->GetSurfaceModeCombo()->GetValue(), "Points");
    EXPECT_EQ(m_Views->GetSurfaceModeCombo()->GetCount(), 3u);

    // The GL voltammogram's and the colour plot's start-up views.
    const kglBox& gl = m_Views->GetVoltammogramGLPlot()->canvas->viewport.viewBox;
    EXPECT_FLOAT_EQ(gl.min.x, -0.4f);
    EXPECT_FLOAT_EQ(gl.max.x, 1.4f);
    EXPECT_FLOAT_EQ(gl.min.y, -500.0f);
    EXPECT_FLOAT_EQ(gl.max.y, 1500.0f);
    kgl_wxTimePlot* colour = m_Views->GetIntensityPlot();
    EXPECT_NEAR(colour->valueAxis->lower, -0.4, 1e-6);
    EXPECT_NEAR(colour->valueAxis->upper, 3.2, 1e-6);
    EXPECT_EQ(colour->valueAxis->labelFormat, "%0.3f");
    // These are the times the markers are drawn at. They also stand on slots 1 and 2, which the
    // command test uses when it sets the background.
    EXPECT_DOUBLE_EQ(m_Views->GetBackgroundMarkers().GetFirst(), 1.0);
    EXPECT_DOUBLE_EQ(m_Views->GetBackgroundMarkers().GetSecond(), 2.0);
    EXPECT_FALSE(m_Views->GetInjectMarkers().IsShown());
    EXPECT_FALSE(m_Views->GetStimMarkers().IsShown());
}

// Goes through the pages in turn and ends on the first. What is hidden to read clean pixels is
// shown again after each shot, because the last picture shows the pane as a user would see it.
TEST_F(SweepViewsWindow, EveryViewShowsTheKnownSweeps)
{
    FillRing();
    const double last = (kSlots - 1) * kPeriod;

    // Colour plot: the strip of pair j (slots 2j and 2j + 1) in the gradient's
    // colour of its current, at any potential.
    kgl_wxTimePlot* colour = m_Views->GetIntensityPlot();
    // A fixed box makes the pixel of each time and potential computable. Its z range goes far
    // beyond the currents of -500 to 1300 nA, so no strip is cut off in depth.
    colour->canvas->SetViewBox(kglBox(0.0f, -0.4f, -10000.0f, float(last), 2.6f, 10000.0f));
    // Lines and markers are drawn over the strips and could cover a sampled pixel.
    m_Views->SetColourPlotLinesShown(false);
    m_Views->GetBackgroundMarkers().SetShown(false);
    // Measurements use the canvas alone, as CanvasPixel needs. The shot of the whole plot is only
    // saved.
    const wxImage colourShot = colour->canvas->GetScreenshot();
    SaveImage(colour->GetScreenshot(), "intensity.png");
    for (int pair : {1, 4, 8}) {
        // Half a period past the even slot lies midway between the two partners. For pair 4 that
        // is 8.5 * 0.1 = 0.85 s, between slots 8 and 9, which both carry 300 nA.
        const double t = (2 * pair + 0.5) * kPeriod;
        for (double volts : {0.0, 1.0, 2.0}) {
            const wxPoint p = CanvasPixel(colour->canvas, colourShot, t, volts);
            // The expected colour comes from the gradient now in use, so the check holds for
            // whatever range it has; the tolerance of 10 allows for small differences in drawing.
            const wxColour expected =
                ToColour(m_Views->GetColorGradient().GetColor(float(SlotCurrent(2 * pair))));
            EXPECT_TRUE(Near(At(colourShot, p.x, p.y), expected, 10))
                << "pair " << pair << " at " << volts << " V: " << At(colourShot, p.x, p.y).r << ","
                << At(colourShot, p.x, p.y).g << "," << At(colourShot, p.x, p.y).b;
        }
    }
    m_Views->SetColourPlotLinesShown(true);
    m_Views->GetBackgroundMarkers().SetShown(true);

    // Current versus time: the red trace at each slot's time and current.
    kgl_wxXYPlot* current = m_Views->GetCurrentPlot();
    // Leaves a margin around the data, which runs from 0 to 1.9 s and from -500 to 1300 nA, so the
    // trace does not touch an edge.
    current->canvas->SetViewBox(
        kglBox(-0.1f, -700.0f, -10000.0f, float(last + 0.1), 1600.0f, 10000.0f));
    m_Views->GetCurrentCursorsI().SetBandShown(false);
    m_Views->GetCurrentCursorsT().SetBandShown(false);
    const wxImage currentShot = current->canvas->GetScreenshot();
    SaveImage(current->GetScreenshot(), "current_vs_time.png");
    for (int slot : {3, 10, 16}) {
        const double t = (slot + 0.5) * kPeriod; // inside the flat segment of a pair
        // The sampled time must lie between the partners, where the trace is level. Slot 10 is
        // even and uses 1.05 s, between slots 10 and 11; slot 3 is odd and goes back one period
        // from 0.35 to 0.25 s, between slots 2 and 3.
        const wxPoint p = CanvasPixel(current->canvas, currentShot, slot % 2 == 0 ? t : t - kPeriod,
                                      SlotCurrent(slot));
        // Markers draw over the data: a cursor line may cover one column of the trace.
        bool found = false;
        // Seven neighbouring columns are tried and one hit is enough. The trace is level here, so
        // the expected row is the same in all of them.
        for (int dx = -3; dx <= 3 && !found; ++dx)
            found = HasRowNear(RowsOf(currentShot, p.x + dx, *wxRED, 40), p.y, 3);
        EXPECT_TRUE(found) << "slot " << slot;
    }
    m_Views->GetCurrentCursorsI().SetBandShown(true);
    m_Views->GetCurrentCursorsT().SetBandShown(true);

    // GL voltammogram: the sweep at the time cursor (slot 7) as a black line.
    kgl_wxXYPlot* voltammogram = m_Views->GetVoltammogramGLPlot();
    const wxImage voltShot = voltammogram->canvas->GetScreenshot();
    SaveImage(voltammogram->GetScreenshot(), "voltammogram_gl.png");
    EXPECT_EQ(m_Views->GetProcessor().GetCursorSlot(), 7);
    // The start-up box, -500 to 1500, is still in place and already holds slot 7's 100 nA, which
    // lies 0.7 of the way down. The sweep is flat, so 0.2 V is as good as another potential.
    const wxPoint vp = CanvasPixel(voltammogram->canvas, voltShot, 0.2, SlotCurrent(7));
    EXPECT_TRUE(HasRowNear(RowsOf(voltShot, vp.x, *wxBLACK, 40), vp.y, 3));

    // Both plotters: slot 7's line in its own colour at its current.
    for (DefaultPlotter* plotter :
         {m_Views->GetVoltammogramPlotter(), m_Views->GetSecondaryPlotter()}) {
        // The viewport is a copy that takes effect only when it is set again. Top 1600 and height
        // 2300 reach down to -700, so every sweep's current is in view.
        PlotViewport v = plotter->GetViewport();
        v.SetTop(1600.0);
        v.SetHeight(2300.0);
        v.UpdatePerPixel();
        plotter->SetViewport(v);
    }
    ShowPage(1);
    // The page's lines take their values at its first paint.
    ASSERT_TRUE(PumpUntil([this] { return m_Views->GetDisplay().AreSecondLinesFilled(); }));
    for (DefaultPlotter* plotter :
         {m_Views->GetVoltammogramPlotter(), m_Views->GetSecondaryPlotter()}) {
        const wxBitmap bitmap = plotter->RenderBitmap();
        ASSERT_TRUE(bitmap.IsOk());
        const wxImage image = bitmap.ConvertToImage();
        const PlotViewport v = plotter->GetViewport();
        // The colour is taken from the first plotter's line for both plotters, so this also checks
        // that the second one uses the same colours.
        const wxColour slotColour = m_Views->GetVoltammogramLine(7)->GetPen().GetColour();
        // XToPixel counts from the plot area, but the rendered bitmap also has the y label to its
        // left, so the label's width is added. The row needs no such shift.
        const int column = v.XToPixel(1.0) + plotter->yLabel->GetSize().GetWidth();
        const int row = v.YToPixel(SlotCurrent(7));
        EXPECT_TRUE(HasRowNear(RowsOf(image, column, slotColour, 12), row, 3))
            << "slot colour " << slotColour.GetAsString().ToStdString();
    }
    SaveImage(m_Views->GetSecondaryPlotter()->RenderBitmap().ConvertToImage(), "voltammograms.png");

    // The 3-D page draws the surface on black, as points and as quads.
    ShowPage(2);
    m_Views->RescaleColourPlot();
    // Counts pixels that differ from black by more than 5 in at least one channel, as a measure of
    // how much of the surface is drawn.
    const auto litPixels = [](const wxImage& image) {
        int lit = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                lit += Near(At(image, x, y), *wxBLACK, 5) ? 0 : 1;
        return lit;
    };
    kgl_wxGLCanvas* surfaceCanvas = m_Views->GetSurfacePlot()->canvas;
    // The page's GL window is mapped a few event-loop turns after the tab changes.
    EXPECT_TRUE(PumpUntil([&] { return litPixels(surfaceCanvas->GetScreenshot()) > 100; }));
    // Taken afresh, since the wait above discards its own shots. It must come before the mode
    // changes, as the quads are compared with it.
    const wxImage pointsShot = surfaceCanvas->GetScreenshot();
    SaveImage(pointsShot, "surface3d_points.png");
    m_Views->SetSurfaceMode(2);
    const wxImage quadsShot = m_Views->GetSurfacePlot()->canvas->GetScreenshot();
    SaveImage(quadsShot, "surface3d_quads.png");
    EXPECT_GT(litPixels(pointsShot), 100);
    // Quads fill the areas between the points, so they must light more pixels than the points
    // alone.
    EXPECT_GT(litPixels(quadsShot), litPixels(pointsShot));
    ShowPage(3);
    SaveImage(m_Views->GetTimeCurrentPlot()->GetScreenshot(), "t_vs_i.png");
    ShowPage(0);
    m_Views->RequestRepaint(SweepViewHost::kAllViews);
    // True means the repaint went ahead; it would be false if another thread held the processor's
    // lock.
    EXPECT_TRUE(m_Views->RepaintViews());
    SaveImage(GrabPane(), "page_intensity.png");
}

// Strips keep only their sweep's values beside one shared axis: the colour
// plot and every mode of the 3-D view draw them pixel for pixel as strips
// that store whole points.
TEST_F(SweepViewsWindow, StripsDrawAsStripsOfStoredPoints)
{
    FillRing();
    SweepProcessor& processor = m_Views->GetProcessor();
    {
        rzMutexLocker lock(processor.GetLock());
        for (int s = 0; s < kSlots; ++s) {
            ComplexArray sweep;
            // The frequency grows with the slot, so neighbouring strips differ and each varies
            // along its length. A value put at the wrong place would change the picture, which
            // flat sweeps would not show.
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(SlotCurrent(s) + 400.0 * std::sin(0.37 * k * (s + 1)));
            // Only the processed values become waves; the ring still holds the flat sweeps of
            // FillRing.
            processor.ProcessSweep(s, sweep);
            processor.InvalidateSurfaceStrips(s);
        }
    }
    const double last = (kSlots - 1) * kPeriod;
    kgl_wxTimePlot* colour = m_Views->GetIntensityPlot();
    colour->canvas->SetViewBox(kglBox(0.0f, -0.4f, -10000.0f, float(last), 2.6f, 10000.0f));
    m_Views->SetColourPlotLinesShown(false);
    m_Views->GetBackgroundMarkers().SetShown(false);
    // Returns the colour plot and then the 3-D modes 0, 1 and 2, the same order as the file names
    // below. It starts by going to page 0, so both series take the same path through the pages.
    const auto shots = [&] {
        std::vector<wxImage> taken;
        ShowPage(0);
        taken.push_back(colour->canvas->GetScreenshot());
        ShowPage(2);
        for (int mode : {0, 1, 2}) {
            m_Views->SetSurfaceMode(mode);
            taken.push_back(m_Views->GetSurfacePlot()->canvas->GetScreenshot());
        }
        return taken;
    };
    // Done once, before the first series. Rescaling between the two could change colours or scale
    // and make equal strips look different.
    m_Views->RescaleColourPlot();
    const std::vector<wxImage> columns = shots();
    {
        rzMutexLocker lock(processor.GetLock());
        SweepDisplayViews& display = m_Views->GetDisplay();
        for (int s = 0; s < display.GetStripCount(); ++s) {
            // The points are read out of the strip into this copy and then written back, which
            // leaves the strip holding whole points instead of values beside the shared axis.
            kglGradientLine copy;
            copy.CopyPointsFrom(display.GetStrip(s));
            display.GetStrip(s).CopyPointsFrom(copy); // stored as points now
            // Tells the views that the strip has changed, so that the second series shows the
            // stored points and not an earlier drawing.
            processor.InvalidateSurfaceStrips(s);
        }
    }
    const std::vector<wxImage> stored = shots();
    const char* names[] = {"strips_colour_plot.png", "strips_3d_points.png", "strips_3d_lines.png",
                           "strips_3d_quads.png"};
    for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(names[i]);
        SaveImage(columns[i], names[i]);
        // A plain image in the colour of the top left pixel. The number of pixels that differ from
        // it tells how much was drawn, so two equally blank shots cannot pass as a match.
        wxImage plain(columns[i].GetSize());
        plain.SetRGB(wxRect(plain.GetSize()), columns[i].GetRed(0, 0), columns[i].GetGreen(0, 0),
                     columns[i].GetBlue(0, 0));
        EXPECT_GT(fscv::test::DifferingPixels(columns[i], plain, 0), 1000); // something drawn
        EXPECT_EQ(fscv::test::DifferingPixels(columns[i], stored[i], 0), 0);
    }
}

// The "Voltammograms" page holds no line values until it is shown; then its
// lines show the processed sweeps and follow every new one. A resize to the
// same size keeps the line objects, emptied.
TEST_F(SweepViewsWindow, SecondPlotterLinesAreFilledWhenItsPageIsShown)
{
    FillRing();
    // Copies the values while holding the lock, because processing writes to the same lines. It
    // takes the lock itself, so it is called only after the block below has let go of its own.
    const auto values = [this](ComplexPlottableLine* line) {
        rzMutexLocker lock(m_Views->GetProcessor().GetLock());
        return line->GetYValues();
    };
    const std::vector<double> slot3(size_t(kSamples), SlotCurrent(3));
    EXPECT_EQ(values(m_Views->GetVoltammogramLine(3)), slot3);
    EXPECT_TRUE(values(m_Views->GetSecondaryLine(3)).empty());
    EXPECT_FALSE(m_Views->GetDisplay().AreSecondLinesFilled());

    ShowPage(1);
    // The lines are filled at the page's first paint, which may come after the tab has changed, so
    // the values are polled.
    ASSERT_TRUE(PumpUntil([&] { return values(m_Views->GetSecondaryLine(3)) == slot3; }));
    {
        SweepProcessor& processor = m_Views->GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        processor.ProcessSweep(3, processor.GetRing().Slot(5).samples);
    }
    EXPECT_EQ(values(m_Views->GetSecondaryLine(3)),
              std::vector<double>(size_t(kSamples), SlotCurrent(5)));

    ComplexPlottableLine* kept = m_Views->GetSecondaryLine(3);
    EXPECT_EQ(m_Views->SetSweepCount(kSlots), kSlots);
    EXPECT_EQ(m_Views->GetSecondaryLine(3), kept);
    EXPECT_TRUE(values(kept).empty());
    EXPECT_TRUE(values(m_Views->GetVoltammogramLine(3)).empty());
    // One entry for each sweep, plus two more that are not sweeps: 22 for 20 slots.
    EXPECT_EQ(m_Views->GetSecondaryPlotter()->legend->GetItems().size(), size_t(kSlots + 2));
}

// First shrinks the ring and compares the counts, then plays the worker by holding the lock in a
// second thread while this one paints.
TEST_F(SweepViewsWindow, AResizeKeepsTheLinesInStepAndAPaintNeverWaitsForTheWorker)
{
    FillRing();
    EXPECT_EQ(m_Views->GetLineCount(), kSlots);
    const size_t before = m_Views->GetSecondaryPlotter()->plotter->GetObjects().size();
    EXPECT_EQ(m_Views->SetSweepCount(5), 5);
    EXPECT_EQ(m_Views->GetLineCount(), 5);
    // Going from 20 to 5 slots must remove exactly 15 objects, the dropped lines, and leave the
    // plotter's other objects alone.
    EXPECT_EQ(m_Views->GetSecondaryPlotter()->plotter->GetObjects().size(), before - (kSlots - 5));
    // A strip joins two neighbouring sweeps, so five sweeps make four strips.
    EXPECT_EQ(m_Views->GetColorSurface().GetStripCount(), 4u);
    EXPECT_EQ(m_Views->GetSurface3D().GetStripCount(), 4u);
    EXPECT_EQ(m_Views->GetSecondaryLine(4)->GetPen().GetColour(),
              m_Views->GetVoltammogramLine(4)->GetPen().GetColour());
    // An index past the last line gives null, so the dropped lines cannot be reached through the
    // getter.
    EXPECT_EQ(m_Views->GetSecondaryLine(5), nullptr);

    // The worker holds the lock: a paint goes ahead and marks its view again,
    // the status timer's repaint gives up at once and keeps the marks.
    ShowPage(1);
    // Clears marks left from before, so that a plotter mark found later comes from a paint made
    // while the lock was held.
    m_Views->RepaintViews();
    // The first flag tells this thread that the lock is taken, the second tells the worker to let
    // go.
    std::atomic<bool> held{false}, release{false};
    std::thread worker([&] {
        rzMutexLocker lock(m_Views->GetProcessor().GetLock());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    // Not an ASSERT: returning early would destroy a thread that can still be joined, which ends
    // the program. Execution has to get to the release and the join below.
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return held.load(); }))
        << "the worker never took the lock";
    PlotterWindow* window = m_Views->GetSecondaryPlotter()->plotter;
    // The paint arrives when the display gets to it: ask again until it has come.
    EXPECT_TRUE(PumpUntil(
        [&] {
            // Refresh marks the window and Update asks for the paint at once. If the paint waited
            // for the lock, the test would hang here, because only this thread can tell the worker
            // to let go.
            window->Refresh(false);
            window->Update();
            return (m_Views->GetPendingRepaints() & SweepViewHost::kPlotters) != 0;
        },
        std::chrono::seconds(10)));
    EXPECT_FALSE(m_Views->RepaintViews());
    release = true;
    worker.join();
    // With the lock free again, the same call succeeds and clears the marks that the refused one
    // kept.
    EXPECT_TRUE(m_Views->RepaintViews());
    EXPECT_EQ(m_Views->GetPendingRepaints(), 0u);
}

// Each view command id, delivered as its control delivers it, reaches its action.
TEST_F(SweepViewsWindow, EveryViewCommandReachesItsHandler)
{
    FillRing();
    SweepProcessor& processor = m_Views->GetProcessor();
    // ProcessEvent runs the handlers before it returns, so the effect can be checked on the next
    // line.
    const auto send = [this](wxEvent& event) { m_Frame->GetEventHandler()->ProcessEvent(event); };
    // The event's integer carries the check state of a menu item, 0 when the caller gives none.
    const auto menu = [&](int id, int checked = 0) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked);
        event.SetEventObject(m_Frame);
        send(event);
    };
    const auto spin = [&](int id, int value) {
        wxSpinEvent event(wxEVT_SPINCTRL, id);
        event.SetInt(value);
        send(event);
    };

    // A background is set first, as clearing an empty one would prove nothing. For the same reason
    // background removal is switched on before the next command turns it off.
    processor.SetBackground(processor.GetRing().Slot(4).samples);
    menu(ID_ZeroBackground);
    EXPECT_EQ(processor.GetBackground().GetCount(), 0u);

    processor.SetRemoveBackground(true);
    menu(ID_RemoveBackground, 0);
    EXPECT_FALSE(processor.GetRemoveBackground());

    // The markers stand on their slots, 1 and 2, whatever times they were drawn at: the
    // sweep of slot 1 (the end marker's slot left out), and the markers move to the
    // times of those slots (0.1 s and 0.2 s).
    menu(ID_SetBackground);
    ASSERT_EQ(processor.GetBackground().GetCount(), unsigned(kSamples));
    // Slot 1 belongs to pair 0, so the background is -500 nA.
    EXPECT_NEAR(processor.GetBackground().Get(0).re, SlotCurrent(1), 1e-9);
    EXPECT_NEAR(m_Views->GetBackgroundMarkers().GetFirst(), 0.1, 1e-4);
    EXPECT_NEAR(m_Views->GetBackgroundMarkers().GetSecond(), 0.2, 1e-4);

    // The command flips the present setting, so the result is compared with the value read just
    // before.
    const bool median = processor.GetMedianFilter();
    menu(ID_MedianFilter);
    EXPECT_NE(processor.GetMedianFilter(), median);

    spin(ID_InterSweepAverageSpin, 4);
    EXPECT_EQ(processor.GetAverageCount(), 4);
    processor.SetMedianFilter(false);
    spin(ID_PerSweepMedianSpin, 21);
    EXPECT_EQ(processor.GetMedianWidth(), 21);

    // The 3-D page's combo box and "Reset" tool, from their own controls.
    wxComboBox* combo = m_Views->GetSurfaceModeCombo();
    // Selecting an entry from code sends no event, so the event is built by hand and sent from the
    // combo box, from where it climbs to the frame.
    combo->SetSelection(2);
    wxCommandEvent comboEvent(wxEVT_COMBOBOX, ID_SurfaceModeCombo);
    comboEvent.SetInt(2);
    comboEvent.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(comboEvent);
    EXPECT_EQ(m_Views->GetSurface3D().stripPrimitive, 7);
    // Turned away from zero so that the reset has something to undo.
    m_Views->GetSurfaceRotationGroup().Transform().firstRotation.angle = 30.0f;
    m_Views->GetSurfaceRotationGroup().Transform().Update();
    wxCommandEvent reset(wxEVT_TOOL, ID_SurfaceResetView);
    reset.SetEventObject(m_Views->GetSurfacePlot()->toolbar);
    m_Views->GetSurfacePlot()->toolbar->GetEventHandler()->ProcessEvent(reset);
    EXPECT_FLOAT_EQ(m_Views->GetSurfaceRotationGroup().Transform().firstRotation.angle, 0.0f);

    // Takes the upper limit first. A range of 0 to 1 is far from the sweeps' currents, so the
    // check below can pass only if the command sets the gradient anew.
    m_Views->GetColorGradient() = MakeDefaultGradient(1.0f, 0.0f);
    menu(ID_AutoscaleCurrent);
    // The gradient and the current axes now span the surface's currents.
    const kglBox& bounds = m_Views->GetColorSurface().bounds;
    ASSERT_LT(bounds.min.z, bounds.max.z);
    const kglGradientColor expected = MakeDefaultGradient(bounds.max.z, bounds.min.z);
    // Both ends and the middle are compared as 8-bit colours, which covers the range as well as
    // the steps within it.
    for (float value : {bounds.min.z, 0.5f * (bounds.min.z + bounds.max.z), bounds.max.z})
        EXPECT_EQ(ToColour(m_Views->GetColorGradient().GetColor(value)),
                  ToColour(expected.GetColor(value)));
    EXPECT_FLOAT_EQ(m_Views->GetCurrentPlot()->canvas->viewport.viewBox.max.y, bounds.max.z);
    EXPECT_FLOAT_EQ(m_Views->GetVoltammogramGLPlot()->canvas->viewport.viewBox.min.y, bounds.min.z);

    wxCheckBox* check = m_Views->GetRemoveBackgroundCheck();
    // Like the combo box, the check box sends no event when it is set from code.
    check->SetValue(true);
    wxCommandEvent checkEvent(wxEVT_CHECKBOX, ID_RemoveBackgroundCheck);
    checkEvent.SetInt(1);
    checkEvent.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(checkEvent);
    EXPECT_TRUE(m_Views->GetShowBackgroundView());
    EXPECT_TRUE(processor.GetShowProcessedInFirstLine());

    // The ring resized from the spin is reloaded, under the busy cursor.
    struct : SweepViewsListener
    {
        int reloads = 0;
        bool busyWhileResized = false;
        // The cursor state is recorded inside the callback because the busy cursor is gone again
        // by the time the command returns.
        void OnRingResized(int) override { busyWhileResized = wxIsBusy(); }
        bool ReloadRing() override
        {
            ++reloads;
            return false;
        }
    } listener;
    m_Views->SetListener(&listener);
    spin(ID_SweepCountSpin, 30);
    EXPECT_EQ(m_Views->GetRingSize(), 30);
    EXPECT_EQ(m_Views->GetLineCount(), 30);
    EXPECT_EQ(listener.reloads, 1);
    EXPECT_TRUE(listener.busyWhileResized);
    EXPECT_FALSE(wxIsBusy());
    // The listener is local to this test while the views live on until TearDown, so the pointer
    // must be taken back before the function ends.
    m_Views->SetListener(nullptr);

    // Zoom tools of both plotters; the second plotter's ids act 27 lower.
    const int tools[] = {PlotZoomTool::None,    PlotZoomTool::Box,      PlotZoomTool::ZoomIn,
                         PlotZoomTool::ZoomOut, PlotZoomTool::ZoomOutX, PlotZoomTool::ZoomOutY,
                         PlotZoomTool::BandX,   PlotZoomTool::BandY,    PlotZoomTool::Pan};
    for (int tool : tools) {
        // The first plotter's command ids are the tool values themselves, so they can be sent
        // unchanged. The second plotter's events start at its own toolbar, which also tests their
        // way up to the frame.
        menu(tool);
        EXPECT_EQ(m_Views->GetVoltammogramPlotter()->controller->GetTool(), tool);
        wxCommandEvent toolEvent(wxEVT_TOOL, tool + 27);
        toolEvent.SetEventObject(m_Views->GetSecondaryToolBar());
        m_Views->GetSecondaryToolBar()->GetEventHandler()->ProcessEvent(toolEvent);
        EXPECT_EQ(m_Views->GetSecondaryPlotter()->controller->GetTool(), tool) << tool + 27;
    }
    for (int autoscale : {ID_VoltammogramAutoscale, ID_SecondaryAutoscale}) {
        DefaultPlotter* plotter = autoscale == ID_VoltammogramAutoscale
                                    ? m_Views->GetVoltammogramPlotter()
                                    : m_Views->GetSecondaryPlotter();
        PlotViewport v = plotter->GetViewport();
        // A view from 1e6 down to -1e6 is far larger than the currents, which stay within about a
        // thousand. Autoscale must bring the top below 1e5; the exact range is not checked here.
        v.SetTop(1.0e6);
        v.SetHeight(2.0e6);
        plotter->SetViewport(v);
        menu(autoscale);
        EXPECT_LT(plotter->GetViewport().top, 1.0e5) << autoscale;
    }

    // Every id of the views is routed; the annotation and export commands of
    // the plots belong to other collaborators and stay unrouted here.
    for (int id = ID_VoltammogramNoZoom; id <= ID_VoltammogramPan; ++id)
        EXPECT_TRUE(m_Dispatcher.IsEnabled(id)) << id;
    for (int id = ID_SecondaryNoZoom; id <= ID_SecondaryPan; ++id)
        EXPECT_TRUE(m_Dispatcher.IsEnabled(id)) << id;
    for (int id :
         {ID_ZeroBackground, ID_RemoveBackground, ID_SetBackground, ID_MedianFilter,
          ID_InterSweepAverageSpin, ID_PerSweepMedianSpin, ID_SurfaceModeCombo, ID_SurfaceResetView,
          ID_AutoscaleCurrent, ID_RemoveBackgroundCheck, ID_SweepCountSpin})
        EXPECT_TRUE(m_Dispatcher.IsEnabled(id)) << id;
    for (int id : {ID_GenerateTimeVsCurrentPlot, ID_SaveTvsIToTsv, ID_SaveVoltammogramToTsv,
                   ID_SaveTimePlotToTsv, ID_AddAnnotationColorPlot, ID_AddAnnotationTimePlot})
        EXPECT_FALSE(m_Dispatcher.IsRouted(id)) << id;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.front().message;
}

} // namespace

// "Autoscale Current" on sweeps that all hold one current: every current range becomes
// 20 wide around it, and the 3-D scale stays finite although the surface is flat (and,
// with one sweep, has no extent in time either).
TEST_F(SweepViewsWindow, AutoscaleOfAFlatSurfaceSpansTwentyAroundItsCurrent)
{
    // Uses the same settings as FillRing to pass the sweeps through unchanged, but not its sweeps,
    // whose pairs differ and would give the surface a height.
    SweepProcessor& processor = m_Views->GetProcessor();
    processor.SetMedianFilter(false);
    processor.SetRemoveBackground(false);
    processor.SetAverageCount(1);
    ASSERT_TRUE(processor.SetSamplesPerSweep(kSamples));
    m_Views->SetShowBackgroundView(true);
    // The expected range is 7.5 - 10 = -2.5 to 17.5. These numbers are exact in binary, so the
    // comparisons below can be strict.
    const double current = 7.5;
    for (int slots : {4, 1}) {
        ASSERT_EQ(m_Views->SetSweepCount(slots), slots);
        {
            // The inner block gives up the lock before the command is sent, because its handler
            // runs on this thread and may need the lock itself.
            rzMutexLocker lock(processor.GetLock());
            for (int s = 0; s < slots; ++s) {
                ComplexArray sweep;
                for (int k = 0; k < kSamples; ++k)
                    sweep.AppendReal(current);
                processor.GetRing().Slot(s).samples = sweep;
                processor.ProcessSweep(s, sweep);
                processor.InvalidateSurfaceStrips(s);
            }
        }
        wxCommandEvent autoscale(wxEVT_MENU, ID_AutoscaleCurrent);
        autoscale.SetEventObject(m_Frame);
        m_Frame->GetEventHandler()->ProcessEvent(autoscale);
        const double low = current - 10.0;
        const double high = current + 10.0;
        const kglGradientColor expected = MakeDefaultGradient(float(high), float(low));
        for (float value : {float(low), float(current), float(high)})
            EXPECT_EQ(ToColour(m_Views->GetColorGradient().GetColor(value)),
                      ToColour(expected.GetColor(value)))
                << slots << " slots, " << value;
        for (kgl_wxXYPlot* plot : {m_Views->GetCurrentPlot(), m_Views->GetVoltammogramGLPlot()}) {
            const kglBox& box = plot->canvas->viewport.viewBox;
            EXPECT_FLOAT_EQ(box.min.y, float(low)) << slots;
            EXPECT_FLOAT_EQ(box.max.y, float(high)) << slots;
            // The axis's number fields must agree with the range the canvas draws.
            EXPECT_NEAR(plot->valueAxis->GetLowerSpin()->GetValue(), low, 1e-6) << slots;
            EXPECT_NEAR(plot->valueAxis->GetUpperSpin()->GetValue(), high, 1e-6) << slots;
        }
        for (DefaultPlotter* plotter :
             {m_Views->GetSecondaryPlotter(), m_Views->GetVoltammogramPlotter()}) {
            const PlotViewport v = plotter->GetViewport();
            EXPECT_DOUBLE_EQ(v.top, high) << slots;
            EXPECT_DOUBLE_EQ(v.height, 20.0) << slots;
        }
        const kglScale& scale = m_Views->GetSurfaceOffsetGroup().Transform().scale;
        // The surface has no height, and a scale derived by dividing by that extent would be
        // infinite or not a number.
        EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z))
            << slots;
        // Zero is finite too and would squash the surface, so the time and current scales must
        // also be positive.
        EXPECT_GT(scale.x, 0.0f);
        EXPECT_GT(scale.z, 0.0f);
    }
}
