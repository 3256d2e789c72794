/*
 * Checks the zoom and pan arithmetic, mostly on the default view of 0 to 1 over 100 by 100 pixels,
 * where a pixel is 0.01 units and row 30 is y = 0.7. ApplyZoomGesture turns a tool and the press
 * and release pixels into a new view, and PanViewport shifts a view by the distance between two
 * pixels. A gesture without effect gives back the same range.
 */
#include "plotting/plot2d/PlotZoomMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tests fill this by position, so the order left, right, bottom, top must stay.
struct Range
{
    double left, right, bottom, top;
};

Range RangeOf(const PlotViewport& v)
{
    return {v.left, v.right, v.bottom, v.top};
}

void ExpectRange(const PlotViewport& v, Range r)
{
    EXPECT_DOUBLE_EQ(v.left, r.left);
    EXPECT_DOUBLE_EQ(v.right, r.right);
    EXPECT_DOUBLE_EQ(v.bottom, r.bottom);
    EXPECT_DOUBLE_EQ(v.top, r.top);
}

PlotViewport Gesture(int tool, PlotPixel press, PlotPixel release, bool* cancelled = nullptr)
{
    return ApplyZoomGesture(tool, PlotViewport(), press, release, cancelled);
}

} // namespace

TEST(PlotZoomMath, ClickToolsAboutTheCentreOfTheDefaultView)
{
    // Zooming in halves the extent about the clicked point and zooming out doubles it: about 0.5,
    // a width of 1 becomes 0.25 to 0.75 or -0.5 to 1.5. The X and Y tools leave the other axis
    // alone.
    const struct
    {
        int tool;
        Range expected;
    } cases[] = {
        {PlotZoomTool::ZoomIn, {0.25, 0.75, 0.25, 0.75}},
        {PlotZoomTool::ZoomOut, {-0.5, 1.5, -0.5, 1.5}},
        {PlotZoomTool::ZoomOutX, {-0.5, 1.5, 0, 1}},
        {PlotZoomTool::ZoomOutY, {0, 1, -0.5, 1.5}},
        {PlotZoomTool::None, {0, 1, 0, 1}},
        {PlotZoomTool::Pan, {0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        ExpectRange(Gesture(c.tool, {50, 50}, {50, 50}), c.expected);
    }
}

TEST(PlotZoomMath, BoxUsesTheAreaEdgeWhenDraggedOutside)
{
    // From (20, 30) to beyond the bottom-right corner.
    const PlotViewport v = Gesture(PlotZoomTool::Box, {20, 30}, {150, 400});
    // The release is pulled back to (100, 100), so the box is x 0.2 to 1 and y 0 to 0.7.
    ExpectRange(v, {0.2, 1.0, 0.0, 0.7});
    // Dragged the other way round, same box.
    ExpectRange(Gesture(PlotZoomTool::Box, {150, 400}, {20, 30}), RangeOf(v));
}

TEST(PlotZoomMath, BoxOfZeroWidthChangesOnlyYAndAClickNothing)
{
    // A box without width would leave no x range, so x is kept; rows 10 and 60 give y 0.9 and 0.4.
    ExpectRange(Gesture(PlotZoomTool::Box, {40, 10}, {40, 60}), {0, 1, 0.4, 0.9});
    ExpectRange(Gesture(PlotZoomTool::Box, {40, 10}, {40, 10}), {0, 1, 0, 1});
}

TEST(PlotZoomMath, BandsZoomOneAxisAndCancelWhenReleasedBeyondTheArea)
{
    // Starts as true so that the first gesture has to write false.
    bool cancelled = true;
    // Only the x pixels count here, 10 to 60; the rows matter just for cancelling.
    ExpectRange(Gesture(PlotZoomTool::BandX, {10, 50}, {60, 20}, &cancelled), {0.1, 0.6, 0, 1});
    EXPECT_FALSE(cancelled);
    ExpectRange(Gesture(PlotZoomTool::BandY, {50, 80}, {20, 30}, &cancelled), {0, 1, 0.2, 0.7});

    // One pixel past the edge is enough. What counts is the position across the band's own axis,
    // at the press as well as at the release: rows 101 and -1 for BandX, columns -5 and 101 for
    // BandY.
    ExpectRange(Gesture(PlotZoomTool::BandX, {10, 50}, {60, 101}, &cancelled), {0, 1, 0, 1});
    EXPECT_TRUE(cancelled);
    ExpectRange(Gesture(PlotZoomTool::BandX, {10, -1}, {60, 50}, &cancelled), {0, 1, 0, 1});
    EXPECT_TRUE(cancelled);
    ExpectRange(Gesture(PlotZoomTool::BandY, {-5, 10}, {20, 30}, &cancelled), {0, 1, 0, 1});
    EXPECT_TRUE(cancelled);
    ExpectRange(Gesture(PlotZoomTool::BandY, {5, 10}, {101, 30}, &cancelled), {0, 1, 0, 1});
    EXPECT_TRUE(cancelled);
}

TEST(PlotZoomMath, RepeatedZoomInStopsBeforeTheViewCollapses)
{
    PlotViewport v;
    // Two thousand halvings without a stop would bring the width down to 0.
    for (int i = 0; i < 2000; ++i)
        v = ApplyZoomGesture(PlotZoomTool::ZoomIn, v, {50, 50}, {50, 50}, nullptr);
    EXPECT_GT(v.width, 0.0);
    EXPECT_GT(v.height, 0.0);
    EXPECT_NE(v.xPerPixel, 0.0);
    // The width must also stay large enough that both edges still fall on different pixels.
    EXPECT_NE(v.XToPixel(v.left + v.width), v.XToPixel(v.left));

    PlotViewport out;
    // A double overflows to infinity after about 1024 doublings, so zooming out needs a stop too.
    for (int i = 0; i < 3000; ++i)
        out = ApplyZoomGesture(PlotZoomTool::ZoomOut, out, {50, 50}, {50, 50}, nullptr);
    EXPECT_TRUE(std::isfinite(out.width));
    EXPECT_TRUE(std::isfinite(out.height));
}

TEST(PlotZoomMath, PanMovesTheViewAndKeepsItsExtent)
{
    const PlotViewport moved = PanViewport(PlotViewport(), {50, 50}, {60, 40});
    // Dragging right and up shows smaller x and smaller y.
    ExpectRange(moved, {-0.1, 0.9, -0.1, 0.9});

    // Edges pinned by the viewport dialog must not turn the pan into a stretch.
    PlotViewport pinned;
    pinned.SetBottom(-1);
    pinned.SetRight(2);
    // Both extents are 2 here, or 0.02 per pixel, so ten pixels to the left raise the left edge by
    // 0.2.
    const PlotViewport panned = PanViewport(pinned, {50, 50}, {40, 60});
    EXPECT_DOUBLE_EQ(panned.width, pinned.width);
    EXPECT_DOUBLE_EQ(panned.height, pinned.height);
    EXPECT_DOUBLE_EQ(panned.left, pinned.left + 10 * pinned.xPerPixel);
    EXPECT_FALSE(panned.keepRight);
    EXPECT_FALSE(panned.keepBottom);
}
