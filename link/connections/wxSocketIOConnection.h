#pragma once
// wxSocketIOConnection: the byte connection over a TCP stream to host:port (a client),
// or, for an adopted listening socket, a server. BSD sockets underneath; the error codes
// keep the toolkit's socket error numbers 0..9 of the settings' name ("wxSocket").
//
// Open resolves the host, connects with a time-out (3000 ms unless set otherwise) and
// keeps host and port for Reconnect. A read that finds the end of the peer's stream (it
// closed its side, or shut its writing side) closes the connection: IsOpen turns false
// at once, without an error, after every byte the peer sent has been read, so the
// asynchronous worker reports Closed and takes its reconnect path without waiting for a
// write to fail or for the silence rule. A failed write or a reset does the same with
// an error. BytesAvailable looks ahead at most 1024 bytes.
//
// Error codes: 0 no socket, 1 invalid operation, 2 I/O error, 3 invalid address,
// 4 invalid socket, 5 no such host, 6 invalid port, 7 would block (stored, but not an
// error: the flag is cleared again), 8 timed out, 9 out of memory.
//
// Thread safety: every operation but IsOpen runs under the connection's lock; the open
// flag is set exactly while there is a connected (or listening) socket.

#include "link/connections/IOConnection.h"

#include <string>

class wxSocketIOConnection : public IOConnection
{
public:
    explicit wxSocketIOConnection(const IOConnectionSettings* settings);
    ~wxSocketIOConnection() override;

    bool Open(const IOConnectionSettings* settings) override;
    // Reads the open flag only (no lock), so it never waits for a connect in progress.
    bool IsOpen() override { return m_open.load(); }
    uint32_t BytesAvailable() override;
    int16_t ReadByte() override;
    uint32_t Read(uint8_t* buffer, uint32_t max) override;
    bool IsValid() override { return IsOpen(); }
    bool WriteByte(uint8_t byte) override;
    uint32_t Write(const void* data, uint32_t count) override;
    bool Close() override; // false without a socket
    bool Reconnect() override;
    std::string GetErrorText() override;

    // Adopts a connected (or, with server, listening) socket made elsewhere; its
    // peer's address becomes the settings. False for a negative descriptor.
    virtual bool Attach(int socket, bool server);

    static constexpr uint32_t kPeekCapacity = 1024;

    enum SocketError
    {
        NoSocket = 0,
        InvalidOperation = 1,
        IOError = 2,
        InvalidAddress = 3,
        InvalidSocket = 4,
        NoHost = 5,
        InvalidPort = 6,
        WouldBlock = 7,
        TimedOut = 8,
        MemoryExhausted = 9,
    };

protected:
    // The socket while connected; a listening socket gives nothing to wait for.
    int InputDescriptor() override;

private:
    bool HasSocket();
    // Stores the toolkit-style code for an errno value; "would block" keeps the flag clear.
    void RecordSocketError(int errorNumber);
    void LoseConnection(int errorNumber);
    // Receives (or with peek, looks ahead) up to max bytes; the count, 0 when none.
    uint32_t Receive(uint8_t* buffer, uint32_t max, bool peek);

    wxSocketIOConnectionSettings m_settings;
    int m_socket = -1;
    bool m_server = false;
    bool m_ownsSocket = true;
    bool m_connected = false;
    static constexpr int kConnectTimeoutMs = 3000; // then a connect fails with code 8
    int m_writeTimeout = 2000;
    uint8_t m_peekBuffer[kPeekCapacity];
};
