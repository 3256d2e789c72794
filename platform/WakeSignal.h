#pragma once
// A wake-up call that a thread can wait for beside a descriptor: an eventfd that any
// thread may signal. A signal stays pending until the waiter clears it, so a signal
// given between the waiter's last look at its state and its wait is never lost.
//
// Thread safety: Signal may be called from any thread at any time; Clear and the waits
// belong to the one waiting thread.

#include <cstdint>

class WakeSignal
{
public:
    // What ended a wait.
    enum class Outcome
    {
        Readable, // the descriptor has bytes to read, or its line hung up or failed
        Woken,    // Signal was called
        TimedOut,
    };

    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // False when the system gave no eventfd; the waits then only sleep (at most 1 ms),
    // so a waiter still sees every change, one poll period late.
    bool IsValid() const { return m_fd >= 0; }

    void Signal();
    // Forgets the pending signals.
    void Clear();

    // Waits until Signal, or until the time-out passes (negative: no limit).
    Outcome Wait(int timeoutMs);
    // The same, or until `fd` can be read or reports a hang-up or an error.
    Outcome WaitReadable(int fd, int timeoutMs);

private:
    int m_fd = -1;
};
