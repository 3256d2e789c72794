// The settings family and the factory.

#include "link/connections/IOConnection.h"
#include "link/connections/IOConnectionSettings.h"
#include "tests/support/LoopbackTcpServer.h"
#include "tests/support/PtyPair.h"
#include "tests/support/UdpPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Checks that connection settings copy completely and that CreateIOConnection turns each kind into
// a connection object, whether or not it could be opened. ExpectSameKind compares what a settings
// object says of itself with a fixed record and with its clone; the tests then cast clones back to
// their own class to read the remaining fields. The factory tests run over pseudo-terminals and
// loopback peers. The last one counts the process's open descriptors before and after many opens,
// failed and successful, to show that none is left behind.
struct Expected
{
    IOConnectionType type;
    const char* name;
    const char* description;
};

// Works through the base class alone, so it serves every settings kind but sees only type, name
// and description. The address check rules out a Clone that returns the original itself, which
// would pass all the comparisons after it.
void ExpectSameKind(const IOConnectionSettings& original, const Expected& expected)
{
    std::unique_ptr<IOConnectionSettings> copy(original.Clone());
    ASSERT_NE(copy.get(), &original);
    EXPECT_EQ(original.GetType(), expected.type);
    EXPECT_EQ(original.GetName(), expected.name);
    EXPECT_EQ(original.GetDescription(), expected.description);
    EXPECT_EQ(copy->GetType(), original.GetType());
    EXPECT_EQ(copy->GetName(), original.GetName());
    EXPECT_EQ(copy->GetDescription(), original.GetDescription());
}

} // namespace

TEST(IOConnectionSettings, EachKindClonesEveryMember)
{
    // The description joins pattern and serial number with " - ", so "Stim*" and "A1?" read as
    // "Stim* - A1?".
    FTDI_ConnectionSettings ftdi("Stim*", "A1?", 115200, FTDIFlowControl_RtsCts);
    ExpectSameKind(ftdi, {IOConnectionType_FTDI, "FTDI USB Device", "Stim* - A1?"});
    // Clone returns a unique_ptr to the base class, and that does not convert to one of a derived
    // class. The ownership is therefore released and taken up again at once by the cast pointer.
    std::unique_ptr<FTDI_ConnectionSettings> ftdiCopy(
        static_cast<FTDI_ConnectionSettings*>(ftdi.Clone().release()));
    EXPECT_EQ(ftdiCopy->GetDescriptionPattern(), "Stim*");
    EXPECT_EQ(ftdiCopy->GetSerialNumber(), "A1?");
    EXPECT_EQ(ftdiCopy->GetBaudRate(), 115200);
    EXPECT_EQ(ftdiCopy->GetFlowControl(), FTDIFlowControl_RtsCts);

    // Constructor order: data bits before stop bits.
    SerialIOConnectionSettings serial("/dev/rfcomm0", 57600, 7, SerialStopBits_Two,
                                      SerialParity_Even, SerialFlowControl_Hardware, 250);
    ExpectSameKind(serial, {IOConnectionType_Serial, "Serial Port", "/dev/rfcomm0"});
    std::unique_ptr<SerialIOConnectionSettings> serialCopy(
        static_cast<SerialIOConnectionSettings*>(serial.Clone().release()));
    EXPECT_EQ(serialCopy->GetPortName(), "/dev/rfcomm0");
    EXPECT_EQ(serialCopy->GetBaudRate(), 57600);
    EXPECT_EQ(serialCopy->GetDataBits(), 7);
    EXPECT_EQ(serialCopy->GetStopBits(), SerialStopBits_Two);
    EXPECT_EQ(serialCopy->GetParity(), SerialParity_Even);
    EXPECT_EQ(serialCopy->GetFlowControl(), SerialFlowControl_Hardware);
    EXPECT_EQ(serialCopy->GetReadTimeout(), 250);

    wxSocketIOConnectionSettings tcp("127.0.0.1", 5025);
    ExpectSameKind(tcp, {IOConnectionType_TCP, "wxSocket", "TCP/IP 127.0.0.1 5025"});

    UDPIOConnectionSettings udp("239.1.2.3", 7000, UDPMode_Multicast, 0x7F000001, false);
    ExpectSameKind(udp, {IOConnectionType_UDP, "UDP Connection", "UDP/IP 239.1.2.3 7000"});
    std::unique_ptr<UDPIOConnectionSettings> udpCopy(
        static_cast<UDPIOConnectionSettings*>(udp.Clone().release()));
    EXPECT_EQ(udpCopy->GetHost(), "239.1.2.3");
    EXPECT_EQ(udpCopy->GetPort(), 7000);
    EXPECT_EQ(udpCopy->GetMode(), UDPMode_Multicast);
    EXPECT_EQ(udpCopy->GetAddress(), 0x7F000001u);
    EXPECT_FALSE(udpCopy->GetBind());
}

