// The FTDI connection against a fake driver (device matching, skipping, failures, two
// threads opening) and once against the real libftdi1 on a machine without USB devices.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/FTDI_IOConnection.h"
#include "tests/support/AsyncIOEventRecorder.h"
#include "tests/support/FakeFtdiDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using fscv::test::AsyncIOEventRecorder;
using fscv::test::FakeFtdiDriver;

namespace {

// Builds the settings that a test passes by address, so each caller keeps the result in a named
// local. Both texts may hold wildcards. Baud rate and flow control default to the same 9600 and
// none that enumeration puts in its results.
FTDI_ConnectionSettings Patterns(const std::string& description, const std::string& serial,
                                 int32_t baud = 9600, uint16_t flow = FTDIFlowControl_None)
{
    return FTDI_ConnectionSettings(description, serial, baud, flow);
}

class FtdiWithFakeDriver : public ::testing::Test
{
protected:
    // The framework builds a new fixture for each test, so devices, open counts and injected
    // failures don't carry over. As a fixture member it also outlives the connections declared in
    // the test body, which may still use the driver while they are destroyed.
    FakeFtdiDriver driver;
};

} // namespace

TEST(FtdiStatusText, KnownStatusesHaveTheirTextsAndOthersAreUnknown)
{
    // The last three rows cover the fallback: 18 lies just past the highest specific text tested
    // here, 25 is further out and -3 is below zero. A lookup indexed by status therefore has to
    // check both ends.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "OK"},
        {1, "Invalid Handle"},
        {2, "Device Not Found"},
        {4, "IO Error"},
        {7, "Invalid Baud Rate"},
        {10, "Fail to Write Device"},
        {17, "Not Supported"},
        {18, "Unknown Error"},
        {25, "Unknown Error"},
        {-3, "Unknown Error"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_STREQ(FTDI_IOConnection::StatusText(status), text) << status;
}

TEST(FtdiPatternMatch, WildcardsMatchTheWholeTextCaseSensitively)
{
    EXPECT_TRUE(FTDI_IOConnection::MatchesPattern("FT232R USB UART", "*"));
    // A star also matches zero characters, so a device with no description is still found by the
    // default-style pattern.
    EXPECT_TRUE(FTDI_IOConnection::MatchesPattern("", "*"));
    // Each question mark takes exactly one character: here they take 1 and 2. The last check below
    // fails because A1B leaves nothing for the second one.
    EXPECT_TRUE(FTDI_IOConnection::MatchesPattern("A1B2", "A?B?"));
    EXPECT_TRUE(FTDI_IOConnection::MatchesPattern("Stim Controller", "Stim*"));
    EXPECT_FALSE(FTDI_IOConnection::MatchesPattern("Stim Controller", "stim*"));
    // Without a star the pattern must cover the whole text, and " Controller" is left over.
    EXPECT_FALSE(FTDI_IOConnection::MatchesPattern("Stim Controller", "Stim"));
    EXPECT_FALSE(FTDI_IOConnection::MatchesPattern("A1B", "A?B?"));
}

TEST_F(FtdiWithFakeDriver, StarPatternsOpenTheFirstFreeDeviceAndConfigureIt)
{
    // The order of adding matters: the device that can be opened comes last, so the connection has
    // to get past one that is in use and one whose open call fails.
    const int busy = driver.AddDevice("FT232R USB UART", "A100");
    const int refusing = driver.AddDevice("FT232R USB UART", "A200");
    const int free = driver.AddDevice("FT232R USB UART", "A300");
    driver.SetOpenedElsewhere(busy, true);
    driver.SetRefuseOpen(refusing, true);

    auto settings = Patterns("*", "*", 115200, FTDIFlowControl_RtsCts);
    FTDI_IOConnection connection(&settings);
    ASSERT_TRUE(connection.IsOpen()) << connection.GetErrorText();
    EXPECT_TRUE(connection.IsValid());
    EXPECT_TRUE(driver.IsOpenByHost(free));
    EXPECT_FALSE(driver.IsOpenByHost(refusing));
    EXPECT_EQ(driver.BaudRate(free), 115200u);
    EXPECT_EQ(driver.FlowControl(free), FTDIFlowControl_RtsCts);
    EXPECT_EQ(driver.StopBits(free), FtdiStopBits_One);
    EXPECT_EQ(driver.WriteTimeout(free), 2000u);
    // The refused open on the second device must leave no error behind once a later device opens
    // successfully.
    EXPECT_FALSE(connection.HasError());
    EXPECT_EQ(connection.GetErrorText(), "No Error");

    // A second connection with the same patterns finds nothing free.
    FTDI_IOConnection second(&settings);
    EXPECT_FALSE(second.IsOpen());
    // Finding no free device isn't reported as an error, so callers must check IsOpen rather than
    // HasError to learn whether they have a device.
    EXPECT_EQ(second.GetErrorText(), "No Error");

    EXPECT_TRUE(connection.Close());
    EXPECT_FALSE(driver.IsOpenByHost(free));
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.IsValid());
}

