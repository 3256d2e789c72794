#include "core/rzCondition.h"
#include "core/rzMutex.h"
#include "core/rzThread.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A worker that loops until its run flag is cleared, as the program's threads do.
// It reports the end of its body through a flag that outlives it.
class PollingWorker : public rzThread
{
public:
    PollingWorker(bool startNow, std::atomic<bool>* finished) : finished_(finished)
    {
        if (startNow)
            Start();
    }
    ~PollingWorker() override
    {
        running = false;
        Join();
    }
    std::atomic<bool> running{true};
    std::atomic<int> bodies{0};
    std::atomic<bool> sawStarted{false};

protected:
    int Entry() override
    {
        sawStarted = IsStarted();
        bodies++;
        while (running)
            Sleep(1);
        Sleep(20); // still busy when the destructor begins to wait
        *finished_ = true;
        return 42;
    }

private:
    std::atomic<bool>* finished_;
};

TEST(rzThread, DestructorWaitsForTheBodyToReturn)
{
    std::atomic<bool> finished{false};
    auto* worker = new PollingWorker(true, &finished);
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return worker->bodies > 0; })) << "the body never ran";
    EXPECT_FALSE(finished);
    delete worker;
    EXPECT_TRUE(finished);
}

TEST(rzThread, BodyStartedFromConstructorSeesStartedAndRunsOnce)
{
    std::atomic<bool> finished{false};
    PollingWorker worker(true, &finished);
    EXPECT_TRUE(worker.Start()); // a second Start changes nothing
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return worker.bodies > 0; })) << "the body never ran";
    worker.running = false;
    worker.Join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(worker.sawStarted);
    EXPECT_EQ(worker.bodies, 1);
    EXPECT_EQ(worker.GetExitCode(), 42);
    worker.Join(); // joining again is harmless
}

TEST(rzThread, NeverStartedObjectDestroysAtOnce)
{
    std::atomic<bool> finished{false};
    PollingWorker worker(false, &finished);
    EXPECT_FALSE(worker.IsStarted());
    worker.Join();
    EXPECT_EQ(worker.bodies, 0);
}

// The threads the process runs now, as the kernel lists them.
int ThreadsOfThisProcess()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

class SelfDeletingWorker : public rzThread
{
public:
    explicit SelfDeletingWorker(std::promise<void>* done) : done_(done) {}

protected:
    int Entry() override
    {
        std::promise<void>* done = done_;
        delete this; // detaches instead of waiting for itself
        done->set_value();
        return 0;
    }

private:
    std::promise<void>* done_;
};

TEST(rzThread, BodyThatDestroysItsOwnObjectDoesNotHang)
{
    // A thread started and joined first: a sanitizer's runtime starts a helper thread of
    // its own with the first thread and keeps it.
    std::thread([] {}).join();
    const int threadsBefore = ThreadsOfThisProcess();
    std::promise<void> done;
    auto finished = done.get_future();
    (new SelfDeletingWorker(&done))->Start();
    EXPECT_EQ(finished.wait_for(5s), std::future_status::ready);
    // The detached thread ends by itself, before the program exits.
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return ThreadsOfThisProcess() == threadsBefore; }))
        << ThreadsOfThisProcess() << " threads, " << threadsBefore << " before";
}

