// The syringe pump driver against a simulated pump on a pseudo-terminal, through a real
// serial connection and its asynchronous worker.

#include "link/connections/SerialIOConnection.h"
#include "link/peripherals/SyringePump.h"
#include "tests/support/SyringePumpSimulator.h"
#include "tests/support/TestClocks.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <limits>
#include <memory>
#include <thread>

using fscv::test::SyringePumpSimulator;

namespace {

// Strings rather than escapes inside the literals: in "\x0200S" the escape would take in all the
// hex digits after it, here 0200.
const std::string kStx(1, '\x02');
const std::string kEtx(1, '\x03');

// Puts the pump on a chain of SyringePump over AsyncIOConnection over SerialIOConnection to the
// simulator's port. The layers are joined by raw pointers, so port and wrapper are declared before
// the pump and outlive it. A fatal failure in SetUp makes GoogleTest skip the test body, so the
// tests can rely on an open port and the slow clock.
class PumpOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.IsValid());
        SerialIOConnectionSettings settings(simulator.PortName(), 19200);
        port = std::make_unique<SerialIOConnection>(&settings);
        ASSERT_TRUE(port->IsOpen()) << port->GetErrorText();
        wrapper = std::make_unique<AsyncIOConnection>(port.get());
        pump.SetConnection(wrapper.get());
        UseLoadTolerantClock();
    }
    void TearDown() override { pump.SetConnection(nullptr); }

    // Real waiting on a clock five times slower: the pump's 2 s for a reply become 10 s,
    // which a loaded machine may need.
    void UseLoadTolerantClock() { pump.SetClockSource(slowClock.Source()); }

    // The reply wait passes without real waiting: 50 ms of the clock at each look.
    void UseSteppingClock() { pump.SetClockSource(steppingClock.Source()); }
    // Runs on over the whole test; a caller that wants one command's time must take the difference
    // or expect the sum.
    int VirtualMs() const { return static_cast<int>(steppingClock.Elapsed().count()); }
    // The bytes the pump received since the last call, once `count` of them came (a
    // command's reply may come before its last bytes have reached the pump).
    std::string NewBytes(size_t count)
    {
        // Waits for the total so far plus count, then returns all that lies past `seen`, even if
        // it is more than count. Surplus bytes thus fail the caller's comparison instead of
        // showing up in the next one.
        std::string all = simulator.WaitForReceivedBytes(seen + count);
        std::string fresh = all.substr(seen);
        seen = all.size();
        return fresh;
    }

    SyringePumpSimulator simulator;
    std::unique_ptr<SerialIOConnection> port;
    std::unique_ptr<AsyncIOConnection> wrapper;
    SyringePump pump;
    fscv::test::ScaledClock slowClock{0.2};
    fscv::test::SteppingClock steppingClock{std::chrono::milliseconds(50)};
    size_t seen = 0;
};

} // namespace

