// The asynchronous worker: its event rules against a scripted connection, and its
// behaviour with real peers (a pty pair, a loopback TCP server).

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/UDPIOConnection.h"
#include "link/connections/wxSocketIOConnection.h"
#include "tests/support/AsyncIOEventRecorder.h"
#include "tests/support/LoopbackTcpServer.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestClocks.h"
#include "tests/support/ThreadWakeups.h"
#include "tests/support/UdpPeer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using fscv::test::AsyncIOEventRecorder;
using fscv::test::LoopbackTcpServer;
using fscv::test::ManualClock;
using fscv::test::PtyPair;
using fscv::test::UdpPeer;

namespace {

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A connection whose bytes, state and errors the test scripts; it counts the worker's
// polls (one BytesAvailable per quiet loop while open).
class ScriptedConnection : public IOConnection
{
public:
    ScriptedConnection() : IOConnection(-1) { SetOpenState(true); }

    void Feed(const std::string& bytes)
    {
        rzMutexLocker lock(m_lock);
        m_queue.insert(m_queue.end(), bytes.begin(), bytes.end());
    }
    void SetOpen(bool open) { SetOpenState(open); }
    void RaiseError(int32_t code) { SetError(code); }
    int Polls() const { return m_polls.load(); }
    // The worker asks for the state once or more in every loop.
    int StateLooks() const { return m_stateLooks.load(); }
    // Until the worker has gone round a few more loops (it keeps looping while open).
    bool WaitForLoops()
    {
        const int before = StateLooks();
        return fscv::test::WaitUntil([&] { return StateLooks() >= before + 6; });
    }
    int Reconnects() const { return m_reconnects.load(); }
    int PollsAtLastData()
    {
        rzMutexLocker lock(m_lock);
        return m_pollsAtLastData;
    }
    // Waits until `count` reconnects happened after the last data read; their poll counts.
    std::vector<int> WaitForReconnectsAfterData(size_t count, int timeoutMs = 5000)
    {
        std::vector<int> after;
        fscv::test::WaitUntil(
            [&] {
                rzMutexLocker lock(m_lock);
                after.clear();
                for (int at : m_pollsAtReconnect)
                    if (at > m_pollsAtLastData)
                        after.push_back(at);
                return after.size() >= count;
            },
            std::chrono::milliseconds(timeoutMs));
        return after;
    }
    std::vector<int> PollsAtReconnect()
    {
        rzMutexLocker lock(m_lock);
        return m_pollsAtReconnect;
    }
    std::string Written()
    {
        rzMutexLocker lock(m_lock);
        return m_written;
    }

    std::atomic<bool> readGivesNothing{false};
    std::function<void()> duringReconnect; // runs on the worker inside Reconnect

    bool Open(const IOConnectionSettings*) override { return true; }
    bool IsOpen() override
    {
        ++m_stateLooks;
        return m_open.load();
    }
    uint32_t BytesAvailable() override
    {
        rzMutexLocker lock(m_lock);
        ++m_polls;
        return static_cast<uint32_t>(m_queue.size());
    }
    int16_t ReadByte() override { return -1; }
    uint32_t Read(uint8_t* buffer, uint32_t max) override
    {
        rzMutexLocker lock(m_lock);
        if (readGivesNothing.load())
            return 0;
        uint32_t count = std::min<uint32_t>(max, static_cast<uint32_t>(m_queue.size()));
        if (count > 0)
            m_pollsAtLastData = m_polls.load();
        std::copy(m_queue.begin(), m_queue.begin() + count, buffer);
        m_queue.erase(m_queue.begin(), m_queue.begin() + count);
        return count;
    }
    bool IsValid() override { return true; }
    bool WriteByte(uint8_t byte) override { return Write(&byte, 1) == 1; }
    uint32_t Write(const void* data, uint32_t count) override
    {
        rzMutexLocker lock(m_lock);
        m_written.append(static_cast<const char*>(data), count);
        return count;
    }
    bool Close() override
    {
        SetOpenState(false);
        return true;
    }
    bool Reconnect() override
    {
        if (duringReconnect)
            duringReconnect();
        rzMutexLocker lock(m_lock);
        ++m_reconnects;
        m_pollsAtReconnect.push_back(m_polls.load());
        SetOpenState(true);
        return true;
    }
    std::string GetErrorText() override
    {
        return "scripted error #" + std::to_string(GetLastErrorCode());
    }

private:
    std::deque<uint8_t> m_queue;
    std::atomic<int> m_polls{0};
    std::atomic<int> m_stateLooks{0};
    std::atomic<int> m_reconnects{0};
    std::vector<int> m_pollsAtReconnect;
    int m_pollsAtLastData = 0;
    std::string m_written;
};

// The kinds of the events in order, a run of Data events counted once (the kernel may
// hand over one write in several pieces).
std::vector<AsyncIOEventType> TypesOf(const AsyncIOEventRecorder& recorder)
{
    std::vector<AsyncIOEventType> types;
    for (const auto& event : recorder.Events())
        if (types.empty() || event.type != AsyncIOEvent_Data || types.back() != AsyncIOEvent_Data)
            types.push_back(event.type);
    return types;
}

} // namespace

