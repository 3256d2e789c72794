/*
 * Tests the packet link AsyncVorn over a socket pair with a simulated device at the far end. Bytes
 * pass from AsyncVorn through an AsyncIOConnection to a SocketPairConnection, and what comes back
 * reaches a caller blocked in SendAndWait, handlers called on the link's own worker thread, or
 * both. Many tests first set how the device behaves, such as silent or garbled, then check
 * statuses, the number of sendings and the handlers called. Others detach or destroy the link
 * during a wait or use it from several threads. A handler's userData must outlive the link or be
 * removed from it first.
 */
#include "link/protocol/AsyncVorn.h"

#include "tests/support/DeadlockGuard.h"
#include "tests/support/SocketPairConnection.h"
#include "tests/support/StoreKinds.h"
#include "tests/support/VornDeviceSimulator.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using fscv::test::MakeSocketPair;
using fscv::test::RunWithDeadlockGuard;
using fscv::test::SocketPairConnection;
using fscv::test::VornDeviceSimulator;

namespace {

// An unanswered call makes four attempts, so with this time-out it takes about 200 ms.
constexpr uint32_t kShortTimeoutMs = 50;

// Copies the payload without its terminator, adds one, and leaves it out of length. The payload
// must be at least one byte shorter than packet.data.
VornPacket Request(uint16_t command, const std::string& payload = "")
{
    VornPacket packet;
    packet.Reset();
    packet.command = command;
    payload.copy(packet.data, payload.size());
    packet.data[payload.size()] = '\0';
    packet.length = static_cast<uint16_t>(payload.size());
    return packet;
}

// A link on a socket pair whose far end is a simulated device. Tests that expect an
// answer keep the 2 s attempt time-out, so that a reply delayed on a loaded machine is
// not resent; tests of unanswered requests shorten it.
struct LinkRig
{
    // Built from the socket upwards, as the wrapper and the link each take a raw pointer to the
    // layer below. The time-out is set before the link gets its connection, so it holds from the
    // first request.
    explicit LinkRig(uint32_t timeoutMs = AsyncVorn::kDefaultTimeoutMs)
    {
        int nearEnd = -1;
        EXPECT_TRUE(MakeSocketPair(&nearEnd, &farEnd));
        connection = std::make_unique<SocketPairConnection>(nearEnd);
        async = std::make_unique<AsyncIOConnection>(connection.get());
        link = std::make_unique<AsyncVorn>();
        link->SetTimeout(timeoutMs);
        link->SetConnection(async.get());
        device.Attach(farEnd);
    }
    // Takes the layers down from the top, so that none is left with a pointer to a dead one. The
    // device is detached before its descriptor is closed, or its reader could go on with a number
    // that the system has handed out again.
    ~LinkRig()
    {
        link.reset();
        async.reset();
        connection.reset();
        device.Detach();
        ::close(farEnd);
    }

    VornDeviceSimulator device;
    int farEnd = -1;
    std::unique_ptr<SocketPairConnection> connection;
    std::unique_ptr<AsyncIOConnection> async;
    std::unique_ptr<AsyncVorn> link;
};

// Records what a handler receives. Declared before the rig: the link's worker may call it
// until the rig is gone.
struct Recorder
{
    // Static because the link takes a plain function pointer; the recorder comes back through
    // userData. An event may carry no packet, and then the event's own code is recorded. The lock
    // is needed since this runs on the link's thread while a test counts.
    static void Callback(VornEvent* event)
    {
        auto* self = static_cast<Recorder*>(event->userData);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->statuses.push_back(event->status);
        self->commands.push_back(event->packet ? event->packet->command : event->command);
    }
    size_t Count(VornStatus status, int command = -1)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (size_t k = 0; k < statuses.size(); ++k)
            n += statuses[k] == status && (command < 0 || commands[k] == command);
        return n;
    }
    bool WaitFor(VornStatus status, size_t count, int command = -1)
    {
        return fscv::test::WaitUntil([&] { return Count(status, command) >= count; });
    }
    std::mutex mutex;
    std::vector<VornStatus> statuses;
    std::vector<int> commands;
};

} // namespace

TEST(AsyncVorn, SynchronousCallGetsTheReplyOfItsCode)
{
    LinkRig rig;
    VornPacket reply;
    EXPECT_EQ(rig.link->SendAndWait(Request(12), reply, 0), VornStatus_Ok);
    EXPECT_EQ(reply.command, 12);
    EXPECT_EQ(std::string(reply.data, reply.length), "0102000A");
    const auto frames = rig.device.Frames();
    ASSERT_EQ(frames.size(), 1u);
    // Code 12 is 000C in hex. Its characters sum to 30+30+30+43 = D3, and FF - D3 gives the check
    // digits 2C.
    EXPECT_EQ(std::string(frames[0].bytes.begin(), frames[0].bytes.end()), "\x02"
                                                                           "000C"
                                                                           "2C"
                                                                           "\x03");
}

