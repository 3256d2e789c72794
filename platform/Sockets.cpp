/*
 * Wraps the BSD socket calls for IPv4 TCP and UDP so that callers deal with a descriptor or count
 * and an errno-style code. Sockets come from one helper that makes them non-blocking, and calls
 * that must wait do so in poll against a steady-clock deadline; the other transfers return at once
 * with EAGAIN. Interrupted transfers are retried here, so EINTR does not reach the caller from
 * them. Nothing is kept between calls: a returned descriptor belongs to the caller, while a failed
 * connect or listen closes its own.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever". Fractions are cut off, so
// 0.9 ms left counts as expired.
int MillisecondsLeft(Clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int NewSocket(int type, int protocol, int& error)
{
    // Setting both flags at creation leaves no moment in which a fork and exec elsewhere could
    // inherit the descriptor.
    int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        error = errno;
    return fd;
}

// Translates getaddrinfo's own status numbers, which are not errno values, into the host codes of
// the header. Whatever has no case, including a status of 0 with no result, becomes "not found".
int ResolverErrorCode(int status)
{
    switch (status) {
    case EAI_AGAIN:
        return kSocketHostTryAgain;
    case EAI_FAIL:
        return kSocketHostNoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return kSocketHostNoAddress;
#endif
    default:
        return kSocketHostNotFound;
    }
}

} // namespace

bool SocketParseIPv4(const std::string& text, in_addr& address)
{
    // inet_pton returns 1 only for a complete dotted quad; "10.0.0" gives 0 and so false.
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool SocketResolveIPv4(const std::string& host, in_addr& address, int& error)
{
    if (host.empty()) {
        error = EINVAL;
        return false;
    }
    // A literal address is settled here without asking the resolver, so it needs no working DNS.
    if (SocketParseIPv4(host, address))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
        error = ResolverErrorCode(status);
        return false;
    }
    // Only the first result is used. The address is copied out before freeaddrinfo releases the
    // list it lives in.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

sockaddr_in SocketAddress(in_addr address, uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    // The port is taken in host order and the address already in network order; swapping either
    // twice would aim at another endpoint.
    result.sin_port = htons(port);
    result.sin_addr = address;
    return result;
}

sockaddr_in SocketAddress(uint32_t addressHostOrder, uint16_t port)
{
    in_addr address{};
    // Host order 0x7F000001 becomes the bytes 127, 0, 0, 1.
    address.s_addr = htonl(addressHostOrder);
    return SocketAddress(address, port);
}

// Starts a non-blocking connect, waits for the socket to become writable, then asks SO_ERROR how
// it ended. The descriptor returned is still non-blocking.
int TcpConnect(const sockaddr_in& peer, int timeoutMs, int& error)
{
    int fd = NewSocket(SOCK_STREAM, IPPROTO_TCP, error);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return fd;
    // Both codes mean the handshake goes on in the background; after EINTR the connect must not be
    // repeated, only waited for. Anything else is a final refusal.
    if (errno != EINPROGRESS && errno != EINTR) {
        error = errno;
        close(fd);
        return -1;
    }
    // A fixed deadline keeps interrupted polls from starting the full timeout again.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd pending{fd, POLLOUT, 0};
        int ready = poll(&pending, 1, MillisecondsLeft(deadline));
        if (ready > 0)
            break;
        // An interrupted poll with no time left also counts as a timeout, so the loop cannot
        // outlive the deadline.
        if (ready == 0 || MillisecondsLeft(deadline) == 0) {
            error = ETIMEDOUT;
            close(fd);
            return -1;
        }
        if (errno != EINTR) {
            error = errno;
            close(fd);
            return -1;
        }
    }
    int result = 0;
    socklen_t length = sizeof result;
    // Writable means finished, not connected: a refused connection also ends the poll, and its
    // reason, such as ECONNREFUSED, is found only in SO_ERROR.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0 || result != 0) {
        error = result != 0 ? result : errno;
        close(fd);
        return -1;
    }
    return fd;
}

int TcpListen(const sockaddr_in& local, int backlog, int& error)
{
    int fd = NewSocket(SOCK_STREAM, IPPROTO_TCP, error);
    if (fd < 0)
        return -1;
    int on = 1;
    // Must precede bind to have an effect: it lets a restarted listener take a port whose old
    // connections are still in TIME_WAIT. Its failure is not reported, since bind then decides.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || listen(fd, backlog) != 0) {
        // Saved before close, which may overwrite errno.
        error = errno;
        close(fd);
        return -1;
    }
    return fd;
}

long SocketReceive(int fd, void* buffer, size_t max, bool peek, int& error)
{
    for (;;) {
        ssize_t n = recv(fd, buffer, max, MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        // POSIX lets the two names differ, so callers need test only for EAGAIN.
        error = (errno == EWOULDBLOCK) ? EAGAIN : errno;
        return -1;
    }
}

// Alternates between sending what fits and polling for room. For 10 bytes where the first send
// takes 6, `written` becomes 6 and the next send offers the last 4. On failure `written` still
// holds the count already handed to the system, so a caller must not resend from the start.
bool SocketSendAll(int fd, const void* data, size_t count, int timeoutMs, size_t& written,
                   int& error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    written = 0;
    while (written < count) {
        ssize_t n = send(fd, bytes + written, count - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            error = errno;
            return false;
        }
        // The time is checked only after a send found no room, so even a timeout of 0 gets one
        // attempt.
        int left = MillisecondsLeft(deadline);
        if (left == 0) {
            error = ETIMEDOUT;
            return false;
        }
        pollfd room{fd, POLLOUT, 0};
        // The result is not needed: after room, a timeout or an error, the next send finds out
        // which it was.
        poll(&room, 1, left);
    }
    return true;
}

int UdpSocket(int& error)
{
    return NewSocket(SOCK_DGRAM, IPPROTO_UDP, error);
}

bool SocketSetIntOption(int fd, int level, int option, int value, int& error)
{
    if (setsockopt(fd, level, option, &value, sizeof value) != 0) {
        error = errno;
        return false;
    }
    return true;
}

bool SocketBind(int fd, const sockaddr_in& local, int& error)
{
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// The one-byte probe is enough because only the length is wanted: a 1500-byte datagram returns
// 1500 and stays queued. An empty datagram returns 0, which is not an error. `sender` is written
// only on success.
long UdpPeekSize(int fd, int& error, sockaddr_in* sender)
{
    uint8_t probe;
    for (;;) {
        // MSG_TRUNC reports the datagram's real length, however long it is.
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(fd, &probe, sizeof probe, MSG_DONTWAIT | MSG_PEEK | MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&from), &length);
        if (n >= 0 && sender)
            *sender = from;
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        error = (errno == EWOULDBLOCK) ? EAGAIN : errno;
        return -1;
    }
}

long UdpReceive(int fd, void* buffer, size_t max, sockaddr_in& sender, int& error)
{
    for (;;) {
        // Set again on every turn because recvfrom overwrites it with the address size it stored.
        socklen_t length = sizeof sender;
        // A datagram longer than `max` loses its tail for good; UdpPeekSize tells beforehand how
        // large a buffer it needs.
        ssize_t n =
            recvfrom(fd, buffer, max, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &length);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        error = (errno == EWOULDBLOCK) ? EAGAIN : errno;
        return -1;
    }
}

// Sends the datagram whole or not at all and does not wait: a full send buffer comes back as
// EAGAIN, for the caller to retry.
long UdpSend(int fd, const void* data, size_t count, const sockaddr_in& destination, int& error)
{
    for (;;) {
        ssize_t n = sendto(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT,
                           reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        error = (errno == EWOULDBLOCK) ? EAGAIN : errno;
        return -1;
    }
}

bool SocketClose(int fd, int& error)
{
    // Not repeated on EINTR: Linux has released the number by then, and a second close could hit a
    // descriptor another thread just opened.
    if (close(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}
