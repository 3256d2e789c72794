// The cursor's sweep time on its way from the acquisition worker to the GUI thread:
// a burst of sweeps while the event loop is blocked leaves one call pending, and that
// call shows the last time.

#include "app/mainwindow/LatestTimeRelay.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

// A target whose queued calls can be counted.
class CountedTarget : public wxEvtHandler
{
public:
    size_t PendingCalls() const { return m_pendingEvents ? m_pendingEvents->GetCount() : 0; }
    LatestTimeRelay::Poster Poster()
    {
        return [this](std::function<void()> call) { CallAfter(std::move(call)); };
    }
};

// The relay's calls go to the target; the times shown are kept in order.
class LatestTimeRelayWindow : public ::testing::Test
{
protected:
    CountedTarget target;
    std::vector<rzHighTime> shown;
    LatestTimeRelay relay{target.Poster(),
                          [this](const rzHighTime& time) { shown.push_back(time); }};
};

} // namespace

TEST_F(LatestTimeRelayWindow, ABurstWhileTheLoopIsBlockedLeavesOneCallWithTheLastTime)
{
    constexpr int kSweeps = 5000;
    // The GUI thread waits for the worker, so no event is handled meanwhile.
    std::thread worker([this] {
        for (int sweep = 1; sweep <= kSweeps; ++sweep)
            relay.Post(rzHighTime(1700000000 + sweep, 0.25));
    });
    worker.join();
    EXPECT_EQ(target.PendingCalls(), 1u);
    EXPECT_TRUE(shown.empty());

    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    PumpEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].seconds, 1700000000 + kSweeps);
    EXPECT_DOUBLE_EQ(shown[0].fraction, 0.25);
    EXPECT_EQ(target.PendingCalls(), 0u);

    // Once the call ran, the next sweep is shown too.
    relay.Post(rzHighTime(1800000000, 0.5));
    EXPECT_EQ(target.PendingCalls(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown[1].seconds, 1800000000);
}

TEST_F(LatestTimeRelayWindow, PostsRacingTheCallAlwaysEndOnTheLastTime)
{
    constexpr int kSweeps = 20000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int sweep = 1; sweep <= kSweeps; ++sweep)
            relay.Post(rzHighTime(sweep, 0.0));
        done = true;
    });
    // The GUI thread handles calls while the worker posts.
    PumpUntil([&] { return done.load(); }, std::chrono::seconds(60));
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty() && shown.back().seconds == kSweeps; }))
        << (shown.empty() ? 0 : shown.back().seconds);
    EXPECT_LE(target.PendingCalls(), 1u);
    for (size_t k = 1; k < shown.size(); ++k)
        EXPECT_LE(shown[k - 1].seconds, shown[k].seconds);
}
