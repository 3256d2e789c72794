#include "link/protocol/GenericVornDevice.h"
#include "link/protocol/VornWatchDogThread.h"

#include "tests/support/DeadlockGuard.h"
#include "tests/support/SocketPairConnection.h"
#include "tests/support/TestClocks.h"
#include "tests/support/ThreadWakeups.h"
#include "tests/support/VornDeviceSimulator.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using fscv::test::MakeSocketPair;
using fscv::test::ManualClock;
using fscv::test::RunWithDeadlockGuard;
using fscv::test::SocketPairConnection;
using fscv::test::VornDeviceSimulator;

namespace {

class CountingDevice : public GenericVornDevice
{
public:
    CountingDevice() : GenericVornDevice("Pinged", VornProtocol_Generic) {}
    ~CountingDevice() override { Shutdown(); }
    void OnReset() override { ++resets; }
    std::atomic<int> resets{0};
};

// Log lines the watchdog writes.
struct LogCapture
{
    LogCapture()
    {
        VornWatchDogThread::SetLogFunction([this](const wxString& text, const rzHighTime&) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(text.utf8_string());
            return true;
        });
    }
    ~LogCapture() { VornWatchDogThread::SetLogFunction(nullptr); }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A device over a socket pair, its watchdog ticked by hand, each tick 100 ms after the
// one before on the watchdog's clock. Reconnects hand the simulator the far end of a
// fresh pair, or fail while `reachable` is false.
struct WatchRig
{
    WatchRig(bool openAtStart = true)
    {
        device.GetWatchDog()->SetManualTicks(true);
        device.GetWatchDog()->SetClockSource(clock.Source());
        int nearEnd = -1;
        if (openAtStart)
            NewPair(&nearEnd);
        connection = new SocketPairConnection(nearEnd, "pair");
        connection->reopen = [this] {
            if (onReopen)
                onReopen();
            int fresh = -1;
            if (!reachable.load() || !NewPair(&fresh))
                return -1;
            return fresh;
        };
        device.Connect(std::unique_ptr<IOConnection>(connection)); // borrowed here as `connection`
    }
    ~WatchRig()
    {
        device.Disconnect();
        simulator.Detach();
        for (int fd : farEnds)
            ::close(fd);
    }
    bool NewPair(int* nearEnd)
    {
        int farEnd = -1;
        if (!MakeSocketPair(nearEnd, &farEnd))
            return false;
        farEnds.push_back(farEnd);
        simulator.Attach(farEnd);
        return true;
    }
    VornWatchDogThread& Watchdog() { return *device.GetWatchDog(); }
    void Tick(std::chrono::milliseconds after = std::chrono::milliseconds(100))
    {
        clock.Advance(after);
        Watchdog().Tick();
    }
    // Ticks once; true when the tick wrote something (a Ping).
    bool TickWrote(std::chrono::milliseconds after = std::chrono::milliseconds(100))
    {
        const int before = connection->writeCount.load();
        Tick(after);
        return connection->writeCount.load() != before;
    }
    // Waits until the link has delivered a Ping answer to the watchdog.
    bool WaitAnswered()
    {
        return fscv::test::WaitUntil([&] { return Watchdog().GetMissedPings() == 0; });
    }

    LogCapture log;
    ManualClock clock;
    VornDeviceSimulator simulator;
    CountingDevice device;
    SocketPairConnection* connection = nullptr; // owned by the device
    std::vector<int> farEnds;
    std::atomic<bool> reachable{true};
    // Runs inside each reconnect (on the thread reconnecting); set it before any
    // reconnect can start.
    std::function<void()> onReopen;
};

} // namespace

TEST(VornWatchDogThread, SilentDeviceGetsBackedOffPingsThenAReconnect)
{
    WatchRig rig;
    rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);
    std::vector<int> pingTicks;
    for (int tick = 1; tick <= 125; ++tick) {
        if (rig.TickWrote())
            pingTicks.push_back(tick);
        if (tick == 123) {
            EXPECT_EQ(rig.connection->reconnectCount.load(), 0);
        }
    }
    // 0.1 s, 2.2 s, 6.3 s, 12.4 s after enabling, then again from 12.5 s.
    EXPECT_EQ(pingTicks, (std::vector<int>{1, 22, 63, 124, 125}));
    EXPECT_EQ(rig.connection->reconnectCount.load(), 1);
    EXPECT_EQ(rig.device.resets.load(), 1) << "a successful reconnect resets the device";
    EXPECT_EQ(rig.log.Lines(),
              std::vector<std::string>{"WatchDog of Pinged - pair: Ping: Reconnecting, OK"});
    EXPECT_EQ(rig.Watchdog().GetMissedPings(), 1u);
}

