// The TCP connection against a loopback server.

#include "link/connections/wxSocketIOConnection.h"
#include "tests/support/LoopbackTcpServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

using fscv::test::LoopbackTcpServer;

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

// Polls until the connection reports at least `count` bytes (or the deadline passed).
uint32_t WaitForBytes(wxSocketIOConnection& connection, uint32_t count)
{
    uint32_t available = 0;
    // The lambda stores every count it sees, so after a timeout the caller gets the last real
    // count and a failing EXPECT_EQ shows how many bytes did arrive.
    fscv::test::WaitUntil([&] { return (available = connection.BytesAvailable()) >= count; },
                          kDeadline);
    return available;
}

// Looks for input until the connection reports itself closed (or the deadline passed).
bool WaitUntilClosed(wxSocketIOConnection& connection)
{
    return fscv::test::WaitUntil(
        [&] {
            // Called for its side effect, and the count is dropped: the connection finds the end
            // of the stream only when it looks at the socket, so polling IsOpen alone could wait
            // out the deadline.
            connection.BytesAvailable();
            return !connection.IsOpen();
        },
        kDeadline);
}

// Gives each test its own listening server and settings that point at it. The tests build their
// clients themselves, because the constructor already connects.
class TcpLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no client is built from the
        // port of a server that does not listen.
        ASSERT_TRUE(server.IsListening());
        settings = wxSocketIOConnectionSettings("127.0.0.1", server.Port());
    }
    LoopbackTcpServer server;
    wxSocketIOConnectionSettings settings;
};

} // namespace

TEST_F(TcpLoopback, BytesTravelBothWays)
{
    wxSocketIOConnection client(&settings);
    ASSERT_TRUE(client.IsOpen()) << client.GetErrorText();
    EXPECT_TRUE(client.IsValid());
    // Accept can follow the client's connect on the same thread: the system completes the
    // handshake for a listening socket and queues the connection.
    ASSERT_TRUE(server.Accept());

    EXPECT_EQ(client.Write("\x02hello\x03", 7), 7u);
    EXPECT_TRUE(client.WriteByte(0xFF));
    // TCP keeps no message boundaries, so the 7 bytes and the single byte are checked as one run
    // of 8.
    EXPECT_EQ(server.Receive(8), (std::vector<uint8_t>{0x02, 'h', 'e', 'l', 'l', 'o', 0x03, 0xFF}));

    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \xFF escape.
    ASSERT_TRUE(server.Send("\xFF"
                            "abc"));
    EXPECT_EQ(WaitForBytes(client, 4), 4u);
    // 0xFF must come back as 255, distinct from the -1 that means no byte.
    EXPECT_EQ(client.ReadByte(), 255);
    uint8_t buffer[8] = {};
    EXPECT_EQ(client.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
    EXPECT_EQ(buffer[3], 0); // nothing is written past the bytes read
    EXPECT_EQ(client.GetErrorText(), "No Error");
}

TEST_F(TcpLoopback, EmptySocketIsWouldBlockWithoutError)
{
    wxSocketIOConnection client(&settings);
    ASSERT_TRUE(client.IsOpen());
    EXPECT_EQ(client.BytesAvailable(), 0u);
    EXPECT_EQ(client.ReadByte(), -1);
    EXPECT_FALSE(client.HasError());
    // An empty socket still leaves a code behind, so callers must ask HasError, not the code,
    // whether something failed.
    EXPECT_EQ(client.GetLastErrorCode(), wxSocketIOConnection::WouldBlock);
    EXPECT_TRUE(client.IsOpen());
}

TEST_F(TcpLoopback, LookAheadStopsAt1024Bytes)
{
    wxSocketIOConnection client(&settings);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send(std::string(3000, 'q')));
    // All of them wait at the client's side, more than the look-ahead takes.
    ASSERT_TRUE(fscv::test::WaitUntil([&] { return server.BytesInFlight() == 0; }, kDeadline));
    EXPECT_EQ(WaitForBytes(client, 1024), 1024u);
    uint8_t buffer[4096];
    // The limit holds for BytesAvailable only: one Read takes all 3000 bytes, well past the 1024
    // just reported.
    EXPECT_EQ(client.Read(buffer, sizeof buffer), 3000u);
}

