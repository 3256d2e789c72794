// The relay against a queue the test runs by hand: workers post while the "GUI thread"
// drains the queue, and at the end the last time is shown with nothing left queued.

#include "app/mainwindow/LatestTimeRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class CallQueue
{
public:
    LatestTimeRelay::Poster Poster()
    {
        return [this](std::function<void()> call) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Calls.push_back(std::move(call));
        };
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Calls.size();
    }
    // Runs the calls queued so far; false when there were none.
    bool RunQueued()
    {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            calls.swap(m_Calls);
        }
        for (auto& call : calls)
            call();
        return !calls.empty();
    }

private:
    std::mutex m_Lock;
    std::deque<std::function<void()>> m_Calls;
};

} // namespace

TEST(LatestTimeRelayQueue, TwoWorkersRacingTheCallsEndOnOneOfTheirLastTimes)
{
    CallQueue queue;
    std::vector<int64_t> shown;
    LatestTimeRelay relay(queue.Poster(),
                          [&shown](const rzHighTime& time) { shown.push_back(time.seconds); });
    constexpr int kSweeps = 20000;
    std::atomic<int> running{2};
    const auto worker = [&](int64_t base) {
        for (int sweep = 1; sweep <= kSweeps; ++sweep)
            relay.Post(rzHighTime(base + sweep, 0.0));
        --running;
    };
    std::thread first(worker, 0);
    std::thread second(worker, 1000000);
    while (running.load() > 0) {
        queue.RunQueued();
        EXPECT_LE(queue.Size(), 1u);
    }
    first.join();
    second.join();
    while (queue.RunQueued()) {}
    ASSERT_FALSE(shown.empty());
    // The last call shows the last time posted, whichever worker posted it.
    EXPECT_TRUE(shown.back() == kSweeps || shown.back() == 1000000 + kSweeps) << shown.back();
    EXPECT_EQ(queue.Size(), 0u);
    // Nothing comes again once the queue is run dry.
    const size_t calls = shown.size();
    EXPECT_FALSE(queue.RunQueued());
    EXPECT_EQ(shown.size(), calls);
}
