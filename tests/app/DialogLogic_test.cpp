/*
 * Checks the dialogs' calculations without opening a window: civil time to and from epoch seconds,
 * wall clock to and from UTC, and the count-down. Conversions are compared with fixed epoch
 * numbers as well as with each other, so equal and opposite errors in the two directions cannot
 * cancel out. The count-down is fed made-up time points instead of waiting, which lets early, late
 * and skipped ticks be tried exactly.
 */
#include "app/DialogLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

struct CivilCase
{
    int64_t seconds;
    CivilTime civil;
};

TEST(CivilTime, ConvertsBothWaysAcrossEpochLeapDaysAnd2038)
{
    // -1 checks that seconds below the epoch round down: it is the last second of 1969. The two
    // 2038 rows lie on either side of the largest signed 32-bit count of seconds.
    const CivilCase cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59}},
        {951782400, {2000, 2, 29, 0, 0, 0}},
        {2147483647, {2038, 1, 19, 3, 14, 7}},
        {2147483648, {2038, 1, 19, 3, 14, 8}},
        {4102444800, {2100, 1, 1, 0, 0, 0}},
        {1781519045, {2026, 6, 15, 10, 24, 5}},
    };
    for (const CivilCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        const CivilTime civil = CivilFromSeconds(c.seconds);
        EXPECT_EQ(civil.year, c.civil.year);
        EXPECT_EQ(civil.month, c.civil.month);
        EXPECT_EQ(civil.day, c.civil.day);
        EXPECT_EQ(civil.hour, c.civil.hour);
        EXPECT_EQ(civil.minute, c.civil.minute);
        EXPECT_EQ(civil.second, c.civil.second);
        EXPECT_EQ(SecondsFromCivil(c.civil), c.seconds);
    }
}

TEST(AnnotationTime, DaylightSavingAddsAnHourToTheZone)
{
    // A summer time typed in UTC-5 with DST in effect is 4 hours behind UTC.
    EXPECT_EQ(ZoneOffsetSeconds(-5, true), -4 * 3600);
    EXPECT_EQ(ZoneOffsetSeconds(-5, false), -5 * 3600);
    EXPECT_EQ(ZoneOffsetSeconds(9, false), 9 * 3600);

    // Whole-hour zones from UTC-12 to UTC+14, with and without daylight saving, must return the
    // second they began with.
    const int64_t utc = 1781519045;
    for (int zone = -12; zone <= 14; ++zone)
        for (bool dst : {false, true})
            EXPECT_EQ(UtcFromWallClock(WallClockFromUtc(utc, static_cast<int8_t>(zone), dst),
                                       static_cast<int8_t>(zone), dst),
                      utc);

    // 06:24:05 at four hours behind UTC is 10:24:05 UTC, the second held in utc; the fraction
    // passes through unchanged.
    const rzHighTime summer = AnnotationTimeFromWallClock({2026, 6, 15, 6, 24, 5}, 0.25, -5, true);
    EXPECT_EQ(summer.GetSeconds(), utc);
    EXPECT_DOUBLE_EQ(summer.GetFraction(), 0.25);
}

TEST(AnnotationTime, BeforeEpochIsRefusedAndAfter2038IsKept)
{
    const rzHighTime early = AnnotationTimeFromWallClock({1969, 12, 31, 23, 0, 0}, 0.5, 0, false);
    EXPECT_EQ(early.GetSeconds(), kInvalidAnnotationSeconds);
    EXPECT_FALSE(AnnotationTimeProblem(early).empty());

    // Midnight of 1 January 1970 typed in UTC+1 is still 1969 in UTC.
    EXPECT_EQ(AnnotationTimeFromWallClock({1970, 1, 1, 0, 30, 0}, 0.0, 1, false).GetSeconds(),
              kInvalidAnnotationSeconds);

    const rzHighTime late = AnnotationTimeFromWallClock({2040, 3, 1, 12, 0, 0}, 0.0, 0, false);
    EXPECT_EQ(late.GetSeconds(), 2214216000);
    EXPECT_TRUE(AnnotationTimeProblem(late).empty());
    // The epoch itself is accepted; only times before it are refused.
    EXPECT_TRUE(AnnotationTimeProblem(rzHighTime(0, 0.0)).empty());
}

TEST(CountDown, MessageFormatHasTwoSpacesAfterTheStop)
{
    EXPECT_EQ(FormatCountDownMessage(wxT("Pumping, Sweeps Starting in..."), 3),
              wxT("Pumping, Sweeps Starting in....  3 Seconds"));
}

TEST(CountDown, ShowsNThenDownToOneAndFinishesOnTheSecondAfter)
{
    const SteadyClock::TimePoint start{std::chrono::hours(1)};
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    CountDownCounter counter;
    struct Tick
    {
        int ms;
        // Number to show after the tick, or -1 once the count is over.
        int shown;
    };
    struct Case
    {
        const char* what;
        int seconds;
        std::vector<Tick> ticks;
    } cases[] = {
        {"ticks on time", 3, {{1000, 3}, {2000, 2}, {3000, 1}, {4000, -1}, {5000, -1}}},
        {"ticks a little early or late keep their place",
         3,
         {{980, 3}, {2030, 2}, {2990, 1}, {3970, -1}}},
        {"a late tick skips a number; the end stays 4 s after the start",
         3,
         {{1000, 3}, {3400, 1}, {4000, -1}}},
        {"a tick of a loaded machine past the end finishes", 3, {{1000, 3}, {5200, -1}}},
        {"an early first tick shows n", 2, {{300, 2}, {1000, 2}, {2000, 1}, {3000, -1}}},
        {"nothing to count", 0, {{1000, -1}}},
        {"a negative count is none", -5, {{1000, -1}}},
    };
    // One counter serves all cases, so Start must also clear what a finished run left behind.
    // Elapsed time decides, not the number of ticks: with 3 s, a tick at 3400 ms shows 1 although
    // it is only the second one.
    for (const Case& c : cases) {
        counter.Start(c.seconds, start);
        EXPECT_EQ(counter.GetRemaining(), std::max(c.seconds, 0)) << c.what;
        for (const Tick& tick : c.ticks)
            EXPECT_EQ(counter.Tick(at(tick.ms)), tick.shown) << c.what << " at " << tick.ms;
    }

    // Had the count not been stopped, the tick at 2000 ms would show 9.
    counter.Start(10, start);
    counter.Tick(at(1000));
    counter.Stop();
    EXPECT_EQ(counter.Tick(at(2000)), -1);
}

} // namespace
