#pragma once
// Runs a test body on a thread of its own and ends the process with a message when it
// has not finished within the limit: a deadlocked body cannot be unwound, and a hung
// test binary would otherwise only be stopped by the ctest time-out. The limit is far
// above what a body needs on a loaded machine under a sanitizer: it only has to tell a
// hang from slowness.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace fscv::test {

inline void RunWithDeadlockGuard(const char* what, const std::function<void()>& body,
                                 int limitMs = 20000)
{
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::milliseconds(limitMs)) != std::future_status::ready) {
        std::fprintf(stderr, "DEADLOCK: %s did not finish within %d ms\n", what, limitMs);
        std::fflush(stderr);
        std::_Exit(3);
    }
    runner.join();
    done.get(); // rethrows what the body threw
}

} // namespace fscv::test
