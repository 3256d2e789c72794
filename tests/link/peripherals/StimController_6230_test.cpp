/*
 * Runs a StimController_6230 against a simulated device over a pseudo-terminal, so that real
 * serial I/O carries the frames. In the usual setup the controller opens the terminal's named port
 * while the simulator reads and answers at the master end, and the tests compare both the returned
 * status and the bytes that arrived. The watchdog is ticked by hand on a manual clock, which keeps
 * its traffic out of the recorded frames and lets seconds of silence pass at once.
 */
#include "link/peripherals/StimController_6230.h"

#include "link/connections/SerialIOConnection.h"
#include "tests/support/DeadlockGuard.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestClocks.h"
#include "tests/support/TempDir.h"
#include "tests/support/VornDeviceSimulator.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

using fscv::test::PtyPair;
using fscv::test::RunWithDeadlockGuard;
using fscv::test::VornDeviceSimulator;

namespace {

std::unique_ptr<IOConnection> OpenPort(const PtyPair& pty)
{
    SerialIOConnectionSettings settings(pty.PortName(), 115200);
    return std::make_unique<SerialIOConnection>(&settings);
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A controller on a pseudo-terminal with a simulated controller at the master side.
struct ControllerRig
{
    // Manual ticks and the manual clock are set before Connect, so that no tick in real time can
    // add a frame to those a test counts. The simulator is attached by then too, ready to answer.
    ControllerRig()
    {
        controller.GetWatchDog()->SetManualTicks(true);
        controller.GetWatchDog()->SetClockSource(clock.Source());
        simulator.Attach(pty.MasterFd());
        controller.Connect(OpenPort(pty));
    }
    // One watchdog tick, 100 ms after the one before.
    void Tick()
    {
        clock.Advance(std::chrono::milliseconds(100));
        controller.GetWatchDog()->Tick();
    }
    ~ControllerRig()
    {
        controller.Disconnect();
        simulator.Detach();
    }
    // Members are destroyed in reverse order, so the clock and the terminal outlive the
    // controller, whose watchdog reads the one and whose connection uses the other.
    fscv::test::ManualClock clock;
    PtyPair pty;
    VornDeviceSimulator simulator;
    StimController_6230 controller;
};

} // namespace

TEST(StimController_6230, FiresWithTheExactDoStimFrame)
{
    ControllerRig rig;
    ASSERT_TRUE(rig.controller.GetConnection()->IsOpen());
    EXPECT_EQ(rig.controller.GetName(), "Generic Vorn");
    EXPECT_EQ(rig.controller.GetCommandCount(), 18u);
    EXPECT_EQ(rig.controller.DoStim(), VornStatus_Ok);
    EXPECT_EQ(rig.simulator.GetStimCount(), 1);
    // Start byte 02, the code 0x84 as four hex digits, two check digits, end byte 03. The check
    // digits fit FF minus the low byte of the sum of the characters between: 30+30+38+34 = CC, and
    // FF - CC = 33. The literal is split because a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(Text(rig.simulator.ReceivedBytes()), "\x02"
                                                   "0084"
                                                   "33"
                                                   "\x03");
}

TEST(StimController_6230, SetsUpAndReadsBackStimulationAndDac)
{
    ControllerRig rig;
    StimSettings settings;
    settings.interval = 100;
    settings.width = 2;
    settings.numPulses = 10;
    settings.biphasic = 1;
    EXPECT_EQ(rig.controller.SetupStim(settings), VornStatus_Ok);
    // The payload is the settings in hex: 0064 is the interval 100, 0002 the width, 000A the 10
    // pulses and 01 the biphasic flag.
    EXPECT_EQ(Text(rig.simulator.ReceivedBytes()), "\x02"
                                                   "0082"
                                                   "00640002000A01"
                                                   "77"
                                                   "\x03");

    StimSettings readBack;
    EXPECT_EQ(rig.controller.GetStim(&readBack), VornStatus_Ok);
    EXPECT_EQ(readBack.interval, 100);
    EXPECT_EQ(readBack.width, 2);
    EXPECT_EQ(readBack.numPulses, 10);
    EXPECT_EQ(readBack.biphasic, 1);

    EXPECT_EQ(rig.controller.SetDac(1000), VornStatus_Ok);
    EXPECT_EQ(rig.simulator.GetDac(), 1000);
    uint16_t dac = 0;
    EXPECT_EQ(rig.controller.GetDac(&dac), VornStatus_Ok);
    EXPECT_EQ(dac, 1000);
    // Index 2 is the third request, after SetupStim and GetStim; it holds 1000 as 03E8. A stray
    // watchdog frame would shift the index.
    EXPECT_EQ(rig.simulator.Frames()[2].payload, "03E8");
}

