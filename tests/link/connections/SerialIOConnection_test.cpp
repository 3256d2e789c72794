// The serial connection against a pseudo-terminal pair: the slave is the port, the
// master plays the device.

#include "link/connections/SerialIOConnection.h"
#include "link/connections/wxSocketIOConnection.h"
#include "tests/support/PtyPair.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

using fscv::test::PtyPair;

namespace {

// Runs the serial connection over a pseudo-terminal and checks the bytes that pass and the
// terminal attributes that result. The fixture gives each test a new pair: the connection opens
// the slave by name, the test plays the device through the master, and LineSettingsOf reads the
// attributes through a descriptor of its own, so it sees the terminal's state and not what the
// connection recorded. Failures follow a pattern: a refused request closes the port and keeps the
// error code, and later calls report an invalid handle until the port is opened again. A write
// that times out is different, being reported while the port stays open.
SerialIOConnectionSettings PortSettings(const std::string& port,
                                        uint8_t stopBits = SerialStopBits_One,
                                        uint8_t parity = SerialParity_None,
                                        uint8_t flow = SerialFlowControl_None, uint8_t dataBits = 8,
                                        int32_t baud = 115200)
{
    // The constructor wants baud and data bits first, while the parameters above are ordered by
    // how often tests change them. The codes share the type uint8_t, so two swapped ones would
    // still compile.
    return SerialIOConnectionSettings(port, baud, dataBits, stopBits, parity, flow, 100);
}

// Opens the terminal a second time just to read its attributes, which belong to the device and not
// to one descriptor. O_NOCTTY keeps it from becoming the test's controlling terminal, and
// O_NONBLOCK keeps the open from waiting for a carrier.
termios LineSettingsOf(const std::string& slavePath)
{
    termios attributes{};
    int fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    tcgetattr(fd, &attributes);
    close(fd);
    return attributes;
}

class SerialOverPty : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests need not check the
    // pair again.
    void SetUp() override { ASSERT_TRUE(pty.IsValid()); }
    PtyPair pty;
};

} // namespace

TEST_F(SerialOverPty, BytesTravelBothWaysAndEmptyQueueIsNoError)
{
    auto settings = PortSettings(pty.PortName());
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen()) << port.GetErrorText();
    EXPECT_TRUE(port.IsValid());

    // An empty queue gives -1 at once, and the HasError check below shows that this is not counted
    // as a failure.
    EXPECT_EQ(port.ReadByte(), -1);
    EXPECT_EQ(port.BytesAvailable(), 0u);
    EXPECT_FALSE(port.HasError());

    // Includes 0x00 and 0xFF to show that the bytes travel as plain data: a zero does not end the
    // message and no value is changed on the way.
    const uint8_t toDevice[] = {0x02, 'A', 0x00, 0xFF, 0x03};
    EXPECT_EQ(port.Write(toDevice, sizeof toDevice), sizeof toDevice);
    EXPECT_TRUE(port.WriteByte(0x7E));
    auto atDevice = pty.Read(6);
    EXPECT_EQ(atDevice, (std::vector<uint8_t>{0x02, 'A', 0x00, 0xFF, 0x03, 0x7E}));

    // The length is given so that exactly these four bytes are sent. The hex escape stops at 'x',
    // which is not a hex digit, so the first byte is 0xFF and the text after it is "xyz".
    ASSERT_TRUE(pty.Write(std::string("\xFFxyz", 4)));
    // The bytes cross the terminal on their own time, so the test waits until all four are queued
    // before it relies on the count.
    fscv::test::WaitUntil([&] { return port.BytesAvailable() >= 4; });
    EXPECT_EQ(port.BytesAvailable(), 4u);
    EXPECT_EQ(port.ReadByte(), 255); // the byte 0xFF, not the "nothing" value
    uint8_t buffer[16];
    // One of the four bytes was taken by ReadByte, so a request for 16 returns the 3 that are left
    // and does not wait to fill the buffer.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "xyz");
    EXPECT_FALSE(port.HasError());
}

// The codes of the settings, through the port state, to the terminal's flags.
// (A pty keeps stop bits, parity checking and flow control but forces 8 bits without
// parity, so those two are checked on the attributes the port would get.)
struct LineCase
{
    uint8_t stopBits, parity, flow;
    // The cases below fill these by position, so a change of order here must be made in each of
    // them as well.
    bool twoStopBits, parityOn, oddParity, parityCheck, hardwareFlow, xonXoff;
};