TEST(AsyncIOConnection, WithoutConnectionDeliversNothing)
{
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(nullptr);
    wrapper.AddListener(&recorder);
    // A worker without a connection waits for a change and has no loops to count: time
    // itself must pass.
    SleepMs(30);
    EXPECT_TRUE(recorder.Events().empty());
    EXPECT_FALSE(wrapper.IsOpen());
    EXPECT_FALSE(wrapper.IsValid());
    EXPECT_EQ(wrapper.GetErrorText(), "NULL IO Connection");
    EXPECT_EQ(wrapper.Write("x", 1), 0u);
    EXPECT_FALSE(wrapper.WriteByte('x'));
    EXPECT_FALSE(wrapper.Reconnect());
    EXPECT_TRUE(wrapper.Close());
    EXPECT_EQ(wrapper.GetConnection(), nullptr);
}

TEST(AsyncIOConnection, ReceivedBytesLeaveAsEventsOnlyInChunksOfAtMost65535)
{
    ScriptedConnection inner;
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&inner);
    std::atomic<bool> terminated{true};
    recorder.onEvent = [&](AsyncIOEvent* event) {
        if (event->GetIOType() == AsyncIOEvent_Data && event->GetData()[event->GetLength()] != 0)
            terminated = false;
    };
    wrapper.AddListener(&recorder);

    std::string payload(70000, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + 1);
    inner.Feed(payload);
    ASSERT_TRUE(recorder.WaitForBytes(payload.size()));

    EXPECT_EQ(wrapper.BytesAvailable(), 0u);
    EXPECT_EQ(wrapper.ReadByte(), -1);
    uint8_t buffer[8];
    EXPECT_EQ(wrapper.Read(buffer, sizeof buffer), 0u);

    auto events = recorder.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data.size(), 65535u);
    EXPECT_EQ(events[1].data.size(), 70000u - 65535u);
    EXPECT_EQ(recorder.ReceivedBytes(), payload);
    EXPECT_TRUE(terminated); // the wrapper's own event carries a NUL after the bytes

    EXPECT_EQ(wrapper.Write("cmd", 3), 3u);
    EXPECT_TRUE(wrapper.WriteByte('!'));
    EXPECT_EQ(inner.Written(), "cmd!");
}