TEST_F(PumpOverPty, CommandsGoOutByteForByteAndChangeThePump)
{
    struct Case
    {
        const char* name;
        std::function<bool()> send;
        std::string wire;
    } cases[] = {
        {"SetRate 2.5", [&] { return pump.SetRate(2.5f); }, "0 RAT  2.500 \r\n"},
        {"SetRate 0.1", [&] { return pump.SetRate(0.1f); }, "0 RAT  0.100 \r\n"},
        {"SetVolume", [&] { return pump.SetVolume(1.25f); }, "0 VOL 1.250\r\n"},
        {"SetDirection none", [&] { return pump.SetDirection(SyringePumpDirection_None); },
         "0 DIR \r\n"},
        {"SetDirection withdraw", [&] { return pump.SetDirection(SyringePumpDirection_Withdraw); },
         "0 DIR WDR\r\n"},
        {"Run", [&] { return pump.Run(); }, "0 RUN\r\n"},
        {"Stop", [&] { return pump.Stop(); }, "0 STP\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.send()) << c.name;
        EXPECT_EQ(NewBytes(c.wire.size()), c.wire) << c.name;
    }
    // What the pump holds comes from the last case of each kind: 0.1 replaced 2.5, withdraw
    // followed none, and Stop came after Run. Reordering the table can change these values.
    EXPECT_EQ(simulator.Rate(), "0.100");
    EXPECT_EQ(simulator.Volume(), "1.250");
    EXPECT_EQ(simulator.Direction(), "WDR");
    EXPECT_FALSE(simulator.IsRunning());
}

TEST_F(PumpOverPty, QueriesReadTheirReplies)
{
    simulator.SetDiameter("12.45");
    EXPECT_FLOAT_EQ(pump.GetDiameter(), 12.45f);
    EXPECT_EQ(pump.LastReply(), kStx + "00S12.45" + kEtx);
    EXPECT_EQ(pump.GetLastErrorText(), "No Error");

    simulator.SetRate("2.500", "MH");
    EXPECT_FLOAT_EQ(pump.GetRate(), 2.5f);
    simulator.SetVolume("0.750", "ML");
    EXPECT_FLOAT_EQ(pump.GetVolume(), 0.75f);
    EXPECT_EQ(pump.GetVolumeUnits(), SyringePumpUnits_ML);
    simulator.SetVolume("250.0", "UL");
    EXPECT_EQ(pump.GetVolumeUnits(), SyringePumpUnits_UL);
    simulator.SetVolume("250.0", "XX");
    EXPECT_EQ(pump.GetVolumeUnits(), SyringePumpUnits_Unknown);

    EXPECT_TRUE(pump.SetDirection(SyringePumpDirection_Withdraw));
    EXPECT_EQ(pump.GetDirection(), SyringePumpDirection_Withdraw);
    // Reverse is relative: it gives Infuse only because the pump was set to Withdraw just before.
    EXPECT_TRUE(pump.SetDirection(SyringePumpDirection_Reverse));
    EXPECT_EQ(pump.GetDirection(), SyringePumpDirection_Infuse);
}

TEST_F(PumpOverPty, NumbersUseTheCLocaleWhateverTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text the pointer leads
    // to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale installed";
    // German writes a decimal comma. A driver that followed the process locale would send 2,500
    // here and read 12.45 as 12, stopping at the point.
    EXPECT_TRUE(pump.SetRate(2.5f));
    const std::string wire = NewBytes(std::string("0 RAT  2.500 \r\n").size());
    simulator.SetDiameter("12.45");
    const float diameter = pump.GetDiameter();
    // The locale belongs to the whole process, so it is put back before the results are compared;
    // the one check made earlier doesn't end the test when it fails.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(wire, "0 RAT  2.500 \r\n");
    EXPECT_FLOAT_EQ(diameter, 12.45f);
}

// The shortest well-formed reply has five bytes: start, 00S, end. Four bytes are therefore
// garbled, five are complete but hold no value, and the three error texts at the end tell these
// cases from an outright refusal with a question mark.
TEST_F(PumpOverPty, RefusedShortAndGarbledRepliesGiveZero)
{
    struct Case
    {
        const char* command;
        std::string reply;
        std::function<bool()> givesZero;
    } cases[] = {
        {"RAT", kStx + "00S?" + kEtx, [&] { return pump.GetRate() == 0.0f; }},
        {"RAT", kStx + "00S" + kEtx, [&] { return pump.GetRate() == 0.0f; }},   // no room for units
        {"RAT", kStx + "00SMH" + kEtx, [&] { return pump.GetRate() == 0.0f; }}, // units, no number
        {"DIA", kStx + "00" + kEtx, [&] { return pump.GetDiameter() == 0.0f; }}, // shorter than 5
        {"DIA", "00S12.45" + kEtx, [&] { return pump.GetDiameter() == 0.0f; }},  // no start-of-text
        {"DIA", kStx + "00Sabc" + kEtx, [&] { return pump.GetDiameter() == 0.0f; }},
        {"VOL", kStx + "00SL" + kEtx,
         [&] { return pump.GetVolumeUnits() == SyringePumpUnits_Unknown; }},
        {"DIR", kStx + "00S" + kEtx,
         [&] { return pump.GetDirection() == SyringePumpDirection_None; }},
    };
    for (const Case& c : cases) {
        simulator.OverrideReply(c.command, c.reply);
        EXPECT_TRUE(c.givesZero()) << c.command << " with " << c.reply.size() << "-byte reply";
    }
    simulator.OverrideReply("RAT", kStx + "00S?" + kEtx);
    EXPECT_FALSE(pump.SetRate(1.0f));
    EXPECT_EQ(pump.GetLastErrorText(), "Syringe Pump: \"RAT  1.000 \": refused (?)");
    simulator.OverrideReply("DIA", kStx + "00" + kEtx);
    pump.GetDiameter();
    EXPECT_EQ(pump.GetLastErrorText(), "Syringe Pump: \"DIA\": garbled reply");
    simulator.OverrideReply("DIA", kStx + "00S" + kEtx);
    pump.GetDiameter();
    EXPECT_EQ(pump.GetLastErrorText(), "Syringe Pump: reply without a value");
}

TEST_F(PumpOverPty, ALongReplyStillCompletes)
{
    // Far beyond 39 bytes: the whole ring is taken at each tick, not one byte.
    simulator.OverrideReply("DIA", kStx + "00S12.45" + std::string(60, ' ') + kEtx);
    // The reply has 70 bytes: start, 00S, five for the number, 60 spaces and the end. It still
    // fits the ring of 256, and the spaces don't disturb the number.
    EXPECT_FLOAT_EQ(pump.GetDiameter(), 12.45f);
}

TEST_F(PumpOverPty, ASilentPumpGivesZeroAfterTwoSeconds)
{
    // Each wait ends at the first look at the clock past its 2 s (one 50 ms step).
    UseSteppingClock();
    simulator.SetSilent(true);
    EXPECT_EQ(pump.GetDiameter(), 0.0f);
    EXPECT_GE(VirtualMs(), 2000);
    EXPECT_LE(VirtualMs(), 2050);
    EXPECT_EQ(pump.GetLastErrorText(), "Syringe Pump: \"DIA\": no reply within 2000 ms");
    EXPECT_EQ(pump.GetRate(), 0.0f);
    EXPECT_EQ(pump.GetVolumeUnits(), SyringePumpUnits_Unknown);
    EXPECT_EQ(pump.GetDirection(), SyringePumpDirection_None);
    EXPECT_FALSE(pump.Run());
    // Five commands have now timed out, GetDiameter through Run, each adding between 2000 and 2050
    // ms to the same clock. The upper bound also catches a command that waits twice.
    EXPECT_GE(VirtualMs(), 5 * 2000);
    EXPECT_LE(VirtualMs(), 5 * 2050);
}

// SetRate has to stay until the prompt comes, 300 ms late. If it returned sooner, that prompt
// could land in the ring during GetRate and be read as its answer.
TEST_F(PumpOverPty, ALateReplyToASettingIsNotTakenForTheNextQuery)
{
    simulator.SetReplyDelay(std::chrono::milliseconds(300));
    EXPECT_TRUE(pump.SetRate(3.0f)); // waits for its own prompt
    simulator.SetReplyDelay(std::chrono::milliseconds(0));
    EXPECT_FLOAT_EQ(pump.GetRate(), 3.0f);
}

TEST_F(PumpOverPty, BytesBeyondTheRingAreDroppedButTheirEndStillCounts)
{
    UseSteppingClock();
    simulator.SetSilent(true);
    pump.ClearReply();
    // 300 bytes: the ring keeps 256; the only end-of-text byte is among the dropped.
    std::string flood(300, 'x');
    // Index 280 lies past the 256 bytes that are kept. The end is still noted, so IsReplyComplete
    // turns true, yet WaitForReply finds no end byte in the ring and reports failure.
    flood[280] = '\x03';
    simulator.Inject(flood);
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return pump.IsReplyComplete(); }));
    EXPECT_FALSE(pump.WaitForReply()); // no end-of-text in what was kept

    simulator.SetSilent(false);
    UseLoadTolerantClock();
    EXPECT_FLOAT_EQ(pump.GetDiameter(), 12.45f); // the next command starts clean
}

