// The UDP connection against loopback peers (127.0.0.0/8 only).

#include "link/connections/UDPIOConnection.h"
#include "platform/Sockets.h"
#include "tests/support/UdpPeer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using fscv::test::UdpPeer;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;          // 127.0.0.1
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFF; // 127.255.255.255

uint32_t WaitForDatagram(UDPIOConnection& connection)
{
    // A generous deadline: loopback datagrams arrive at once, a busy machine
    // may still keep the test waiting.
    uint32_t size = 0;
    fscv::test::WaitUntil([&] { return (size = connection.BytesAvailable()) != 0; });
    return size;
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(UDPIOConnection, UnicastExchangesWholeDatagrams)
{
    UdpPeer peer;
    ASSERT_TRUE(peer.IsValid());
    uint16_t localPort = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings settings("127.0.0.1", peer.Port(), UDPMode_Unicast, 0, false);
    // Bound to the local port, sending to the peer's.
    UDPIOConnectionSettings bound("127.0.0.1", localPort, UDPMode_Unicast, 0, true);
    UDPIOConnection connection(&bound);
    ASSERT_TRUE(connection.IsOpen()) << connection.GetErrorText();
    EXPECT_TRUE(connection.IsValid());

    ASSERT_TRUE(peer.SendTo(localPort, "first"));
    ASSERT_TRUE(peer.SendTo(localPort, "second!"));
    EXPECT_EQ(WaitForDatagram(connection), 5u);
    uint8_t buffer[64];
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "first");
    EXPECT_EQ(ntohs(connection.GetSender().sin_port), peer.Port());

    // ReadByte keeps the rest of its datagram for the next reads.
    EXPECT_EQ(WaitForDatagram(connection), 7u);
    EXPECT_EQ(connection.ReadByte(), 's');
    EXPECT_EQ(connection.BytesAvailable(), 6u);
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), "econd!");

    // Empty socket: nothing, and no error (code 11).
    EXPECT_EQ(connection.BytesAvailable(), 0u);
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(connection.ReadByte(), -1);
    EXPECT_FALSE(connection.HasError());
    EXPECT_EQ(connection.GetLastErrorCode(), 11);

    UDPIOConnection sender(&settings);
    ASSERT_TRUE(sender.IsOpen()) << sender.GetErrorText();
    EXPECT_EQ(sender.Write("\x02ping\x03", 6), 6u);
    EXPECT_TRUE(sender.WriteByte(0xFF));
    EXPECT_EQ(Text(peer.Receive()), "\x02ping\x03");
    EXPECT_EQ(peer.Receive(), (std::vector<uint8_t>{0xFF}));
}

// In unicast mode only the configured host feeds the link: a datagram from a
// second local address is dropped, whatever its size, and the peer's next
// datagram comes through. Broadcast mode still takes every sender.
TEST(UDPIOConnection, UnicastTakesDatagramsOnlyFromTheConfiguredHost)
{
    UdpPeer peer;
    UdpPeer stranger(0, "127.0.0.2");
    ASSERT_TRUE(peer.IsValid());
    ASSERT_TRUE(stranger.IsValid()) << "no 127.0.0.2 on the loopback interface";
    uint16_t localPort = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings bound("127.0.0.1", localPort, UDPMode_Unicast, 0, true);
    UDPIOConnection connection(&bound);
    ASSERT_TRUE(connection.IsOpen()) << connection.GetErrorText();

    ASSERT_TRUE(stranger.SendTo(localPort, "injected sweep"));
    ASSERT_TRUE(stranger.SendTo(localPort, "x"));
    ASSERT_TRUE(peer.SendTo(localPort, "real"));
    uint8_t buffer[64];
    EXPECT_EQ(WaitForDatagram(connection), 4u);
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "real");
    EXPECT_EQ(ntohl(connection.GetSender().sin_addr.s_addr), kLoopback);

    // Read and ReadByte without a look first drop strangers too.
    ASSERT_TRUE(stranger.SendTo(localPort, "again"));
    ASSERT_TRUE(peer.SendTo(localPort, "ok"));
    std::string received;
    fscv::test::WaitUntil([&] {
        for (int16_t byte; received.size() < 2 && (byte = connection.ReadByte()) >= 0;)
            received += char(byte);
        return received.size() >= 2;
    });
    EXPECT_EQ(received, "ok");
    ASSERT_TRUE(stranger.SendTo(localPort, "late"));
    // The host's datagram sent after it arrives after it: once that one is read, the
    // stranger's has been dropped, with no pause to guess how long that takes.
    ASSERT_TRUE(peer.SendTo(localPort, "!"));
    EXPECT_EQ(WaitForDatagram(connection), 1u);
    EXPECT_EQ(connection.ReadByte(), int16_t('!'));
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(connection.BytesAvailable(), 0u);
    EXPECT_FALSE(connection.HasError());

    // Broadcast keeps its rule: any sender.
    uint16_t port = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings listen("", port, UDPMode_Broadcast, kLoopbackBroadcast, true);
    UDPIOConnection listener(&listen);
    ASSERT_TRUE(listener.IsOpen()) << listener.GetErrorText();
    ASSERT_TRUE(stranger.SendTo(port, "to all"));
    EXPECT_EQ(WaitForDatagram(listener), 6u);
}