TEST(AsyncIOConnection, OpenStateChangesAndErrorsBecomeOneEventEach)
{
    ScriptedConnection inner;
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&inner); // attached open: no Opened event
    wrapper.AddListener(&recorder);
    ASSERT_TRUE(inner.WaitForLoops());
    EXPECT_TRUE(recorder.Events().empty());

    inner.SetOpen(false);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Closed, 1));
    inner.RaiseError(42);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Error, 1));
    // Cleared once the delivery returned.
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return !inner.HasError(); }));
    int pollsWhileClosed = inner.Polls();
    // Closed, the worker may wait for a change and have no loops to count: time itself.
    SleepMs(30);
    EXPECT_EQ(inner.Polls(), pollsWhileClosed); // a closed connection is not read
    inner.SetOpen(true);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Opened, 1));

    EXPECT_EQ(TypesOf(recorder),
              (std::vector<AsyncIOEventType>{AsyncIOEvent_Closed, AsyncIOEvent_Error,
                                             AsyncIOEvent_Opened}));
}

TEST(AsyncIOConnection, SilenceReconnectFollowsTheClockNotTheCountOfLoops)
{
    // The clock jumps while the worker goes round: the reconnect comes at the first loop
    // past the time-out, however few loops that took (a loaded machine runs fewer).
    ManualClock clock;
    ScriptedConnection inner;
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&inner);
    wrapper.AddListener(&recorder);
    wrapper.SetClockSource(clock.Source());
    wrapper.SetSilenceTimeout(10000);
    wrapper.SetReconnectOnSilence(true);
    inner.Feed("x");
    ASSERT_TRUE(recorder.WaitForBytes(1));
    const auto reconnects = [&] { return recorder.Count(AsyncIOEvent_Reconnected); };

    struct Step
    {
        const char* what;
        int advanceMs;
        std::string feed; // fed before the clock moves
        size_t reconnectsAfter;
    } steps[] = {
        {"exactly the time-out is not more than it", 10000, "", 0},
        {"one millisecond more is", 1, "", 1},
        {"the next silence is counted from that reconnect", 5000, "", 1},
        {"... and ends past the time-out again", 5001, "", 2},
        {"data restarts the silence, so 6 s after it are not enough", 6000, "y", 2},
        {"... but 10.001 s are", 4001, "", 3},
    };
    for (const Step& step : steps) {
        if (!step.feed.empty()) {
            const size_t before = recorder.ReceivedBytes().size();
            inner.Feed(step.feed);
            ASSERT_TRUE(recorder.WaitForBytes(before + step.feed.size())) << step.what;
        }
        clock.Advance(std::chrono::milliseconds(step.advanceMs));
        if (step.reconnectsAfter > reconnects()) {
            ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, step.reconnectsAfter, 5000))
                << step.what;
        } else {
            const int polls = inner.Polls();
            ASSERT_TRUE(fscv::test::WaitUntil([&] { return inner.Polls() >= polls + 20; }));
        }
        EXPECT_EQ(reconnects(), step.reconnectsAfter) << step.what;
    }
}

TEST(AsyncIOConnection, SwitchingSilenceOnStartsTheSilenceTimeAfresh)
{
    // A long quiet time with the switch off (a save dialog left open before a recording
    // starts) must not make the switch-on reconnect at once.
    ScriptedConnection inner;
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&inner);
    wrapper.AddListener(&recorder);
    constexpr auto kTimeout = std::chrono::milliseconds(100);
    wrapper.SetSilenceTimeout(static_cast<int32_t>(kTimeout.count()));
    SleepMs(3 * static_cast<int>(kTimeout.count())); // the quiet time itself
    EXPECT_EQ(inner.Reconnects(), 0);
    const auto switchedOn = std::chrono::steady_clock::now();
    wrapper.SetReconnectOnSilence(true);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, 1));
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - switchedOn);
    EXPECT_GE(quiet.count(), kTimeout.count()); // more than the time-out, in whole ms
}

TEST(AsyncIOConnection, AReadOfNothingIsNoDataAndKeepsTheSilenceCount)
{
    ScriptedConnection inner;
    inner.readGivesNothing = true;
    inner.Feed("zz");
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&inner);
    wrapper.AddListener(&recorder);
    wrapper.SetSilenceTimeout(30);
    wrapper.SetReconnectOnSilence(true);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, 1));
    EXPECT_EQ(recorder.Count(AsyncIOEvent_Data), 0u);
}

