// The axis strips of the plots in the real main window, at its default size
// and larger: range controls whole inside their strips, titles clear of them.
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/SweepViews.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "plotting/gl/kgl_wxAxis.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/PlotAxisLabel.h"
#include "plotting/plot2d/PlotLegend.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/aui/auibook.h>
#include <wx/image.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::PumpUntilSettled;

using PlotStripsInTheMainWindow = fscv::test::MainWindowTest;

bool AnyDark(const wxImage& image, const wxRect& area)
{
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128)
                return true;
    return false;
}

void ExpectWholeInItsStrip(kgl_wxAxis* axis, const char* name)
{
    SCOPED_TRACE(name);
    const wxRect strip(axis->GetClientSize());
    const wxRect title = axis->TitleRect();
    EXPECT_TRUE(strip.Contains(title));
    for (wxFloatSpinCtrl* spin : {axis->GetLowerSpin(), axis->GetUpperSpin()}) {
        const wxRect control = spin->GetRect();
        const wxRect arrows(control.GetPosition() + spin->GetSpinButton()->GetPosition(),
                            spin->GetSpinButton()->GetSize());
        EXPECT_TRUE(strip.Contains(control) && strip.Contains(arrows))
            << control.x << "," << control.y << " " << control.width << "x" << control.height
            << " in " << strip.width << "x" << strip.height;
        EXPECT_FALSE(title.Intersects(control));
    }
}

} // namespace

TEST_F(PlotStripsInTheMainWindow, RangeControlsAndTitlesLieWholeInTheirStrips)
{
    SweepViews& views = m_Frame->GetViews();
    for (const wxSize& size : {wxSize(1024, 768), wxSize(1280, 1000)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        m_Frame->SetSize(wxRect(wxPoint(0, 0), size));
        ASSERT_TRUE(PumpUntil([&] { return m_Frame->GetSize() == size; }));
        ASSERT_TRUE(PumpUntilSettled(m_Frame)) << "the window kept moving";
        ExpectWholeInItsStrip(views.GetIntensityPlot()->valueAxis, "colour plot");
        const std::pair<kgl_wxXYPlot*, const char*> plots[] = {
            {views.GetVoltammogramGLPlot(), "voltammogram"}, {views.GetCurrentPlot(), "current"}};
        for (const auto& plot : plots) {
            ExpectWholeInItsStrip(plot.first->valueAxis, plot.second);
            ExpectWholeInItsStrip(plot.first->xAxis, plot.second);
        }

        // The 2-D voltammogram's "Bias (V)": drawn whole, nowhere under an end field
        // (below the end values, which the fields show over themselves).
        PlotAxisLabel* label = views.GetVoltammogramPlotter()->xLabel;
        const wxSize strip = label->GetClientSize();
        wxBitmap bitmap(strip.x, strip.y);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            label->Render(dc, 0, 0);
        }
        const wxImage image = bitmap.ConvertToImage();
        const int valuesBottom = PlotAxisLabel::kLabelTop + label->GetTextExtent("0").GetHeight();
        const wxRect belowValues(0, valuesBottom, strip.x, strip.y - valuesBottom);
        EXPECT_TRUE(AnyDark(image, belowValues));
        EXPECT_FALSE(AnyDark(image, wxRect(0, strip.y - 1, strip.x, 1)));
        for (wxTextCtrl* field : {label->GetLowerField(), label->GetUpperField()}) {
            const wxRect covered = field->GetRect().Intersect(belowValues);
            if (!covered.IsEmpty()) {
                EXPECT_FALSE(AnyDark(image, covered)) << field->GetRect().x;
            }
        }
    }
}

