// Gradient lines, strips, the colour surface, constant lines, bands, grids and
// annotations drawn in a real GL context (read back from the back buffer).
#include "GLSceneFixture.h"

#include "plotting/gl/kglConstantLine.h"
#include "plotting/gl/kglExperimentAnnotationGroup.h"
#include "plotting/gl/kglExperimentAnnotation.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/gl/kglGridLines.h"
#include "plotting/gl/kglHorizontalBand.h"
#include "plotting/gl/kglMovableConstantLine.h"
#include "plotting/gl/kglVerticalBand.h"
#include "storage/files/ExperimentRecords.h"
#include "widgets/WidgetEvents.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace glscene;

namespace {

// Red at value 0, green at value 1.
kglGradientColor RedToGreen()
{
    kglGradientColor gradient;
    gradient.AddStop(0.0f, kglColors::Red);
    gradient.AddStop(1.0f, kglColors::Green);
    gradient.SortStops();
    return gradient;
}

class GradientDrawingTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        Build(200, 100);
        // 20 pixels per unit on both axes.
        canvas->SetViewBox(kglBox(0, 0, -50000, 10, 5, 50000));
    }
    // A line along y at values running 0 .. 1 over x = 1 .. 9.
    void FillRamp(kglGradientLine& line, double y, int points = 9)
    {
        for (int i = 0; i < points; ++i)
            line.AddPoint(1.0 + i, y, 0.0, i / double(points - 1));
    }
    bool Reddish(const wxImage& shot, double x, double y)
    {
        const int c = Column(x), r = Row(y);
        return shot.GetRed(c, r) > 180 && shot.GetGreen(c, r) < 90 && shot.GetBlue(c, r) < 60;
    }
    bool Greenish(const wxImage& shot, double x, double y)
    {
        const int c = Column(x), r = Row(y);
        return shot.GetGreen(c, r) > 180 && shot.GetRed(c, r) < 90 && shot.GetBlue(c, r) < 60;
    }
    kglGradientColor gradient = RedToGreen();
};

// A fresh line joins its points with a thin black line, without point markers, and a
// click on it picks it.
TEST_F(GradientDrawingTest, AFreshLineDrawsItsPointsJoinedInBlackAndIsPicked)
{
    kglGradientLine line;
    FillRamp(line, 2.5);
    canvas->AddRenderable(&line);
    const wxImage shot = canvas->GetScreenshot();
    SavePlotPng(shot, "fresh_line");
    const int row = Row(2.5);
    for (double x : {1.5, 5.0, 8.5})
        EXPECT_GT(InkIn(shot, Column(x), row - 1, Column(x) + 1, row + 2), 0) << x;
    EXPECT_EQ(InkIn(shot, 0, 0, 200, row - 2), 0) << "above the line";
    EXPECT_EQ(InkIn(shot, 0, row + 3, 200, 100), 0) << "below the line";
    int notBlack = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (!IsColour(shot, x, y, 255, 255, 255) && !IsColour(shot, x, y, 0, 0, 0))
                ++notBlack;
    EXPECT_EQ(notBlack, 0);

    ASSERT_TRUE(kglContext::MakeCurrent(canvas));
    EXPECT_EQ(canvas->viewport.PickObject(Column(5.0), row), &line);
}

TEST_F(GradientDrawingTest, LineVerticesTakeTheirGradientColour)
{
    kglGradientLine line;
    line.gradient = &gradient;
    line.lineWidth = 5.0;
    FillRamp(line, 2.5);
    canvas->AddRenderable(&line);
    wxImage shot = canvas->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(Reddish(shot, 1.3, 2.5));
    EXPECT_TRUE(Greenish(shot, 8.7, 2.5));
    // Half-way the colour is the blend.
    const int c = Column(5.0), r = Row(2.5);
    EXPECT_NEAR(shot.GetRed(c, r), 128, 20);
    EXPECT_NEAR(shot.GetGreen(c, r), 128, 20);
    EXPECT_TRUE(IsColour(shot, Column(5.0), Row(4.0), 255, 255, 255));

    // A new point recompiles the list: the line reaches further.
    line.AddPoint(9.8, 2.5, 0.0, 1.0);
    EXPECT_TRUE(IsColour(shot, Column(9.5), Row(2.5), 255, 255, 255));
    shot = canvas->GetScreenshot();
    EXPECT_TRUE(Greenish(shot, 9.5, 2.5));

    // Without a gradient the line colour is used.
    line.gradient = nullptr;
    line.SetColor(kglColors::Blue);
    shot = canvas->GetScreenshot();
    EXPECT_TRUE(IsColour(shot, Column(1.3), Row(2.5), 0, 0, 255));
    EXPECT_TRUE(IsColour(shot, Column(8.7), Row(2.5), 0, 0, 255));
}