TEST(AsyncIOConnection, ReconnectOnCloseRetriesOncePerInterval)
{
    ScriptedConnection inner;
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&inner);
    wrapper.AddListener(&recorder);
    wrapper.SetReconnectInterval(40);
    wrapper.EnableReconnectOnClose();
    inner.SetOpen(false);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, 1));
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Opened, 1)); // the scripted reconnect succeeds
    wrapper.DisableReconnectOnClose();
    inner.SetOpen(false);
    // The reconnect interval, in real time, must pass: time itself.
    SleepMs(100);
    EXPECT_EQ(inner.Reconnects(), 1);
}

TEST(AsyncIOConnection, SwitchesAreSetWithoutWaitingForASlowReconnect)
{
    // The worker holds its connection lock through Reconnect (a TCP connect may take
    // seconds); the GUI thread sets the switches meanwhile and must not wait for it.
    ScriptedConnection inner;
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    inner.duringReconnect = [&] {
        if (first.exchange(false)) {
            started.set_value();
            released.wait();
        }
    };
    AsyncIOConnection wrapper(&inner);
    std::once_flag releasedOnce;
    auto releaseWorker = [&] { std::call_once(releasedOnce, [&] { release.set_value(); }); };
    struct ReleaseOnExit
    { // lets the worker go before the wrapper joins it, whatever failed
        std::function<void()> release;
        ~ReleaseOnExit() { release(); }
    } releaseOnExit{releaseWorker};
    wrapper.SetSilenceTimeout(5);
    wrapper.SetReconnectOnSilence(true);
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(3)), std::future_status::ready);

    auto setting = std::async(std::launch::async, [&] {
        wrapper.SetReconnectOnSilence(false);
        wrapper.EnableReconnectOnClose();
        wrapper.DisableReconnectOnClose();
        wrapper.SetSilenceTimeout(10000);
        wrapper.SetReconnectInterval(1000);
        return wrapper.GetSilenceTimeout();
    });
    bool setWhileReconnecting =
        setting.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    releaseWorker();
    EXPECT_TRUE(setWhileReconnecting);
    EXPECT_EQ(setting.get(), 10000);
}

TEST(AsyncIOConnection, DatagramsAreNeverCutToFitWhatIsLeftOfALoop)
{
    // Two datagrams together exceed one loop's read capacity: the second waits for the
    // next loop instead of being read short (the socket would drop its rest).
    UdpPeer peer;
    ASSERT_TRUE(peer.IsValid());
    uint16_t localPort = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings settings("127.0.0.1", localPort, UDPMode_Unicast, 0, true);
    UDPIOConnection udp(&settings);
    ASSERT_TRUE(udp.IsOpen()) << udp.GetErrorText();
    std::string first(40000, 'a'), second(40000, 'b');
    ASSERT_TRUE(peer.SendTo(localPort, first));
    ASSERT_TRUE(peer.SendTo(localPort, second));
    // Both are queued before the worker starts.
    ASSERT_TRUE(fscv::test::WaitUntil([&] { return udp.BytesAvailable() != 0; }));

    // Listening before the connection is attached: the worker would otherwise read both
    // datagrams before anyone hears them.
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(nullptr);
    wrapper.AddListener(&recorder);
    wrapper.AttachConnection(&udp);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Data, 2));
    auto events = recorder.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data.size(), first.size());
    EXPECT_EQ(events[1].data.size(), second.size());
    EXPECT_TRUE(recorder.ReceivedBytes() == first + second); // (not printed: 80,000 bytes)
}

TEST(AsyncIOConnection, ListenerMayCloseTheWrapperDuringDelivery)
{
    ScriptedConnection inner;
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&inner);
    recorder.onEvent = [&](AsyncIOEvent*) { wrapper.Close(); };
    wrapper.AddListener(&recorder);
    inner.Feed("first");
    ASSERT_TRUE(recorder.WaitForBytes(5));
    inner.Feed("second");
    // Detached, the worker waits for a change and has no loops to count: time itself.
    SleepMs(30);
    EXPECT_EQ(recorder.Events().size(), 1u);
    EXPECT_EQ(wrapper.GetConnection(), nullptr);
    EXPECT_FALSE(inner.IsOpen()); // Close closed the detached connection ...
    // ... and left it to its owner (it is still usable here).
    EXPECT_TRUE(inner.Reconnect());
}