// A mode outside the three gives a text with the number in it, sign included, so a bad setting can
// be recognised in a message.
TEST(IOConnectionSettings, UdpModeTexts)
{
    EXPECT_EQ(UDPModeText(UDPMode_Unicast), "Unicast");
    EXPECT_EQ(UDPModeText(UDPMode_Broadcast), "Broadcast");
    EXPECT_EQ(UDPModeText(UDPMode_Multicast), "Multicast");
    EXPECT_EQ(UDPModeText(7), "Invalid Type #7");
    EXPECT_EQ(UDPModeText(-1), "Invalid Type #-1");
}

namespace {

// A settings object of a type no connection has.
class UnknownSettings : public IOConnectionSettings
{
public:
    // Takes a plain number so that a test can pass type codes that belong to no connection kind.
    explicit UnknownSettings(int32_t type)
        : IOConnectionSettings(static_cast<IOConnectionType>(type), "x")
    {}
    std::unique_ptr<IOConnectionSettings> Clone() const override
    {
        return std::make_unique<UnknownSettings>(*this);
    }
    std::string GetDescription() const override { return "x"; }
};

} // namespace

// Null settings and unknown types are the cases that give no object at all. A caller must test for
// null before asking IsOpen, which answers the separate question of whether the open worked.
TEST(CreateIOConnection, UnknownOrNullSettingsGiveNoConnection)
{
    EXPECT_EQ(CreateIOConnection(nullptr), nullptr);
    UnknownSettings zero(0), five(5);
    EXPECT_EQ(CreateIOConnection(&zero), nullptr);
    EXPECT_EQ(CreateIOConnection(&five), nullptr);
}

TEST(CreateIOConnection, BuildsTheKindAndReturnsItOpenOrNot)
{
    fscv::test::PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    SerialIOConnectionSettings serial(pty.PortName(), 115200);
    std::unique_ptr<IOConnection> port(CreateIOConnection(&serial));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->IsOpen());
    // The copy belongs to the caller, so it goes straight into a unique_ptr. Its description is
    // the port name, which shows that the connection kept the settings it was made from.
    std::unique_ptr<IOConnectionSettings> kept(port->CopySettings());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetDescription(), pty.PortName());

    // A failed open still yields the connection; it reports why.
    SerialIOConnectionSettings missing("/dev/ttyACM-none");
    std::unique_ptr<IOConnection> failed(CreateIOConnection(&missing));
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->IsOpen());
    // The text is built from the connection kind, the settings' description, the errno value and
    // its system message; 2 is ENOENT.
    EXPECT_EQ(failed->GetErrorText(),
              "Serial Port /dev/ttyACM-none has Error #2: No such file or directory");

    // An empty host cannot be opened, yet the factory still returns an object, just as for a
    // missing serial port.
    UDPIOConnectionSettings udp("", 0);
    std::unique_ptr<IOConnection> noHost(CreateIOConnection(&udp));
    ASSERT_NE(noHost, nullptr);
    EXPECT_FALSE(noHost->IsOpen());

    wxSocketIOConnectionSettings tcp("", 0);
    std::unique_ptr<IOConnection> noPeer(CreateIOConnection(&tcp));
    ASSERT_NE(noPeer, nullptr);
    EXPECT_FALSE(noPeer->IsOpen());

    FTDI_ConnectionSettings ftdi("no such device", "*"); // no USB here: nothing matches
    std::unique_ptr<IOConnection> noDevice(CreateIOConnection(&ftdi));
    ASSERT_NE(noDevice, nullptr);
    EXPECT_FALSE(noDevice->IsOpen());
}

