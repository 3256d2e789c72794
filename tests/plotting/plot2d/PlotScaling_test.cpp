/*
 * Checks the arithmetic from object bounds to a fitted view and its ticks. CombinePlotBounds
 * merges the usable bounds, adds margins and may round the ends outwards; FitViewport then applies
 * bounds to the chosen axes, and PlotTickValues lists tick positions within a range. Combining
 * returns false and leaves its output as it was when no bounds are usable.
 */
#include "plotting/plot2d/PlotScaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

PlotBounds Bounds(double top, double left, double bottom, double right)
{
    PlotBounds b;
    b.top = top;
    b.left = left;
    b.bottom = bottom;
    b.right = right;
    return b;
}

// Without rounding of the y ends the tests can compare plain unions and margins.
PlotScaleSettings Plain()
{
    PlotScaleSettings s;
    s.niceY = false;
    return s;
}

} // namespace

TEST(PlotScaling, SinglePointIsCentredInAUnitRange)
{
    PlotBounds b;
    // Both ranges have no extent, so half a unit is added on each side: y 3 becomes 2.5 to 3.5.
    ASSERT_TRUE(CombinePlotBounds({Bounds(3, 2, 3, 2), Bounds(3, 2, 3, 2)}, Plain(), b));
    EXPECT_EQ(b.top, 3.5);
    EXPECT_EQ(b.bottom, 2.5);
    EXPECT_EQ(b.left, 1.5);
    EXPECT_EQ(b.right, 2.5);
}

TEST(PlotScaling, UnionOfObjectsThenMarginsThenNiceRounding)
{
    PlotScaleSettings s = Plain();
    s.yMargin = 0.2;
    PlotBounds b;
    // The union is y 0 to 10 and x -1 to 3. A margin of 0.2 of the y span adds 2 at each end,
    // giving -2 to 12.
    ASSERT_TRUE(CombinePlotBounds({Bounds(4, 1, 0, 3), Bounds(10, -1, 2, 2)}, s, b));
    EXPECT_DOUBLE_EQ(b.top, 12);
    EXPECT_DOUBLE_EQ(b.bottom, -2);
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.right, 3);

    s.niceY = true;
    s.xMargin = 0.25;
    s.niceX = true;
    ASSERT_TRUE(CombinePlotBounds({Bounds(10, 0, 0, 4)}, s, b));
    // The margins again give -2 to 12, which rounds outwards to multiples of 5.
    EXPECT_DOUBLE_EQ(b.top, 15);
    EXPECT_DOUBLE_EQ(b.bottom, -5);
    // x: -1 .. 5, span 6: step 0.5, ends already multiples.
    EXPECT_DOUBLE_EQ(b.left, -1);
    EXPECT_DOUBLE_EQ(b.right, 5);
}

TEST(PlotScaling, NoCandidateOrOnlyBrokenOnesLeaveTheResultAlone)
{
    // Recognisable values that a failed call must not overwrite.
    PlotBounds b = Bounds(7, 7, 7, 7);
    EXPECT_FALSE(CombinePlotBounds({}, Plain(), b));
    const double nan = std::nan("");
    EXPECT_FALSE(CombinePlotBounds({Bounds(nan, 0, 0, 1)}, Plain(), b));
    EXPECT_EQ(b.top, 7);
    // A NaN object (a sweep of NaN currents) does not poison the others.
    ASSERT_TRUE(CombinePlotBounds({Bounds(nan, 0, 0, 1),
                                   Bounds(2, 0, 1, std::numeric_limits<double>::infinity()),
                                   Bounds(2, 0, 1, 1)},
                                  Plain(), b));
    EXPECT_EQ(b.top, 2);
    // The infinite right edge is left out as the NaN was.
    EXPECT_EQ(b.right, 1);
}

TEST(PlotScaling, FitViewportChangesOnlyTheChosenAxes)
{
    PlotViewport v;
    v.SetRight(5);
    v.SetBottom(-3);
    const PlotBounds b = Bounds(10, -2, 0, 2);

    // Fitting x alone sets a width of 4 over 100 pixels, 0.04 each, and releases the right pin.
    // The bottom pin belongs to y and stays.
    const PlotViewport x = FitViewport(v, b, true, false);
    EXPECT_EQ(x.left, -2);
    EXPECT_EQ(x.width, 4);
    EXPECT_EQ(x.right, 2);
    EXPECT_FALSE(x.keepRight);
    EXPECT_EQ(x.top, v.top);
    EXPECT_EQ(x.height, v.height);
    EXPECT_TRUE(x.keepBottom);
    EXPECT_DOUBLE_EQ(x.xPerPixel, 0.04);

    const PlotViewport both = FitViewport(v, b, true, true);
    EXPECT_EQ(both.top, 10);
    EXPECT_EQ(both.bottom, 0);
    EXPECT_FALSE(both.keepBottom);
    EXPECT_DOUBLE_EQ(both.yPerPixel, -0.1);
}

TEST(PlotScaling, TickValuesStopBelowTheUpperEnd)
{
    // The upper end, 1, is itself a multiple of the step 0.5 but is left out.
    EXPECT_EQ(PlotTickValues(1, 0), (std::vector<double>{0, 0.5}));
    // The first tick may lie below the range: -0.4 starts at -0.5.
    EXPECT_EQ(PlotTickValues(1.1, -0.4), (std::vector<double>{-0.5, 0, 0.5, 1}));
    EXPECT_TRUE(PlotTickValues(2, 2).empty());
    EXPECT_TRUE(PlotTickValues(std::numeric_limits<double>::infinity(), 0).empty());
    EXPECT_TRUE(PlotTickValues(std::nan(""), 0).empty());
    // Deep zoom at a large magnitude: the step cannot move the value.
    EXPECT_TRUE(PlotTickValues(1e20 + 1e5, 1e20).empty());
    EXPECT_EQ(PlotTickValues(1e6, -1e6).size(), 4u);
    // The third argument caps the number of ticks, 3 instead of 4.
    EXPECT_EQ(PlotTickValues(1e6, -1e6, 3).size(), 3u);
}
