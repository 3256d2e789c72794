// The arithmetic of the mouse tools and of the axis strip's ticks.
#include "plotting/gl/kglAxisTicks.h"
#include "plotting/gl/kglMouseArithmetic.h"
#include "plotting/gl/kglTransform.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace kglMouse;

TEST(MouseArithmetic, PanMovesTheViewAgainstThePointer)
{
    double dx = 0, dy = 0;
    // 10 pixels right, 4 pixels down, 0.04 units per pixel on both axes.
    PanOffset(100, 50, 110, 54, 0.04, 0.04, &dx, &dy);
    EXPECT_NEAR(dx, -0.4, 1e-12); // the view goes left, the content right
    EXPECT_NEAR(dy, 0.16, 1e-12); // pointer down: the view goes up
    PanOffset(7, 7, 7, 7, 1.0, 1.0, &dx, &dy);
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 0.0);
}

TEST(MouseArithmetic, ClickZoomRanges)
{
    struct Case
    {
        double centre, extent, factor, lo, hi;
    } cases[] = {
        {4, 8, 0.25, 2, 6},  // zoom in: half the width about the click
        {4, 8, 1.0, -4, 12}, // zoom out: twice the width
        {0, 2, 0.25, -0.5, 0.5},
        {-3, 0, 1.0, -3, -3}, // a degenerate view stays degenerate (the viewport refuses it)
    };
    for (const Case& c : cases) {
        double lo = 0, hi = 0;
        ZoomAbout(c.centre, c.extent, c.factor, &lo, &hi);
        EXPECT_DOUBLE_EQ(lo, c.lo) << c.centre << " " << c.extent << " " << c.factor;
        EXPECT_DOUBLE_EQ(hi, c.hi);
    }
    EXPECT_TRUE(BandApplies(1.0, 2.0, true));
    EXPECT_FALSE(BandApplies(1.0, 1.0, true));
    EXPECT_FALSE(BandApplies(1.0, 2.0, false));
    EXPECT_EQ(RotationStep(50, 20), 30.0);
}

TEST(MouseArithmetic, ConstantLineLimits)
{
    double x = 0, y = 0;
    // 0.05 units per pixel, view from (0, 0), 100 pixels high: the press sits
    // 4 pixels below the pointer.
    LinePressWorld(40, 30, 0.05, 0.05, 0.0, 0.0, 100, &x, &y);
    EXPECT_NEAR(x, 2.0, 1e-12);
    EXPECT_NEAR(y, 3.3, 1e-12);

    struct Case
    {
        int x, y;
        bool vertical, horizontal, allowed;
    } cases[] = {
        {100, 50, true, false, true}, {0, 50, true, false, false},   {100, 4, true, false, false},
        {195, 50, true, false, true}, {196, 50, true, false, false}, // within 4 px of the right
        {196, 50, false, true, true}, {100, 95, false, true, true},  {100, 96, false, true, false},
        {100, 96, true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineMoveAllowed(c.x, c.y, c.vertical, c.horizontal, 200, 100), c.allowed)
            << c.x << ", " << c.y << " vertical " << c.vertical;
}

TEST(MouseArithmetic, WheelAndBallSteps)
{
    EXPECT_EQ(WheelScale(0), 0.0);
    EXPECT_EQ(WheelScale(120), 1.1);
    EXPECT_EQ(WheelScale(-120), 0.9);
    EXPECT_EQ(WheelScale(1), 1.1);

    // Scaling steps accumulate on the driven matrix.
    float m[16], step[16];
    kglMatrix::Identity(m);
    ScaleMatrix(1.1f, 1.1f, 1.1f, step);
    PreMultiply(step, m);
    PreMultiply(step, m);
    EXPECT_NEAR(m[0], 1.21f, 1e-6);
    EXPECT_NEAR(m[10], 1.21f, 1e-6);
    EXPECT_NEAR(m[15], 1.0f, 1e-6);
    TranslationMatrix(2, 3, 0, step);
    PreMultiply(step, m);
    EXPECT_NEAR(m[12], 2.0f, 1e-6);
    EXPECT_NEAR(m[13], 3.0f, 1e-6);

    // A drag of 90 pixels to the right turns about Y by +90 degrees: x goes to -z.
    BallRotationMatrix(0, 0, 90, 0, step);
    const float xAxis[4] = {1, 0, 0, 0};
    float out[3] = {0, 0, 0};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            out[row] += step[col * 4 + row] * xAxis[col];
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
    EXPECT_NEAR(out[2], -1.0f, 1e-6);
    // A drag of 90 pixels down turns about X: y goes to z.
    BallRotationMatrix(0, 0, 0, 90, step);
    EXPECT_NEAR(step[1 * 4 + 2], 1.0f, 1e-6);
}

TEST(AxisTicks, TicksAndPixelsOfTheStrip)
{
    // The new vertical axis: 0 to 100 over 200 pixels, mapped as the canvas maps it.
    auto ticks = kglAxisTickMarks(0, 100, 200, false);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].value, 0.0);
    EXPECT_EQ(ticks[0].pixel, 200);
    EXPECT_EQ(ticks[1].value, 50.0);
    EXPECT_EQ(ticks[1].pixel, 100);

    // The default sweep range: rounded to -0.5 .. 1.5, step 0.5.
    ticks = kglAxisTickMarks(-0.4, 1.1, 300, true);
    ASSERT_EQ(ticks.size(), 4u);
    const double values[] = {-0.5, 0.0, 0.5, 1.0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(ticks[i].value, values[i], 1e-12);
    EXPECT_NEAR(ticks[0].pixel, -20, 1); // outside the strip
    // 0 falls on the boundary at x = 80, where GL draws a line in column 79.
    EXPECT_EQ(ticks[1].pixel, 79);
    EXPECT_EQ(ticks[2].pixel, 179);

    // Float noise of the view box does not move a mark off its boundary: a
    // vertical strip of 324 over -0.4f .. 5.0f puts 4.5 at row 30, not 29.
    ticks = kglAxisTickMarks(double(-0.4f), 5.0, 324, false);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.back().value, 4.5);
    EXPECT_EQ(ticks.back().pixel, 30);

    // Reversed, equal, infinite and NaN ends draw nothing; huge ends do not hang.
    EXPECT_TRUE(kglAxisTickMarks(150, 100, 200, false).empty());
    EXPECT_TRUE(kglAxisTickMarks(5, 5, 200, false).empty());
    EXPECT_TRUE(kglAxisTickMarks(0, std::numeric_limits<double>::infinity(), 200, false).empty());
    EXPECT_TRUE(kglAxisTickMarks(std::nan(""), 1, 200, false).empty());
    EXPECT_TRUE(kglAxisTickMarks(-DBL_MAX, DBL_MAX, 200, false).empty());
    // A deep zoom at a large magnitude: the step is below the spacing of doubles.
    EXPECT_TRUE(kglAxisTickMarks(1e12, 1e12 + 1e-6, 200, false).size() <= 1000u);
    // A tiny span in a huge strip keeps pixel positions in range.
    ticks = kglAxisTickMarks(0, 1e-30, 200, true);
    for (const auto& tick : ticks)
        EXPECT_LE(std::abs(tick.pixel), 1000000);
}