TEST(AsyncVorn, UnansweredRequestIsSentFourTimesThenTimesOut)
{
    Recorder recorder;
    LinkRig rig(kShortTimeoutMs);
    rig.device.SetMode(VornDeviceSimulator::Mode::Silent);
    VornPacket reply;
    EXPECT_EQ(rig.link->SendAndWait(Request(2), reply, 0), VornStatus_TimedOut);
    // The last attempt went out a time-out ago, but the simulated device may still be
    // reading it: wait for it before counting.
    EXPECT_TRUE(rig.device.WaitForFrames(2, 4));
    EXPECT_EQ(rig.device.CountFrames(2), 4u);
    EXPECT_EQ(rig.link->GetHandlerCount(2), 0u) << "the one-shot record is gone";

    // The same through an asynchronous request: three Retrying, then one TimedOut.
    rig.device.ClearRecord();
    EXPECT_TRUE(rig.link->SendRequest(Request(0x84), &Recorder::Callback, &recorder, 20));
    // Waits for the final event first: the Retrying events come before it, so their count is
    // settled by now. Three retries and the first sending make the four frames counted below.
    ASSERT_TRUE(recorder.WaitFor(VornStatus_TimedOut, 1));
    EXPECT_EQ(recorder.Count(VornStatus_Retrying), 3u);
    EXPECT_TRUE(rig.device.WaitForFrames(0x84, 4));
    EXPECT_EQ(rig.device.CountFrames(0x84), 4u);
    EXPECT_EQ(rig.link->GetHandlerCount(0x84), 0u);
}

TEST(AsyncVorn, GarbledRepliesAreDroppedAndTimeOut)
{
    LinkRig rig(kShortTimeoutMs);
    rig.device.SetMode(VornDeviceSimulator::Mode::Garbled);
    VornPacket reply;
    EXPECT_EQ(rig.link->SendAndWait(Request(2), reply, 0), VornStatus_TimedOut);
    EXPECT_TRUE(rig.device.WaitForFrames(2, 4));
    EXPECT_EQ(rig.device.CountFrames(2), 4u);
}

TEST(AsyncVorn, ReplyAfterARetryCompletesTheCall)
{
    LinkRig rig(200); // the first attempt must expire; later ones may, on a loaded machine
    // The device swallows the first request of code 2 and answers the resend, so the call succeeds
    // on its second or a later attempt.
    rig.device.IgnoreNext(2, 1);
    VornPacket reply;
    EXPECT_EQ(rig.link->SendAndWait(Request(2), reply, 0), VornStatus_Ok);
    EXPECT_EQ(reply.command, 2);
    EXPECT_GE(rig.device.CountFrames(2), 2u);
}

TEST(AsyncVorn, BytesReceivedBeforeTheCallAreDiscarded)
{
    Recorder everything;
    LinkRig rig(200);
    rig.device.SetMode(VornDeviceSimulator::Mode::Silent);
    ASSERT_TRUE(rig.link->AddCatchAllHandler(&Recorder::Callback, &everything, 0));
    // Half a reply sits in the buffer when the call starts; its rest comes after.
    const std::vector<uint8_t> frame = rig.device.BuildFrame(2, "");
    rig.device.SendRaw(std::vector<uint8_t>(frame.begin(), frame.begin() + 3));
    fscv::test::WaitUntil([&] { return rig.link->GetBufferedByteCount() != 0; });
    ASSERT_EQ(rig.link->GetBufferedByteCount(), 3u);

    // The rest is sent only once the request has reached the device, so after the call has cleared
    // the buffer. Had the first three bytes been kept, the two halves would form a valid reply and
    // the call would return Ok.
    std::thread rest([&] {
        rig.device.WaitForFrames(2, 1);
        rig.device.SendRaw(std::vector<uint8_t>(frame.begin() + 3, frame.end()));
    });
    VornPacket reply;
    EXPECT_EQ(rig.link->SendAndWait(Request(2), reply, 0), VornStatus_TimedOut);
    rest.join();
    EXPECT_EQ(everything.Count(VornStatus_Ok), 0u)
        << "the broken-off reply was not pieced together";
}