TEST_F(GradientDrawingTest, PointsAreDrawnWhenAsked)
{
    kglGradientLine line;
    line.gradient = &gradient;
    line.drawLine = false;
    line.drawPoints = true;
    line.pointSize = 6.0;
    line.AddPoint(2.0, 2.0, 0.0, 0.0);
    line.AddPoint(8.0, 2.0, 0.0, 1.0);
    canvas->AddRenderable(&line);
    const wxImage shot = canvas->GetScreenshot();
    EXPECT_TRUE(Reddish(shot, 2.0, 2.0));
    EXPECT_TRUE(Greenish(shot, 8.0, 2.0));
    EXPECT_TRUE(IsColour(shot, Column(5.0), Row(2.0), 255, 255, 255)); // no line between
}

TEST_F(GradientDrawingTest, StripFillsBetweenTwoLinesUpToTheShorter)
{
    kglGradientLine bottom, top;
    bottom.gradient = &gradient;
    top.gradient = &gradient;
    // 3 points at value 0 below, 5 points at value 1 above: 2 quads over x 1..3.
    for (int i = 0; i < 3; ++i)
        bottom.AddPoint(1.0 + i, 1.0, 0.0, 0.0);
    for (int i = 0; i < 5; ++i)
        top.AddPoint(1.0 + i, 4.0, 0.0, 1.0);
    kglGradientQuads strip(&bottom, &top);
    canvas->AddRenderable(&strip);
    const wxImage shot = canvas->GetScreenshot();
    EXPECT_TRUE(Reddish(shot, 2.0, 1.2));
    EXPECT_TRUE(Greenish(shot, 2.0, 3.8));
    EXPECT_TRUE(IsColour(shot, Column(4.0), Row(2.5), 255, 255, 255));
    EXPECT_NEAR(InkIn(shot, 0, 0, 200, 100), 40 * 60, 200);

    // A line without gradient colours its vertices with its own colour.
    top.gradient = nullptr;
    top.SetColor(kglColors::Blue);
    strip.Invalidate();
    const wxImage plain = canvas->GetScreenshot();
    const int c = Column(2.0), r = Row(3.9);
    EXPECT_GT(plain.GetBlue(c, r), 200);

    // A hidden line or a one-point line: nothing.
    top.Hide();
    strip.Invalidate();
    EXPECT_EQ(InkIn(canvas->GetScreenshot(), 0, 0, 200, 100), 0);
}

