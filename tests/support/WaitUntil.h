#pragma once
// Waiting in tests that hold on a busy machine: poll a condition until it holds
// or a generous deadline passes, never expect a count within a fixed time.

#include <chrono>
#include <functional>
#include <thread>

namespace fscv::test {

// Long enough for a loaded two-core machine; only a failing test waits it out.
constexpr std::chrono::milliseconds kGenerousWait{10000};

// Polls every interval until the condition holds or the time is up; returns
// the condition's last answer.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = kGenerousWait,
                      std::chrono::milliseconds interval = std::chrono::milliseconds(1))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// The same, asking every 50 ms: for conditions that cost something to ask
// (another process, the X server, a log file).
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return WaitUntil(condition, timeout, std::chrono::milliseconds(50));
}

// Milliseconds from now to the deadline, 0 once it has passed: the time-out
// of one poll() in a loop that waits until a deadline.
inline int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace fscv::test
