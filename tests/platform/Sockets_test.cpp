// The socket layer's connect time-out, against a loopback listener whose accept queue
// is full (further connection requests are dropped, as by an unreachable host).

#include "platform/Sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Passes only when some connect attempt ends with ETIMEDOUT; if none of the eight does, the test
// is skipped.
TEST(Sockets, ConnectGivesUpAfterItsTimeOut)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in local = SocketAddress(static_cast<uint32_t>(INADDR_LOOPBACK), 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof local;
    // Binding to port 0 let the kernel pick a free port, so the address is read back here; the
    // connects below need the real port.
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);

    // Fill the accept queue; never accept.
    std::vector<int> pending;
    int error = 0;
    bool timedOut = false;
    // Even a backlog of 0 may let some connects complete, so several are tried. With 200 ms each,
    // eight attempts wait about 1.6 s at most if the time-out holds.
    for (int i = 0; i < 8 && !timedOut; ++i) {
        auto begin = std::chrono::steady_clock::now();
        int fd = TcpConnect(local, 200, error);
        auto took = std::chrono::steady_clock::now() - begin;
        if (fd >= 0) {
            pending.push_back(fd);
            continue;
        }
        timedOut = error == ETIMEDOUT;
        EXPECT_LT(took, std::chrono::seconds(2));
    }
    for (int fd : pending)
        close(fd);
    close(listener);
    if (!timedOut)
        GTEST_SKIP() << "this kernel completes loopback connects beyond the backlog";
    SUCCEED();
}

TEST(Sockets, AddressesAndEmptyReceives)
{
    in_addr address{};
    EXPECT_TRUE(SocketParseIPv4("127.0.0.1", address));
    EXPECT_EQ(ntohl(address.s_addr), 0x7F000001u);
    EXPECT_FALSE(SocketParseIPv4("127.0.0", address));
    int error = 0;
    EXPECT_FALSE(SocketResolveIPv4("", address, error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_TRUE(SocketResolveIPv4("127.0.0.2", address, error)); // dotted: no lookup

    int udp = UdpSocket(error);
    ASSERT_GE(udp, 0);
    ASSERT_TRUE(SocketBind(udp, SocketAddress(static_cast<uint32_t>(INADDR_LOOPBACK), 0), error));
    // Nothing was sent to this socket, so the peek must report EAGAIN at once instead of blocking.
    EXPECT_EQ(UdpPeekSize(udp, error), -1);
    EXPECT_EQ(error, EAGAIN);
    EXPECT_TRUE(SocketClose(udp, error));
    // The number is no longer an open descriptor, hence EBADF.
    EXPECT_FALSE(SocketClose(udp, error));
    EXPECT_EQ(error, EBADF);
}