TEST(VornWatchDogThread, PingBackOffFollowsTheClockNotTheCountOfTicks)
{
    // Ticks a second apart (a loaded machine runs them late): the back-off is kept in
    // time, 2 s, 4 s and 6 s after each Ping, not in a count of 100 ms ticks.
    WatchRig rig;
    rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);
    std::vector<int> pingTicks;
    for (int tick = 1; tick <= 16; ++tick)
        if (rig.TickWrote(std::chrono::milliseconds(1000)))
            pingTicks.push_back(tick);
    EXPECT_EQ(pingTicks, (std::vector<int>{1, 4, 9, 16}));
    EXPECT_EQ(rig.connection->reconnectCount.load(), 1);
}

TEST(VornWatchDogThread, AnUnconnectedDeviceSleeps)
{
    // Its connection's worker, its link thread and its watchdog all wait for something
    // to happen; polling, they would wake hundreds of times in 300 ms.
    const auto before = fscv::test::ThreadIds();
    CountingDevice device;
    const auto threads = fscv::test::ThreadsStartedSince(before);
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_LE(fscv::test::WakeupsDuring(threads, std::chrono::milliseconds(300)), 5);
}

TEST(VornWatchDogThread, FailedReconnectIsLoggedAndTriedAgain)
{
    WatchRig rig(false); // attached closed, as after a failed open
    rig.reachable.store(false);
    for (int tick = 1; tick <= 124; ++tick)
        rig.Tick();
    EXPECT_EQ(rig.connection->reconnectCount.load(), 1);
    EXPECT_EQ(rig.device.resets.load(), 0);
    rig.reachable.store(true);
    for (int tick = 1; tick <= 124; ++tick)
        rig.Tick();
    EXPECT_EQ(rig.log.Lines(),
              (std::vector<std::string>{"WatchDog of Pinged - pair: Ping: Reconnecting, Fail",
                                        "WatchDog of Pinged - pair: Ping: Reconnecting, OK"}));
    EXPECT_TRUE(rig.connection->IsOpen());
    // Now reachable: the device answers and is pinged at every tick.
    ASSERT_TRUE(rig.TickWrote());
    ASSERT_TRUE(rig.WaitAnswered());
}

TEST(VornWatchDogThread, AnsweringDeviceIsPingedEveryTick)
{
    WatchRig rig;
    for (int tick = 1; tick <= 10; ++tick) {
        ASSERT_TRUE(rig.TickWrote()) << tick;
        ASSERT_TRUE(rig.WaitAnswered()) << tick;
    }
    EXPECT_TRUE(rig.simulator.WaitForFrames(2, 10));
    EXPECT_EQ(rig.Watchdog().GetLastPacket().command, 2);

    // A Ping answer in the middle of the back-off brings the next Ping at the next tick.
    rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);
    ASSERT_TRUE(rig.TickWrote());
    ASSERT_FALSE(rig.TickWrote());
    rig.simulator.SendFrame(2, "");
    ASSERT_TRUE(rig.WaitAnswered());
    EXPECT_TRUE(rig.TickWrote());
}