TEST_F(GradientDrawingTest, StripRebuildsWhileAWorkerFillsItsLines)
{
    kglGradientLine bottom, top;
    bottom.gradient = &gradient;
    top.gradient = &gradient;
    bottom.pointLimitOn = true; // trimming leaves the ring wrapped
    bottom.pointLimit = 300;
    kglGradientQuads strip(&bottom, &top);
    canvas->AddRenderable(&strip);
    std::atomic<bool> done{false};
    // The worker grows both stores (reallocating them) while the GUI thread
    // compiles the strip from them.
    std::thread worker([&] {
        for (int i = 0; i < 20000; ++i) {
            bottom.AddPoint(1.0 + (i % 800) * 0.01, 1.0, 0.0, 0.0);
            top.AddPoint(1.0 + (i % 800) * 0.01, 4.0, 0.0, 1.0);
            strip.Invalidate();
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 3) {
        const wxImage shot = canvas->GetScreenshot();
        ASSERT_TRUE(shot.IsOk());
        ++frames;
    }
    worker.join();
    strip.Invalidate();
    const wxImage shot = canvas->GetScreenshot();
    EXPECT_EQ(strip.QuadCount(), 299u);
    // The trimmed line now holds x 6 .. 9, the other still starts at x 1 .. 4:
    // the quads lean from one to the other.
    EXPECT_TRUE(Reddish(shot, 7.5, 1.1));
    EXPECT_TRUE(Greenish(shot, 2.5, 3.9));
}

TEST_F(GradientDrawingTest, SurfaceDrawsItsStripsUntilCleared)
{
    std::vector<std::unique_ptr<kglGradientLine>> lines;
    kglGradientSurface surface;
    for (int k = 0; k < 4; ++k) {
        auto line = std::make_unique<kglGradientLine>();
        line->gradient = &gradient;
        // Sweep k at x = 2 + 2k, potential along y, value rising with y.
        for (int j = 0; j < 5; ++j)
            line->AddPoint(2.0 + 2.0 * k, 0.5 + j, 0.0, j / 4.0);
        surface.AppendLine(line.get());
        lines.push_back(std::move(line));
    }
    canvas->AddRenderable(&surface);
    wxImage shot = canvas->GetScreenshot();
    EXPECT_TRUE(Reddish(shot, 5.0, 0.6));
    EXPECT_TRUE(Greenish(shot, 5.0, 4.4));
    EXPECT_TRUE(IsColour(shot, Column(1.0), Row(2.5), 255, 255, 255)); // before the first sweep
    EXPECT_NEAR(InkIn(shot, 0, 0, 200, 100), 120 * 80, 300);

    // Points instead of quads: far less ink.
    surface.SetPrimitive(GL_POINTS);
    shot = canvas->GetScreenshot();
    EXPECT_LT(InkIn(shot, 0, 0, 200, 100), 200);
    EXPECT_GT(InkIn(shot, 0, 0, 200, 100), 0);

    surface.Clear();
    canvas->viewport.root.UpdateBounds();
    EXPECT_EQ(InkIn(canvas->GetScreenshot(), 0, 0, 200, 100), 0);
}

TEST_F(GradientDrawingTest, ConstantLinesSpanTheWholeView)
{
    canvas->SetViewBox(kglBox(0, -1, -50000, 10, 5, 50000));
    kglConstantLine vertical(kglPoint(2, 0, 0));
    kglConstantLine horizontal(kglPoint(0, 3, 0));
    horizontal.orientation = kglConstantLine::kHorizontal;
    horizontal.SetColor(kglColors::Red);
    canvas->AddRenderable(&vertical);
    canvas->AddRenderable(&horizontal);
    const wxImage shot = canvas->GetScreenshot();
    // 20 px per unit in x, 100/6 in y.
    const int column = Column(2.0);
    int dark = 0;
    for (int row = 0; row < 100; ++row)
        if (InkIn(shot, column - 1, row, column + 2, row + 1) > 0)
            ++dark;
    EXPECT_GE(dark, 98);
    const int row = Row(3.0);
    int red = 0;
    for (int x = 0; x < 200; ++x)
        if (InkIn(shot, x, row - 1, x + 1, row + 2) > 0)
            ++red;
    EXPECT_GE(red, 198);
    // The label's origin sits at the line's lower end.
    EXPECT_FLOAT_EQ(vertical.label.Transform().translation.x, 2.0f);
    EXPECT_FLOAT_EQ(vertical.label.Transform().translation.y, -1.0f);

    // Moving the value posts the change event (no repaint by itself).
    wxEvtHandler receiver;
    int events = 0;
    receiver.Bind(wxEVT_COMMAND_VALUE_UPDATED, [&](wxCommandEvent& e) {
        ++events;
        EXPECT_EQ(e.GetId(), vertical.id);
    });
    vertical.notifyHandler = &receiver;
    vertical.SetValue(6.0, 99.0);
    EXPECT_FLOAT_EQ(float(vertical.GetValue()), 6.0f);
    vertical.orientation = kglConstantLine::kAlongZ;
    vertical.SetValue(1.0, 1.0); // stores nothing, still announces
    EXPECT_EQ(events, 0);        // queued, not sent at once
    EXPECT_TRUE(fscv::test::PumpUntil([&] { return events == 2; }));
    vertical.notifyHandler = nullptr;
}

TEST_F(GradientDrawingTest, MovableLineIsPickedAndFollowsItsSlideTool)
{
    kglMovableConstantLine line(kglPoint(5, 0, 0));
    line.lineWidth = 3.0;
    kglConstantLine fixed(kglPoint(8, 0, 0));
    canvas->AddRenderable(&line);
    canvas->AddRenderable(&fixed);
    EXPECT_TRUE(line.pickable);
    EXPECT_TRUE(line.customCursor);
    ASSERT_EQ(line.mouseTool, &line.slideTool);
    EXPECT_EQ(line.slideTool.line, &line);

    ASSERT_TRUE(kglContext::MakeCurrent(canvas));
    EXPECT_EQ(canvas->viewport.PickObject(Column(5.0), Row(2.5)), &line);
    EXPECT_EQ(canvas->viewport.PickObject(Column(8.0), Row(2.5)), nullptr); // not pickable

    line.slideTool.SetViewport(&canvas->viewport);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.m_x = Column(7.0);
    press.m_y = Row(2.5);
    press.m_leftDown = true;
    line.slideTool.OnMouse(press);
    EXPECT_NEAR(line.GetValue(), 7.0, 0.2);
    const wxImage shot = canvas->GetScreenshot();
    EXPECT_GT(InkIn(shot, Column(7.0) - 2, 0, Column(7.0) + 3, 100), 95);
    EXPECT_EQ(InkIn(shot, Column(5.0) - 2, 0, Column(5.0) + 3, 100), 0);
}

TEST_F(GradientDrawingTest, BandsShadeTheirIntervalAndAreNeverPicked)
{
    kglVerticalBand vertical(2.0, 4.0, 0.0);
    vertical.SetColor(kglColor(1, 0, 0, 0.5f));
    vertical.pickable = true; // even so, not drawn in a pick pass
    kglHorizontalBand horizontal(3.5, 4.5, 0.0);
    horizontal.SetColor(kglColors::Blue);
    // Drawn after the band's dotted outline: must come out solid.
    kglConstantLine after(kglPoint(0, 1, 0));
    after.orientation = kglConstantLine::kHorizontal;
    canvas->AddRenderable(&vertical);
    canvas->AddRenderable(&horizontal);
    canvas->AddRenderable(&after);
    const wxImage shot = canvas->GetScreenshot();
    // Half-transparent red over white.
    EXPECT_TRUE(IsColour(shot, Column(3.0), Row(2.5), 255, 127, 127));
    EXPECT_TRUE(IsColour(shot, Column(6.0), Row(4.0), 0, 0, 255));
    EXPECT_TRUE(IsColour(shot, Column(6.0), Row(2.5), 255, 255, 255));
    int solid = 0;
    const int row = Row(1.0);
    for (int x = Column(5.0); x < Column(9.0); ++x)
        if (InkIn(shot, x, row - 1, x + 1, row + 2) > 0)
            ++solid;
    EXPECT_EQ(solid, Column(9.0) - Column(5.0));

    ASSERT_TRUE(kglContext::MakeCurrent(canvas));
    EXPECT_EQ(canvas->viewport.PickObject(Column(3.0), Row(2.5)), nullptr);
}

// A fresh grid, once it has a viewport, draws the lines of both axes at the nice ticks
// of the view's ranges, black and dotted, and nothing between them.
TEST_F(GradientDrawingTest, AFreshGridDrawsDottedBlackLinesOnBothAxes)
{
    kglGridLines grid;
    grid.viewport = &canvas->viewport;
    canvas->AddRenderable(&grid);
    const wxImage shot = canvas->GetScreenshot();
    SavePlotPng(shot, "fresh_grid");
    const double unitsPerPixel = canvas->viewport.unitsPerPixelX;
    const std::vector<double> columns =
        kglGridLines::GridPositions(grid.xGrid, 0.0, 10.0, unitsPerPixel);
    const std::vector<double> rows =
        kglGridLines::GridPositions(grid.yGrid, 0.0, 5.0, unitsPerPixel);
    ASSERT_GE(columns.size(), 3u); // 0, 5 and 10 on 0 .. 10
    ASSERT_GE(rows.size(), 3u);
    const auto expectLinesAndGaps = [&](const std::vector<double>& at, double end, bool vertical) {
        const double step = at[1] - at[0];
        for (double v : at) {
            if (v <= 0.0 || v >= end)
                continue; // on the edge
            SCOPED_TRACE(testing::Message() << (vertical ? "x = " : "y = ") << v);
            // A dotted line (0xAAAA: every other pixel) in a band three pixels wide, with
            // the crossings of the other axis's lines.
            const int line = vertical ? InkIn(shot, Column(v) - 1, 0, Column(v) + 2, 100)
                                      : InkIn(shot, 0, Row(v) - 1, 200, Row(v) + 2);
            const int length = vertical ? 100 : 200;
            EXPECT_GT(line, length * 2 / 5);
            EXPECT_LT(line, length * 17 / 20);
            // Midway to the next line only those crossings, in a band one pixel wide.
            const double between = v + step / 2;
            const int gap = vertical ? InkIn(shot, Column(between), 0, Column(between) + 1, 100)
                                     : InkIn(shot, 0, Row(between), 200, Row(between) + 1);
            EXPECT_LT(gap, int(at.size()) + 2);
        }
    };
    expectLinesAndGaps(columns, 10.0, true);
    expectLinesAndGaps(rows, 5.0, false);
    int notBlack = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (!IsColour(shot, x, y, 255, 255, 255) && !IsColour(shot, x, y, 0, 0, 0))
                ++notBlack;
    EXPECT_EQ(notBlack, 0);
}

TEST_F(GradientDrawingTest, GridDrawsOnlyWithAViewport)
{
    kglGridLines grid;
    grid.xGrid.spacingMode = kglGridAxisStyle::kDivisions;
    grid.xGrid.stippleOn = false;
    grid.yGrid.shown = false;
    canvas->AddRenderable(&grid);
    EXPECT_EQ(InkIn(canvas->GetScreenshot(), 0, 0, 200, 100), 0);

    grid.viewport = &canvas->viewport;
    const wxImage shot = canvas->GetScreenshot();
    // Divisions 5 on 0..10: lines at 2, 4, 6, 8 (0 and 10 on the edges).
    for (double x : {2.0, 4.0, 6.0, 8.0})
        EXPECT_GT(InkIn(shot, Column(x) - 1, 0, Column(x) + 2, 100), 95) << x;
    EXPECT_EQ(InkIn(shot, Column(3.0) - 1, 0, Column(3.0) + 2, 100), 0);

    // Stippled y grid: dotted horizontal lines at the nice ticks.
    grid.xGrid.shown = false;
    grid.yGrid.shown = true;
    grid.yGrid.spacingMode = kglGridAxisStyle::kFixedStep;
    grid.yGrid.fixedStep = 1.0;
    const wxImage dotted = canvas->GetScreenshot();
    const int ink = InkIn(dotted, 0, Row(2.0) - 1, 200, Row(2.0) + 2);
    EXPECT_GT(ink, 60);
    EXPECT_LT(ink, 140); // 0xAAAA: every other pixel
}

TEST_F(GradientDrawingTest, AnnotationShowsItsIntervalAndHidesAfterClear)
{
    const rzHighTime origin(1700000000, 0.0);
    kglExperimentAnnotationGroup group;
    group.SetTimeOrigin(origin);
    group.SetViewport(&canvas->viewport);
    group.SetColor(kglColors::Blue);
    rzHighTime start = origin, end = origin;
    start += 3.0;
    end += 6.0;
    group.AddAnnotation(ExperimentAnnotationRecord("stim", -1, 1, start, end));
    canvas->AddRenderable(&group);
    wxImage shot = canvas->GetScreenshot();
    // Blue at alpha 0.5 over white between the two lines.
    EXPECT_TRUE(IsColour(shot, Column(4.5), Row(2.5), 127, 127, 255));
    EXPECT_TRUE(IsColour(shot, Column(1.5), Row(2.5), 255, 255, 255));
    EXPECT_GT(InkIn(shot, Column(3.0) - 1, 0, Column(3.0) + 2, 100), 95);

    // Moving the origin moves the interval by the difference.
    rzHighTime later = origin;
    later += 2.0;
    group.SetTimeOrigin(later);
    shot = canvas->GetScreenshot();
    EXPECT_TRUE(IsColour(shot, Column(2.5), Row(2.5), 127, 127, 255));
    EXPECT_TRUE(IsColour(shot, Column(4.5), Row(2.5), 255, 255, 255));

    group.Clear();
    EXPECT_EQ(InkIn(canvas->GetScreenshot(), 0, 0, 200, 100), 0);
}

} // namespace
