#pragma once
// LatestTimeRelay: hands a time from any thread to the GUI thread with at most one call
// pending. A time given while a call is pending replaces the one it carries, so a burst
// of sweeps while the GUI thread is busy ends in one call with the last time, never in
// a queue of stale ones.
//
// Post: any thread. The poster queues a call to run on the GUI thread (the window's
// CallAfter); the consumer runs there. Whatever the poster queues must not outlive the
// relay: the window that runs the calls drops them when it goes, before the relay.

#include "core/rzHighTime.h"

#include <atomic>
#include <functional>
#include <mutex>

class LatestTimeRelay
{
public:
    using Consumer = std::function<void(const rzHighTime&)>;
    using Poster = std::function<void(std::function<void()> call)>;

    LatestTimeRelay(Poster poster, Consumer consumer);
    LatestTimeRelay(const LatestTimeRelay&) = delete;
    LatestTimeRelay& operator=(const LatestTimeRelay&) = delete;

    void Post(const rzHighTime& time);

private:
    void Deliver();

    Poster m_Poster;
    Consumer m_Consumer;
    std::mutex m_LatestLock; // a leaf lock: nothing is taken while it is held
    rzHighTime m_Latest;
    // Set by the Post that queues the call, cleared by the call before it reads the time.
    std::atomic<bool> m_Pending{false};
};
