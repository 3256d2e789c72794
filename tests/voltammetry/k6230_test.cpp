// The instrument object against the simulated instrument over a pseudo-terminal: the
// real serial connection and its asynchronous worker carry every byte.

#include "voltammetry/k6230.h"

#include "core/CoreVariable.h"
#include "core/DataStreamListener.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/wxSocketIOConnection.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestClocks.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using fscv::test::InstrumentSimulator;
using fscv::test::PtyPair;
using Garble = InstrumentSimulator::Garble;

namespace {

// Records the sweeps published on "Voltamagrams" and checks each against the
// simulator's sample formula.
class SweepRecorder : public DataStreamListener
{
public:
    explicit SweepRecorder(k6230& instrument) : m_instrument(instrument) {}

    void OnDataStreamEvent(DataStreamEvent* event) override
    {
        if (event->type != DSE_DATA)
            return;
        const auto* header = static_cast<const CoreVariable*>(event->data);
        const float* currents = *static_cast<const float* const*>(header->GetData());
        const int32_t* codes = m_instrument.GetCodes();
        const DataConverter adc = m_instrument.GetAdcConverter();
        const int n = m_instrument.GetSamplesPerSweep();
        const uint8_t id = static_cast<uint8_t>(event->index);
        bool intact = header->GetName() == "FSCV" && currents == m_instrument.GetCurrents();
        for (int k = 0; intact && k < n; ++k)
            intact = codes[k] == InstrumentSimulator::SampleCode(id, k)
                  && currents[k] == static_cast<float>(adc.ToValue(codes[k]));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ids.push_back(event->index);
        m_allIntact = m_allIntact && intact;
        m_changed.notify_all();
    }

    bool WaitForSweeps(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_ids.size() >= count; });
    }
    std::vector<int> Ids()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids;
    }
    bool AllIntact()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_allIntact;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ids.clear();
    }

private:
    k6230& m_instrument;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_ids;
    bool m_allIntact = true;
};

SerialIOConnectionSettings PortSettings(const std::string& port)
{
    return SerialIOConnectionSettings(port, 115200, 8, SerialStopBits_One, SerialParity_None,
                                      SerialFlowControl_None, 0);
}

class InstrumentOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(serial.IsOpen()) << serial.GetErrorText();
        instrument.AddListener(&recorder, "ALL");
    }
    void TearDown() override { instrument.RemoveListener(&recorder); }

    // Connects and checks that the first command, Condition, went out and was answered.
    void Connect()
    {
        ASSERT_TRUE(instrument.SetConnection(&async));
        ASSERT_TRUE(simulator.WaitForCommands(1, 2000));
        EXPECT_EQ(simulator.Commands().back().name, "Condition");
        simulator.ClearCommands();
    }

    InstrumentSimulator::Command LastCommand()
    {
        auto commands = simulator.Commands();
        return commands.empty() ? InstrumentSimulator::Command() : commands.back();
    }

    PtyPair pty;
    InstrumentSimulator simulator{pty};
    SerialIOConnectionSettings settings = PortSettings(pty.PortName());
    SerialIOConnection serial{&settings};
    fscv::test::ManualClock silenceClock; // outlives the worker that may read it
    AsyncIOConnection async{&serial};
    k6230 instrument;
    SweepRecorder recorder{instrument};
};

