#pragma once
// A TCP listener on 127.0.0.1 for tests: accepts one client at a time and plays the far
// end of a connection (send, receive, drop the client, go away and come back on the
// same port). Never listens on anything but the loopback address.
//
// Thread safety: one test thread drives it; the program under test connects from its
// own threads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fscv::test {

class LoopbackTcpServer
{
public:
    // Listens on 127.0.0.1:port; port 0 picks a free one (see Port()).
    explicit LoopbackTcpServer(uint16_t port = 0);
    ~LoopbackTcpServer();
    LoopbackTcpServer(const LoopbackTcpServer&) = delete;
    LoopbackTcpServer& operator=(const LoopbackTcpServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    uint16_t Port() const { return m_port; }

    // Waits up to timeoutMs for a client; true once one is connected (an earlier client
    // is dropped first).
    bool Accept(int timeoutMs = 10000);
    bool HasClient() const { return m_client >= 0; }
    // Sends every byte to the client.
    bool Send(const void* data, size_t count, int timeoutMs = 10000);
    bool Send(const std::string& bytes) { return Send(bytes.data(), bytes.size()); }
    // Bytes sent that the client's side has not taken in yet (unacknowledged), or -1
    // without a client.
    long BytesInFlight() const;
    // Receives until `count` bytes came or timeoutMs passed.
    std::vector<uint8_t> Receive(size_t count, int timeoutMs = 10000);
    // Closes the client connection (the program sees the peer go away).
    void DropClient();
    // Shuts the writing side only (a half-close): the client still gets through.
    bool ShutdownSending();
    // Stops listening (connects are then refused) / listens again on the same port.
    void StopListening();
    bool Listen();

private:
    uint16_t m_port = 0;
    int m_listener = -1;
    int m_client = -1;
};

// A port on 127.0.0.1 that nothing listens on (connects are refused).
uint16_t UnusedLoopbackPort();

} // namespace fscv::test