TEST_F(FtdiWithFakeDriver, BothPatternsMustMatch)
{
    // Each decoy fails differently. SC01 has the right description, but its last character isn't
    // the 2 that SC?2 requires. SC02X has one character too many for that pattern, and its
    // description doesn't start with Stim.
    driver.AddDevice("Stim Controller", "SC01");
    const int wanted = driver.AddDevice("Stim Controller", "SC02");
    driver.AddDevice("FT232R USB UART", "SC02X");

    auto settings = Patterns("Stim*", "SC?2");
    FTDI_IOConnection connection(&settings);
    ASSERT_TRUE(connection.IsOpen());
    EXPECT_TRUE(driver.IsOpenByHost(wanted));
    EXPECT_EQ(driver.OpenCount(wanted), 1);

    auto noMatch = Patterns("Pump*", "*");
    FTDI_IOConnection other(&noMatch);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(other.HasError());
    EXPECT_EQ(other.GetErrorText(), "No Error");
}

TEST_F(FtdiWithFakeDriver, OtherSettingsKindsAndNullAreRefused)
{
    driver.AddDevice("FT232R USB UART", "A100");
    // Null settings are allowed in the constructor and give a closed connection that can be opened
    // later.
    FTDI_IOConnection connection(nullptr);
    SerialIOConnectionSettings serial("/dev/ttyUSB0");
    EXPECT_FALSE(connection.Open(&serial));
    EXPECT_FALSE(connection.Open(nullptr));
    EXPECT_FALSE(connection.IsOpen());
    // Refused settings aren't stored, so there is nothing to copy and the result is null.
    EXPECT_EQ(connection.CopySettings(), nullptr);
}

TEST_F(FtdiWithFakeDriver, OperationsWithoutDeviceFlagInvalidHandle)
{
    FTDI_IOConnection connection(nullptr);
    uint8_t buffer[4];
    EXPECT_FALSE(connection.Close());
    EXPECT_EQ(connection.GetLastErrorCode(), 1);
    // The brackets hold the description and serial patterns joined by a colon. With no settings
    // both are empty and only the colon remains.
    EXPECT_EQ(connection.GetErrorText(), "FTDI [:] Error #1: Invalid Handle");

    struct Case
    {
        const char* name;
        // Returns true when the call gives its own failure value, which differs by method: 0, -1,
        // false or, for SetBaudRate, the status code itself.
        std::function<bool()> failsQuietly;
    } cases[] = {
        {"BytesAvailable", [&] { return connection.BytesAvailable() == 0; }},
        {"ReadByte", [&] { return connection.ReadByte() == -1; }},
        {"Read", [&] { return connection.Read(buffer, sizeof buffer) == 0; }},
        {"WriteByte", [&] { return !connection.WriteByte(0x55); }},
        {"Write", [&] { return connection.Write("ab", 2) == 0; }},
        {"SetBaudRate", [&] { return connection.SetBaudRate(9600) == 1; }},
    };
    for (const Case& c : cases) {
        // The error is cleared before each call, so the checks below prove that this call set it
        // and not the one before.
        connection.ClearError();
        EXPECT_TRUE(c.failsQuietly()) << c.name;
        EXPECT_TRUE(connection.HasError()) << c.name;
        EXPECT_EQ(connection.GetLastErrorCode(), 1) << c.name;
    }
    EXPECT_FALSE(connection.IsValid());
}

