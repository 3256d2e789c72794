// Scroll arithmetic of the time scroll bar and the real-valued scroll bar.
#include "widgets/wxRealScrollBar.h"
#include "widgets/wx_rzHighTimeScrollbar.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The non-zero fraction lets the thumb test check that a time's fraction survives the trip through
// a position.
const rzHighTime kStart(1700000000, 0.5);

rzHighTime At(double seconds)
{
    return rzHighTime::AddSeconds(kStart, seconds);
}

// Step and page default to 10 and 60 seconds, so a test names only the values it varies.
rzTimeScrollGeometry Geometry(double spanSeconds, double step = 10, double page = 60)
{
    return ComputeTimeScrollGeometry(kStart, At(spanSeconds), rzHighTime::FromSeconds(step),
                                     rzHighTime::FromSeconds(page));
}

TEST(TimeScrollGeometry, DefaultsGive360PositionsOf10SecondsAndAPageOf6)
{
    // 3600 / 10 = 360 positions, 60 / 10 = 6 positions a page, and 1 / 10 = 0.1 positions per
    // second.
    const rzTimeScrollGeometry g = Geometry(3600);
    EXPECT_EQ(g.range, 360);
    EXPECT_EQ(g.pageSize, 6);
    EXPECT_DOUBLE_EQ(g.unitsPerSecond, 0.1);
    EXPECT_EQ(TimeScrollTimeForThumb(g, kStart, 0), kStart);
}

TEST(TimeScrollGeometry, RangeRoundsUpAndPageDown)
{
    // 3605 / 10 = 360.5 rounds up to 361, so the last 5 seconds keep a position of their own. A
    // page of 65 / 10 = 6.5 drops to 6.
    EXPECT_EQ(Geometry(3605).range, 361);
    EXPECT_EQ(Geometry(3600, 10, 65).pageSize, 6);
    // A page shorter than a step is still one position.
    EXPECT_EQ(Geometry(3600, 10, 5).pageSize, 1);
}

TEST(TimeScrollGeometry, SpanShorterThanAStepIsOnePositionAtTheStart)
{
    const rzTimeScrollGeometry g = Geometry(4);
    EXPECT_EQ(g.range, 1);
    // Zero units per second marks a bar with nowhere to scroll: thumbs read back the start, even
    // out of range, and a time in the middle of the span maps to 0.
    EXPECT_EQ(g.unitsPerSecond, 0.0);
    for (int thumb : {0, 1, 100})
        EXPECT_EQ(TimeScrollTimeForThumb(g, kStart, thumb), kStart);
    EXPECT_EQ(TimeScrollThumbForTime(g, kStart, At(4), At(2)), 0);
}

TEST(TimeScrollGeometry, StepThatIsNotPositiveGivesOnePositionInsteadOfDividingByZero)
{
    for (double step : {0.0, -10.0}) {
        const rzTimeScrollGeometry g = Geometry(3600, step);
        EXPECT_EQ(g.range, 1);
        EXPECT_EQ(g.pageSize, 1);
        EXPECT_EQ(g.unitsPerSecond, 0.0);
    }
}

TEST(TimeScrollGeometry, HugeRangesAreCappedAtTheLargestScrollBar)
{
    // Since 1970 in steps of a millisecond: far beyond an int.
    const rzTimeScrollGeometry g = ComputeTimeScrollGeometry(
        rzHighTime(), kStart, rzHighTime::FromSeconds(0.001), rzHighTime::FromSeconds(60));
    // About 1.7e9 seconds in steps of 0.001 would need 1.7e12 positions. The page, 60 / 0.001 =
    // 60000, fits and is not capped.
    EXPECT_EQ(g.range, INT_MAX);
    EXPECT_EQ(g.pageSize, 60000);
    EXPECT_GT(g.unitsPerSecond, 0.0);
    // At(10) is ten seconds past the end, which is kStart here, so it lands on the last position,
    // range - 1.
    EXPECT_EQ(TimeScrollThumbForTime(g, rzHighTime(), kStart, At(10)), INT_MAX - 1);
}

TEST(TimeScrollThumb, TimesMapToTruncatedPositionsClampedToTheBar)
{
    // Valid thumbs run from 0 to 359. An offset of 25 gives 25 * 0.1 = 2.5, cut to 2, and 3599.9
    // gives 359.99, cut to 359.
    const rzTimeScrollGeometry g = Geometry(3600);
    const rzHighTime end = At(3600);
    struct
    {
        double offset;
        int thumb;
    } cases[] = {{25, 2},
                 {0, 0},
                 {9.999, 0},
                 {10, 1},
                 {3599.9, 359},
                 // Before the start: the first position.
                 {-0.001, 0},
                 {-1e6, 0},
                 // At or after the end: the last position, so the thumb follows
                 // a playback that reaches the end.
                 {3600, 359},
                 {5000, 359}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeScrollThumbForTime(g, kStart, end, At(c.offset)), c.thumb) << c.offset;

    // Reading a position back gives the start of its step: 25 seconds mapped to 2, and 2 returns
    // 20 seconds, not 25.
    const rzHighTime back = TimeScrollTimeForThumb(g, kStart, 2);
    EXPECT_EQ(back.seconds, kStart.seconds + 20);
    EXPECT_NEAR(back.fraction, kStart.fraction, 1e-6);
}

TEST(RealScrollGeometry, HalfStepsOfZeroToTenGive20PositionsAtScale2)
{
    // 10 / 0.5 = 20 positions, 2 / 0.5 = 4 positions a page, and 1 / 0.5 = 2 positions per unit.
    const RealScrollGeometry g = ComputeRealScrollGeometry(0, 10, 0.5, 2);
    EXPECT_EQ(g.range, 20);
    EXPECT_EQ(g.pageThumbs, 4);
    EXPECT_DOUBLE_EQ(g.scale, 2.0);
    // 3.3 * 2 = 6.6 is cut to 6, which reads back as 6 / 2 = 3.0, so a value settles on the step
    // below it.
    const int thumb = RealScrollThumbForValue(g, 0, 10, 3.3);
    EXPECT_EQ(thumb, 6);
    EXPECT_DOUBLE_EQ(RealScrollValueForThumb(g, 0, thumb), 3.0);
}

TEST(RealScrollGeometry, RangeNarrowerThanAStepIsOnePositionAtScaleZero)
{
    const RealScrollGeometry g = ComputeRealScrollGeometry(1, 1.2, 0.5, 0.1);
    EXPECT_EQ(g.range, 1);
    EXPECT_EQ(g.scale, 0.0);
    // A page under one step still scrolls by one position.
    EXPECT_EQ(g.pageThumbs, 1);
    // Scale 0 reads back the minimum instead of dividing by zero.
    EXPECT_EQ(RealScrollValueForThumb(g, 1, 0), 1.0);
    EXPECT_EQ(RealScrollThumbForValue(g, 1, 1.2, 1.1), 0);
}

TEST(RealScrollGeometry, ValuesOutsideTheRangeAreClampedToTheBar)
{
    const RealScrollGeometry g = ComputeRealScrollGeometry(-5, 5, 1, 2);
    EXPECT_EQ(RealScrollThumbForValue(g, -5, 5, -100), 0);
    // A double this large does not fit an int, so it has to be clamped before it is converted. The
    // ten positions end at 9.
    EXPECT_EQ(RealScrollThumbForValue(g, -5, 5, 1e300), g.range - 1);
    // Positions count from the minimum: (0 - -5) * 1 = 5.
    EXPECT_EQ(RealScrollThumbForValue(g, -5, 5, 0), 5);
}

} // namespace
