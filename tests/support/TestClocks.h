#pragma once
// Clock sources for SteadyClock in tests: one the test moves on by hand, and one that
// runs a given number of times faster than real time (a 2 s time-out passes in 20 ms
// at 100 times), so that a test sees a deadline kept by the clock, not by a count of
// loops, without waiting it out.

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

class FastClock
{
public:
    explicit FastClock(int factor) : m_factor(factor) {}
    SteadyClock::Source Source()
    {
        return [this] { return m_start + (std::chrono::steady_clock::now() - m_start) * m_factor; };
    }
    // The clock's time since the source was made.
    std::chrono::milliseconds Elapsed()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            (std::chrono::steady_clock::now() - m_start) * m_factor);
    }

private:
    const SteadyClock::TimePoint m_start = std::chrono::steady_clock::now();
    const int m_factor;
};

} // namespace fscv::test