TEST(UDPIOConnection, LongAndEmptyDatagramsDoNotStallTheLink)
{
    UdpPeer peer;
    uint16_t localPort = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings bound("127.0.0.1", localPort, UDPMode_Unicast, 0, true);
    UDPIOConnection connection(&bound);
    ASSERT_TRUE(connection.IsOpen());

    std::string large(3000, 'L');
    ASSERT_TRUE(peer.SendTo(localPort, large));
    ASSERT_TRUE(peer.SendTo(localPort, ""));
    ASSERT_TRUE(peer.SendTo(localPort, "after"));
    EXPECT_EQ(WaitForDatagram(connection), 3000u); // its real size, past the 1024 look-ahead
    EXPECT_FALSE(connection.HasError());
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(connection.Read(buffer.data(), 4096), 3000u);
    EXPECT_EQ(WaitForDatagram(connection), 5u); // the empty one is passed over
    EXPECT_EQ(connection.Read(buffer.data(), 4096), 5u);
}

TEST(UDPIOConnection, BroadcastGoesToTheGivenAddressOrToAllOnes)
{
    uint16_t port = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings allOnes("", port, UDPMode_Broadcast, 0, false);
    UDPIOConnection toAll(&allOnes);
    ASSERT_TRUE(toAll.IsOpen()) << toAll.GetErrorText();
    sockaddr_in destination = toAll.GetDestination();
    EXPECT_EQ(ntohl(destination.sin_addr.s_addr), 0xFFFFFFFFu); // not sent to: checked only
    EXPECT_EQ(ntohs(destination.sin_port), port);

    // The loopback network's broadcast address reaches a socket bound to the port.
    UDPIOConnectionSettings listen("", port, UDPMode_Broadcast, kLoopbackBroadcast, true);
    UDPIOConnection listener(&listen);
    ASSERT_TRUE(listener.IsOpen()) << listener.GetErrorText();
    UDPIOConnectionSettings loopbackBroadcast("", port, UDPMode_Broadcast, kLoopbackBroadcast,
                                              false);
    UDPIOConnection sender(&loopbackBroadcast);
    ASSERT_TRUE(sender.IsOpen());
    EXPECT_EQ(sender.Write("hello all", 9), 9u) << sender.GetErrorText();
    EXPECT_EQ(WaitForDatagram(listener), 9u);
}

