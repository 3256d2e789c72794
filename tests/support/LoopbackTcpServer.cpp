/*
 * Plays the server end of a TCP connection over plain POSIX sockets, holding one listening
 * descriptor and one client descriptor, each -1 when closed. The constructor starts listening,
 * Accept then takes a client, and sending and receiving work on that client until it is dropped.
 * The two descriptors close independently, so a client outlives StopListening. Failures come back
 * as return values, not exceptions.
 */
#include "tests/support/LoopbackTcpServer.h"

#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fscv::test {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

LoopbackTcpServer::LoopbackTcpServer(uint16_t port) : m_port(port)
{
    Listen();
}

LoopbackTcpServer::~LoopbackTcpServer()
{
    DropClient();
    StopListening();
}

// A failed ioctl gives -1 as well, so -1 does not prove that the client is gone.
long LoopbackTcpServer::BytesInFlight() const
{
    int queued = 0;
    if (m_client < 0 || ioctl(m_client, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

bool LoopbackTcpServer::ShutdownSending()
{
    return m_client >= 0 && shutdown(m_client, SHUT_WR) == 0;
}

bool LoopbackTcpServer::Listen()
{
    if (m_listener >= 0)
        return true;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int on = 1;
    // Lets a later Listen bind the same port while connections from the earlier round still linger
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = LoopbackAddress(m_port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    // With port 0 the kernel picks the port at bind. Reading it back into m_port makes Port()
    // correct and makes a later Listen return to that same port.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_listener = fd;
    return true;
}

void LoopbackTcpServer::StopListening()
{
    if (m_listener >= 0) {
        close(m_listener);
        m_listener = -1;
    }
}

bool LoopbackTcpServer::Accept(int timeoutMs)
{
    // Comes before the listener check, so the earlier client is gone even when Accept then fails.
    DropClient();
    if (m_listener < 0)
        return false;
    pollfd waiting{m_listener, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return false;
    m_client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_client >= 0;
}

bool LoopbackTcpServer::Send(const void* data, size_t count, int timeoutMs)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (m_client >= 0 && done < count) {
        pollfd room{m_client, POLLOUT, 0};
        // One deadline covers the whole call, however many partial sends it takes.
        if (poll(&room, 1, MillisecondsLeft(deadline)) <= 0)
            return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the test process.
        ssize_t n = send(m_client, bytes + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
    }
    return done == count;
}

std::vector<uint8_t> LoopbackTcpServer::Receive(size_t count, int timeoutMs)
{
    std::vector<uint8_t> received;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_client >= 0 && received.size() < count) {
        pollfd waiting{m_client, POLLIN, 0};
        if (poll(&waiting, 1, MillisecondsLeft(deadline)) <= 0)
            break;
        uint8_t buffer[4096];
        size_t want = count - received.size();
        // Never asks for more than is still missing, so later bytes stay in the socket for the
        // next call: for a count of 5000 the first read takes at most 4096, and after a full one
        // the next at most 904.
        ssize_t n =
            recv(m_client, buffer, want < sizeof buffer ? want : sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            received.insert(received.end(), buffer, buffer + n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    // May be shorter than count after a time-out, a close by the peer or an error.
    return received;
}

void LoopbackTcpServer::DropClient()
{
    if (m_client >= 0) {
        close(m_client);
        m_client = -1;
    }
}

uint16_t UnusedLoopbackPort()
{
    // Bind a port, then let it go: nothing listens there afterwards.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The port must be read before close, while the descriptor still names the bound socket.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace fscv::test
