#pragma once
// Waiting in tests that hold on a busy machine: poll a condition until it holds
// or a generous deadline passes, never expect a count within a fixed time.

#include <chrono>
#include <functional>
#include <thread>

namespace fscv::test {

// Long enough for a loaded two-core machine; only a failing test waits it out.
constexpr std::chrono::milliseconds kGenerousWait{10000};

// Polls every millisecond until the condition holds or the time is up;
// returns the condition.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = kGenerousWait)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace fscv::test
