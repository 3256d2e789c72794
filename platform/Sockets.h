#pragma once
// IPv4 sockets through the BSD interface: the small layer the TCP and UDP connections
// stand on. Descriptors are non-blocking and close-on-exec; sends never raise SIGPIPE.
//
// Results: a descriptor or count, or -1 with the errno value in `error` (EAGAIN when
// there is nothing to read yet). Thread safety: no shared state.

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

// Error codes of a host name that does not resolve (outside the errno range): no such
// host, a temporary resolver failure, a permanent one, a name without an address.
constexpr int kSocketHostNotFound = 11001;
constexpr int kSocketHostTryAgain = 11002;
constexpr int kSocketHostNoRecovery = 11003;
constexpr int kSocketHostNoAddress = 11004;

// Resolves a host name or a dotted IPv4 address to an address in network byte order.
// False with one of the host codes above (or EINVAL for an empty name).
bool SocketResolveIPv4(const std::string& host, in_addr& address, int& error);
// Parses a dotted IPv4 address only (no lookup).
bool SocketParseIPv4(const std::string& text, in_addr& address);
sockaddr_in SocketAddress(in_addr address, uint16_t port);
sockaddr_in SocketAddress(uint32_t addressHostOrder, uint16_t port);

// Connects a TCP stream, waiting at most timeoutMs; ETIMEDOUT when that ran out.
int TcpConnect(const sockaddr_in& peer, int timeoutMs, int& error);
// A listening TCP socket on the address and port (address reuse on).
int TcpListen(const sockaddr_in& local, int backlog, int& error);

// Receives without waiting. With peek the bytes stay queued. 0 means the peer closed
// its side (a stream) or an empty datagram; -1 with EAGAIN means nothing waits.
long SocketReceive(int fd, void* buffer, size_t max, bool peek, int& error);
// Sends every byte of a stream, waiting for room up to timeoutMs in total; false with
// ETIMEDOUT when the time ran out first. `written` tells how many went out.
bool SocketSendAll(int fd, const void* data, size_t count, int timeoutMs, size_t& written,
                   int& error);

// Datagram socket (AF_INET, SOCK_DGRAM, IPPROTO_UDP), non-blocking.
int UdpSocket(int& error);
bool SocketSetIntOption(int fd, int level, int option, int value, int& error);
bool SocketBind(int fd, const sockaddr_in& local, int& error);
// Size of the next datagram without taking it (its true size, even past `max`);
// -1 with EAGAIN when none waits. With a sender, also who sent it.
long UdpPeekSize(int fd, int& error, sockaddr_in* sender = nullptr);
// Takes one datagram: its size (truncated to max), or -1.
long UdpReceive(int fd, void* buffer, size_t max, sockaddr_in& sender, int& error);
long UdpSend(int fd, const void* data, size_t count, const sockaddr_in& destination, int& error);

// Closes a descriptor; false with the errno value when that failed.
bool SocketClose(int fd, int& error);