TEST(AsyncIOConnection, ListenerListChanges)
{
    ScriptedConnection inner;
    AsyncIOEventRecorder twice, removedDuringDelivery, last;
    AsyncIOEventRecorder remover;
    AsyncIOConnection wrapper(&inner);
    remover.onEvent = [&](AsyncIOEvent*) { wrapper.RemoveListener(&removedDuringDelivery); };
    wrapper.AddListener(&twice);
    wrapper.AddListener(&twice);
    wrapper.AddListener(&remover);
    wrapper.AddListener(&removedDuringDelivery);
    wrapper.AddListener(&last);
    wrapper.AddListener(nullptr); // ignored

    inner.Feed("a");
    ASSERT_TRUE(last.WaitForBytes(1));
    EXPECT_EQ(twice.ReceivedBytes(), "aa");
    EXPECT_TRUE(removedDuringDelivery.Events().empty()); // removed before its turn
    EXPECT_EQ(last.ReceivedBytes(), "a");                // the one after it is not skipped

    wrapper.RemoveListener(&twice);                 // one of the two entries
    wrapper.RemoveListener(&removedDuringDelivery); // absent: nothing happens
    inner.Feed("b");
    ASSERT_TRUE(last.WaitForBytes(2));
    EXPECT_EQ(twice.ReceivedBytes(), "aab");
}

TEST(AsyncIOConnection, ListenersAndOwnersOnOtherThreadsDoNotDeadlock)
{
    auto run = std::async(std::launch::async, [] {
        ScriptedConnection first, second;
        AsyncIOEventRecorder extra;
        AsyncIOEventRecorder busy;
        AsyncIOConnection wrapper(&first);
        busy.onEvent = [&](AsyncIOEvent* event) {
            // Everything a listener may do from the worker thread.
            wrapper.Write("w", 1);
            wrapper.AddListener(&extra);
            wrapper.RemoveListener(&extra);
            if (event->GetLength() % 2)
                wrapper.AttachConnection(&second);
            else
                wrapper.AttachConnection(&first);
        };
        wrapper.AddListener(&busy);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        int round = 0;
        while (std::chrono::steady_clock::now() < until) {
            first.Feed(std::string(1 + round % 3, 'f'));
            second.Feed(std::string(1 + round % 2, 's'));
            AsyncIOEventRecorder passing; // destroyed right after RemoveListener returns
            wrapper.AddListener(&passing);
            wrapper.Write("g", 1);
            wrapper.RemoveListener(&passing); // waits for a delivery that may call it
            if (round % 50 == 0) {
                wrapper.Close();
                wrapper.AttachConnection(&first);
            }
            ++round;
            std::this_thread::yield();
        }
        wrapper.RemoveListener(&busy);
        return round;
    });
    if (run.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the wrapper deadlocked";
        std::abort(); // a blocked worker cannot be joined: do not hang the suite
    }
    EXPECT_GT(run.get(), 0);
}

