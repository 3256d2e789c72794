/*
 * Checks how an axis picks the printf format of its tick numbers and where its ticks fall. The
 * format tests run a table of ranges through TickLabelFormat, which weighs the magnitude of the
 * ends as well as the span and has an exponent form to fall back on. The position tests hold
 * TickPositions to multiples of the step, and to an empty or capped result when the step does not
 * suit the range.
 */
#include "plotting/gl/kglTickLabelFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FormatCase
{
    double lower, upper;
    const char* format;
};

class TickLabelFormats : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(TickLabelFormats, ChosenFromSpanAndMagnitude)
{
    const FormatCase c = GetParam();
    // The table lists the lower end first, but the function takes the upper end first; passed the
    // other way round, 0..100 would count as reversed and give %0.3e.
    EXPECT_EQ(TickLabelFormat(c.upper, c.lower), c.format) << c.lower << ".." << c.upper;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, TickLabelFormats,
    ::testing::Values(FormatCase{0, 100, "%0.1f"}, FormatCase{0, 1, "%0.3f"},
                      FormatCase{0, 50, "%0.2f"}, FormatCase{0, 0.05, "%0.4f"},
                      FormatCase{0, 0.1, "%0.4f"}, FormatCase{0, 0.01, "%0.5f"},
                      FormatCase{0, 5, "%0.3f"}, FormatCase{0, 999, "%0.1f"},
                      // The magnitude test comes before the span tests.
                      FormatCase{1000, 1000.5, "%0.1f"}, FormatCase{5000, 5000.5, "%0.1f"},
                      // Six decimals, left-aligned in a narrow field.
                      FormatCase{0, 0.005, "%-2f"}, FormatCase{0, 0.0005, "%-3f"},
                      FormatCase{0, 0.0001, "%-4f"}, FormatCase{0, 0.00005, "%0.3e"},
                      FormatCase{0, 2e7, "%0.3e"}, FormatCase{-1e7, -1e7 + 1, "%0.3e"},
                      // Reversed and empty ranges.
                      FormatCase{1, 0, "%0.3e"}, FormatCase{3, 3, "%0.3e"}));

TEST(TickLabelFormat, NonFiniteEndsGiveTheExponentFormat)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(TickLabelFormat(nan, 0), "%0.3e");
    EXPECT_EQ(TickLabelFormat(inf, 0), "%0.3e");
}

TEST(TickPositions, MultiplesOfTheStepWithoutDrift)
{
    const std::vector<double> ticks = TickPositions(-0.5, 1.5, 0.5);
    // -0.5, 0, 0.5, 1 and 1.5: both ends count. The assertion stops the test before front() and
    // back() could touch an empty vector.
    ASSERT_EQ(ticks.size(), 5u);
    EXPECT_DOUBLE_EQ(ticks.front(), -0.5);
    EXPECT_DOUBLE_EQ(ticks.back(), 1.5);
    // 0.1 added up 30 times drifts; k * step does not.
    const std::vector<double> tenths = TickPositions(0, 3, 0.1);
    ASSERT_EQ(tenths.size(), 31u);
    EXPECT_DOUBLE_EQ(tenths[30], 3.0);
}

TEST(TickPositions, StepsThatCannotAdvanceGiveNoTicks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(TickPositions(0, 1, 0).empty());
    EXPECT_TRUE(TickPositions(0, 1, -1).empty());
    // NaN makes every ordered comparison false, so a guard of the form step <= 0 alone would let
    // this one through.
    EXPECT_TRUE(TickPositions(0, 1, nan).empty());
    EXPECT_TRUE(TickPositions(0, nan, 1).empty());
    // Far below the spacing of doubles at 1e9.
    EXPECT_TRUE(TickPositions(1e9, 1e9 + 1e-6, 1e-12).empty());
    // A fine step over a wide range is capped.
    EXPECT_EQ(TickPositions(0, 1e6, 1e-3).size(), 1000u);
}

} // namespace
