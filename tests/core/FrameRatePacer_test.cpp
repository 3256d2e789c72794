// The pacer on an injected millisecond clock, so minutes of frames run at once.
#include "core/FrameRatePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class FakeClock
{
public:
    rzHighTime operator()() const { return rzHighTime(ms_ / 1000, (ms_ % 1000) / 1000.0); }
    void Advance(int64_t milliseconds) { ms_ += milliseconds; }
    rzHighTime Now() const { return (*this)(); }

private:
    int64_t ms_ = 1'700'000'000'000; // some day in 2023
};

class FrameRatePacerTest : public testing::Test
{
protected:
    FrameRatePacerTest() : pacer([this] { return clock(); }) {}

    // Advances the clock and ticks; returns the stamp.
    rzHighTime TickAfter(int64_t milliseconds)
    {
        clock.Advance(milliseconds);
        return pacer.Tick();
    }

    FakeClock clock;
    FrameRatePacer pacer;
};

double SecondsBetween(const rzHighTime& later, const rzHighTime& earlier)
{
    return (later - earlier).ToSeconds();
}

} // namespace

TEST_F(FrameRatePacerTest, SetRateDerivesIntervalAndAveragingLength)
{
    pacer.SetRate(10.0);
    EXPECT_DOUBLE_EQ(0.1, pacer.GetInterval());
    EXPECT_EQ(100, pacer.GetAveragingLength());
    pacer.SetRate(33.3);
    EXPECT_EQ(333, pacer.GetAveragingLength());
    pacer.SetRate(2.0);
    EXPECT_EQ(100, pacer.GetAveragingLength());

    // A rate of 0, below 0 or NaN would make every stamp infinite: ignored.
    for (double bad : {0.0, -5.0, std::nan(""), HUGE_VAL}) {
        pacer.SetRate(bad);
        EXPECT_DOUBLE_EQ(0.5, pacer.GetInterval()) << bad;
        EXPECT_DOUBLE_EQ(2.0, pacer.GetRate()) << bad;
    }
}

TEST_F(FrameRatePacerTest, FramesAtTheNominalRateGetEvenStampsAndKeepTheInterval)
{
    pacer.SetRate(10.0);
    rzHighTime previous = TickAfter(100);
    for (int i = 0; i < 1000; ++i) {
        const rzHighTime stamp = TickAfter(100);
        ASSERT_NEAR(0.1, SecondsBetween(stamp, previous), 1e-9) << "frame " << i;
        previous = stamp;
    }
    EXPECT_NEAR(0.1, pacer.GetInterval(), 1e-9);
}

TEST_F(FrameRatePacerTest, SlowerFramesPullTheIntervalTowardTheirPeriodInBoundedSteps)
{
    pacer.SetRate(10.0);
    double accepted = pacer.GetInterval();
    int adjustments = 0;
    for (int i = 0; i < 3000; ++i) {
        TickAfter(110);
        const double interval = pacer.GetInterval();
        if (interval == accepted)
            continue;
        if (++adjustments == 1) {
            EXPECT_NEAR(0.11, interval, 1e-12) << "the first adjustment is clamped to +10 %";
        }
        EXPECT_LE(interval, accepted * 1.1 + 1e-12) << "frame " << i;
        EXPECT_GE(interval, accepted * 0.9 - 1e-12) << "frame " << i;
        accepted = interval;
    }
    EXPECT_GT(adjustments, 10);
    EXPECT_NEAR(0.11, pacer.GetInterval(), 0.11 * 0.001);
}

TEST_F(FrameRatePacerTest, APauseSnapsTheStampToTheCurrentTime)
{
    pacer.SetRate(10.0);
    for (int i = 0; i < 20; ++i)
        TickAfter(100);
    const rzHighTime stamp = TickAfter(2000);
    EXPECT_EQ(clock.Now(), stamp);
    EXPECT_TRUE(pacer.IsFirstWindow());
    // Afterwards the stamps run on from there.
    EXPECT_NEAR(0.1, SecondsBetween(TickAfter(100), stamp), 1e-9);
}