TEST(AsyncVorn, OtherPacketsWhileWaitingGoToTheirHandlers)
{
    Recorder status, everything;
    LinkRig rig(100);
    rig.device.IgnoreNext(2, 1);
    ASSERT_TRUE(rig.link->AddHandler(5, &Recorder::Callback, &status));
    ASSERT_TRUE(rig.link->AddCatchAllHandler(&Recorder::Callback, &everything, 0));
    std::thread device([&] {
        rig.device.WaitForFrames(2, 1);
        // A status packet, then (in one write) two answers of the awaited code.
        auto bytes = rig.device.BuildFrame(5, "");
        auto ping = rig.device.BuildFrame(2, "");
        bytes.insert(bytes.end(), ping.begin(), ping.end());
        bytes.insert(bytes.end(), ping.begin(), ping.end());
        rig.device.SendRaw(bytes);
    });
    VornPacket reply;
    EXPECT_EQ(rig.link->SendAndWait(Request(2), reply, 0), VornStatus_Ok);
    device.join();
    EXPECT_EQ(reply.command, 2);
    EXPECT_TRUE(status.WaitFor(VornStatus_Ok, 1, 5));
    // The caller takes the first answer of code 2, but the catch-all handler is expected to see
    // both, so the packet that satisfied the call is counted too.
    EXPECT_TRUE(everything.WaitFor(VornStatus_Ok, 2, 2));
    EXPECT_EQ(everything.Count(VornStatus_Ok, 5), 1u);
    // At most one more Ping when the device answers the retry, if it came before the reply.
    EXPECT_LE(everything.Count(VornStatus_Ok, 2), 3u);
}

TEST(AsyncVorn, CatchAllTimeOutsRepeatUntilRemoved)
{
    Recorder lasting, timed;
    LinkRig rig;
    ASSERT_TRUE(rig.link->AddCatchAllHandler(&Recorder::Callback, &lasting, 0));
    ASSERT_TRUE(rig.link->AddCatchAllHandler(&Recorder::Callback, &timed, 30));
    EXPECT_FALSE(rig.link->AddCatchAllHandler(nullptr, &timed, 0));
    ASSERT_TRUE(timed.WaitFor(VornStatus_TimedOut, 3));
    // A handler is identified by code, function and userData together; code and function alone
    // would also fit `lasting`. The second removal finds nothing and returns false.
    EXPECT_TRUE(rig.link->RemoveHandler(AsyncVorn::kCatchAll, &Recorder::Callback, &timed));
    EXPECT_FALSE(rig.link->RemoveHandler(AsyncVorn::kCatchAll, &Recorder::Callback, &timed));
    const size_t afterRemoval = timed.Count(VornStatus_TimedOut);
    // A handler added after the removal counts the link's cycles: two time-outs of its
    // own, each a cycle that the removed handler would have had too.
    Recorder probe;
    ASSERT_TRUE(rig.link->AddCatchAllHandler(&Recorder::Callback, &probe, 30));
    ASSERT_TRUE(probe.WaitFor(VornStatus_TimedOut, 2));
    EXPECT_EQ(timed.Count(VornStatus_TimedOut), afterRemoval);
    EXPECT_EQ(lasting.Count(VornStatus_TimedOut), 0u);
    // `probe` is declared after the rig and so dies before it; without this removal the link's
    // worker could still write to it.
    EXPECT_TRUE(rig.link->RemoveHandler(AsyncVorn::kCatchAll, &Recorder::Callback, &probe));
}

TEST(AsyncVorn, ReconnectOfTheConnectionIsLinkLostWithTheResetPacket)
{
    Recorder everything;
    LinkRig rig;
    ASSERT_TRUE(rig.link->AddCatchAllHandler(&Recorder::Callback, &everything, 0));
    rig.device.SetMode(VornDeviceSimulator::Mode::Silent);
    rig.async->SetSilenceTimeout(20);
    rig.async->SetReconnectOnSilence(true);
    ASSERT_TRUE(everything.WaitFor(VornStatus_LinkLost, 1, AsyncVorn::kLinkResetCommand));
    // The device stays silent, so reconnects would otherwise go on while the test ends. More than
    // one may have happened by now, hence the lower bound in the next check.
    rig.async->SetReconnectOnSilence(false);
    EXPECT_GE(rig.connection->reconnectCount.load(), 1);
}

TEST(AsyncVorn, NoOpenConnectionIsNotConnectedAtOnce)
{
    AsyncVorn detached;
    VornPacket reply;
    EXPECT_EQ(detached.SendAndWait(Request(2), reply, 0), VornStatus_NotConnected);
    EXPECT_FALSE(detached.WritePacket(Request(2)));

    LinkRig rig;
    rig.connection->Close();
    EXPECT_EQ(rig.link->SendAndWait(Request(2), reply, 0), VornStatus_NotConnected);
    EXPECT_EQ(rig.device.Frames().size(), 0u);
}