TEST(VornWatchDogThread, ResetOrLinkLostThenPingAnswerCallsTheResetHookOnce)
{
    WatchRig rig;
    auto waitFor = [](const std::function<bool()>& condition) {
        return fscv::test::WaitUntil(condition);
    };
    auto& watchdog = rig.Watchdog();
    const auto tick = [&] { rig.Tick(); };
    rig.simulator.SendFrame(3, ""); // the device says it was reset
    ASSERT_TRUE(waitFor([&] { return watchdog.GetLastPacket().command == 3; }));
    tick(); // sends a Ping, which the device answers
    EXPECT_EQ(rig.device.resets.load(), 0) << "no Ping answer yet";
    ASSERT_TRUE(waitFor([&] { return watchdog.IsResetPending(); }));
    tick(); // calls the hook, and pings again
    EXPECT_EQ(rig.device.resets.load(), 1);
    // From here on only the test's own frames reach the link, so no late Ping answer
    // can take the place of the one below.
    ASSERT_TRUE(rig.WaitAnswered());
    rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);

    // The connection's worker re-establishes the link once: LinkLost, then a Ping answer.
    AsyncIOConnection& async = rig.device.GetAsyncConnection();
    rig.onReopen = [&async] { async.SetReconnectOnSilence(false); };
    async.SetSilenceTimeout(20);
    async.SetReconnectOnSilence(true);
    ASSERT_TRUE(waitFor([&] { return watchdog.GetLastPacket().command == 3; }));
    EXPECT_EQ(rig.connection->reconnectCount.load(), 1);
    EXPECT_FALSE(watchdog.IsResetPending());
    rig.simulator.SendFrame(2, ""); // a Ping answer
    ASSERT_TRUE(waitFor([&] { return watchdog.IsResetPending(); }));
    tick();
    tick();
    EXPECT_EQ(rig.device.resets.load(), 2);

    // A Reset without a later Ping answer calls nothing.
    rig.simulator.SendFrame(3, "");
    ASSERT_TRUE(waitFor([&] { return watchdog.GetLastPacket().command == 3; }));
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(rig.device.resets.load(), 2);
}

TEST(VornWatchDogThread, DisablingPingKeepsTheCounters)
{
    WatchRig rig;
    rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);
    for (int tick = 1; tick <= 30; ++tick)
        rig.Tick(); // Pings at 1 and 22
    const uint32_t missed = rig.Watchdog().GetMissedPings();
    const uint32_t elapsed = rig.Watchdog().GetPingElapsed();
    EXPECT_EQ(missed, 2u);
    EXPECT_EQ(elapsed, 800u);
    rig.Watchdog().SetPingEnabled(false);
    for (int tick = 0; tick < 100; ++tick)
        ASSERT_FALSE(rig.TickWrote());
    EXPECT_EQ(rig.Watchdog().GetMissedPings(), missed);
    EXPECT_EQ(rig.Watchdog().GetPingElapsed(), elapsed);
}

TEST(VornWatchDogThread, DisconnectDuringTicksNeverUsesADeletedConnection)
{
    RunWithDeadlockGuard("ticks against connect and disconnect", [] {
        LogCapture log;
        VornDeviceSimulator simulator;
        ManualClock clock;
        CountingDevice device;
        device.GetWatchDog()->SetManualTicks(true);
        device.GetWatchDog()->SetClockSource(clock.Source());
        device.GetLink()->SetTimeout(20);
        std::vector<int> farEnds;
        std::atomic<bool> stop{false};
        // A silent device makes every fourth Ping of a tick a reconnect.
        simulator.SetMode(VornDeviceSimulator::Mode::Silent);
        std::thread ticker([&] {
            while (!stop.load()) {
                clock.Advance(std::chrono::milliseconds(100));
                device.GetWatchDog()->Tick();
            }
        });
        for (int round = 0; round < 15; ++round) {
            int nearEnd = -1, farEnd = -1;
            ASSERT_TRUE(MakeSocketPair(&nearEnd, &farEnd));
            farEnds.push_back(farEnd);
            simulator.Attach(farEnd);
            auto* connection = new SocketPairConnection(nearEnd);
            connection->reopen = [] { return -1; };
            device.Connect(std::unique_ptr<IOConnection>(connection));
            // A moment for the ticker at the new connection before the Ping: time itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Silent: TimedOut, or NotConnected once a failed reconnect has closed it.
            const VornStatus status = device.SendAndWait("Ping");
            EXPECT_TRUE(status == VornStatus_TimedOut || status == VornStatus_NotConnected)
                << status;
        }
        device.Disconnect();
        stop.store(true);
        ticker.join();
        simulator.Detach();
        for (int fd : farEnds)
            ::close(fd);
        EXPECT_FALSE(log.Lines().empty());
    });
}
