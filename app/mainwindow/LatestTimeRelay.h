#pragma once
// LatestTimeRelay: hands a time from any thread to the GUI thread with at most one call
// pending. A time given while a call is pending replaces the one it carries, so a burst
// of sweeps while the GUI thread is busy ends in one call with the last time, never in
// a queue of stale ones.
//
// Post: any thread. The poster queues a call to run on the GUI thread (the window's
// CallAfter); the consumer runs there. No call the poster queued may run once the relay
// is gone: in the main window the relay is part of the frame, whose queued calls never
// run after its destructor has begun.
//
// A small utility rather than a collaborator of the window: it asks nothing of the window
// and answers nothing; its owner (the views' listener in the window) hands it the two
// ends, the way to reach the GUI thread and what to do there, so it runs the same beside
// a queue in a plain test.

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