TEST(AsyncIOConnection, OpenBuildsOwnsAndReportsItsConnection)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(nullptr);
    wrapper.AddListener(&recorder);

    SerialIOConnectionSettings settings(pty.PortName(), 115200);
    EXPECT_TRUE(wrapper.Open(&settings));
    EXPECT_TRUE(wrapper.IsOpen());
    ASSERT_NE(wrapper.GetConnection(), nullptr);
    ASSERT_TRUE(pty.Write("ping"));
    ASSERT_TRUE(recorder.WaitForBytes(4));
    EXPECT_EQ(recorder.ReceivedBytes(), "ping");
    EXPECT_EQ(recorder.Count(AsyncIOEvent_Opened), 0u); // open when attached
    EXPECT_EQ(wrapper.Write("pong", 4), 4u);
    EXPECT_EQ(pty.Read(4), (std::vector<uint8_t>{'p', 'o', 'n', 'g'}));

    // Opening again replaces (and deletes) the connection it made; the port is free at once.
    EXPECT_TRUE(wrapper.Open(&settings));
    EXPECT_TRUE(wrapper.IsOpen()) << wrapper.GetErrorText();

    SerialIOConnectionSettings missing("/dev/ttyUSB-none");
    EXPECT_FALSE(wrapper.Open(&missing)); // a failed open is reported as such
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Error, 1));
    EXPECT_EQ(wrapper.GetErrorText(),
              "Serial Port /dev/ttyUSB-none has Error #2: No such file or directory");
    // The loops on a real port that failed to open are not counted here: time itself.
    SleepMs(20);
    EXPECT_EQ(recorder.Count(AsyncIOEvent_Error), 1u); // reported once, not on every loop

    wxSocketIOConnectionSettings unknownKind("", 0);
    EXPECT_FALSE(wrapper.Open(&unknownKind));
    EXPECT_TRUE(wrapper.Open(nullptr)); // only detaches
    EXPECT_EQ(wrapper.GetErrorText(), "NULL IO Connection");
    wrapper.DeleteConnection(); // nothing attached: nothing happens
}

TEST(AsyncIOConnection, UnpluggedPortGivesClosedAndErrorOnceThenRecoversBySilenceReconnect)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    SerialIOConnectionSettings settings(pty.PortName(), 115200);
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen());
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(&port);
    std::atomic<bool> errorTextSeen{false};
    recorder.onEvent = [&](AsyncIOEvent* event) {
        if (event->GetIOType() == AsyncIOEvent_Error)
            errorTextSeen = wrapper.GetErrorText()
                         == "Serial Port " + pty.PortName() + " has Error #5: Input/output error";
    };
    wrapper.AddListener(&recorder);

    ASSERT_TRUE(pty.Write("before"));
    ASSERT_TRUE(recorder.WaitForBytes(6));
    pty.CloseMaster();
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Error, 1));
    // The loops on a real, dead descriptor are not counted here: time itself.
    SleepMs(100);
    // One Closed and one Error, then quiet: no stream of errors on a dead descriptor.
    EXPECT_EQ(TypesOf(recorder), (std::vector<AsyncIOEventType>{
                                     AsyncIOEvent_Data, AsyncIOEvent_Closed, AsyncIOEvent_Error}));
    EXPECT_TRUE(errorTextSeen);

    // Plugged in again; the silence reconnect reopens the same port name.
    ASSERT_TRUE(pty.Reopen());
    wrapper.SetSilenceTimeout(50);
    wrapper.SetReconnectOnSilence(true);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, 1));
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Opened, 1));
    wrapper.SetReconnectOnSilence(false);
    std::string after(3000, 'k');
    for (size_t i = 0; i < after.size(); ++i)
        after[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(pty.Write(after));
    ASSERT_TRUE(recorder.WaitForBytes(6 + after.size()));
    EXPECT_EQ(recorder.ReceivedBytes(), "before" + after);
}

namespace {

// A TCP connection to a loopback peer, watched by a wrapper that records its events.
struct WatchedTcpLink
{
    bool Connect()
    {
        if (!server.IsListening() || !client.IsOpen() || !server.Accept())
            return false;
        wrapper = std::make_unique<AsyncIOConnection>(&client);
        wrapper->AddListener(&recorder);
        return true;
    }

    LoopbackTcpServer server;
    wxSocketIOConnectionSettings settings{"127.0.0.1", server.Port()};
    wxSocketIOConnection client{&settings};
    AsyncIOEventRecorder recorder;
    std::unique_ptr<AsyncIOConnection> wrapper; // goes first, before the client
};

} // namespace

