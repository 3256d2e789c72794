// The wake-up call the connection workers wait on beside a descriptor.
#include "platform/WakeSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Outcome = WakeSignal::Outcome;
using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(WakeSignal, ASignalIsKeptUntilClearedSoNoWakeUpIsLost)
{
    WakeSignal wake;
    ASSERT_TRUE(wake.IsValid());
    wake.Signal(); // given before anyone waits
    wake.Signal();
    EXPECT_EQ(wake.Wait(10000), Outcome::Woken);
    EXPECT_EQ(wake.Wait(10000), Outcome::Woken) << "a wait does not clear it";
    wake.Clear();
    const auto start = Clock::now();
    EXPECT_EQ(wake.Wait(50), Outcome::TimedOut);
    EXPECT_GE(MillisecondsSince(start), 50) << "never early";

    std::thread other([&] {
        // Most likely after the wait below has begun; a signal before it is kept anyway.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake.Signal();
    });
    EXPECT_EQ(wake.Wait(-1), Outcome::Woken); // no time limit
    other.join();
}

TEST(WakeSignal, ADescriptorWithBytesOrAHangUpEndsTheWait)
{
    WakeSignal wake;
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_EQ(wake.WaitReadable(ends[0], 20), Outcome::TimedOut);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    EXPECT_EQ(wake.WaitReadable(ends[0], 10000), Outcome::Readable);
    char byte;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);
    wake.Signal();
    EXPECT_EQ(wake.WaitReadable(ends[0], 10000), Outcome::Woken);
    wake.Clear();
    close(ends[1]); // the far end goes away
    EXPECT_EQ(wake.WaitReadable(ends[0], 10000), Outcome::Readable);
    close(ends[0]);
}

} // namespace