TEST_F(InstrumentOverPty, EveryCommandIsDecodedByTheInstrumentAsSent)
{
    Connect();
    for (k6230::Command command : {k6230::CmdAck, k6230::CmdNack, k6230::CmdPing, k6230::CmdReset,
                                   k6230::CmdStatus, k6230::CmdDevType}) {
        EXPECT_TRUE(instrument.SendCommand(command)) << command;
        const auto received = LastCommand();
        EXPECT_EQ(received.id, instrument.GetCommand(command).GetCode());
        EXPECT_TRUE(received.checksumOk);
        EXPECT_EQ(received.payload, "");
    }

    ASSERT_TRUE(instrument.SendSetup());
    auto setup = LastCommand();
    EXPECT_EQ(setup.name, "Setup");
    EXPECT_EQ(setup.fields["dac_start"], 2808u);
    EXPECT_EQ(setup.fields["dac_end"], 350u);
    EXPECT_EQ(setup.fields["dac_step"], 2u);
    EXPECT_EQ(setup.fields["ad_step"], 3u);
    EXPECT_EQ(setup.fields["sweep_trigger"], 199u);
    EXPECT_EQ(setup.fields["sweep_trigger_10us"], 0x00u);
    EXPECT_EQ(setup.fields["sweep_width_cf"], 8u);
    EXPECT_EQ(setup.fields["sweep_width_cf_10us"], 0x40u); // BCD of 40

    ASSERT_TRUE(instrument.ConfigureStim(8.5, 16.7, 0.002, 16.7));
    auto stim = LastCommand();
    EXPECT_EQ(stim.name, "Stim");
    EXPECT_EQ(stim.fields["trigger"], 16u);
    EXPECT_EQ(stim.fields["trigger_10us"], 0x70u);
    EXPECT_EQ(stim.fields["width_count"], 17535u);
    EXPECT_EQ(stim.fields["width_mult"], 2u);
    EXPECT_EQ(stim.fields["interval"], 16u);
    EXPECT_EQ(stim.fields["interval_10us"], 0x70u);
    EXPECT_EQ(stim.fields["dac"], 375u);

    instrument.SetCycleCount(200);
    ASSERT_TRUE(instrument.SendCycle());
    EXPECT_EQ(LastCommand().payload, "C8");
    ASSERT_TRUE(instrument.SendDoStim(3, 4, 5));
    EXPECT_EQ(LastCommand().payload, "030405");
    ASSERT_TRUE(instrument.SendGain());
    EXPECT_EQ(LastCommand().fields["gain"], 7u);

    ASSERT_TRUE(instrument.ConfigureSweep(16, 70, -0.4, 1.3, 1000));
    setup = LastCommand();
    EXPECT_EQ(setup.fields["dac_end"], 22u);
    EXPECT_EQ(setup.fields["dac_step"], 5u);
    EXPECT_EQ(setup.fields["ad_step"], 2u);
    EXPECT_EQ(setup.fields["sweep_trigger"], 16u);
    EXPECT_EQ(setup.fields["sweep_trigger_10us"], 0x70u);
    EXPECT_EQ(instrument.GetSamplesPerSweep(), 556);

    for (auto mode : {&k6230::SendBegin, &k6230::SendIdle, &k6230::SendCondition}) {
        EXPECT_TRUE((instrument.*mode)());
    }
    // Begin streams, and sweep bytes count as an answer: a command may be answered
    // before the instrument has read it.
    ASSERT_TRUE(fscv::test::WaitUntil([&] { return LastCommand().name == "Condition"; }));
    auto names = simulator.Commands();
    EXPECT_EQ(names[names.size() - 3].name, "Begin");
    EXPECT_EQ(names[names.size() - 2].name, "Idle");
    EXPECT_EQ(names[names.size() - 1].name, "Condition");
    for (const auto& command : names)
        EXPECT_TRUE(command.checksumOk) << command.name;
}

// The exact bytes of two packets, seen at the far end of the port without a simulator.
TEST(InstrumentPackets, PingAndCycleOnTheWire)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    auto settings = PortSettings(pty.PortName());
    SerialIOConnection serial(&settings);
    AsyncIOConnection async(&serial);
    k6230 instrument;
    instrument.SetAnswerTimeout(20);
    EXPECT_FALSE(instrument.SetConnection(&async)); // nobody answers Condition
    EXPECT_EQ(pty.Read(8), (std::vector<uint8_t>{0x02, '0', '0', '6', '8', '3', '1', 0x03}));

    instrument.SetAnswerTimeout(2000);
    auto ping =
        std::async(std::launch::async, [&] { return instrument.SendCommand(k6230::CmdPing); });
    EXPECT_EQ(pty.Read(8), (std::vector<uint8_t>{0x02, 0x30, 0x30, 0x30, 0x32, 0x33, 0x44, 0x03}));
    const uint8_t oneByte = 0x55; // any byte answers
    pty.Write(&oneByte, 1);
    EXPECT_TRUE(ping.get());

    instrument.SetCycleCount(200);
    auto cycle = std::async(std::launch::async, [&] { return instrument.SendCycle(); });
    EXPECT_EQ(pty.Read(10),
              (std::vector<uint8_t>{0x02, 0x30, 0x30, 0x36, 0x36, 0x43, 0x38, 0x42, 0x38, 0x03}));
    pty.Write(InstrumentSimulator::BuildPacket(0, ""));
    EXPECT_TRUE(cycle.get());
}

