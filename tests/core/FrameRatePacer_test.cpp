// The pacer on an injected millisecond clock, so minutes of frames run at once.
#include "core/FrameRatePacer.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST_F(FrameRatePacerTest, StampsFarAheadOfRealTimeResetAndShrinkTheInterval)
{
    pacer.SetRate(1.0 / 20.0); // 20 s between stamps, frames every 0.5 s
    const rzHighTime first = TickAfter(500);
    EXPECT_NEAR(20.0, SecondsBetween(first, clock.Now()) + 0.5, 1e-9);
    const rzHighTime second = TickAfter(500); // 19.5 s ahead by now
    EXPECT_EQ(clock.Now(), second);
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