TEST_F(FtdiWithFakeDriver, BytesTravelBothWaysAndReadsTakeOnlyWhatIsQueued)
{
    const int device = driver.AddDevice("FT232R USB UART", "A100");
    auto settings = Patterns("*", "*");
    FTDI_IOConnection connection(&settings);
    ASSERT_TRUE(connection.IsOpen());

    // An empty queue and a failed read both return -1. Only the error flag tells them apart, and
    // here it must stay clear.
    EXPECT_EQ(connection.ReadByte(), -1);
    EXPECT_FALSE(connection.HasError());
    // The literal is split because a hex escape takes in every hex digit that follows, so the
    // letters abc would otherwise become part of it.
    driver.Receive(device, std::string("\xFF"
                                       "abc",
                                       4));
    EXPECT_EQ(connection.BytesAvailable(), 4u);
    // The byte 0xFF must arrive as 255. If it were sign-extended it would become -1 and look like
    // an empty queue.
    EXPECT_EQ(connection.ReadByte(), 255);
    uint8_t buffer[64] = {};
    // Of the four queued bytes ReadByte took one, so a request for 64 returns the remaining 3
    // instead of waiting for more.
    EXPECT_EQ(connection.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");

    EXPECT_TRUE(connection.WriteByte(0x02));
    EXPECT_EQ(connection.Write("0084", 4), 4u);
    EXPECT_EQ(driver.Sent(device), std::string("\x02"
                                               "0084"));
    EXPECT_FALSE(connection.HasError());
}

TEST_F(FtdiWithFakeDriver, AnUnpluggedDeviceFlagsIoErrorsButStaysOpen)
{
    const int device = driver.AddDevice("FT232R USB UART", "A100");
    auto settings = Patterns("FT232R*", "A100");
    FTDI_IOConnection connection(&settings);
    ASSERT_TRUE(connection.IsOpen());
    driver.Unplug(device);

    // A count of 0 is also what an idle device gives, so the error flag checked next is what
    // reveals the failure.
    EXPECT_EQ(connection.BytesAvailable(), 0u);
    EXPECT_TRUE(connection.HasError());
    // The label shows the patterns the connection was opened with, not the texts of the device
    // that matched.
    EXPECT_EQ(connection.GetErrorText(), "FTDI [FT232R*:A100] Error #4: IO Error");
    connection.ClearError();
    EXPECT_FALSE(connection.WriteByte(1));
    EXPECT_EQ(connection.GetLastErrorCode(), 4);
    EXPECT_TRUE(connection.IsOpen()); // driver failures do not close the device
}

TEST_F(FtdiWithFakeDriver, AFailedLineSetupClosesTheDeviceAndNamesTheFailure)
{
    const int device = driver.AddDevice("FT232R USB UART", "A100");
    // The injected status isn't reset before the reconnect further down, which succeeds, so it
    // affects one attempt only.
    driver.SetBaudRateStatus(device, FtdiStatus_InvalidBaudRate);
    auto settings = Patterns("*", "*", 123);
    FTDI_IOConnection connection(&settings);

    EXPECT_FALSE(connection.IsOpen());
    // The baud rate is set after the device has been opened, so a failure there must release the
    // handle. Otherwise the device would stay taken and the reconnect below would find nothing
    // free.
    EXPECT_FALSE(driver.IsOpenByHost(device));
    EXPECT_EQ(connection.GetErrorText(), "FTDI [*:*] Error #7: Invalid Baud Rate");

    // The settings are kept, so a reconnect retries them (the device now accepts).
    EXPECT_TRUE(connection.Reconnect());
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(driver.BaudRate(device), 123u);
    EXPECT_EQ(connection.GetErrorText(), "No Error");
}

TEST_F(FtdiWithFakeDriver, ReconnectKeepsASettingsCloneForTheNextReconnect)
{
    const int device = driver.AddDevice("FT232R USB UART", "A100");
    auto settings = Patterns("*", "A100", 57600);
    FTDI_IOConnection connection(&settings);
    ASSERT_TRUE(connection.IsOpen());

    EXPECT_TRUE(connection.Reconnect());
    // The second call is the real check: the first would succeed even if reconnecting used up the
    // stored settings.
    EXPECT_TRUE(connection.Reconnect());
    EXPECT_TRUE(connection.IsOpen());
    // One open from the constructor plus two reconnects makes 3.
    EXPECT_EQ(driver.OpenCount(device), 3);
    // The copy belongs to the caller, hence the unique_ptr.
    std::unique_ptr<IOConnectionSettings> kept(connection.CopySettings());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetDescription(), "* - A100");

    // Opening again while open closes the device first and keeps the new settings.
    auto other = Patterns("FT232R*", "*", 9600);
    // There is only one device, so this succeeds only if the connection lets go of it before
    // searching again.
    EXPECT_TRUE(connection.Open(&other));
    EXPECT_EQ(driver.OpenCount(device), 4);
    EXPECT_TRUE(connection.Reconnect());

    // Close releases the clone: nothing left to reconnect with.
    EXPECT_TRUE(connection.Close());
    EXPECT_FALSE(connection.Reconnect());
}