TEST_F(InstrumentOverPty, UnansweredCommandFailsAfterTheTimeOut)
{
    Connect();
    simulator.SetSilent(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(instrument.SendCommand(k6230::CmdPing)); // the full 2000 ms
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(LastCommand().name, "Ping"); // it did go out
}

TEST_F(InstrumentOverPty, TheAnswerWaitEndsAtItsDeadlineOnTheClockNotAfterACountOfPolls)
{
    // On a clock a hundred times faster than real time the 2 s wait is over in about
    // 20 ms; a wait counting 2000 sleeps of 1 ms would still take 2 s or more.
    Connect();
    simulator.SetSilent(true);
    fscv::test::ScaledClock clock(100);
    instrument.SetClockSource(clock.Source());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(instrument.SendCommand(k6230::CmdPing));
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_LT(real.count(), 1500);
    EXPECT_GE(clock.Elapsed().count(), 2000);
}

TEST_F(InstrumentOverPty, RefusedCommandIsAFailure)
{
    Connect();
    simulator.RefuseCommands(true);
    EXPECT_FALSE(instrument.SendCommand(k6230::CmdPing));
    EXPECT_FALSE(instrument.SendCycle());
    simulator.RefuseCommands(false);
    EXPECT_TRUE(instrument.SendCommand(k6230::CmdPing));
}

TEST(InstrumentWithoutConnection, SendsNothing)
{
    k6230 instrument;
    EXPECT_FALSE(instrument.SetConnection(nullptr));
    EXPECT_FALSE(instrument.SendCommand(k6230::CmdPing));
    EXPECT_FALSE(instrument.SendSetup());
    EXPECT_FALSE(instrument.SendStim());
    EXPECT_FALSE(instrument.SendCycle());
    EXPECT_FALSE(instrument.SendGain());
    EXPECT_FALSE(instrument.SendDoStim(1, 1, 1));
    EXPECT_FALSE(instrument.SendBegin());
    EXPECT_FALSE(instrument.SendIdle());
    EXPECT_FALSE(instrument.SendCondition());
    EXPECT_FALSE(instrument.SendContinuous());
    EXPECT_FALSE(instrument.IsContinuous());
}

// What a fresh instrument sends before anyone set anything: the sweep of 818 samples
// from 2808 down to 350, the stimulus it starts with, 200 cycles and gain 7.
TEST_F(InstrumentOverPty, AFreshInstrumentSendsItsStartingSettings)
{
    Connect();
    ASSERT_TRUE(instrument.SendSetup());
    auto setup = LastCommand();
    EXPECT_EQ(setup.name, "Setup");
    EXPECT_EQ(setup.fields["dac_start"], 2808u);
    EXPECT_EQ(setup.fields["dac_end"], 350u);
    EXPECT_EQ(setup.fields["sweep_trigger"], 199u);
    EXPECT_EQ(setup.fields["sweep_width_cf"], 8u);
    EXPECT_EQ(setup.fields["sweep_width_cf_10us"], 0x40u); // BCD of 40
    EXPECT_EQ(simulator.SamplesPerSweep(), 818);
    ASSERT_TRUE(instrument.SendStim());
    auto stim = LastCommand();
    EXPECT_EQ(stim.name, "Stim");
    EXPECT_EQ(stim.fields["trigger"], 16u);
    EXPECT_EQ(stim.fields["interval"], 16u);
    EXPECT_EQ(stim.fields["dac"], 375u);
    EXPECT_EQ(stim.fields["width_count"], 17535u);
    EXPECT_EQ(stim.fields["width_mult"], 2u);
    ASSERT_TRUE(instrument.SendCycle());
    EXPECT_EQ(LastCommand().payload, "C8"); // 200
    ASSERT_TRUE(instrument.SendGain());
    EXPECT_EQ(LastCommand().fields["gain"], 7u);
}

// A fresh instrument reads currents at gain 7 (44.2 nA/V after the 3.3 V, 18-bit ADC),
// puts 0 V of stimulus at the middle code, and finds its sweeps by their stream's name.
TEST(InstrumentDefaults, CurrentsStimulusZeroAndTheSweepStream)
{
    k6230 instrument;
    const DataConverter adc = instrument.GetAdcConverter();
    EXPECT_NEAR(adc.ToValue(0), 0.5 * 3.3 / 262144 / 4.42e-5, 1e-12);
    EXPECT_NEAR(adc.ToValue(1) - adc.ToValue(0), 3.3 / 262144 / 4.42e-5, 1e-12);
    EXPECT_EQ(instrument.GetStimulusDacConverter().ToCode(0.0), 4096);
    EXPECT_EQ(instrument.FindStream("Voltamagrams"), &instrument.GetSweepStream());
    EXPECT_EQ(instrument.GetSweepStream().GetDescription(), "nA");
}

TEST_F(InstrumentOverPty, GainChangesOnlyWhenTheInstrumentTookIt)
{
    Connect();
    ASSERT_TRUE(instrument.SetGainIndex(1));
    simulator.RefuseCommands(true);
    EXPECT_FALSE(instrument.SendGain());
    EXPECT_DOUBLE_EQ(instrument.GetGainValue(), 44200.0);
    EXPECT_DOUBLE_EQ(instrument.GetAdcConverter().Gain(), 4.42e-5);
    simulator.RefuseCommands(false);
    EXPECT_TRUE(instrument.SendGain());
    EXPECT_DOUBLE_EQ(instrument.GetGainValue(), 7250.0);
    EXPECT_DOUBLE_EQ(instrument.GetAdcConverter().Gain(), 7250.0 * 1e-9);
    EXPECT_FALSE(instrument.SetGainIndex(33));
    EXPECT_EQ(instrument.GetGainIndex(), 1);
}

// Settings outside the instrument's range are refused before anything is sent.
TEST_F(InstrumentOverPty, OutOfRangeSettingsAreNeverSent)
{
    Connect();
    const k6230SweepSettings sweepBefore = instrument.GetSweepSettings();
    const k6230StimSettings stimBefore = instrument.GetStimSettings();
    EXPECT_FALSE(instrument.ConfigureSweep(199, 0, -0.4, 1.4, 400)); // 1.4 V wraps the DAC
    EXPECT_EQ(instrument.GetLastSweepResult(), SweepArithmetic::SweepCodeResult::HighOutOfRange);
    EXPECT_FALSE(instrument.ConfigureSweep(199, 0, 1.1, -0.4, 400));
    EXPECT_FALSE(instrument.ConfigureSweep(199, 0, -0.4, 1.1, 50));
    EXPECT_FALSE(instrument.SetSweepCodes(2, 3, 5000, 350, 199, 0));
    EXPECT_FALSE(instrument.ConfigureStim(8.5, 16.7, 0.5, 16.7));    // no multiplier reaches 0.5 s
    EXPECT_FALSE(instrument.ConfigureStim(8.5, 255.0, 0.002, 16.7)); // 255 means no stimulus
    EXPECT_FALSE(instrument.ConfigureStim(8.5, 16.7, 0.002, 300.0));
    EXPECT_FALSE(instrument.SendDoStim(300, 1, 1));
    EXPECT_FALSE(instrument.SendDoStim(1, -1, 1));
    EXPECT_TRUE(simulator.Commands().empty());
    EXPECT_EQ(instrument.GetSweepSettings().dac_end, sweepBefore.dac_end);
    EXPECT_EQ(instrument.GetStimSettings().width_count, stimBefore.width_count);

    // A 10-us part of 100 carries into the milliseconds instead of losing a digit.
    ASSERT_TRUE(instrument.ConfigureStim(12.0, 16.96, 0.002, 16.96));
    auto stim = LastCommand();
    EXPECT_EQ(stim.fields["interval"], 17u);
    EXPECT_EQ(stim.fields["interval_10us"], 0u);
    EXPECT_EQ(stim.fields["dac"], 0u); // level above the DAC: clamped to its top, not wrapped
    k6230StimSettings noStim = instrument.GetStimSettings();
    noStim.trigger = 255;
    ASSERT_TRUE(instrument.SetStimSettings(noStim));
    ASSERT_TRUE(instrument.SendStim());
    EXPECT_EQ(LastCommand().fields["trigger"], 255u);
}

TEST_F(InstrumentOverPty, ContinuousSweepsArePublishedIntact)
{
    Connect();
    simulator.SetFramePeriodMs(5);
    ASSERT_TRUE(instrument.SendContinuous());
    EXPECT_TRUE(instrument.IsContinuous());
    ASSERT_TRUE(recorder.WaitForSweeps(20, 5000));
    // A command during streaming is answered (its reply comes between frames).
    EXPECT_TRUE(instrument.SendCommand(k6230::CmdPing));
    ASSERT_TRUE(instrument.SendCondition());
    EXPECT_FALSE(instrument.IsContinuous());
    const std::vector<int> ids = recorder.Ids();
    for (size_t i = 1; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], (ids[i - 1] + 1) % 256) << i;
    EXPECT_TRUE(recorder.AllIntact());
    EXPECT_EQ(instrument.GetFrameStatistics().lostCycles, 0u);
}

