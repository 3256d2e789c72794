/*
 * Checks NiceTicks, which takes the two ends of a range by reference and rewrites them together
 * with a tick step and a decimal exponent. A table covers ordinary ranges in both directions; the
 * remaining tests cover ranges that yield no ticks and must leave the arguments as they were.
 */
#include "core/NiceTicks.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct TickCase
{
    double first, second;
    // Half of ten to the power of `exponent`: exponent 2 goes with step 50, exponent 0 with 0.5.
    double step;
    int32_t exponent;
    double newFirst, newSecond;
};

class NiceTicksCases : public ::testing::TestWithParam<TickCase>
{};

TEST_P(NiceTicksCases, MovesTheEndsOntoMultiplesOfHalfTheDecade)
{
    const TickCase c = GetParam();
    // The start values -1 and 99 occur in no expected result, so an output that was not written is
    // noticed.
    double first = c.first, second = c.second, step = -1;
    int32_t exponent = 99;
    NiceTicks(first, second, step, exponent);
    EXPECT_DOUBLE_EQ(step, c.step);
    EXPECT_EQ(exponent, c.exponent);
    EXPECT_DOUBLE_EQ(first, c.newFirst);
    EXPECT_DOUBLE_EQ(second, c.newSecond);
}

// With the upper end first, the ends move outward: 1.1 / 0.5 = 2.2 goes up to 3, giving 1.5, and
// -0.8 goes down to -1, giving -0.5. The decade is that of the span, so a span of 10 gets step 5
// while 9.99 gets 0.5.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NiceTicksCases,
    ::testing::Values(TickCase{100, 0, 50, 2, 100, 0}, TickCase{1.1, -0.4, 0.5, 0, 1.5, -0.5},
                      // 100.2 / 50 = 2.004: within the snap tolerance of 2.
                      TickCase{100.2, 0, 50, 2, 100, 0}, TickCase{10, 0, 5, 1, 10, 0},
                      TickCase{9.99, 0, 0.5, 0, 10, 0},
                      // Single-precision power of ten for a negative decade.
                      TickCase{0.0301, 0, 0.004999999888241291, -2, 0.03499999921768904, 0},
                      // Lower end first: the multiples inside the range.
                      TickCase{-0.4, 1.1, 0.5, 0, 0.0, 1.0},
                      // Just below a multiple, the second end snaps up onto it.
                      TickCase{10, 4.999, 0.5, 0, 10, 5.0}));

TEST(NiceTicks, DegenerateRangesLeaveEveryArgumentUntouched)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::numeric_limits<double>::max();
    const double cases[][2] = {{3, 3},
                               {inf, 0},
                               {0, -inf},
                               {nan, 1},
                               {1, nan},
                               // The span overflows to infinity.
                               {big, -big}};
    for (const auto& c : cases) {
        double first = c[0], second = c[1], step = 7.0;
        int32_t exponent = 42;
        NiceTicks(first, second, step, exponent);
        EXPECT_EQ(step, 7.0);
        EXPECT_EQ(exponent, 42);
        // NaN ends stay NaN, which no equality test shows.
        if (c[0] == c[0]) {
            EXPECT_EQ(first, c[0]);
        }
        if (c[1] == c[1]) {
            EXPECT_EQ(second, c[1]);
        }
    }
}

// A power of ten near 1e-300 becomes 0 in single precision, whose smallest positive value is about
// 1.4e-45, so no usable step could come from it.
TEST(NiceTicks, TinySpanBelowTheFloatRangeChangesNothing)
{
    double first = 1e-300, second = 0, step = 3.0;
    int32_t exponent = 5;
    NiceTicks(first, second, step, exponent);
    EXPECT_EQ(step, 3.0);
    EXPECT_EQ(exponent, 5);
    EXPECT_EQ(first, 1e-300);
}

} // namespace