class SerialLineSettings : public SerialOverPty, public ::testing::WithParamInterface<LineCase>
{};

TEST_P(SerialLineSettings, CodesBecomeTerminalFlags)
{
    const LineCase& c = GetParam();
    SerialPortState state;
    SerialIOConnection::ApplyLineCodes(state, c.stopBits, c.parity, c.flow);
    // Starts from all zeros, so each flag found afterwards was set by SerialPortApplyState and not
    // inherited from a terminal.
    termios wanted{};
    SerialPortApplyState(state, wanted);
    EXPECT_EQ((wanted.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ((wanted.c_cflag & PARENB) != 0, c.parityOn);
    EXPECT_EQ((wanted.c_cflag & PARODD) != 0, c.oddParity);
    EXPECT_EQ((wanted.c_iflag & INPCK) != 0, c.parityCheck);
    EXPECT_EQ((wanted.c_cflag & CRTSCTS) != 0, c.hardwareFlow);
    EXPECT_EQ((wanted.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((wanted.c_iflag & IXOFF) != 0, c.xonXoff);

    // The second half sends the same codes through a real open and reads back what the terminal
    // kept.
    auto settings = PortSettings(pty.PortName(), c.stopBits, c.parity, c.flow);
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen()) << port.GetErrorText();
    termios t = LineSettingsOf(pty.SlavePath());
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parityCheck);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.hardwareFlow);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u); // raw: no line editing, no echo
    // 0x11 and 0x13 are the usual XON and XOFF characters. They are expected in every case, even
    // when that kind of flow control is off.
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);

    // The getters give back the codes from the settings, not the termios flags they were turned
    // into.
    EXPECT_EQ(port.GetStopBits(), c.stopBits);
    EXPECT_EQ(port.GetParity(), c.parity);
    EXPECT_EQ(port.GetFlowControl(), c.flow);
}

// After its three codes, the first case reads: two stop bits yes, parity on yes, odd parity no,
// parity checking yes, hardware flow yes, XON/XOFF no. Even parity is thus PARENB set with PARODD
// clear.
INSTANTIATE_TEST_SUITE_P(
    Codes, SerialLineSettings,
    ::testing::Values(
        // two stop bits, even parity with checking, hardware handshake
        LineCase{SerialStopBits_Two, SerialParity_Even, SerialFlowControl_Hardware, true, true,
                 false, true, true, false},
        // no parity: no checking
        LineCase{SerialStopBits_One, SerialParity_None, SerialFlowControl_None, false, false, false,
                 false, false, false},
        LineCase{SerialStopBits_One, SerialParity_Odd, SerialFlowControl_XonXoff, false, true, true,
                 true, false, true}));

TEST(SerialPortState, UnknownCodesLeaveTheStateAsItWas)
{
    // The first call puts known values into the state, so the second one, with three unknown
    // codes, has something to preserve.
    SerialPortState state;
    SerialIOConnection::ApplyLineCodes(state, SerialStopBits_Two, SerialParity_Even,
                                       SerialFlowControl_Hardware);
    SerialIOConnection::ApplyLineCodes(state, 5, 9, 7);
    EXPECT_EQ(state.stopBits, 2);     // stop code 5: still two stop bits
    EXPECT_EQ(state.parity, 2);       // parity code 9: still even parity ...
    EXPECT_FALSE(state.parityCheck);  // ... but checking follows the code
    EXPECT_TRUE(state.ctsOutputFlow); // flow code 7: still hardware
    EXPECT_TRUE(state.rtsHandshake);
}

TEST(SerialPortState, ByteSizeAndRawModeReachTheAttributes)
{
    SerialPortState state;
    state.byteSize = 7;
    termios attributes{};
    // Line editing and echo are switched on beforehand so that raw mode has something to clear;
    // from zeros the check would pass without any work being done.
    attributes.c_lflag = ICANON | ECHO;
    SerialPortApplyState(state, attributes);
    EXPECT_EQ(attributes.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO), 0u);
    // CLOCAL makes the terminal ignore the modem status lines, so a device that does not drive
    // carrier detect can still be used.
    EXPECT_NE(attributes.c_cflag & CLOCAL, 0u);
    // With VMIN at 0 a read may return without any byte, which is what lets an empty queue be
    // reported instead of blocking.
    EXPECT_EQ(attributes.c_cc[VMIN], 0);
}

