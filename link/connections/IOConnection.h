#pragma once
// IOConnection: the byte-stream interface every instrument and peripheral is reached
// through (serial port, FTDI USB bridge, TCP socket, UDP, and the asynchronous wrapper).
//
// Error convention: no operation throws. A failing operation returns false, 0 or -1,
// sets the error flag and stores the kind's own error code (an errno value for the
// serial, TCP and UDP kinds, a driver status for FTDI; -1 for an invalid or missing
// handle). GetErrorText makes the text on demand. The asynchronous worker reports a
// set error flag as an Error event and then clears it.
//
// Thread safety: a concrete connection is used by two threads at once (the worker polls
// IsOpen, BytesAvailable and Read while the GUI thread writes, opens and closes). Every
// operation of a concrete kind runs under the connection's own recursive lock, the
// innermost lock of the device link. The flags are atomic so that HasError/ClearError
// and IsOpen may be read without the lock.
//
// Waiting for input: the asynchronous worker blocks in WaitForInput until the
// connection's descriptor can be read (or hangs up), its state waker is signalled, or a
// time-out passes. A kind without a descriptor (FTDI, whose driver offers none) is
// polled: the wait then lasts at most one poll period. Every change of the open state
// and every error signals the state waker (SetOpenState, SetError), and a descriptor is
// closed only after the worker has stopped waiting on it (ReleaseInputWaiter), so the
// worker never sleeps through a change or polls a closed (or reused) descriptor.

#include "core/rzMutex.h"
#include "link/connections/IOConnectionSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class WakeSignal;

class IOConnection
{
public:
    virtual ~IOConnection();
    IOConnection(const IOConnection&) = delete;
    IOConnection& operator=(const IOConnection&) = delete;

    // Opens with these settings (a settings object of another kind fails). The
    // connection keeps a clone; the caller keeps its object.
    virtual bool Open(const IOConnectionSettings* settings) = 0;
    virtual bool IsOpen() = 0;
    // Bytes that can be read now without waiting.
    virtual uint32_t BytesAvailable() = 0;
    // One byte 0..255, or -1 when no byte was read.
    virtual int16_t ReadByte() = 0;
    // Reads up to `max` bytes without waiting; returns the count.
    virtual uint32_t Read(uint8_t* buffer, uint32_t max) = 0;
    // The native handle is usable.
    virtual bool IsValid() = 0;
    virtual bool WriteByte(uint8_t byte) = 0;
    // Writes the bytes; returns the count written (all of them unless it failed).
    virtual uint32_t Write(const void* data, uint32_t count) = 0;
    virtual bool Close() = 0;
    // Close, then Open with the settings of the last open; true only when both succeed.
    virtual bool Reconnect() = 0;
    virtual std::string GetErrorText() = 0;

    bool HasError() const { return m_error.load(); }
    void ClearError() { m_error.store(false); }
    int32_t GetLastErrorCode() const { return m_lastError.load(); }
    // The native handle word: a descriptor (-1 none) for serial, TCP and UDP.
    intptr_t GetHandle() const { return m_handle.load(); }
    // A copy of the settings of the last Open (null before any).
    std::unique_ptr<IOConnectionSettings> CopySettings();

    // The waker that changes of the open state and errors signal, and that ends
    // WaitForInput (the asynchronous worker's own); null for none.
    void SetStateWaker(std::shared_ptr<WakeSignal> waker);
    // Blocks until input may be waiting (bytes, a hang-up), the state waker is signalled,
    // or timeoutMs passes (negative: no limit). A polled kind waits at most
    // kPollPeriodMs; a connection that can give no input now (closed) waits for the
    // waker or the time-out alone. The caller then looks at the connection itself.
    void WaitForInput(int timeoutMs);

    static constexpr int kPollPeriodMs = 1;

protected:
    explicit IOConnection(intptr_t noHandle);

    // What WaitForInput waits on, asked under the connection's lock: a descriptor whose
    // readability means input, kPolledInput for a kind that must be polled, or kNoInput
    // when no input can come now. The default: polled while open, nothing when closed.
    virtual int InputDescriptor();
    static constexpr int kNoInput = -1;
    static constexpr int kPolledInput = -2;

    // Sets the error flag and stores the code; wakes the worker.
    void SetError(int32_t code);
    // Stores the code of a condition that is no error (a read that would block) for
    // GetErrorText, without the flag.
    void SetLastErrorCode(int32_t code) { m_lastError.store(code); }
    // Stores the open flag; a change wakes the worker.
    void SetOpenState(bool open);
    // Called with the connection's lock held before the descriptor that InputDescriptor
    // gave is closed: wakes a worker waiting on it and waits until it has let go.
    void ReleaseInputWaiter();
    // Replaces the settings clone with a clone of `settings` (cloned before the old one
    // is released, so passing the clone itself is safe).
    void StoreSettingsClone(const IOConnectionSettings* settings);
    void ReleaseSettingsClone();

    std::atomic<intptr_t> m_handle;
    std::atomic<bool> m_error{false};
    std::atomic<bool> m_open{false};
    std::atomic<int32_t> m_lastError{0};
    std::unique_ptr<IOConnectionSettings> m_settingsClone;
    rzMutex m_lock;

private:
    void SignalStateWaker();

    // Guards the waker and the waiting flag; never held while calling out.
    std::mutex m_waitMutex;
    std::condition_variable m_waitEnded;
    std::shared_ptr<WakeSignal> m_stateWaker;
    std::shared_ptr<WakeSignal> m_descriptorWaker; // the one a wait on the descriptor uses
    bool m_waitingOnDescriptor = false;
};

// Builds a connection for the settings by their type: 1 FTDI, 2 serial, 3 TCP, 4 UDP;
// each opens at once. Null for null settings or an unknown type. The connection is
// returned whether or not it opened: the caller checks IsOpen.
std::unique_ptr<IOConnection> CreateIOConnection(const IOConnectionSettings* settings);
