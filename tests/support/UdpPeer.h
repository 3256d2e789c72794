#pragma once
// A UDP socket on 127.0.0.1 for tests: sends datagrams to a loopback port and receives
// what the program under test sends to it. Never sends anywhere but 127.0.0.0/8 or a
// multicast group on the loopback interface with a TTL of 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fscv::test {

class UdpPeer
{
public:
    // Bound to 127.0.0.1:port (0 picks a free port), or to another 127/8 address.
    explicit UdpPeer(uint16_t port = 0, const std::string& localAddress = "127.0.0.1");
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool IsValid() const { return m_socket >= 0; }
    uint16_t Port() const { return m_port; }

    // Sends one datagram to 127.0.0.1:port, or to another 127/8 address (dotted text).
    bool SendTo(uint16_t port, const void* data, size_t count,
                const std::string& address = "127.0.0.1");
    bool SendTo(uint16_t port, const std::string& bytes)
    {
        return SendTo(port, bytes.data(), bytes.size());
    }
    // Sends one datagram to a multicast group through the loopback interface only.
    bool SendToGroup(const std::string& group, uint16_t port, const std::string& bytes);
    // One datagram, or an empty vector when none came within timeoutMs.
    std::vector<uint8_t> Receive(int timeoutMs = 10000);

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// A free UDP port on 127.0.0.1 at the time of the call.
uint16_t UnusedUdpPort();

} // namespace fscv::test
