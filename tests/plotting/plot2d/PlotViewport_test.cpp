/*
 * Checks how a view maps data to pixels and how its setters keep the edges, extents and factors in
 * step. The y factor is negative because pixel rows count downwards while values grow upwards.
 * Setting the right or bottom edge pins it, so moving the opposite edge changes the extent, until
 * setting the extent releases the pin.
 */
#include "plotting/plot2d/PlotViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PlotViewport, DefaultMapsUnitSquareOntoHundredPixels)
{
    const PlotViewport v;
    EXPECT_DOUBLE_EQ(v.xPerPixel, 0.01);
    EXPECT_DOUBLE_EQ(v.yPerPixel, -0.01);
    EXPECT_EQ(v.XToPixel(0.0), 0);
    EXPECT_EQ(v.XToPixel(0.5), 50);
    EXPECT_EQ(v.YToPixel(1.0), 0);
    EXPECT_EQ(v.YToPixel(0.0), 100);
    EXPECT_DOUBLE_EQ(v.PixelToX(v.pixLeft), v.left);
    EXPECT_DOUBLE_EQ(v.PixelToY(v.pixTop), v.top);
}

TEST(PlotViewport, ZeroPixelSizeGivesUnitFactors)
{
    PlotViewport v;
    v.pixWidth = 0;
    v.pixHeight = 0;
    // The pixel fields were written directly, so the factors must be brought up to date by hand. A
    // size of 0 gives 1 and -1 in place of a division by zero.
    v.UpdatePerPixel();
    EXPECT_EQ(v.xPerPixel, 1.0);
    EXPECT_EQ(v.yPerPixel, -1.0);
}

TEST(PlotViewport, PinnedBottomMakesSetTopChangeTheHeightUntilSetHeight)
{
    PlotViewport v;
    v.SetTop(5);
    EXPECT_EQ(v.bottom, 4);
    EXPECT_EQ(v.height, 1);
    EXPECT_FALSE(v.keepBottom);

    v.SetBottom(2);
    EXPECT_TRUE(v.keepBottom);
    // With the bottom held at 2 the height becomes 5 - 2 = 3, or 0.03 per pixel.
    v.SetTop(5);
    EXPECT_EQ(v.height, 3);
    EXPECT_EQ(v.bottom, 2);
    EXPECT_TRUE(v.keepBottom);
    EXPECT_DOUBLE_EQ(v.yPerPixel, -0.03);

    // Keeps the top at 5, so the bottom moves to 4 and its pin is gone.
    v.SetHeight(1);
    EXPECT_EQ(v.bottom, 4);
    EXPECT_FALSE(v.keepBottom);
}

TEST(PlotViewport, PinnedRightMakesSetLeftChangeTheWidthUntilSetWidth)
{
    PlotViewport v;
    v.SetRight(10);
    EXPECT_TRUE(v.keepRight);
    EXPECT_EQ(v.width, 10);
    v.SetLeft(4);
    EXPECT_EQ(v.width, 6);
    EXPECT_EQ(v.right, 10);
    v.SetWidth(2);
    EXPECT_EQ(v.right, 6);
    EXPECT_FALSE(v.keepRight);
    // No longer pinned: the width stays 2 and the right edge moves along.
    v.SetLeft(0);
    EXPECT_EQ(v.right, 2);
    EXPECT_DOUBLE_EQ(v.xPerPixel, 0.02);
}

TEST(PlotViewport, SetPixelAreaTakesSizeAndKeepsEdgesConsistent)
{
    PlotViewport area;
    area.pixTop = 10;
    area.pixLeft = 20;
    area.pixWidth = 200;
    area.pixHeight = 50;
    PlotViewport v;
    // The data range stays 1 by 1, so the factors become 1 / 200 and -1 / 50.
    v.SetPixelArea(area);
    EXPECT_DOUBLE_EQ(v.xPerPixel, 0.005);
    EXPECT_DOUBLE_EQ(v.yPerPixel, -0.02);
    // The edges follow the new area (a stale 100 would misplace clamps and hits).
    EXPECT_EQ(v.pixRight, 220);
    EXPECT_EQ(v.pixBottom, 60);
}

TEST(PlotViewport, PixelsOfFarOffOrBrokenValuesStayInRange)
{
    PlotViewport v;
    const double inf = std::numeric_limits<double>::infinity();
    const int limit = static_cast<int>(PlotViewport::kPixelLimit);
    EXPECT_EQ(v.XToPixel(1e300), limit);
    EXPECT_EQ(v.XToPixel(-inf), -limit);
    EXPECT_EQ(v.YToPixel(-1e300), limit); // y grows upwards
    EXPECT_EQ(v.XToPixel(std::nan("")), 0);

    v.SetWidth(0); // a collapsed extent divides by a zero factor
    EXPECT_EQ(v.xPerPixel, 0.0);
    // 0.5 / 0 is infinite and clamps to the limit; 0 / 0 below is NaN and gives 0.
    EXPECT_EQ(v.XToPixel(0.5), limit);
    EXPECT_EQ(v.XToPixel(0.0), 0);
}

TEST(PlotViewport, SameViewIgnoresPinsAndDerivedFields)
{
    PlotViewport a, b;
    b.keepRight = true;
    // The bottom follows from top and height, which are still equal, so this odd value does not
    // count.
    b.bottom = 42;
    EXPECT_TRUE(a.SameView(b));
    b.pixLeft = 1;
    EXPECT_FALSE(a.SameView(b));
}
