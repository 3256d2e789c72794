#pragma once
// AsyncIOConnection: turns a byte connection into an event source.
//
// It wraps one inner IOConnection, watches it on a worker thread of its own, and hands
// received bytes, errors and open, close and reconnect notices to its listeners,
// synchronously, on the worker thread. It is itself an IOConnection: writes go through
// it to the inner connection; reads through it return nothing, because every received
// byte leaves as a Data event.
//
// Worker loop:
//   1. wait: without an inner connection until something changes (a connection is
//      attached, a switch is set, destruction); with one until its descriptor can be
//      read or hangs up, its state changes, or the next deadline (silence, a reconnect
//      attempt) comes. A kind without a descriptor (FTDI) is polled every millisecond.
//      Work already waiting (a state change not yet reported, bytes left over from the
//      last loop) skips the wait;
//   2. take the connection lock;
//   3. with an inner connection, exactly one of:
//      a. its IsOpen differs from the last state seen: deliver Opened or Closed;
//      b. its error flag is set: deliver Error, then clear the flag;
//      c. it is open: read what is available (at most 65,535 bytes per event and per
//         loop; a piece offered whole, a datagram, is never cut) and deliver each chunk
//         as Data, restarting the silence time;
//         it is closed and reconnect-on-close is on: Reconnect (at most once per
//         reconnect interval) and deliver Reconnected;
//   4. with reconnect-on-silence on and more than the silence time-out (10,000 ms)
//      passed since the last Data (or since the switch was turned on, or since the last
//      silence reconnect), or Closed delivered in this loop: Reconnect, deliver
//      Reconnected, restart the silence time;
//   5. release the connection lock.
// Times are read from the wrapper's steady clock, so a loaded machine delays a
// reconnect by its scheduling latency only. Every delivery releases the connection lock
// around the listener calls, so a listener may call Open, Close, Write, AddListener,
// RemoveListener or DeleteConnection on the wrapper; the worker looks at the inner
// connection afresh after each delivery.
//
// Thread safety: every public operation may be called from any thread.
//   - Lock order: connection lock, then the inner connection's own lock. The listener
//     lock is never held while a listener runs, nor together with the connection lock.
//     The worker waits (step 1) without the connection lock.
//   - Listeners are called from a snapshot of the list; one removed meanwhile is skipped.
//   - RemoveListener called from a thread other than the one delivering waits until a
//     delivery in progress has ended, so a listener may be destroyed once it returns.
//     Do not call it while holding a lock that a listener takes in OnIOEvent.
//   - Writes do not take the connection lock: they run beside the worker's reads,
//     serialised by the inner connection's own lock. The inner connection stays alive
//     while a write through the wrapper uses it, even if another thread deletes it
//     from the wrapper (DeleteConnection, Close of an owned connection).
//   - Open, Close, AttachConnection and DeleteConnection wake the worker and wait while
//     it is inside a call into the inner connection (a Reconnect may take a TCP connect
//     time-out) or waiting on it, so that a borrowed connection is no longer in use once
//     they return. The switch and time-out setters never wait.
//   - The wrapper must not be destroyed from inside one of its own listeners.

#include "core/SteadyClock.h"
#include "core/rzMutex.h"
#include "core/rzThread.h"
#include "link/connections/AsyncIOEvent.h"
#include "link/connections/AsyncIOListener.h"
#include "link/connections/IOConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class WakeSignal;

class AsyncIOConnection : public rzThread, public IOConnection
{
public:
    // Wraps `connection` (borrowed, may be null) and starts the worker thread.
    explicit AsyncIOConnection(IOConnection* connection = nullptr);
    // Stops and joins the worker; deletes the inner connection only when the wrapper
    // made it itself (through Open); a borrowed one is left to its owner.
    ~AsyncIOConnection() override;

    // Drops the current inner connection (deleting it when the wrapper made it, else
    // only detaching and closing it) and, with settings, builds and attaches a new one
    // with CreateIOConnection. Null settings: true (only detaches). Otherwise the result
    // is whether the new connection is open.
    bool Open(const IOConnectionSettings* settings) override;
    bool IsOpen() override;                          // the inner's; false without one
    uint32_t BytesAvailable() override { return 0; } // data leaves as events only
    int16_t ReadByte() override { return -1; }
    uint32_t Read(uint8_t*, uint32_t) override { return 0; }
    bool IsValid() override;                                   // forwarded; false without inner
    bool WriteByte(uint8_t byte) override;                     // forwarded; false without inner
    uint32_t Write(const void* data, uint32_t count) override; // forwarded; 0 without
    // Detaches the inner connection and closes it; one the wrapper made is also
    // deleted. True without an inner connection.
    bool Close() override;
    bool Reconnect() override;           // forwarded; false without inner
    std::string GetErrorText() override; // "NULL IO Connection" without inner