TEST(UDPIOConnection, MulticastJoinsTheGroupOnTheLoopbackInterface)
{
    const std::string group = "239.255.77.77";
    uint16_t port = fscv::test::UnusedUdpPort();
    UDPIOConnectionSettings settings(group, port, UDPMode_Multicast, kLoopback, true);
    UDPIOConnection member(&settings);
    if (!member.IsOpen())
        GTEST_SKIP() << "no multicast on the loopback interface: " << member.GetErrorText();
    // Nothing may leave this host: the connection's own sends stay on loopback too.
    int ttl = 0;
    ASSERT_EQ(setsockopt(static_cast<int>(member.GetHandle()), IPPROTO_IP, IP_MULTICAST_TTL, &ttl,
                         sizeof ttl),
              0);

    UdpPeer peer;
    ASSERT_TRUE(peer.SendToGroup(group, port, "to the group"));
    if (WaitForDatagram(member) == 0)
        GTEST_SKIP() << "the loopback interface does not deliver multicast here";
    uint8_t buffer[64];
    EXPECT_EQ(member.Read(buffer, sizeof buffer), 12u);
    sockaddr_in destination = member.GetDestination();
    EXPECT_EQ(ntohs(destination.sin_port), port);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &destination.sin_addr, text, sizeof text);
    EXPECT_EQ(std::string(text), group); // writes go to the group
}

TEST(UDPIOConnection, FailuresAndTheirTexts)
{
    UDPIOConnectionSettings noHost("", 7000, UDPMode_Unicast, 0, true);
    UDPIOConnection unicast(&noHost);
    EXPECT_FALSE(unicast.IsOpen());
    EXPECT_TRUE(unicast.HasError());
    EXPECT_EQ(unicast.GetErrorText(),
              "Socket: Address = , port = 7000, type = Unicast: Error #22: Invalid Argument");

    UDPIOConnectionSettings badMode("127.0.0.1", 7000, 7, 0, false);
    UDPIOConnection invalid(&badMode);
    EXPECT_FALSE(invalid.IsOpen());
    EXPECT_EQ(invalid.GetErrorText(), "Socket: Address = 127.0.0.1, port = 7000, type = Invalid "
                                      "Type #7: Error #22: Invalid Argument");

    UDPIOConnectionSettings badGroup("not-an-address", 7000, UDPMode_Multicast, kLoopback, true);
    UDPIOConnection multicast(&badGroup);
    EXPECT_FALSE(multicast.IsOpen());

    // Without a socket every operation fails with -1, and Close twice reports it.
    EXPECT_FALSE(unicast.Close());
    EXPECT_EQ(unicast.GetLastErrorCode(), -1);
    EXPECT_EQ(unicast.Write("x", 1), 0u);
    EXPECT_EQ(unicast.GetErrorText(),
              "Socket: Address = , port = 7000, type = Unicast: Error #-1: Invalid Socket");

    UdpPeer peer;
    UDPIOConnectionSettings fine("127.0.0.1", peer.Port(), UDPMode_Unicast, 0, false);
    UDPIOConnection twice(&fine);
    ASSERT_TRUE(twice.IsOpen());
    EXPECT_TRUE(twice.Close());
    EXPECT_FALSE(twice.Close());
    EXPECT_EQ(twice.GetLastErrorCode(), -1);
    EXPECT_TRUE(twice.Open(&fine));
    EXPECT_TRUE(twice.Reconnect());
    EXPECT_EQ(twice.Write("r", 1), 1u);
    EXPECT_EQ(Text(peer.Receive()), "r");
}

TEST(UDPIOConnection, ErrorCodesGiveTheSocketErrorTexts)
{
    struct Case
    {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {UDPIOConnection::kWouldBlock, "Resource temporarily unavailable"},
        {EMSGSIZE, "Message too long"},
        {ECONNREFUSED, "Connection refused"},
        {EACCES, "Permission Denied"},
        {EPIPE, "Cannot send afater socket shutdown"},
        {EHOSTUNREACH, "Host unreachable"},
        {kSocketHostNotFound, "Host not found"},
        {kSocketHostNoAddress, "Valid name, no data record of requested type"},
        {ENOENT, "Undocumented Socket Error"}, // no socket error of that kind
    };
    for (const Case& c : cases)
        EXPECT_EQ(UDPErrorText(c.code), c.text) << "code " << c.code;
}
