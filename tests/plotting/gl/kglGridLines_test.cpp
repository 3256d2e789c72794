// Grid line positions and constant-line geometry, without drawing.
#include "plotting/gl/kglConstantLine.h"
#include "plotting/gl/kglGridLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Sets only the spacing mode, so the tests rely on the defaults of the other fields. The mode is a
// plain int, which lets a test pass a number that selects no spacing at all.
kglGridAxisStyle Style(int mode)
{
    kglGridAxisStyle style;
    style.spacingMode = mode;
    return style;
}

// ASSERT_EQ leaves this helper on a size mismatch, so the loop can't index past the end of got;
// the calling test still carries on.
void ExpectPositions(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

TEST(kglGridLines, PositionsOfEachSpacingMode)
{
    // The default of 5 divisions gives a step of (10 - 0) / 5 = 2, and both ends get a line, hence
    // six positions.
    ExpectPositions(kglGridLines::GridPositions(Style(2), 0.0, 10.0, 0.01), {0, 2, 4, 6, 8, 10});
    // Pixel count 10 at 0.05 units per pixel: a step of 0.5, one line past hi.
    ExpectPositions(kglGridLines::GridPositions(Style(0), 1.0, 2.2, 0.05), {1.0, 1.5, 2.0, 2.5});
    kglGridAxisStyle fixed = Style(1);
    fixed.fixedStep = 0.25;
    ExpectPositions(kglGridLines::GridPositions(fixed, -0.5, 0.5, 1.0),
                    {-0.5, -0.25, 0.0, 0.25, 0.5});
    // Nice ticks: the multiples of the chosen step inside the range.
    const std::vector<double> nice = kglGridLines::GridPositions(Style(3), 0.13, 0.87, 0.01);
    // Must stay fatal: front() and nice[1] below are undefined on a shorter vector.
    ASSERT_GE(nice.size(), 2u);
    // 0.13 lies between the multiples 0.10 and 0.15 of the step, so the first line inside the
    // range is 0.15.
    EXPECT_NEAR(nice.front(), 0.15, 1e-6);
    EXPECT_NEAR(nice[1] - nice[0], 0.05, 1e-6);
    // std::remainder measures from the nearest multiple, so a tick rounded slightly below one
    // still gives almost 0, where fmod would give almost 0.05.
    for (double x : nice)
        EXPECT_NEAR(std::remainder(x, 0.05), 0.0, 1e-6) << x;
    // Every line inside the view (up to rounding of the last one).
    EXPECT_LE(nice.back(), 0.87 + 0.05);
    // From 0.15 to 0.85 in steps of 0.05 is 14 steps, so 15 lines.
    EXPECT_GE(nice.size(), 15u);
    EXPECT_TRUE(kglGridLines::GridPositions(Style(7), 0.0, 1.0, 0.01).empty());
}

TEST(kglGridLines, DegenerateStepsDrawNothingInsteadOfLooping)
{
    kglGridAxisStyle zeroStep = Style(1);
    zeroStep.fixedStep = 0.0;
    // NaN makes every ordered comparison false, so a test such as step <= 0 alone would let it
    // through.
    kglGridAxisStyle nanStep = Style(1);
    nanStep.fixedStep = std::nan("");
    kglGridAxisStyle noDivisions = Style(2);
    noDivisions.divisions = 0;
    kglGridAxisStyle tiny = Style(1);
    tiny.fixedStep = 1e-12;
    EXPECT_TRUE(kglGridLines::GridPositions(zeroStep, 0, 1, 0.01).empty());
    EXPECT_TRUE(kglGridLines::GridPositions(nanStep, 0, 1, 0.01).empty());
    EXPECT_TRUE(kglGridLines::GridPositions(noDivisions, 0, 1, 0.01).empty());
    EXPECT_TRUE(kglGridLines::GridPositions(Style(2), 3, 3, 0.01).empty()); // hi == lo
    EXPECT_TRUE(kglGridLines::GridPositions(tiny, 0, 1, 0.01).empty());     // too many lines
    // In this mode the step is the pixel count times the units per pixel, so zero units per pixel
    // make it zero.
    EXPECT_TRUE(kglGridLines::GridPositions(Style(0), 0, 1, 0.0).empty());
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(kglGridLines::GridPositions(Style(3), 0, inf, 0.01).empty());
    // A step far below the spacing of doubles at lo cannot advance.
    tiny.fixedStep = 1e-3;
    EXPECT_TRUE(kglGridLines::GridPositions(tiny, 1e17, 1e17 + 1.0, 1.0).empty());
}

TEST(kglConstantLine, SpansTheViewOnTheAxisOfItsOrientation)
{
    // The extents differ from axis to axis, so ends taken from the wrong axis show up in the
    // comparisons below.
    const kglBox view(0, -1, -5, 10, 5, 5);
    kglConstantLine line(kglPoint(2, 3, 0.5f));
    EXPECT_STREQ(line.GetName(), "ConstantLine");
    EXPECT_EQ(line.orientation, kglConstantLine::kVertical);
    EXPECT_FALSE(line.autoscale);
    EXPECT_FALSE(line.pickable);
    EXPECT_EQ(line.GetColor(), kglColor(0, 0, 0, 1));
    EXPECT_EQ(line.label.orientation, kglScreenString::kHorizontal);
    EXPECT_FLOAT_EQ(line.label.scale, 0.1f);
    EXPECT_EQ(line.label.anchor, 0);

    struct Case
    {
        uint8_t orientation;
        double from[3], to[3];
        double value;
    };
    // The value is the coordinate the line is fixed at: y for orientation 0, x for 1. A line along
    // z has no such single coordinate and reports 0.
    const Case cases[] = {
        {0, {0, 3, 0.5}, {10, 3, 0.5}, 3.0},
        {1, {2, -1, 0.5}, {2, 5, 0.5}, 2.0},
        {2, {2, 3, -5}, {2, 3, 5}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        line.orientation = c.orientation;
        double from[3], to[3];
        line.GetEnds(view, from, to);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(from[k], c.from[k]);
            EXPECT_DOUBLE_EQ(to[k], c.to[k]);
        }
        EXPECT_DOUBLE_EQ(line.GetValue(), c.value);
    }
}

// SetValue takes an x and a y candidate and the orientation picks which one is stored. Each call
// passes a new number for the ignored coordinate too, so a stray write would be noticed.
TEST(kglConstantLine, SetValueChangesOnlyTheOrientationsCoordinate)
{
    kglConstantLine line(kglPoint(1, 1, 1));
    line.SetValue(4.0, 9.0); // vertical: x only
    EXPECT_EQ(line.position.x, 4.0f);
    EXPECT_EQ(line.position.y, 1.0f);
    line.orientation = kglConstantLine::kHorizontal;
    line.SetValue(7.0, -2.0);
    EXPECT_EQ(line.position.x, 4.0f);
    EXPECT_EQ(line.position.y, -2.0f);
    // Along z neither candidate applies, so the position keeps the values from the two earlier
    // calls.
    line.orientation = kglConstantLine::kAlongZ;
    line.SetValue(100.0, 100.0);
    EXPECT_EQ(line.position.x, 4.0f);
    EXPECT_EQ(line.position.y, -2.0f);
    EXPECT_EQ(line.position.z, 1.0f);
}

} // namespace