    void AddListener(AsyncIOListener* listener);    // appended; may be added twice
    void RemoveListener(AsyncIOListener* listener); // removes the first equal entry
    // Calls OnIOEvent of every listener in list order.
    void DispatchEvent(AsyncIOEvent* event);

    // The inner connection (null when none). The pointer is valid only while the
    // connection stays attached; the device link writes its frames straight to it.
    IOConnection* GetConnection() const { return m_innerRaw.load(); }
    // Attaches a borrowed connection (null detaches); its IsOpen becomes the last
    // open state, so attaching an open connection delivers no Opened event.
    void AttachConnection(IOConnection* connection);
    // Detaches the inner connection and deletes it (its destructor closes it).
    void DeleteConnection();

    // The switches take effect at the worker's next loop; setting them never waits.
    // Switching silence detection on starts the silence time afresh.
    void SetReconnectOnSilence(bool on);
    void DisableReconnectOnClose();
    void EnableReconnectOnClose();

    // Milliseconds without Data before a silence reconnect (10,000).
    void SetSilenceTimeout(int32_t milliseconds);
    int32_t GetSilenceTimeout();
    // Milliseconds between two reconnect-on-close attempts (1,000).
    void SetReconnectInterval(int32_t milliseconds);

    // The clock of the silence and reconnect times (tests give it a source of their own).
    void SetClockSource(SteadyClock::Source source);

    static constexpr uint32_t kReadCapacity = 65535;
    static constexpr int32_t kDefaultSilenceTimeout = 10000;
    static constexpr int32_t kDefaultReconnectInterval = 1000;

protected:
    int Entry() override;
    // The worker body: loops while running is set.
    void Run();

private:
    struct Inner; // the attached connection and whether it is deleted on release
    using InnerPtr = std::shared_ptr<Inner>;

    InnerPtr SnapshotInner();
    // Swaps in a new inner connection under the connection lock, wakes the worker and
    // waits until it no longer waits on the old one; returns the old one.
    InnerPtr ReplaceInner(InnerPtr replacement);
    // Step 1 of the loop.
    void WaitForWork();
    // How long step 1 may wait (connection lock held): 0 when work is waiting, -1 for
    // no limit.
    int NextWaitMs(const Inner* inner);
    void SetWaitingOn(const Inner* inner);
    void RestartSilence();
    bool SilenceExceeded() const;
    bool ReconnectAttemptDue() const;
    void AllocateBuffer();
    // Releases the connection lock (held once by the worker), dispatches, re-takes it.
    void Deliver(AsyncIOEventType type, uint32_t length);
    // Step 3c for an open connection: reads and delivers up to one read capacity,
    // never cutting what the connection offers as one piece (a datagram). Leaves
    // m_readPending set when bytes remain for the next loop.
    void ReadAvailable(const InnerPtr& inner);
    void PollOnce();

    rzMutex m_connectionLock;
    std::mutex m_listenerLock;
    std::recursive_mutex m_deliveryLock; // held while listeners run; RemoveListener waits on it
    std::mutex m_innerMutex;             // guards m_inner only; never held while calling out
    InnerPtr m_inner;
    std::atomic<IOConnection*> m_innerRaw{nullptr};
    uint32_t m_readCapacity = kReadCapacity;
    std::unique_ptr<uint8_t[]> m_readBuffer;
    AsyncIOEvent m_event;
    std::vector<AsyncIOListener*> m_listeners;
    // The switches and time-outs are atomic so that setting them never waits for the
    // worker, which holds the connection lock through a Reconnect (a TCP connect may
    // take seconds). The reconnect attempt time belongs to the worker alone.
    std::atomic<bool> m_reconnectOnClose{false};
    bool m_lastOpenState = false;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_reconnectOnSilence{false};
    std::atomic<int32_t> m_silenceTimeout{kDefaultSilenceTimeout};
    std::atomic<int32_t> m_reconnectInterval{kDefaultReconnectInterval};
    SteadyClock m_clock;
    // The clock's time since its epoch at the last Data, switch-on or silence reconnect.
    std::atomic<SteadyClock::Duration::rep> m_silenceSince{0};
    bool m_reconnectAttempted = false;
    SteadyClock::TimePoint m_lastReconnectAttempt{};
    bool m_readPending = false; // bytes left for the next loop

    std::shared_ptr<WakeSignal> m_wake; // ends the worker's wait; the inner's state waker
    std::mutex m_waitMutex;             // guards m_waitingOn
    std::condition_variable m_waitEnded;
    const Inner* m_waitingOn = nullptr; // the inner the worker is waiting on
};