// Frames faster than the rate (a 60 frames per second camera, a burst after a
// stall, a 20 s interval) would be stamped ahead of the clock: each stamp is
// at most the current time and never before the previous one.
TEST_F(FrameRatePacerTest, AStampIsNeverLaterThanTheClockAndNeverDecreases)
{
    struct Case
    {
        const char* name;
        double rate;
        std::vector<int64_t> gapsMs;
    };
    std::vector<int64_t> camera60(600, 17);
    std::vector<int64_t> burst(90, 33);
    burst.push_back(800); // a stall just short of a pause
    burst.insert(burst.end(), 40, 1);
    burst.insert(burst.end(), 60, 33);
    const std::vector<Case> cases = {
        {"camera at 60 frames per second", 29.97, camera60},
        {"burst after a stall", 29.97, burst},
        {"20 s interval, frames every 0.5 s", 1.0 / 20.0, std::vector<int64_t>(100, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRatePacer fresh([this] { return clock(); });
        fresh.SetRate(c.rate);
        rzHighTime previous = fresh.Tick();
        for (size_t i = 0; i < c.gapsMs.size(); ++i) {
            clock.Advance(c.gapsMs[i]);
            const rzHighTime stamp = fresh.Tick();
            ASSERT_LE(stamp, clock.Now()) << "frame " << i;
            ASSERT_GE(stamp, previous) << "frame " << i;
            previous = stamp;
        }
        // A steady stream keeps up with the clock.
        EXPECT_LE(SecondsBetween(clock.Now(), previous), 1.0 / c.rate + 1e-9);
    }
}

// A clock that steps back (the wall clock set back) holds the stamps at the
// last one until it catches up.
TEST_F(FrameRatePacerTest, AClockSteppedBackHoldsTheStamps)
{
    pacer.SetRate(10.0);
    for (int i = 0; i < 20; ++i)
        TickAfter(100);
    const rzHighTime held = TickAfter(100);
    const rzHighTime afterSmallStep = TickAfter(-3000);
    EXPECT_EQ(afterSmallStep, held);
    const rzHighTime afterBigStep = TickAfter(-12000);
    EXPECT_EQ(afterBigStep, held);
    clock.Advance(20000);
    EXPECT_GT(pacer.Tick(), held);
}

// Behind the stamps the schedule still runs ahead and is pulled back: more
// than 10 s ahead it restarts and the interval shrinks by 10 %.
TEST_F(FrameRatePacerTest, AScheduleFarAheadOfTheClockRestartsAndShrinksTheInterval)
{
    pacer.SetRate(1.0 / 20.0); // 20 s between stamps, frames every 0.5 s
    const rzHighTime first = TickAfter(500);
    EXPECT_EQ(first, clock.Now());
    EXPECT_DOUBLE_EQ(20.0, pacer.GetInterval());
    const rzHighTime second = TickAfter(500); // the schedule is 19.5 s ahead now
    EXPECT_EQ(second, clock.Now());
    const rzHighTime third = TickAfter(500); // 39 s ahead: restarted
    EXPECT_EQ(third, clock.Now());
    EXPECT_NEAR(18.0, pacer.GetInterval(), 1e-9);
}

TEST_F(FrameRatePacerTest, OneFrameASecondResetsAfterTheLongWindowAndNeverAdjusts)
{
    pacer.SetRate(1.0);
    for (int i = 0; i < 1000; ++i) {
        const rzHighTime stamp = TickAfter(1000);
        // Each gap of a whole second is a pause: the stamp is the arrival time.
        ASSERT_EQ(clock.Now(), stamp) << "frame " << i;
    }
    EXPECT_DOUBLE_EQ(1.0, pacer.GetInterval());
}