TEST_F(FtdiWithFakeDriver, TheOlderListingIsUsedWhenTheDeviceListLacksResources)
{
    const int busy = driver.AddDevice("Stim Controller", "SC01");
    const int free = driver.AddDevice("Stim Controller", "SC02");
    driver.SetOpenedElsewhere(busy, true); // invisible to the older listing: its open fails
    // This status, unlike other list failures, makes the connection fall back to the older
    // listing.
    driver.SetListStatus(FtdiStatus_InsufficientResources);

    auto settings = Patterns("Stim*", "*");
    FTDI_IOConnection connection(&settings);
    ASSERT_TRUE(connection.IsOpen());
    EXPECT_TRUE(driver.IsOpenByHost(free));

    driver.SetListStatus(FtdiStatus_IoError); // any other status: no device at all
    FTDI_IOConnection none(&settings);
    EXPECT_FALSE(none.IsOpen());
}

TEST_F(FtdiWithFakeDriver, EnumerationListsFreeDevicesMatchingTheDescription)
{
    driver.AddDevice("Stim Controller", "SC01");
    const int opened = driver.AddDevice("Stim Controller", "SC02");
    driver.AddDevice("FT232R USB UART", "A100");
    driver.AddDevice("Stim Controller", "SC03");
    driver.SetOpenedElsewhere(opened, true);

    std::vector<FTDI_ConnectionSettings*> found;
    // SC02 is in use and A100 has another description, which leaves SC01 and SC03.
    ASSERT_EQ(FTDI_IOConnection::EnumerateDevices(found, "Stim*"), 2);
    ASSERT_EQ(found.size(), 2u);
    // Results carry the device's actual texts instead of the pattern, so each one can be used to
    // open that particular device.
    EXPECT_EQ(found[0]->GetDescription(), "Stim Controller - SC01");
    EXPECT_EQ(found[1]->GetSerialNumber(), "SC03");
    EXPECT_EQ(found[1]->GetBaudRate(), 9600);
    EXPECT_EQ(found[1]->GetFlowControl(), FTDIFlowControl_None);
    // Without a pattern every free device counts: SC01, A100 and SC03. They are added to the 2
    // already in the vector, giving 5.
    EXPECT_EQ(FTDI_IOConnection::EnumerateDevices(found), 3); // appends
    EXPECT_EQ(found.size(), 5u);
    // The vector holds raw pointers that the caller must delete.
    for (auto* settings : found)
        delete settings;

    driver.SetListStatus(FtdiStatus_IoError);
    std::vector<FTDI_ConnectionSettings*> none;
    // A failed listing gives -1, which keeps it distinct from 0 for a successful listing with no
    // devices.
    EXPECT_EQ(FTDI_IOConnection::EnumerateDevices(none), -1);
    EXPECT_TRUE(none.empty());
}

