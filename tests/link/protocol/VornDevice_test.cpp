/*
 * Drives a device object from its public calls down to the bytes on a socket pair, with a
 * simulator answering at the far end. A call looks its command up by name, matches the given
 * pointers against the fields, sends a frame and, when waiting, copies the reply fields into the
 * outputs; the tests check the status, the outputs and the frames the simulator recorded. Other
 * tests need no simulator and look at the command list, the ownership of a connection and the two
 * command tables.
 */
#include "link/protocol/GenericVornDevice.h"
#include "link/protocol/VornCommandTables.h"

#include "tests/support/DeadlockGuard.h"
#include "tests/support/SocketPairConnection.h"
#include "tests/support/VornDeviceSimulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

using fscv::test::MakeSocketPair;
using fscv::test::RunWithDeadlockGuard;
using fscv::test::SocketPairConnection;
using fscv::test::VornDeviceSimulator;

namespace {

// A Generic (or Sensor) device connected over a socket pair to a simulated device; the
// watchdog only ticks when a test asks, so no Ping is mixed into the traffic. The link
// keeps its 2 s attempt time-out, so an answer delayed on a loaded machine is never
// taken for a lost request and resent.
struct DeviceRig
{
    // The device and the simulator get the same variant, as the two frame formats differ. Manual
    // ticks are set before Connect, because connecting enables the pings, and the simulator is
    // attached before the device can send.
    explicit DeviceRig(VornProtocolVariant variant = VornProtocol_Generic)
        : device("Test", variant),
          simulator(variant)
    {
        device.GetWatchDog()->SetManualTicks(true);
        int nearEnd = -1;
        EXPECT_TRUE(MakeSocketPair(&nearEnd, &farEnd));
        connection = new SocketPairConnection(nearEnd);
        simulator.Attach(farEnd);
        device.Connect(std::unique_ptr<IOConnection>(connection)); // borrowed here as `connection`
    }
    // The order matters: the device stops using the link first, then the simulator lets go of
    // farEnd, and the descriptor is closed last, when neither side needs it.
    ~DeviceRig()
    {
        device.Disconnect();
        simulator.Detach();
        ::close(farEnd);
    }

    GenericVornDevice device;
    VornDeviceSimulator simulator;
    SocketPairConnection* connection = nullptr; // owned by the device
    int farEnd = -1;
};

// A connection whose settings are gone.
class BareConnection : public SocketPairConnection
{
public:
    // The descriptor -1 leaves the connection unopened, and without settings it has no description
    // to offer.
    BareConnection() : SocketPairConnection(-1) { ReleaseSettingsClone(); }
};

} // namespace

TEST(VornDevice, WaitedFirmwareYieldsTheDecodedFields)
{
    DeviceRig rig;
    rig.simulator.SetFirmware(3, 4, 500);
    uint8_t major = 0, minor = 0;
    uint16_t build = 0;
    // Outputs are filled by position in the reply layout, each through a pointer of the field's
    // own size.
    EXPECT_EQ(rig.device.SendAndWait("Firmware", &major, &minor, &build), VornStatus_Ok);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(build, 500);
    // Outputs may be skipped with nullptr or left off at the end.
    uint16_t id = 0;
    EXPECT_EQ(rig.device.SendAndWait("Get_Dev_Id", &id), VornStatus_Ok);
    EXPECT_EQ(id, 1234);
    EXPECT_EQ(rig.device.SendAndWait("Firmware", nullptr, &minor), VornStatus_Ok);
}