TEST_F(PumpOverPty, AVanishedPortFailsAtOnceWithoutWaiting)
{
    UseSteppingClock();
    simulator.Unplug();
    // The first write may still be taken by the line; the port then fails and closes.
    for (int i = 0; i < 3 && port->IsOpen(); ++i)
        pump.GetDiameter();
    EXPECT_FALSE(port->IsOpen());
    // Taken only after the port has closed, since the tries in the loop may have spent virtual
    // time waiting for a reply.
    const int before = VirtualMs();
    EXPECT_EQ(pump.GetDiameter(), 0.0f);
    EXPECT_FALSE(pump.SetRate(1.0f));
    EXPECT_EQ(VirtualMs(), before); // nothing sent, so nothing waited for
    // rfind with position 0 tests for a prefix; what follows "Serial Port " is left out of the
    // comparison.
    EXPECT_EQ(pump.GetLastErrorText().rfind(
                  "Syringe Pump: could not send \"RAT  1.000 \": Serial Port ", 0),
              0u)
        << pump.GetLastErrorText();
}

TEST(SyringePumpWithoutConnection, CommandsFailAtOnce)
{
    SyringePump pump;
    fscv::test::SteppingClock clock(std::chrono::milliseconds(50));
    pump.SetClockSource(clock.Source());
    EXPECT_EQ(pump.GetDiameter(), 0.0f);
    EXPECT_FALSE(pump.SetRate(1.0f));
    EXPECT_FALSE(pump.Run());
    EXPECT_EQ(pump.GetDirection(), SyringePumpDirection_None);
    EXPECT_EQ(clock.Elapsed().count(), 0); // nothing waited for
    EXPECT_EQ(pump.GetLastErrorText(), "Syringe Pump: no connection");
    // The value is checked before the connection: there is none here, and yet the error is about
    // the number.
    EXPECT_FALSE(pump.SetVolume(std::numeric_limits<float>::quiet_NaN())); // never sent as "nan"
    EXPECT_EQ(pump.GetLastErrorText(), "Syringe Pump: the volume is not a number");
}

TEST(SyringePumpRing, OnlyDataEventsFillTheRing)
{
    SyringePump pump;
    uint8_t bytes[] = {0x02, '0', '0', 'S', '1', 0x03};
    // The same six bytes arrive first as a Closed event, so that only the event type can explain
    // why no reply is complete.
    AsyncIOEvent closed(bytes, sizeof bytes, AsyncIOEvent_Closed, false);
    pump.OnIOEvent(&closed);
    EXPECT_FALSE(pump.IsReplyComplete());
    AsyncIOEvent data(bytes, sizeof bytes, AsyncIOEvent_Data, false);
    pump.OnIOEvent(&data);
    EXPECT_TRUE(pump.IsReplyComplete());
    EXPECT_TRUE(pump.WaitForReply());
    EXPECT_EQ(pump.LastReply(), std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    pump.ClearReply();
    EXPECT_FALSE(pump.IsReplyComplete());
}