namespace {

// Counts the entries of /proc/self/fd, one for each open descriptor. Reading the folder opens a
// descriptor too, but it adds the same one to every call, so two counts can be compared though
// neither is exact.
size_t OpenDescriptors()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST(CreateIOConnection, NoDescriptorOutlivesItsConnection)
{
    // Failures after the descriptor was made (not a terminal, busy, refused settings,
    // refused peer, bad UDP mode or group) and repeated opens must all give it back.
    fscv::test::PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    fscv::test::LoopbackTcpServer server;
    ASSERT_TRUE(server.IsListening());
    fscv::test::UdpPeer peer;
    ASSERT_TRUE(peer.IsValid());
    SerialIOConnectionSettings holder(pty.PortName(), 115200);
    // Keeps the first port open for the whole test, so the settings named busy fail in every
    // round. It is opened before the first count and therefore stands in both.
    std::unique_ptr<IOConnection> busyHolder(CreateIOConnection(&holder));
    ASSERT_TRUE(busyHolder->IsOpen());
    fscv::test::PtyPair spare("ttyACM0");
    ASSERT_TRUE(spare.IsValid());
    // Taken only after the terminals, the server, the peer and the busy port are open. Anything
    // opened later and still alive at the end would spoil the comparison.
    const size_t before = OpenDescriptors();

    SerialIOConnectionSettings missing("/dev/ttyUSB-none"), notATerminal("/dev/null");
    // The spare port is free and real, so nine data bits are the only reason for this open to
    // fail, and it does so after the descriptor exists.
    SerialIOConnectionSettings busy(pty.PortName()), nineBits(spare.PortName(), 9600, 9);
    SerialIOConnectionSettings good(spare.PortName(), 115200);
    wxSocketIOConnectionSettings refused("127.0.0.1", fscv::test::UnusedLoopbackPort());
    wxSocketIOConnectionSettings tcp("127.0.0.1", server.Port());
    UDPIOConnectionSettings noHost("", 7000), badMode("127.0.0.1", 7000, 7, 0, false);
    UDPIOConnectionSettings badGroup("not-a-group", fscv::test::UnusedUdpPort(), UDPMode_Multicast,
                                     0x7F000001);
    UDPIOConnectionSettings udp("127.0.0.1", peer.Port(), UDPMode_Unicast, 0, false);
    const std::vector<const IOConnectionSettings*> failing = {
        &missing, &notATerminal, &busy, &nineBits, &refused, &noHost, &badMode, &badGroup};
    // Eight failing settings with two attempts each make 16 tries a round and 48 in all, so even a
    // path that loses a single descriptor shows clearly.
    for (int round = 0; round < 3; ++round) {
        for (const IOConnectionSettings* settings : failing) {
            std::unique_ptr<IOConnection> connection(CreateIOConnection(settings));
            ASSERT_NE(connection, nullptr);
            EXPECT_FALSE(connection->IsOpen()) << settings->GetDescription();
            // The result is not looked at: this second attempt is here for what it might leave
            // open.
            connection->Reconnect();
        }
        for (const IOConnectionSettings* settings :
             std::vector<const IOConnectionSettings*>{&good, &tcp, &udp}) {
            // Takes every client waiting at the server so that connections do not pile up there
            // between opens. It runs for all three kinds, though only the TCP one gives the server
            // anything to accept.
            auto acceptWaiting = [&] {
                while (server.Accept(0)) {}
            };
            std::unique_ptr<IOConnection> connection(CreateIOConnection(settings));
            EXPECT_TRUE(connection->IsOpen())
                << settings->GetDescription() << ": " << connection->GetErrorText();
            acceptWaiting();
            EXPECT_TRUE(connection->Open(settings)); // over an open one
            acceptWaiting();
            EXPECT_TRUE(connection->Reconnect());
            acceptWaiting();
        }
    }
    // The server lives in this same process, so the client it accepted last has a descriptor here
    // too and must be dropped before counting.
    server.DropClient();
    EXPECT_EQ(OpenDescriptors(), before);
}