// Damaged frames and a skipped cycle id, written in random small pieces: nothing
// corrupt is published and the lost ids show in the statistics.
TEST_F(InstrumentOverPty, DamagedStreamInSmallPieces)
{
    Connect();
    simulator.SetFramePeriodMs(4);
    simulator.SetRandomChunks(9, 7);
    ASSERT_TRUE(instrument.SendContinuous());
    ASSERT_TRUE(recorder.WaitForSweeps(3, 5000));
    for (Garble garble :
         {Garble::CutShort, Garble::WrongTrailer, Garble::CorruptHeader, Garble::GarbageBefore})
        simulator.GarbleNextFrame(garble);
    simulator.SkipCycleIds(2);
    ASSERT_TRUE(simulator.WaitForFrames(simulator.FramesSent() + 10, 5000));
    ASSERT_TRUE(recorder.WaitForSweeps(10, 5000));
    ASSERT_TRUE(instrument.SendIdle());
    EXPECT_TRUE(recorder.AllIntact());
    const SweepFrameStatistics stats = instrument.GetFrameStatistics();
    EXPECT_GE(stats.framesRejected + stats.bytesDiscarded, 3u);
    EXPECT_EQ(stats.lostCycles, 5u); // three damaged frames and two skipped ids
    EXPECT_EQ(stats.cycleGaps, 1u);
}