TEST(AsyncIOConnection, DroppedTcpPeerLosesNoByteAndComesBackOnReconnect)
{
    WatchedTcpLink link;
    ASSERT_TRUE(link.Connect()) << link.client.GetErrorText();
    LoopbackTcpServer& server = link.server;
    AsyncIOEventRecorder& recorder = link.recorder;
    AsyncIOConnection& wrapper = *link.wrapper;

    std::string burst(5000, '\0');
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<char>(i);
    ASSERT_TRUE(server.Send(burst));
    server.DropClient(); // the last bytes and the close arrive together
    ASSERT_TRUE(recorder.WaitForBytes(burst.size()));
    // The end of the stream is the close: no write is needed to notice it.
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Closed, 1));
    EXPECT_FALSE(wrapper.IsOpen());
    EXPECT_EQ(recorder.Count(AsyncIOEvent_Error), 0u); // an orderly close is no error
    EXPECT_EQ(recorder.ReceivedBytes(), burst);

    wrapper.SetSilenceTimeout(30);
    wrapper.SetReconnectOnSilence(true);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, 1));
    wrapper.SetReconnectOnSilence(false);
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Opened, 1));
    ASSERT_TRUE(server.Send("again"));
    ASSERT_TRUE(recorder.WaitForBytes(burst.size() + 5));
    EXPECT_EQ(recorder.ReceivedBytes(), burst + "again");
    EXPECT_EQ(wrapper.Write("ack", 3), 3u);
    EXPECT_EQ(server.Receive(3), (std::vector<uint8_t>{'a', 'c', 'k'}));
}

TEST(AsyncIOConnection, ReconnectOnCloseWaitsForTheServerToReturn)
{
    LoopbackTcpServer server;
    ASSERT_TRUE(server.IsListening());
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(nullptr);
    wrapper.AddListener(&recorder);
    wxSocketIOConnectionSettings settings("127.0.0.1", server.Port());
    ASSERT_TRUE(wrapper.Open(&settings));
    ASSERT_TRUE(server.Accept());
    wrapper.SetReconnectInterval(20);
    wrapper.EnableReconnectOnClose();

    server.StopListening();
    server.DropClient();
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Closed, 1));
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, 2)); // refused, tried again
    EXPECT_FALSE(wrapper.IsOpen());
    ASSERT_TRUE(server.Listen());
    ASSERT_TRUE(server.Accept(3000));
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Opened, 1));
    ASSERT_TRUE(server.Send("back"));
    ASSERT_TRUE(recorder.WaitForBytes(4));
    EXPECT_EQ(recorder.ReceivedBytes(), "back");
}

// While the instrument streams (reconnect on silence), a peer that closes its side is
// reported Closed and reconnected at once, not after the silence time-out.
TEST(AsyncIOConnection, AClosedTcpPeerIsReconnectedAtOnceNotAfterTheSilence)
{
    WatchedTcpLink link;
    ASSERT_TRUE(link.Connect()) << link.client.GetErrorText();
    LoopbackTcpServer& server = link.server;
    AsyncIOEventRecorder& recorder = link.recorder;
    AsyncIOConnection& wrapper = *link.wrapper;
    wrapper.SetSilenceTimeout(10 * 60 * 1000); // far beyond the waits below
    wrapper.SetReconnectOnSilence(true);
    ASSERT_TRUE(server.Send("sweep"));
    ASSERT_TRUE(recorder.WaitForBytes(5));

    server.DropClient();
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Closed, 1));
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Reconnected, 1));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(recorder.WaitForCount(AsyncIOEvent_Opened, 1));
    wrapper.SetReconnectOnSilence(false);
    ASSERT_TRUE(server.Send("again"));
    ASSERT_TRUE(recorder.WaitForBytes(10));
    EXPECT_EQ(recorder.ReceivedBytes(), "sweepagain");
    EXPECT_EQ(recorder.Count(AsyncIOEvent_Error), 0u);
}

// The kinds keep their numeric codes; the short names are the same values.
static_assert(AsyncIOEvent::Data == 0 && AsyncIOEvent::Error == 1 && AsyncIOEvent::Opened == 2
              && AsyncIOEvent::Closed == 3 && AsyncIOEvent::Reconnected == 4);

