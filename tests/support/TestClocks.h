#pragma once
// Clock sources for SteadyClock in tests, so that a test sees a deadline kept by the
// clock, not by a count of loops, without waiting it out: one the test moves on by
// hand, one running faster or slower than real time, and one moved on by reading it.

#include "core/SteadyClock.h"

#include <atomic>
#include <chrono>

namespace fscv::test {

class ManualClock
{
public:
    SteadyClock::Source Source()
    {
        return [this] { return SteadyClock::TimePoint(SteadyClock::Duration(m_now.load())); };
    }
    void Advance(std::chrono::milliseconds step)
    {
        m_now.fetch_add(std::chrono::duration_cast<SteadyClock::Duration>(step).count());
    }

private:
    // Far from the epoch, so that times before the start stay positive.
    std::atomic<SteadyClock::Duration::rep> m_now{
        std::chrono::duration_cast<SteadyClock::Duration>(std::chrono::hours(1)).count()};
};

// Runs `rate` times as fast as real time: above 1 a time-out passes sooner (a 2 s one
// in 20 ms at 100), below 1 later (one that a loaded machine might miss gets room).
class ScaledClock
{
public:
    explicit ScaledClock(double rate) : m_rate(rate) {}
    SteadyClock::Source Source()
    {
        return [this] { return m_start + Scaled(std::chrono::steady_clock::now() - m_start); };
    }
    // The clock's time since the source was made.
    std::chrono::milliseconds Elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            Scaled(std::chrono::steady_clock::now() - m_start));
    }

private:
    SteadyClock::Duration Scaled(SteadyClock::Duration real) const
    {
        return std::chrono::duration_cast<SteadyClock::Duration>(real * m_rate);
    }
    const SteadyClock::TimePoint m_start = std::chrono::steady_clock::now();
    const double m_rate;
};

// Moves on by a step each time it is read and never by itself: a wait on it takes as
// many reads as the step fits into its time-out, whatever the real time, and one that
// never looks at the clock has waited for nothing.
class SteppingClock
{
public:
    explicit SteppingClock(std::chrono::milliseconds step)
        : m_step(std::chrono::duration_cast<SteadyClock::Duration>(step).count())
    {}
    SteadyClock::Source Source()
    {
        return [this] {
            return SteadyClock::TimePoint(SteadyClock::Duration(m_now.fetch_add(m_step)));
        };
    }
    // The clock's time since it was made, without moving it.
    std::chrono::milliseconds Elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            SteadyClock::Duration(m_now.load() - Start()));
    }

private:
    static SteadyClock::Duration::rep Start()
    {
        return std::chrono::duration_cast<SteadyClock::Duration>(std::chrono::hours(1)).count();
    }
    const SteadyClock::Duration::rep m_step;
    std::atomic<SteadyClock::Duration::rep> m_now{Start()};
};

} // namespace fscv::test