TEST(rzMutex, RecursiveLockCountsDepthAndFreesAfterLastUnlock)
{
    rzMutex mutex;
    mutex.Lock();
    EXPECT_EQ(mutex.GetDepth(), 1);
    mutex.Lock();
    EXPECT_EQ(mutex.GetDepth(), 2);

    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);

    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.GetDepth(), 1);
    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.GetDepth(), 0);

    std::thread([&] {
        otherGotIt = mutex.TryLock();
        if (otherGotIt)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(rzMutex, UnlockWithoutLockOrFromAnotherThreadIsIgnored)
{
    rzMutex mutex;
    EXPECT_EQ(mutex.Unlock(), 0);
    EXPECT_EQ(mutex.GetDepth(), 0);

    mutex.Lock();
    int foreign = -1;
    std::thread([&] { foreign = mutex.Unlock(); }).join();
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(mutex.GetDepth(), 1);
    EXPECT_TRUE(mutex.IsLockedByCurrentThread());
    mutex.Unlock();
}

TEST(rzMutex, LockerGuardsAScopeAndCountersStayExact)
{
    rzMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                rzMutexLocker outer(mutex);
                rzMutexLocker inner(&mutex);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(mutex.GetDepth(), 0);
}

TEST(rzCondition, SignalBeforeWaitIsNotLostAndWaitResetsIt)
{
    rzMutex mutex;
    rzCondition condition(mutex);
    condition.Signal();
    EXPECT_TRUE(condition.IsSignalled());
    mutex.Lock();
    EXPECT_TRUE(condition.Wait(5000));
    EXPECT_FALSE(condition.IsSignalled());
    EXPECT_EQ(mutex.GetDepth(), 1);
    EXPECT_TRUE(mutex.IsLockedByCurrentThread());

    // A late answer to an earlier request is forgotten by Reset.
    condition.Signal();
    condition.Reset();
    EXPECT_FALSE(condition.Wait(10));
    mutex.Unlock();
}

TEST(rzCondition, WaitWithTimeOutReallyTimesOutAndHoldsTheMutexAgain)
{
    rzMutex mutex;
    rzCondition condition(mutex);
    mutex.Lock();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(condition.Wait(30));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 29ms);
    EXPECT_TRUE(mutex.IsLockedByCurrentThread());
    mutex.Unlock();
    EXPECT_EQ(mutex.GetDepth(), 0);
}

TEST(rzCondition, WaitReleasesEveryLockLevelSoTheSignallerCanLock)
{
    rzMutex mutex;
    rzCondition condition(mutex);
    int reply = 0;

    mutex.Lock();
    mutex.Lock(); // the waiter holds two levels, as nested callers do
    std::thread signaller([&] {
        rzMutexLocker lock(mutex); // deadlocks if Wait released one level only
        reply = 7;
        condition.Signal();
    });
    const bool signalled = condition.Wait(5000);
    EXPECT_TRUE(signalled);
    EXPECT_EQ(reply, 7);
    EXPECT_EQ(mutex.GetDepth(), 2);
    mutex.Unlock();
    mutex.Unlock();
    signaller.join();
}

TEST(rzCondition, SignalWakesEveryWaiter)
{
    rzMutex mutex;
    rzCondition condition(mutex);
    std::atomic<int> waiting{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            rzMutexLocker lock(mutex);
            waiting++;
            if (condition.Wait(5000))
                woken++;
        });
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return waiting.load() == 3; }))
        << waiting.load() << " waiters reached the lock";
    {
        rzMutexLocker lock(mutex); // every waiter is inside Wait once we hold it
        condition.Signal();
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 3);
}

// A request-and-wait loop like the device link's synchronous send: the caller
// resets the event, posts a request and waits; a server thread answers it under
// the same mutex. A lost signal hangs (caught by the time-out), a stale one
// returns a previous answer.
TEST(rzCondition, RequestAndWaitGetsEachAnswerExactlyOnce)
{
    rzMutex replyLock;
    rzCondition replied(replyLock);
    std::mutex requestMutex;
    std::condition_variable requestPosted;
    int request = 0;
    int answer = 0;
    bool stop = false;

    std::thread server([&] {
        int served = 0;
        for (;;) {
            int next;
            {
                std::unique_lock<std::mutex> lock(requestMutex);
                requestPosted.wait(lock, [&] { return stop || request != served; });
                if (stop)
                    return;
                next = served = request;
            }
            rzMutexLocker lock(replyLock);
            answer = next * 10;
            replied.Signal();
        }
    });

    int answered = 0;
    for (int i = 1; i <= 500; ++i) {
        rzMutexLocker lock(replyLock);
        replied.Reset();
        {
            std::lock_guard<std::mutex> post(requestMutex);
            request = i;
        }
        requestPosted.notify_one();
        ASSERT_TRUE(replied.Wait(5000)) << "request " << i;
        ASSERT_EQ(answer, i * 10);
        ++answered;
    }
    {
        std::lock_guard<std::mutex> post(requestMutex);
        stop = true;
    }
    requestPosted.notify_one();
    server.join();
    EXPECT_EQ(answered, 500);
}

} // namespace