// Frames whose only word is the reference hold no sweep: none of them is published, and
// the sweeps after them report their ids lost.
TEST_F(InstrumentOverPty, FramesWithoutSamplesAreNotPublishedButCountedLost)
{
    Connect();
    simulator.SetFramePeriodMs(4);
    ASSERT_TRUE(instrument.SendContinuous());
    ASSERT_TRUE(recorder.WaitForSweeps(3, 5000));
    simulator.GarbleNextFrame(Garble::NoSamples);
    simulator.GarbleNextFrame(Garble::NoSamples);
    ASSERT_TRUE(simulator.WaitForFrames(simulator.FramesSent() + 6, 5000));
    ASSERT_TRUE(recorder.WaitForSweeps(6, 5000));
    ASSERT_TRUE(instrument.SendIdle());
    EXPECT_TRUE(recorder.AllIntact()) << "a frame without samples was published";
    const SweepFrameStatistics stats = instrument.GetFrameStatistics();
    EXPECT_EQ(stats.emptyFrames, 2u);
    EXPECT_EQ(stats.lostCycles, 2u);
    EXPECT_EQ(stats.cycleGaps, 1u);
}

// In continuous mode a link that falls silent is reconnected by the connection; the
// instrument then re-sends Stim, Setup and Continuous and the sweeps come back.
TEST_F(InstrumentOverPty, ReconnectAfterThePortWasClosedAndReopened)
{
    Connect();
    async.SetSilenceTimeout(300);
    simulator.SetFramePeriodMs(5);
    ASSERT_TRUE(instrument.SendContinuous());
    ASSERT_TRUE(recorder.WaitForSweeps(5, 5000));
    simulator.ClearCommands();

    simulator.DropLink();
    // The worker writes the three without waiting for answers only it could deliver:
    // waiting would space them a whole poll limit (2 s) apart.
    ASSERT_TRUE(simulator.WaitForCommands(3, 3000));
    const auto commands = simulator.Commands();
    EXPECT_EQ(commands[0].name, "Stim");
    EXPECT_EQ(commands[1].name, "Setup");
    EXPECT_EQ(commands[2].name, "Continuous");
    recorder.Clear();
    ASSERT_TRUE(recorder.WaitForSweeps(5, 5000));
    EXPECT_TRUE(recorder.AllIntact());
    ASSERT_TRUE(instrument.SendCondition());
}

