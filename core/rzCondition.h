#pragma once
// rzCondition: a synchronous request-and-wait over an rzMutex, with the
// behaviour of a manual-reset event. Signal latches the event and wakes every
// waiter; a waiter that returns because of it resets the event. A Signal that
// comes before the Wait is therefore not lost.
//
// Usage (the waiter):
//     mutex.Lock();
//     condition.Reset();             // forget a late signal of an earlier request
//     ... send the request ...
//     bool answered = condition.Wait(timeoutMs);
//     ... read the reply (the mutex is held again here) ...
//     mutex.Unlock();
// The signaller stores the reply under the same mutex, then calls Signal.
//
// Thread safety: Wait, Signal and Reset may be called from any thread. Wait
// releases every lock level the caller holds on the mutex while it waits and
// takes them all back before it returns, so the caller's depth and ownership
// are as before the call.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class rzMutex;

class rzCondition
{
public:
    // The mutex guards the awaited state; it must outlive the condition.
    explicit rzCondition(rzMutex& mutex) : mutex_(&mutex) {}
    explicit rzCondition(rzMutex* mutex) : mutex_(mutex) {}
    rzCondition(const rzCondition&) = delete;
    rzCondition& operator=(const rzCondition&) = delete;

    // Waits without time-out until the event is signalled, then resets it.
    void Wait();
    // Waits at most timeoutMs milliseconds (negative: no time-out). True when
    // signalled (the event is then reset), false on time-out.
    bool Wait(int32_t timeoutMs);

    // Sets the event and wakes every waiter.
    void Signal();
    // Clears the event without waking anyone.
    void Reset();
    bool IsSignalled() const;

private:
    bool WaitUntilSignalled(int32_t timeoutMs);

    rzMutex* mutex_;
    mutable std::mutex stateMutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
    uint64_t signalCount_ = 0; // lets every waiter present at a Signal wake
};