TEST(VornDevice, CallsThatCannotBeSentSendNothing)
{
    DeviceRig rig;
    uint16_t wide = 1;
    uint8_t narrow = 1;
    EXPECT_EQ(rig.device.SendAndWait("Set_Bias", &narrow, &wide), VornStatus_UnknownCommand)
        << "Sensor table only";
    EXPECT_FALSE(rig.device.Send("No Such Command"));
    EXPECT_EQ(rig.device.SendAndWait("Stream", &wide), VornStatus_BadArguments)
        << "a uint16 for a uint8 field";
    EXPECT_EQ(rig.device.SendAndWait("Stream"), VornStatus_BadArguments) << "argument missing";
    EXPECT_FALSE(rig.device.Send("Ping", &narrow)) << "one argument too many";
    EXPECT_EQ(rig.device.SendAndWait("Get_Dev_Type", &narrow), VornStatus_BadArguments)
        << "output of the wrong size";

    // The link keeps the order: anything the refused calls sent came before this frame.
    EXPECT_TRUE(rig.device.Send("Stream", &narrow));
    ASSERT_TRUE(rig.simulator.WaitForFrames(6, 1));
    // The valid call is the marker: a refused call that had reached the wire would appear as a
    // second recorded frame.
    ASSERT_EQ(rig.simulator.Frames().size(), 1u);
    EXPECT_EQ(rig.simulator.Frames()[0].payload, "01");
    EXPECT_EQ(rig.simulator.CountDamagedFrames(), 0u);
}

TEST(VornDevice, ExtraTimeOutStretchesEachAttempt)
{
    RunWithDeadlockGuard("silent Get_Dev_Id", [] {
        DeviceRig rig;
        // The short 50 ms time-out makes the difference visible: command 9 has an extra 10000 ms
        // in the table, so after 300 ms its first attempt is still waiting and just one frame has
        // arrived.
        rig.device.GetLink()->SetTimeout(50);
        rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);
        std::atomic<int> status{-1};
        std::thread caller([&] {
            uint16_t id = 0;
            status.store(rig.device.SendAndWait("Get_Dev_Id", &id));
        });
        ASSERT_TRUE(rig.simulator.WaitForFrames(9, 1));
        // Time itself must pass: with T = 50 ms a plain command would have been resent
        // three times by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(rig.simulator.CountFrames(9), 1u);
        // Disconnect has to come before join. The simulator stays silent, so the caller is still
        // blocked in SendAndWait, and the disconnect ends that wait with VornStatus_NotConnected.
        rig.device.Disconnect();
        caller.join();
        EXPECT_EQ(status.load(), VornStatus_NotConnected);
    });
}

TEST(VornDevice, AddingANameAgainReplacesTheRecord)
{
    GenericVornDevice device("Test", VornProtocol_Generic);
    ASSERT_EQ(device.GetCommandCount(), 13u);
    EXPECT_EQ(device.GetCommand(2)->GetName(), "Ping");
    // The old record is handed to the caller, who owns it from here. The new one goes to the end
    // while the count stays 13, so an index obtained earlier may now name another command.
    std::unique_ptr<VornCommand> displaced = device.AddCommand(VornCommand("Ping", 0x99, "", ""));
    ASSERT_TRUE(displaced);
    EXPECT_EQ(displaced->GetCode(), 2);
    EXPECT_EQ(device.GetCommandCount(), 13u);
    EXPECT_EQ(device.GetCommand(12)->GetName(), "Ping") << "moved to the end";
    EXPECT_EQ(device.FindCommand("Ping")->GetCode(), 0x99);
    EXPECT_EQ(device.AddCommand(VornCommand("New", 0x90, "", "")), nullptr);
    EXPECT_EQ(device.FindCommand("ping"), nullptr) << "names are case-sensitive";
}