TEST(AsyncIOConnection, AQuietWorkerSleepsUntilAByteOrAChangeComes)
{
    // With nothing to do the worker blocks: no connection, or a connection of any kind
    // that is quiet (silence detection on, its deadline far away). A byte from the peer
    // still arrives at once. A worker polling every millisecond wakes about 300 times
    // in the 300 ms looked at.
    constexpr auto kLook = std::chrono::milliseconds(300);
    constexpr long kFewWakeups = 5;
    const auto before = fscv::test::ThreadIds();
    AsyncIOEventRecorder recorder;
    AsyncIOConnection wrapper(nullptr);
    wrapper.AddListener(&recorder);
    const auto worker = fscv::test::ThreadsStartedSince(before);
    ASSERT_EQ(worker.size(), 1u);
    EXPECT_LE(fscv::test::WakeupsDuring(worker, kLook), kFewWakeups) << "without a connection";

    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    SerialIOConnectionSettings serialSettings(pty.PortName(), 115200);
    SerialIOConnection serial(&serialSettings);
    LoopbackTcpServer server;
    wxSocketIOConnectionSettings tcpSettings("127.0.0.1", server.Port());
    wxSocketIOConnection tcp(&tcpSettings);
    ASSERT_TRUE(server.Accept());
    UdpPeer peer;
    const uint16_t udpPort = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings udpSettings("127.0.0.1", udpPort, UDPMode_Unicast, 0, true);
    UDPIOConnection udp(&udpSettings);
    struct Kind
    {
        const char* name;
        IOConnection* connection;
        std::function<bool(const std::string&)> send; // from the peer
    } kinds[] = {
        {"serial", &serial, [&](const std::string& bytes) { return pty.Write(bytes); }},
        {"tcp", &tcp, [&](const std::string& bytes) { return server.Send(bytes); }},
        {"udp", &udp, [&](const std::string& bytes) { return peer.SendTo(udpPort, bytes); }},
    };
    wrapper.SetSilenceTimeout(60000);
    wrapper.SetReconnectOnSilence(true);
    for (const Kind& kind : kinds) {
        ASSERT_TRUE(kind.connection->IsOpen())
            << kind.name << ": " << kind.connection->GetErrorText();
        wrapper.AttachConnection(kind.connection);
        SleepMs(20); // the attach itself wakes the worker once or twice
        EXPECT_LE(fscv::test::WakeupsDuring(worker, kLook), kFewWakeups) << kind.name;
        const size_t received = recorder.ReceivedBytes().size();
        ASSERT_TRUE(kind.send(kind.name)) << kind.name;
        EXPECT_TRUE(recorder.WaitForBytes(received + std::string(kind.name).size())) << kind.name;
    }
    wrapper.AttachConnection(nullptr);
    EXPECT_EQ(recorder.ReceivedBytes(), "serialtcpudp");
    EXPECT_EQ(recorder.Count(AsyncIOEvent_Reconnected), 0u);
}

TEST(AsyncIOEvent, CloneOwnsAPrivateCopyOfTheBytes)
{
    uint8_t bytes[] = {1, 2, 3, 0};
    AsyncIOEvent event(bytes, 3, AsyncIOEvent_Data, false);
    std::unique_ptr<wxEvent> copy(event.Clone());
    auto* clone = static_cast<AsyncIOEvent*>(copy.get());
    bytes[0] = 9;
    EXPECT_TRUE(clone->OwnsData());
    EXPECT_NE(clone->GetData(), bytes);
    EXPECT_EQ(clone->GetLength(), 3u);
    EXPECT_EQ(clone->GetIOType(), AsyncIOEvent_Data);
    EXPECT_EQ(clone->GetData()[0], 1);
    EXPECT_EQ(clone->GetData()[2], 3);
    EXPECT_EQ(clone->GetEventType(), wxEVT_NULL);
}