// After Begin, Idle or Condition the connection no longer reconnects on silence (a
// reconnect after Idle, which leaves the flag, would re-send Continuous). The silence is
// measured on a clock the test moves, so that a slow switch-over on a loaded machine
// cannot itself be a silence; the clock then jumps far past the time-out.
TEST_F(InstrumentOverPty, NoResendOutsideContinuousMode)
{
    Connect();
    async.SetClockSource(silenceClock.Source());
    async.SetSilenceTimeout(100);
    simulator.SetFramePeriodMs(5);
    const struct
    {
        const char* name;
        bool (k6230::*send)();
        bool continuousAfter;
    } modes[] = {
        {"Idle", &k6230::SendIdle, true}, // Idle leaves the flag
        {"Begin", &k6230::SendBegin, false},
        {"Condition", &k6230::SendCondition, false},
    };
    for (const auto& mode : modes) {
        ASSERT_TRUE(instrument.SendContinuous()) << mode.name;
        ASSERT_TRUE(recorder.WaitForSweeps(recorder.Ids().size() + 1, 5000)) << mode.name;
        ASSERT_TRUE((instrument.*mode.send)()) << mode.name;
        EXPECT_EQ(instrument.IsContinuous(), mode.continuousAfter) << mode.name;
        // Sweep bytes count as an answer, so the command may be answered before the
        // instrument has read it.
        ASSERT_TRUE(fscv::test::WaitUntil([&] { return LastCommand().name == mode.name; }))
            << mode.name;
        simulator.ClearCommands();
        silenceClock.Advance(std::chrono::minutes(1));
        // Time itself must pass: a worker left watching for silence would wake within a
        // silence time-out of real time and resend; one that is not has no loop to count.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        std::string sent;
        for (const auto& command : simulator.Commands())
            sent += command.name + " ";
        EXPECT_EQ(sent, "") << mode.name;
    }
}

// The same protocol over a loopback TCP socket, including a dropped and re-made link.
TEST(InstrumentOverLoopback, SweepsAndReconnect)
{
    auto simulator = InstrumentSimulator::ListenOnLoopback();
    ASSERT_NE(simulator->Port(), 0);
    wxSocketIOConnectionSettings settings("127.0.0.1", simulator->Port());
    wxSocketIOConnection socket(&settings);
    ASSERT_TRUE(socket.IsOpen()) << socket.GetErrorText();
    AsyncIOConnection async(&socket);
    async.SetSilenceTimeout(300);
    k6230 instrument;
    instrument.SetAnswerTimeout(200);
    SweepRecorder recorder(instrument);
    instrument.AddListener(&recorder, "ALL");

    ASSERT_TRUE(instrument.SetConnection(&async));
    simulator->SetFramePeriodMs(5);
    ASSERT_TRUE(instrument.SendContinuous());
    ASSERT_TRUE(recorder.WaitForSweeps(5, 5000));
    simulator->ClearCommands();

    simulator->DropLink();
    ASSERT_TRUE(simulator->WaitForCommands(3, 5000));
    EXPECT_EQ(simulator->Commands()[2].name, "Continuous");
    recorder.Clear();
    ASSERT_TRUE(recorder.WaitForSweeps(5, 5000));
    EXPECT_TRUE(recorder.AllIntact());
    instrument.SendCondition();
    instrument.RemoveListener(&recorder);
    instrument.SetConnection(nullptr);
}

} // namespace