// Settings that name only the port open it at 9600 baud, 8 data bits, no parity, one
// stop bit and no handshake of either kind.
TEST_F(SerialOverPty, SettingsNamingOnlyThePortOpenItAt9600Baud8N1WithoutHandshake)
{
    SerialIOConnectionSettings settings(pty.PortName());
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen()) << port.GetErrorText();
    const termios t = LineSettingsOf(pty.SlavePath());
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    // The character size is a field of several bits, so it is masked and compared as a whole;
    // testing single bits could confuse one size with another.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (INPCK | IXON | IXOFF), 0u);
}

TEST_F(SerialOverPty, FlowNoneClearsAHandshakeLeftOnThePort)
{
    auto hardware = PortSettings(pty.PortName(), SerialStopBits_One, SerialParity_None,
                                 SerialFlowControl_Hardware);
    {
        // The inner scope ends the first connection before the second one opens, since a port in
        // use would be refused. The handshake it set stays on the terminal, which is what the
        // second open has to clear.
        SerialIOConnection first(&hardware);
        ASSERT_TRUE(first.IsOpen());
    }
    auto none = PortSettings(pty.PortName());
    SerialIOConnection port(&none);
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(LineSettingsOf(pty.SlavePath()).c_cflag & CRTSCTS, 0u);
}

// Each setter must reach the terminal as well as the recorded settings, so most of them are
// checked on both sides. The refused value comes last because it closes the port.
TEST_F(SerialOverPty, SettersChangeTheOpenPort)
{
    auto settings = PortSettings(pty.PortName());
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen());

    EXPECT_TRUE(port.SetBaudRate(14400)); // no B-constant: goes through termios2
    EXPECT_EQ(port.GetBaudRate(), 14400);
    // Back to a rate that has a B-constant, so the terminal's speed can be read with cfgetospeed
    // and compared.
    EXPECT_TRUE(port.SetBaudRate(57600));
    termios afterBaud = LineSettingsOf(pty.SlavePath());
    EXPECT_EQ(cfgetospeed(&afterBaud), static_cast<speed_t>(B57600));
    EXPECT_TRUE(port.SetStopBits(SerialStopBits_Two));
    EXPECT_TRUE(port.SetParity(SerialParity_Odd));
    EXPECT_TRUE(port.SetFlowControl(SerialFlowControl_XonXoff));
    EXPECT_TRUE(port.SetDataBits(8)) << port.GetErrorText(); // a pty takes 8 bits only
    EXPECT_TRUE(port.SetReadTimeout(250));
    termios t = LineSettingsOf(pty.SlavePath());
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_iflag & INPCK, 0u);
    EXPECT_NE(t.c_iflag & IXON, 0u);
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetParity(), SerialParity_Odd);
    EXPECT_EQ(port.GetSettings().GetReadTimeout(), 250);
    EXPECT_TRUE(port.IsOpen());

    // A value the port refuses takes the port-failure path and keeps the recorded value.
    EXPECT_FALSE(port.SetDataBits(9));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetLastErrorCode(), EINVAL);
    EXPECT_EQ(port.GetSettings().GetDataBits(), 8);
}

TEST_F(SerialOverPty, NineDataBitsFailWithAClearError)
{
    auto settings = PortSettings(pty.PortName(), SerialStopBits_One, SerialParity_None,
                                 SerialFlowControl_None, 9);
    // The same nine data bits that a setter refuses on an open port are here part of the open
    // itself, which then fails as a whole. Error 22 is EINVAL.
    SerialIOConnection port(&settings);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.HasError());
    EXPECT_EQ(port.GetErrorText(),
              "Serial Port " + pty.PortName() + " has Error #22: Invalid argument");
}

TEST_F(SerialOverPty, SecondOpenOfABusyPortFails)
{
    auto settings = PortSettings(pty.PortName());
    SerialIOConnection first(&settings);
    ASSERT_TRUE(first.IsOpen());
    // The settings are the very ones that just worked, so the port being in use is the only thing
    // that can make this open fail.
    SerialIOConnection second(&settings);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.GetLastErrorCode(), EBUSY);
    EXPECT_NE(second.GetErrorText().find("Device or resource busy"), std::string::npos);
    first.Close();
    // The second connection kept its settings from the failed open, so Reconnect needs no
    // arguments once the first has let go of the port.
    EXPECT_TRUE(second.Reconnect()); // free again
}