namespace {

// One plot of the "Intensity" page: the window of the plot (its axes, its
// toolbar, the canvas) and the data canvas in it.
struct PlotRoom
{
    const char* name;
    wxWindow* plot;
    wxWindow* canvas;
    bool hasRangeSpins; // the GL plots; the 2-D one has plain end fields
};

std::vector<PlotRoom> IntensityPagePlots(SweepViews& views)
{
    DefaultPlotter* flat = views.GetVoltammogramPlotter();
    // The 2-D plotter's key stands beside its plot in a splitter: the plot is
    // the panel of its two axis strips and its canvas.
    return {{"colour plot", views.GetIntensityPlot(), views.GetIntensityPlot()->canvas, true},
            {"voltammogram", views.GetVoltammogramGLPlot(), views.GetVoltammogramGLPlot()->canvas,
             true},
            {"current", views.GetCurrentPlot(), views.GetCurrentPlot()->canvas, true},
            {"2-D voltammogram", flat->plotter->GetParent(), flat->plotter, false}};
}

std::vector<wxFloatSpinCtrl*> IntensityPageRangeSpins(SweepViews& views)
{
    std::vector<wxFloatSpinCtrl*> spins;
    for (kgl_wxAxis* axis :
         {views.GetIntensityPlot()->valueAxis, views.GetVoltammogramGLPlot()->valueAxis,
          views.GetVoltammogramGLPlot()->xAxis, views.GetCurrentPlot()->valueAxis,
          views.GetCurrentPlot()->xAxis}) {
        spins.push_back(axis->GetLowerSpin());
        spins.push_back(axis->GetUpperSpin());
    }
    return spins;
}

void ResizeAndSettle(wxWindow* frame, const wxSize& size)
{
    frame->SetSize(wxRect(wxPoint(0, 0), size));
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == size; }));
    ASSERT_TRUE(PumpUntilSettled(frame)) << "the window kept moving";
}

// The part of the window that shows on the screen: what the client areas of its
// parents leave of it, each rectangle taken in its own parent's client
// coordinates (as the parent lays it out).
wxRect VisiblePart(wxWindow* window)
{
    wxRect shown = window->GetRect();
    for (wxWindow* parent = window->GetParent(); parent != nullptr && !shown.IsEmpty();
         parent = parent->GetParent()) {
        shown.Intersect(wxRect(parent->GetClientSize()));
        if (parent->IsTopLevel())
            break;
        const wxPoint clientOrigin =
            parent->ClientToScreen(wxPoint(0, 0)) - parent->GetScreenPosition();
        shown.Offset(parent->GetPosition() + clientOrigin);
    }
    return shown;
}

// What a plot of the page gives its data: the canvas as laid out and as seen.
struct CanvasRoom
{
    wxSize plot;
    wxSize canvas;
    wxSize visible;
    double Fraction() const
    {
        return double(visible.x) * visible.y / (double(plot.x) * std::max(1, plot.y));
    }
};

CanvasRoom RoomOf(const PlotRoom& room)
{
    return {room.plot->GetSize(), room.canvas->GetSize(), VisiblePart(room.canvas).GetSize()};
}

std::string Describe(const char* name, const CanvasRoom& room)
{
    return testing::PrintToString(name) + ": canvas " + std::to_string(room.canvas.x) + "x"
         + std::to_string(room.canvas.y) + " (" + std::to_string(room.visible.x) + "x"
         + std::to_string(room.visible.y) + " seen) in " + std::to_string(room.plot.x) + "x"
         + std::to_string(room.plot.y);
}

wxColour ScreenPixel(const wxImage& shot, wxWindow* top, wxWindow* window, wxPoint at)
{
    const wxPoint p = top->ScreenToClient(window->ClientToScreen(at));
    return wxColour(shot.GetRed(p.x, p.y), shot.GetGreen(p.x, p.y), shot.GetBlue(p.x, p.y));
}

} // namespace