// The callback runs on the link's worker, the thread that also receives replies. A wait there
// would hold up the very reply it waits for, so the call must come back at once with OnLinkThread.
TEST(AsyncVorn, SynchronousCallFromALinkCallbackIsRefused)
{
    RunWithDeadlockGuard("SendAndWait from a callback", [] {
        LinkRig rig;
        struct Context
        {
            AsyncVorn* link;
            std::atomic<int> status{-1};
        } context{rig.link.get()};
        auto callback = [](VornEvent* event) {
            auto* self = static_cast<Context*>(event->userData);
            if (self->status.load() != -1)
                return;
            VornPacket reply;
            self->status.store(self->link->SendAndWait(Request(2), reply, 0));
        };
        ASSERT_TRUE(rig.link->AddCatchAllHandler(callback, &context, 0));
        rig.device.SendFrame(5, "");
        fscv::test::WaitUntil([&] { return context.status.load() != -1; });
        EXPECT_EQ(context.status.load(), VornStatus_OnLinkThread);
        rig.link->RemoveHandler(AsyncVorn::kCatchAll, callback, &context);
    });
}

TEST(AsyncVorn, DetachOrDestructionWakesAWaitingCaller)
{
    RunWithDeadlockGuard("detach during a wait", [] {
        LinkRig rig(2000);
        rig.device.SetMode(VornDeviceSimulator::Mode::Silent);
        std::atomic<int> status{-1};
        std::thread caller([&] {
            VornPacket reply;
            status.store(rig.link->SendAndWait(Request(2), reply, 0));
        });
        // The frame at the device shows that the caller has sent its request and is waiting or
        // about to. With 2 s an attempt, the detach comes well before the call could time out.
        ASSERT_TRUE(rig.device.WaitForFrames(2, 1));
        rig.link->SetConnection(nullptr);
        caller.join();
        EXPECT_EQ(status.load(), VornStatus_NotConnected);
    });
    RunWithDeadlockGuard("destruction during a wait", [] {
        LinkRig rig(2000);
        rig.device.SetMode(VornDeviceSimulator::Mode::Silent);
        std::atomic<int> status{-1};
        std::thread caller([&] {
            VornPacket reply;
            status.store(rig.link->SendAndWait(Request(2), reply, 0));
        });
        ASSERT_TRUE(rig.device.WaitForFrames(2, 1));
        // The caller is still inside SendAndWait when the link is destroyed. The destructor has to
        // let it leave with NotConnected before the object's memory goes.
        rig.link.reset();
        caller.join();
        EXPECT_EQ(status.load(), VornStatus_NotConnected);
    });
}

TEST(AsyncVorn, ConcurrentCallersWritersAndDetachesDoNotDeadlock)
{
    RunWithDeadlockGuard("link under load", [] {
        LinkRig rig(20);
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        struct Writer
        {
            static void Callback(VornEvent* event)
            {
                // What a watchdog does from a callback: write while the table lock is held.
                auto* link = static_cast<AsyncVorn*>(event->userData);
                if (event->status == VornStatus_Ok && event->command == 5)
                    link->WritePacket(Request(0));
            }
        };
        ASSERT_TRUE(rig.link->AddCatchAllHandler(&Writer::Callback, rig.link.get(), 0));
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            threads.emplace_back([&] {
                for (int k = 0; k < 30 && !stop.load(); ++k) {
                    VornPacket reply;
                    // Even rounds ask for code 12 and odd ones for 2, so the two callers can have
                    // the same or different codes in flight. A call that a detach breaks off isn't
                    // Ok and goes uncounted.
                    if (rig.link->SendAndWait(Request(k % 2 ? 2 : 12), reply, 0) == VornStatus_Ok)
                        ++answered;
                }
            });
        }
        threads.emplace_back([&] {
            for (int k = 0; k < 200 && !stop.load(); ++k) {
                rig.link->WritePacket(Request(5));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        threads.emplace_back([&] {
            // 20 rounds of 15 ms take the link off and on again for about 300 ms, while calls,
            // writes and callbacks are running.
            for (int k = 0; k < 20 && !stop.load(); ++k) {
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
                rig.link->SetConnection(nullptr);
                rig.link->SetConnection(rig.async.get());
            }
        });
        for (auto& thread : threads)
            thread.join();
        // How many calls succeed depends on timing, so one is enough. The real check is that every
        // thread can be joined before the guard expires.
        EXPECT_GT(answered.load(), 0);
        rig.link->RemoveHandler(AsyncVorn::kCatchAll, &Writer::Callback, rig.link.get());
    });
}

TEST(AsyncVornStore, PacketQueueCarriesItsNamesAndThePacketSize)
{
    DataStore_base* packets = DataStoreKinds::NewVornPacketQueue(sizeof(VornPacket));
    fscv::test::ExpectStoreKinds({{packets, "VornPacketQueue", "VornPacket", sizeof(VornPacket)}});
    // The test owns the store and frees it once the names and the size have been compared.
    DataStoreOps::Free(packets);
}