TEST(VornDevice, ConnectionLifeAndDescription)
{
    GenericVornDevice device("Test", VornProtocol_Generic);
    EXPECT_EQ(device.GetConnectionDescription(), "Not Connected");
    EXPECT_EQ(device.SendAndWait("Ping"), VornStatus_NotConnected);

    int nearEnd = -1, farEnd = -1;
    ASSERT_TRUE(MakeSocketPair(&nearEnd, &farEnd));
    device.Connect(std::make_unique<SocketPairConnection>(nearEnd, "port A"));
    EXPECT_EQ(device.GetConnectionDescription(), "port A");
    EXPECT_TRUE(device.GetWatchDog()->IsPingEnabled());
    // GetConnection gives a plain pointer to an object the device already owns, so this unique_ptr
    // is a second owner for a moment. Connect has to recognise the pointer, or the object would be
    // deleted twice.
    device.Connect(std::unique_ptr<IOConnection>(
        device.GetConnection())); // the held connection again: kept, not deleted
    EXPECT_EQ(device.GetConnectionDescription(), "port A");

    device.Connect(nullptr); // the old connection is closed and deleted
    EXPECT_EQ(device.GetConnection(), nullptr);
    EXPECT_FALSE(device.GetWatchDog()->IsPingEnabled());
    EXPECT_EQ(device.GetConnectionDescription(), "Not Connected");
    pollfd hangUp{farEnd, POLLIN, 0};
    ASSERT_EQ(poll(&hangUp, 1, 1000), 1);
    char byte;
    // Bytes sent before the close come out first and are drained here. The read after the loop
    // then tells the end of the stream, 0, from an error, -1.
    while (::read(farEnd, &byte, 1) > 0) {}
    EXPECT_EQ(::read(farEnd, &byte, 1), 0) << "the far end sees the near end closed";
    ::close(farEnd);

    device.Connect(std::make_unique<BareConnection>());
    EXPECT_EQ(device.GetConnectionDescription(), "Error");
    EXPECT_EQ(device.SendAndWait("Ping"), VornStatus_NotConnected) << "attached, but not open";
}

TEST(VornDevice, SensorVariantFramesAndStrings)
{
    DeviceRig rig(VornProtocol_Sensor);
    EXPECT_EQ(rig.device.GetCommandCount(), 30u);
    EXPECT_EQ(rig.device.SendAndWait("Ping"), VornStatus_Ok);
    EXPECT_EQ(rig.device.SendAndWait("Set_Gain", "10X"), VornStatus_Ok);
    const auto frames = rig.simulator.Frames();
    ASSERT_EQ(frames.size(), 2u);
    // Code 02 and payload length 00 use the same characters as the generic "0002" in another
    // order, so the checksum is 3D in both.
    EXPECT_EQ(std::string(frames[0].bytes.begin(), frames[0].bytes.end()), "\x02"
                                                                           "0200"
                                                                           "3D"
                                                                           "\x03");
    EXPECT_EQ(frames[1].payload, "03313058");

    std::string report;
    EXPECT_EQ(rig.device.SendAndWait("Data_Report", &report), VornStatus_BadReply)
        << "the answer has no string";
    const std::string tooLong(256, 'x');
    EXPECT_EQ(rig.device.SendAndWait("Set_Gain", &tooLong), VornStatus_BadArguments);

    // A string output receives the characters, whatever their number.
    VornPacket packet;
    // ParseReply is called on a packet made by hand, because the simulator's answer to Data_Report
    // holds no string.
    packet.Reset();
    std::strcpy(packet.data, "024142");
    packet.length = 6;
    size_t next = 0;
    EXPECT_EQ(
        VornDevice::ParseReply(packet, rig.device.FindCommand("Data_Report"), {&report}, &next),
        VornStatus_Ok);
    EXPECT_EQ(report, "AB");
}

TEST(VornCommandTables, RowsOfBothVariants)
{
    const auto& generic = VornCommandTable(VornProtocol_Generic);
    const auto& sensor = VornCommandTable(VornProtocol_Sensor);
    ASSERT_EQ(generic.size(), 13u);
    ASSERT_EQ(sensor.size(), 30u);
    for (size_t k = 0; k < generic.size(); ++k) {
        // A row stands at the index of its own code, so inserting or moving a row without
        // renumbering breaks the table.
        EXPECT_EQ(generic[k].GetCode(), k);
        EXPECT_TRUE(generic[k].IsValid()) << generic[k].GetName();
    }
    for (size_t k = 0; k < sensor.size(); ++k) {
        EXPECT_EQ(sensor[k].GetCode(), k);
        EXPECT_TRUE(sensor[k].IsValid()) << sensor[k].GetName();
    }
    EXPECT_EQ(generic[9].GetExtraTimeoutMs(), 10000);
    EXPECT_EQ(generic[12].GetReply().GetCount(), 3u);
    EXPECT_EQ(sensor[16].GetReply().GetCount(), 5u);
    EXPECT_EQ(sensor[20].GetReply().GetCount(), 6u);
}