// At the window's default size the plots are mostly data: the range controls
// at the axis ends are a compact field with a pair of arrows at its side. On a
// small screen every plot, the 2-D voltammogram beside its key too, still shows
// a usable data area, whole on the screen.
TEST_F(PlotStripsInTheMainWindow, PlotsOfTheIntensityPageLeaveTheirCanvasesTheRoom)
{
    SweepViews& views = m_Frame->GetViews();
    ResizeAndSettle(m_Frame.get(), wxSize(1024, 768));
    fscv::test::SaveWindowPng(m_Frame.get(), "intensity_page_1024x768");
    for (const PlotRoom& plot : IntensityPagePlots(views)) {
        const CanvasRoom room = RoomOf(plot);
        RecordProperty(std::string("1024x768 ") + plot.name, Describe(plot.name, room));
        EXPECT_EQ(room.visible, room.canvas) << Describe(plot.name, room);
        EXPECT_GE(room.Fraction(), 0.5) << Describe(plot.name, room);
    }
    for (wxFloatSpinCtrl* spin : IntensityPageRangeSpins(views)) {
        const wxSize arrows = spin->GetSpinButton()->GetSize();
        EXPECT_LE(spin->GetSize().x, 90) << spin->GetTextCtrl()->GetValue();
        EXPECT_LE(arrows.x, 16);
        if (!spin->IsStacked()) {
            EXPECT_EQ(arrows.y, spin->GetSize().y);
        }
    }
    for (PlotAxisLabel* label :
         {views.GetVoltammogramPlotter()->xLabel, views.GetVoltammogramPlotter()->yLabel})
        for (wxTextCtrl* field : {label->GetLowerField(), label->GetUpperField()})
            EXPECT_LE(field->GetSize().x, 90) << field->GetValue();
    // The key shows its names whole.
    PlotLegend* key = views.GetVoltammogramPlotter()->legend;
    EXPECT_GE(key->GetClientSize().x, key->GetVirtualSize().x);

    ResizeAndSettle(m_Frame.get(), wxSize(800, 600));
    fscv::test::SaveWindowPng(m_Frame.get(), "intensity_page_800x600");
    for (const PlotRoom& plot : IntensityPagePlots(views)) {
        const CanvasRoom room = RoomOf(plot);
        RecordProperty(std::string("800x600 ") + plot.name, Describe(plot.name, room));
        EXPECT_TRUE(room.visible.x >= 120 && room.visible.y >= 100) << Describe(plot.name, room);
    }
    // The key keeps its swatches in sight: the first row's ("Voltage?") is drawn
    // in its line's green on the screen.
    const wxRect keySeen = VisiblePart(key);
    EXPECT_GE(keySeen.width, key->GetWindowBorderSize().x + PlotLegend::kSwatchColumn);
    EXPECT_GE(key->GetClientSize().x, PlotLegend::kSwatchColumn) << "under its scroll bar";
    const wxImage shot = fscv::test::GrabWindow(m_Frame.get());
    EXPECT_EQ(ScreenPixel(shot, m_Frame.get(), key, wxPoint(8, 8)), wxColour(0, 200, 0));
}

// The "Voltammograms" page's bias axis at the default size: its zero has a
// label beside the lower end's field, and every label is centred on its tick.
TEST_F(PlotStripsInTheMainWindow, TheBiasAxisLabelsItsZeroBesideTheLowerEndField)
{
    ResizeAndSettle(m_Frame.get(), wxSize(1024, 768));
    m_Frame->GetViews().GetNotebook()->m_Notebook->SetSelection(1);
    PlotAxisLabel* label = m_Frame->GetViews().GetSecondaryPlotter()->xLabel;
    ASSERT_TRUE(PumpUntil([&] { return label->IsShownOnScreen(); }));
    ASSERT_TRUE(PumpUntilSettled(m_Frame.get())) << "the window kept moving";
    const wxSize strip = label->GetClientSize();
    wxBitmap bitmap(strip.x, strip.y);
    std::vector<PlotAxisLabel::PlacedLabel> placed;
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        label->Render(dc, 0, 0);
        placed = label->PlaceTickLabels(dc, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    const PlotViewport view = m_Frame->GetViews().GetSecondaryPlotter()->plotter->GetViewport();
    bool zero = false;
    for (const PlotAxisLabel::PlacedLabel& tick : placed) {
        zero = zero || (tick.text == "0.000" && tick.tick == view.XToPixel(0.0));
        EXPECT_LE(std::abs(2 * tick.box.x + tick.box.width - 2 * tick.tick), 1) << tick.text;
        EXPECT_TRUE(AnyDark(image, tick.box)) << tick.text;
        EXPECT_FALSE(tick.box.Intersects(label->GetLowerField()->GetRect())) << tick.text;
    }
    EXPECT_TRUE(zero);
}
