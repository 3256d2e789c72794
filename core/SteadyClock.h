#pragma once
// SteadyClock: the clock that deadlines and time-outs are measured on. Waits end at a
// time on this clock, never after a count of loops or sleeps, which a loaded machine
// stretches. It reads the system's steady clock unless a test gives it a source of its
// own (a clock running faster than real time, or one the test moves on by hand).
//
// A thread waiting for a deadline blocks for what is left of it (RealWaitMs). With a
// test's source, whose time need not pass with the real time, it blocks at most 1 ms at
// a time and looks at the clock again.
//
// Thread safety: every member may be called from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

class SteadyClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    using Source = std::function<TimePoint()>;

    SteadyClock() = default;
    SteadyClock(const SteadyClock&) = delete;
    SteadyClock& operator=(const SteadyClock&) = delete;

    TimePoint Now() const;
    // Null: the system's steady clock again.
    void SetSource(Source source);
    bool HasTestSource() const;

    // Milliseconds to block (in real time) before looking at the clock again on the way
    // to the deadline: what is left, rounded up, so that a waiter never wakes early and
    // spins; 0 once it has passed; at most 1 with a test's source.
    int RealWaitMs(TimePoint deadline) const;

    static constexpr int kTestSourceWaitMs = 1;

private:
    mutable std::mutex m_mutex;
    Source m_source;
};

// Whole milliseconds of a duration (negative ones stay negative).
inline int64_t ToMilliseconds(SteadyClock::Duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}
