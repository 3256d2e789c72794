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

#include "core/rzMutex.h"
#include "link/connections/IOConnectionSettings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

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

protected:
    explicit IOConnection(intptr_t noHandle);

    // Sets the error flag and stores the code.
    void SetError(int32_t code);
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
};

// Builds a connection for the settings by their type: 1 FTDI, 2 serial, 3 TCP, 4 UDP;
// each opens at once. Null for null settings or an unknown type. The connection is
// returned whether or not it opened: the caller checks IsOpen.
std::unique_ptr<IOConnection> CreateIOConnection(const IOConnectionSettings* settings);
