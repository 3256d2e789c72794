#include "platform/WakeSignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

// Without an eventfd a waiter cannot be woken: it sleeps one poll period at a time.
constexpr int kFallbackSleepMs = 1;

} // namespace

WakeSignal::WakeSignal() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal()
{
    if (m_fd >= 0)
        close(m_fd);
}

void WakeSignal::Signal()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    // EAGAIN means the counter is full: a signal is pending anyway.
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {}
}

void WakeSignal::Clear()
{
    if (m_fd < 0)
        return;
    uint64_t count = 0;
    while (read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {}
}

WakeSignal::Outcome WakeSignal::Wait(int timeoutMs)
{
    return WaitReadable(-1, timeoutMs);
}

WakeSignal::Outcome WakeSignal::WaitReadable(int fd, int timeoutMs)
{
    if (m_fd < 0) {
        const int sleepMs =
            timeoutMs < 0 ? kFallbackSleepMs : std::min(timeoutMs, kFallbackSleepMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        return fd >= 0 ? Outcome::Readable : Outcome::TimedOut; // the caller looks again
    }
    pollfd watched[2] = {{m_fd, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int left = timeoutMs;
        if (timeoutMs >= 0) {
            const auto rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            left = static_cast<int>(std::max<int64_t>(rest.count(), 0));
        }
        const int ready = poll(watched, count, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Outcome::TimedOut;
        if (ready < 0) { // the caller looks for itself, a poll period later
            std::this_thread::sleep_for(std::chrono::milliseconds(kFallbackSleepMs));
            return Outcome::Readable;
        }
        if (count == 2 && watched[1].revents != 0)
            return Outcome::Readable; // POLLIN, POLLHUP, POLLERR and POLLNVAL alike
        return Outcome::Woken;
    }
}
