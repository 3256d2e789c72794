/*
 * Feeds short arrays of x and y values through BuildLineGeometry and checks the circles and
 * segments it returns in pixels. A point whose x or y is not finite breaks the line, and the
 * finite points beside the break get circles. The first point also yields a segment joined to
 * itself, so the segment counts are one higher than the number of joins.
 */
#include "plotting/plot2d/PlotLineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Matches a segment in either direction, so the tests do not depend on which end is stored first.
bool Joins(const PlotLineGeometry& g, PlotPixel a, PlotPixel b)
{
    for (const auto& s : g.segments)
        if ((s.from.x == a.x && s.from.y == a.y && s.to.x == b.x && s.to.y == b.y)
            || (s.from.x == b.x && s.from.y == b.y && s.to.x == a.x && s.to.y == a.y))
            return true;
    return false;
}

PlotViewport TenByTen()
{
    PlotViewport v;
    // With y = 10 at pixel row 0, a value y lands on row (10 - y) * 10: 0 at 100, 2 at 80, 3 at
    // 70.
    v.SetTop(10);
    v.SetHeight(10);
    v.SetWidth(10);
    return v; // 10 pixels per unit
}

} // namespace

TEST(PlotLineGeometry, NaNBreaksTheLineAndMarksTheNeighbours)
{
    const double nan = std::nan("");
    const double xs[] = {0, 1, 2, 3};
    const double ys[] = {0, nan, 2, 3};
    const PlotLineGeometry g = BuildLineGeometry(xs, ys, 4, TenByTen());
    const PlotPixel p0{0, 100}, p2{20, 80}, p3{30, 70};
    ASSERT_EQ(g.circles.size(), 2u);
    EXPECT_EQ(g.circles[0].x, p0.x);
    EXPECT_EQ(g.circles[0].y, p0.y);
    EXPECT_EQ(g.circles[1].x, p2.x);
    EXPECT_EQ(g.circles[1].y, p2.y);
    EXPECT_TRUE(Joins(g, p2, p3));
    EXPECT_FALSE(Joins(g, p0, p2));
    // The unequal test fails a segment with exactly one end on p0, while the first point's segment
    // to itself has both ends there and passes.
    for (const auto& s : g.segments) // nothing leaves (0, 0) for another point
        EXPECT_FALSE((s.to.x == p0.x && s.to.y == p0.y) != (s.from.x == p0.x && s.from.y == p0.y));
}

TEST(PlotLineGeometry, InfinityIsAGapToo)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double xs[] = {0, inf, 2};
    const double ys[] = {0, 1, 2};
    const PlotLineGeometry g = BuildLineGeometry(xs, ys, 3, TenByTen());
    EXPECT_EQ(g.circles.size(), 2u);
    EXPECT_EQ(g.segments.size(), 1u); // only the first point joined to itself
}

TEST(PlotLineGeometry, FinitePointsAreJoinedInOrder)
{
    const double xs[] = {0, 1, 2};
    const double ys[] = {0, 1, 0};
    const PlotLineGeometry g = BuildLineGeometry(xs, ys, 3, TenByTen());
    EXPECT_TRUE(g.circles.empty());
    // Three points give the first one's own segment plus two joins.
    ASSERT_EQ(g.segments.size(), 3u);
    EXPECT_TRUE(Joins(g, {0, 100}, {10, 90}));
    EXPECT_TRUE(Joins(g, {10, 90}, {20, 100}));
    EXPECT_TRUE(BuildLineGeometry(xs, ys, 0, TenByTen()).segments.empty());
}