// The end of the peer's stream is a close, seen by the next read after its last byte:
// no write has to fail first, and it is no error. Both a closed peer and one that only
// shut its writing side end the connection so.
TEST_F(TcpLoopback, TheEndOfThePeersStreamClosesTheConnectionAfterItsLastBytes)
{
    struct Case
    {
        const char* name;
        bool halfClose;
    };
    for (const Case& c : {Case{"peer closed", false}, Case{"peer shut its sending side", true}}) {
        SCOPED_TRACE(c.name);
        wxSocketIOConnection client(&settings);
        ASSERT_TRUE(client.IsOpen());
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(server.Send("last"));
        if (c.halfClose)
            ASSERT_TRUE(server.ShutdownSending());
        else
            server.DropClient();
        EXPECT_EQ(WaitForBytes(client, 4), 4u);
        uint8_t buffer[8];
        EXPECT_EQ(client.Read(buffer, sizeof buffer), 4u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "last");
        // The end of the stream may arrive later than the last bytes, so this polls instead of
        // checking once.
        EXPECT_TRUE(WaitUntilClosed(client));
        EXPECT_FALSE(client.HasError());
        EXPECT_EQ(client.ReadByte(), -1);
        EXPECT_EQ(client.Write("x", 1), 0u);

        // Reconnect reuses the settings given at construction. It makes a new TCP connection,
        // which the server has to accept again.
        EXPECT_TRUE(client.Reconnect());
        ASSERT_TRUE(server.Accept());
        EXPECT_TRUE(client.IsOpen());
        EXPECT_EQ(client.Write("y", 1), 1u);
        EXPECT_EQ(server.Receive(1), (std::vector<uint8_t>{'y'}));
        server.DropClient();
    }
}

TEST(wxSocketIOConnection, RefusedMissingAndEmptyPeers)
{
    wxSocketIOConnectionSettings refused("127.0.0.1", fscv::test::UnusedLoopbackPort());
    wxSocketIOConnection client(&refused);
    EXPECT_FALSE(client.IsOpen());
    EXPECT_TRUE(client.HasError());
    // The port is picked at run time, so the expected text is built from the settings.
    EXPECT_EQ(client.GetErrorText(),
              "wxSocket 127.0.0.1 " + std::to_string(refused.GetPort()) + ": Error #2: I/O error");
    EXPECT_FALSE(client.Reconnect());

    wxSocketIOConnectionSettings empty("", 0);
    wxSocketIOConnection none(&empty);
    EXPECT_FALSE(none.IsOpen());
    // Unlike the refused peer, these settings leave the connection closed without an error; one
    // appears only once a call needs the socket.
    EXPECT_EQ(none.GetErrorText(), "No Error");
    EXPECT_FALSE(none.Close()); // no socket
    EXPECT_EQ(none.ReadByte(), -1);
    // The code reported below is 0 although HasError is true, so a zero code does not prove
    // success.
    EXPECT_TRUE(none.HasError());
    EXPECT_EQ(none.GetErrorText(), "wxSocket  0: Error #0: NULL socket");
}

TEST_F(TcpLoopback, AttachAdoptsAConnectedSocket)
{
    wxSocketIOConnection owner(&settings);
    ASSERT_TRUE(owner.IsOpen());
    ASSERT_TRUE(server.Accept());
    wxSocketIOConnectionSettings none;
    wxSocketIOConnection adopter(&none);
    EXPECT_FALSE(adopter.Attach(-1, false));
    int fd = static_cast<int>(owner.GetHandle());
    // dup gives the adopter its own descriptor for the same socket, so closing one descriptor
    // leaves the other usable.
    ASSERT_TRUE(adopter.Attach(dup(fd), false));
    EXPECT_TRUE(adopter.IsOpen());
    EXPECT_EQ(adopter.GetErrorText(), "No Error");
    EXPECT_EQ(adopter.Write("z", 1), 1u);
    EXPECT_EQ(server.Receive(1), (std::vector<uint8_t>{'z'}));
}