TEST(StimController_6230, DisconnectedControllerSendsNothing)
{
    PtyPair pty;
    StimController_6230 controller;
    EXPECT_EQ(controller.GetConnection(), nullptr);
    EXPECT_EQ(controller.DoStim(), VornStatus_NotConnected);

    PtyPair missing;
    SerialIOConnectionSettings nowhere(missing.Folder() + "/no-such-port");
    controller.Connect(
        std::make_unique<SerialIOConnection>(&nowhere)); // failed to open: attached anyway
    EXPECT_EQ(controller.DoStim(), VornStatus_NotConnected);
    EXPECT_TRUE(pty.ReadAvailable(64, 50).empty());
}

TEST(StimController_6230, SecondConnectClosesTheFirstConnection)
{
    PtyPair first("ttyUSB0"), second("ttyUSB1");
    VornDeviceSimulator simulator;
    StimController_6230 controller;
    controller.GetWatchDog()->SetManualTicks(true);
    controller.Connect(OpenPort(first));
    controller.Connect(OpenPort(second));
    // poll reports POLLHUP without being asked for it. The master end gets it when the last
    // descriptor on the port side closes, so a connection that was merely forgotten would not
    // pass.
    pollfd hangUp{first.MasterFd(), POLLIN, 0};
    ASSERT_EQ(poll(&hangUp, 1, 1000), 1);
    EXPECT_TRUE(hangUp.revents & POLLHUP) << "the first port was closed";

    simulator.Attach(second.MasterFd());
    EXPECT_EQ(controller.DoStim(), VornStatus_Ok);
    controller.Disconnect();
    simulator.Detach();
}

TEST(StimController_6230, AsynchronousFireReportsOnItsOwnThread)
{
    RunWithDeadlockGuard("fire on a worker", [] {
        ControllerRig rig;
        std::promise<std::pair<VornStatus, std::thread::id>> result;
        ASSERT_TRUE(rig.controller.DoStimAsync([&](VornStatus status) {
            result.set_value({status, std::this_thread::get_id()});
        }));
        const auto [status, thread] = result.get_future().get();
        EXPECT_EQ(status, VornStatus_Ok);
        EXPECT_NE(thread, std::this_thread::get_id());

        // A silent controller: the fire in progress ends with NotConnected on disconnect.
        rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);
        std::promise<VornStatus> silent;
        // The callback fulfils the promise while the fire may still count as running, so the next
        // DoStimAsync could be refused without this wait.
        fscv::test::WaitUntil([&] { return !rig.controller.IsFiring(); });
        ASSERT_TRUE(rig.controller.DoStimAsync([&](VornStatus s) { silent.set_value(s); }));
        EXPECT_FALSE(rig.controller.DoStimAsync(nullptr)) << "one fire at a time";
        // The first fire left one 0x84 frame on record, so a count of 2 means that the silent fire
        // has reached the device before Disconnect breaks it off.
        ASSERT_TRUE(rig.simulator.WaitForFrames(0x84, 2));
        rig.controller.Disconnect();
        EXPECT_EQ(silent.get_future().get(), VornStatus_NotConnected);
    });
}

TEST(StimController_6230, SilentControllerIsReconnectedAndLogged)
{
    fscv::test::TempDir folder;
    const std::string logPath = folder.File("run.log");
    std::FILE* logFile = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(logFile, nullptr);
    std::mutex logLock;
    VornWatchDogThread::SetLogFunction([&](const wxString& text, const rzHighTime& time) {
        std::lock_guard<std::mutex> lock(logLock);
        char stamp[64];
        time.FormatLocal(stamp, sizeof stamp, "%x %X");
        std::fprintf(logFile, "%s: %s\n", stamp, text.utf8_string().c_str());
        std::fflush(logFile);
        return true;
    });
    {
        // The rig lives in its own block so that its watchdog is gone before the log function,
        // which holds references to this test's locals, is taken out and the file closed.
        ControllerRig rig;
        rig.simulator.SetMode(VornDeviceSimulator::Mode::Silent);
        for (int tick = 1; tick <= 124; ++tick)
            rig.Tick(); // 12.4 s of ticks
        // Unplugged: the port's device node is gone, so the next reconnect fails.
        rig.simulator.Detach();
        rig.pty.CloseMaster();
        ASSERT_EQ(::unlink(rig.pty.PortName().c_str()), 0);
        for (int tick = 1; tick <= 124; ++tick)
            rig.Tick();
    }
    VornWatchDogThread::SetLogFunction(nullptr);
    std::fclose(logFile);

    const std::string log = fscv::test::ReadFileBytes(logPath);
    const std::string prefix = "WatchDog of Generic Vorn - ";
    const size_t ok = log.find(prefix);
    ASSERT_NE(ok, std::string::npos) << log;
    // Both searches start at the first watchdog line, so they show that each outcome was logged,
    // not which came first.
    EXPECT_NE(log.find(": Ping: Reconnecting, OK\n", ok), std::string::npos) << log;
    EXPECT_NE(log.find(": Ping: Reconnecting, Fail\n", ok), std::string::npos) << log;
    EXPECT_NE(log.find("/ttyUSB0: Ping"), std::string::npos)
        << "the serial port's description: " << log;
}
