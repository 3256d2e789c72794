/*
 * Keeps one UDP socket per object for exchanging datagrams with a program on this host. The
 * constructor stores the descriptor only after the address check and bind have both succeeded, so
 * m_socket stays -1 after a failure and later sends and receives return at once. Text addresses
 * become socket addresses through one helper.
 */
#include "tests/support/UdpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fscv::test {

namespace {

sockaddr_in Address(const std::string& dotted, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, dotted.c_str(), &address.sin_addr);
    return address;
}

bool IsLoopback(const sockaddr_in& address)
{
    return (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

} // namespace

UdpPeer::UdpPeer(uint16_t port, const std::string& localAddress)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in local = Address(localAddress, port);
    if (!IsLoopback(local)) {
        close(fd);
        return;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return;
    }
    // With port 0 the kernel chose the port during bind, so it has to be read back.
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
    m_socket = fd;
}

UdpPeer::~UdpPeer()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool UdpPeer::SendTo(uint16_t port, const void* data, size_t count, const std::string& address)
{
    sockaddr_in destination = Address(address, port);
    if (m_socket < 0 || !IsLoopback(destination))
        return false;
    return sendto(m_socket, data, count, 0, reinterpret_cast<sockaddr*>(&destination),
                  sizeof destination)
        == static_cast<ssize_t>(count);
}

bool UdpPeer::SendToGroup(const std::string& group, uint16_t port, const std::string& bytes)
{
    if (m_socket < 0)
        return false;
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    unsigned char ttl = 0; // never beyond this host
    unsigned char loop = 1;
    if (setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0
        || setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0
        || setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0)
        return false;
    sockaddr_in destination = Address(group, port);
    return sendto(m_socket, bytes.data(), bytes.size(), 0,
                  reinterpret_cast<sockaddr*>(&destination), sizeof destination)
        == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> UdpPeer::Receive(int timeoutMs)
{
    std::vector<uint8_t> datagram;
    if (m_socket < 0)
        return datagram;
    pollfd waiting{m_socket, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return datagram;
    datagram.resize(65536);
    // poll can report a datagram that the kernel then drops; without MSG_DONTWAIT this call could
    // block past the time-out.
    ssize_t n = recv(m_socket, datagram.data(), datagram.size(), MSG_DONTWAIT);
    // An error and a zero-length datagram both end as an empty vector, just like a time-out.
    datagram.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return datagram;
}

uint16_t UnusedUdpPort()
{
    // The probe closes on return, so the port is free but not reserved.
    UdpPeer probe;
    return probe.Port();
}

} // namespace fscv::test
