#pragma once
// LatestTimeRelay: hands a time from any thread to the GUI thread with at most one call
// pending. A time given while a call is pending replaces the one it carries, so a burst
// of sweeps while the GUI thread is busy ends in one call with the last time, never in
// a queue of stale ones.
//
// Post: any thread. The consumer runs on the thread of the target's event loop.
// The target must outlive the relay, and the relay every Post; calls still pending when
// the target goes are dropped with its events.

#include "core/rzHighTime.h"

#include <atomic>
#include <functional>
#include <mutex>

class wxEvtHandler;

class LatestTimeRelay
{
public:
    using Consumer = std::function<void(const rzHighTime&)>;

    LatestTimeRelay(wxEvtHandler& target, Consumer consumer);
    LatestTimeRelay(const LatestTimeRelay&) = delete;
    LatestTimeRelay& operator=(const LatestTimeRelay&) = delete;

    void Post(const rzHighTime& time);

private:
    void Deliver();

    wxEvtHandler& m_Target;
    Consumer m_Consumer;
    std::mutex m_LatestLock; // a leaf lock: nothing is taken while it is held
    rzHighTime m_Latest;
    // Set by the Post that queues the call, cleared by the call before it reads the time.
    std::atomic<bool> m_Pending{false};
};