TEST_F(FtdiWithFakeDriver, TwoThreadsOpeningAtOnceNeverShareADevice)
{
    // Slower driver calls widen the window in which unserialised threads would overlap.
    driver.SetCallDelay(20);
    const int first = driver.AddDevice("FT232R USB UART", "A100");
    const int second = driver.AddDevice("FT232R USB UART", "A200");
    auto settings = Patterns("*", "*");

    // Null settings keep the constructors from opening anything, so all opening happens inside the
    // threads.
    FTDI_IOConnection a(nullptr);
    FTDI_IOConnection b(nullptr);
    FTDI_IOConnection c(nullptr);
    std::thread ta([&] { a.Open(&settings); });
    std::thread tb([&] { b.Open(&settings); });
    std::thread tc([&] {
        std::vector<FTDI_ConnectionSettings*> listed;
        // The count is ignored because it depends on how many devices the other two threads have
        // taken by then.
        FTDI_IOConnection::EnumerateDevices(listed);
        for (auto* s : listed)
            delete s;
    });
    ta.join();
    tb.join();
    tc.join();

    EXPECT_TRUE(a.IsOpen());
    EXPECT_TRUE(b.IsOpen());
    EXPECT_TRUE(driver.IsOpenByHost(first));
    EXPECT_TRUE(driver.IsOpenByHost(second));
    // One open per device shows that neither thread tried a device the other had already claimed.
    EXPECT_EQ(driver.OpenCount(first), 1);
    EXPECT_EQ(driver.OpenCount(second), 1);
    EXPECT_EQ(driver.MaxOverlappingCalls(), 1) << "listing and opening must be serialised";

    // With both taken, a third one finds nothing; closing one frees it for the third.
    EXPECT_FALSE(c.Open(&settings));
    // Either thread may run first, so the outcome of this open isn't fixed. Both orders must end
    // with the third connection open.
    std::thread closer([&] { a.Close(); });
    std::thread opener([&] { c.Open(&settings); });
    closer.join();
    opener.join();
    if (!c.IsOpen()) { // the open ran before the close
        EXPECT_TRUE(c.Open(&settings));
    }
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(driver.MaxOverlappingCalls(), 1);
}

TEST_F(FtdiWithFakeDriver, TheFactoryAndTheAsyncWrapperCarryAnFtdiConnection)
{
    const int device = driver.AddDevice("Stim Controller", "SC01");
    auto settings = Patterns("Stim*", "*");
    std::unique_ptr<IOConnection> made(CreateIOConnection(&settings));
    // The factory returns the base type, so the cast proves that the kind of settings selected the
    // FTDI class.
    ASSERT_NE(dynamic_cast<FTDI_IOConnection*>(made.get()), nullptr);
    ASSERT_TRUE(made->IsOpen());

    AsyncIOEventRecorder recorder;
    // The wrapper gets a raw pointer while the unique_ptr keeps ownership. Being declared after
    // both the connection and the recorder, it is destroyed before them.
    AsyncIOConnection wrapper(made.get());
    // The listener is added before any data is queued, so no bytes can arrive unrecorded.
    wrapper.AddListener(&recorder);
    driver.Receive(device, "\x02"
                           "0084"
                           "33\x03");
    ASSERT_TRUE(recorder.WaitForBytes(7));
    EXPECT_EQ(recorder.ReceivedBytes(), "\x02"
                                        "0084"
                                        "33\x03");
    EXPECT_EQ(wrapper.Write("ok", 2), 2u);
    EXPECT_EQ(driver.Sent(device), "ok");
    wrapper.RemoveListener(&recorder);
    wrapper.Close();
}

TEST(FtdiWithLibftdi, WithoutUsbDevicesNothingIsListedOrOpened)
{
    // The real driver on a machine without USB: an empty list, no open, no error.
    std::vector<FTDI_ConnectionSettings*> found;
    // The result is 0 rather than -1: the listing itself worked and was simply empty.
    EXPECT_EQ(FTDI_IOConnection::EnumerateDevices(found), 0);
    EXPECT_TRUE(found.empty());

    auto settings = Patterns("*", "*");
    FTDI_IOConnection connection(&settings);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(connection.GetErrorText(), "No Error");
    EXPECT_FALSE(connection.Reconnect()); // nothing found again, still no device
    EXPECT_FALSE(connection.Close());
    // The label is empty although the connection was built with star patterns, so the settings are
    // gone by now. After the failed line setup, where they are kept, it reads [*:*].
    EXPECT_EQ(connection.GetErrorText(), "FTDI [:] Error #1: Invalid Handle");

    std::unique_ptr<FtdiDevice> device;
    // Opening by index goes straight to the driver without listing first, so it needs its own
    // status for a missing device and must leave the output pointer null.
    EXPECT_EQ(FtdiLibraryDriver().Open(0, device), FtdiStatus_DeviceNotFound);
    EXPECT_EQ(device, nullptr);
}