TEST_F(SerialOverPty, ModemLineFailureClosesThePort)
{
    // A pty has no modem lines: the request fails like a vanished adapter would.
    auto settings = PortSettings(pty.PortName());
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen());
    EXPECT_FALSE(port.SetRTS(true));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.HasError());
    // The first failure carries a real error number from the system. The value -1 is kept for
    // calls made when there is no open port.
    EXPECT_NE(port.GetLastErrorCode(), -1);
    // Clears the first error so that the -1 below can only come from the next call.
    port.ClearError();
    EXPECT_FALSE(port.SetDTR(false));
    EXPECT_EQ(port.GetLastErrorCode(), -1); // now the handle itself is gone
}

TEST_F(SerialOverPty, EscapeFunctionsByCode)
{
    auto settings = PortSettings(pty.PortName());
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen());
    // The order matters: break is ended and output resumed before anything is written, since held
    // output would stop the write that follows.
    EXPECT_TRUE(port.EscapeFunction(SerialEscape_SetBreak));
    EXPECT_TRUE(port.EscapeFunction(SerialEscape_ClearBreak));
    EXPECT_TRUE(port.EscapeFunction(SerialEscape_SetXoff));
    EXPECT_TRUE(port.EscapeFunction(SerialEscape_SetXon));
    EXPECT_EQ(port.Write("go", 2), 2u); // output runs again after XON
    EXPECT_EQ(pty.Read(2), (std::vector<uint8_t>{'g', 'o'}));

    // Output held (as by an XOFF from the device): a write that cannot finish within the
    // write time-out is reported, not passed off as complete; the port stays open.
    ASSERT_TRUE(port.EscapeFunction(SerialEscape_SetXoff));
    EXPECT_LT(port.Write("held", 4), 4u);
    EXPECT_TRUE(port.HasError());
    EXPECT_EQ(port.GetLastErrorCode(), ETIMEDOUT);
    EXPECT_TRUE(port.IsOpen());
    // Lets the held output run again; without it the terminal would stay stopped for whatever came
    // next.
    ASSERT_TRUE(port.EscapeFunction(SerialEscape_SetXon));

    // Code 77 is no known function. It is treated as a refused request, so the port ends up closed
    // with EINVAL, unlike after the time-out above.
    EXPECT_FALSE(port.EscapeFunction(77));
    EXPECT_EQ(port.GetLastErrorCode(), EINVAL);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialOverPty, UnpluggedPortFailsAndClosesThenReportsInvalidHandle)
{
    auto settings = PortSettings(pty.PortName());
    SerialIOConnection port(&settings);
    ASSERT_TRUE(port.IsOpen());
    // Closing the master hangs up the slave, which stands in for pulling out the adapter. The
    // connection notices only at its next call.
    pty.CloseMaster();

    // Even a question about waiting bytes finds the loss: it returns 0, and the error state is
    // what tells this from an empty queue.
    EXPECT_EQ(port.BytesAvailable(), 0u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.HasError());
    EXPECT_EQ(port.GetLastErrorCode(), EIO);
    EXPECT_EQ(port.GetErrorText(),
              "Serial Port " + pty.PortName() + " has Error #5: Input/output error");

    // The I/O error is cleared to show the second stage: with the port closed, each call reports
    // code -1, and reads, writes and getters fall back to -1, 0 and 0.
    port.ClearError();
    EXPECT_EQ(port.ReadByte(), -1);
    EXPECT_TRUE(port.HasError());
    EXPECT_EQ(port.GetErrorText(),
              "Serial Port " + pty.PortName() + " has Error #-1: Invalid Handle");
    EXPECT_EQ(port.Write("x", 1), 0u);
    EXPECT_EQ(port.GetBaudRate(), 0);

    // Plugged in again behind the same name: Reconnect opens it with the same settings.
    ASSERT_TRUE(pty.Reopen());
    EXPECT_TRUE(port.Reconnect()) << port.GetErrorText();
    EXPECT_EQ(port.Write("ok", 2), 2u);
    EXPECT_EQ(pty.Read(2), (std::vector<uint8_t>{'o', 'k'}));
}

TEST(SerialIOConnection, MissingPortNamesThePortInItsError)
{
    // Null settings make an object without a port, to be opened later with Open or OpenWithValues.
    SerialIOConnection port(nullptr);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Close()); // closing twice is fine

    EXPECT_FALSE(port.OpenWithValues("/dev/ttyUSB-none", 9600, 8, 1, 1, 1, 0));
    EXPECT_TRUE(port.HasError());
    EXPECT_EQ(port.GetErrorText(),
              "Serial Port /dev/ttyUSB-none has Error #2: No such file or directory");
    EXPECT_FALSE(port.IsValid());

    // Settings of another kind are refused with false, so they are not read as if they were serial
    // ones.
    wxSocketIOConnectionSettings otherKind("localhost", 1);
    EXPECT_FALSE(port.Open(&otherKind));
}

// The file exists and can be opened, but it has no terminal attributes, and the failed request for
// them gives ENOTTY. Opening a path is therefore not enough to accept it as a port.
TEST(SerialIOConnection, NonTerminalFileIsRefused)
{
    SerialIOConnectionSettings settings("/dev/null");
    SerialIOConnection port(&settings);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetLastErrorCode(), ENOTTY);
}

TEST(SerialIOConnection, PortListShowsOnlyDevicesThatOpen)
{
    PtyPair usb("ttyUSB3");
    ASSERT_TRUE(usb.IsValid());
    const std::string folder = usb.Folder();
    // A second name for the same slave as ttyUSB3. Both are expected in the list, so testing one
    // name must not leave the port busy for the next.
    ASSERT_EQ(symlink(usb.SlavePath().c_str(), (folder + "/rfcomm0").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/ttyACM9", (folder + "/ttyACM9").c_str()), 0); // unplugged
    ASSERT_EQ(symlink("/dev/null", (folder + "/ttyUSB7").c_str()), 0);            // not a terminal
    ASSERT_EQ(symlink(usb.SlavePath().c_str(), (folder + "/console").c_str()),
              0); // not a serial family

    std::vector<SerialIOConnectionSettings*> ports;
    // Five names are in the folder and two pass: ttyACM9 leads nowhere, ttyUSB7 is no terminal and
    // console has no serial name. The assertion also guards the two indexes used below.
    ASSERT_EQ(SerialIOConnection::EnumeratePorts(ports, folder), 2);
    // EnumeratePorts fills the vector with plain pointers that the caller must delete, so they are
    // given owners at once. The vector ports stays usable for reading.
    std::vector<std::unique_ptr<SerialIOConnectionSettings>> owned(ports.begin(), ports.end());
    EXPECT_EQ(ports[0]->GetPortName(), folder + "/rfcomm0");
    EXPECT_EQ(ports[1]->GetPortName(), folder + "/ttyUSB3");
    EXPECT_EQ(ports[1]->GetBaudRate(), 9600);
    EXPECT_EQ(ports[1]->GetDataBits(), 8);
    EXPECT_EQ(ports[1]->GetReadTimeout(), 100);

    std::vector<SerialIOConnectionSettings*> none;
    // A folder that does not exist counts as one without ports and not as an error.
    EXPECT_EQ(SerialIOConnection::EnumeratePorts(none, folder + "/empty"), 0);
    EXPECT_TRUE(none.empty());
}

TEST(SerialIOConnection, PortNamesSortByNumberWithinAFamily)
{
    std::vector<std::string> names = {"/dev/ttyS10",  "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyS1",
                                      "/dev/rfcomm1", "/dev/ttyS",    "/dev/weird"};
    // Holds the objects in their original order while ports, a second vector of plain pointers, is
    // sorted. Sorting therefore moves no ownership.
    std::vector<std::unique_ptr<SerialIOConnectionSettings>> owned;
    std::vector<SerialIOConnectionSettings*> ports;
    for (const auto& name : names) {
        owned.emplace_back(new SerialIOConnectionSettings(name));
        ports.push_back(owned.back().get());
    }
    // The comparison answers with a negative, zero or positive number, and std::sort needs a yes
    // or no for "comes before", hence the test against 0.
    std::sort(ports.begin(), ports.end(),
              [](auto* a, auto* b) { return CompareSerialPortNames(a, b) < 0; });
    std::vector<std::string> sorted;
    for (auto* port : ports)
        sorted.push_back(port->GetPortName());
    // Families sort by name and then by number: ttyS without a number comes first, then 1, 2 and
    // 10, where plain text order would put ttyS10 ahead of ttyS2.
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"/dev/rfcomm1", "/dev/ttyS", "/dev/ttyS1", "/dev/ttyS2",
                                        "/dev/ttyS10", "/dev/ttyUSB0", "/dev/weird"}));
    // An element must compare equal to itself, since std::sort relies on nothing coming before
    // itself.
    EXPECT_EQ(CompareSerialPortNames(ports[2], ports[2]), 0);
}
