// The simulated instrument as a newcomer meets it (scripts/simulator): its sweeps, read
// through the program's own decoding, conversion and processing, look like fast-scan
// voltammetry at a carbon-fibre electrode, whatever sweep and gain the program set.

#include "core/CoreVariable.h"
#include "core/DataStreamListener.h"
#include "core/rzMutex.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SimulatedElectrode.h"
#include "voltammetry/SweepFrameAssembler.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

using fscv::test::InstrumentSimulator;
using fscv::test::PtyPair;
using fscv::test::SimulatedElectrode;

namespace {

// The sample of the rising leg nearest the potential.
int RisingSampleAt(const SimulatedElectrode::Sweep& sweep, double volts)
{
    int best = 0;
    for (int k = 0; k < sweep.samples && SimulatedElectrode::IsRising(sweep, k); ++k)
        if (std::fabs(SimulatedElectrode::SamplePotential(sweep, k) - volts)
            < std::fabs(SimulatedElectrode::SamplePotential(sweep, best) - volts))
            best = k;
    return best;
}

// The sweep of the instrument's settings, as the simulator reads its Setup.
SimulatedElectrode::Sweep SweepOf(const k6230SweepSettings& settings)
{
    SimulatedElectrode::Sweep sweep;
    sweep.dacStart = settings.dac_start;
    sweep.dacEnd = settings.dac_end;
    sweep.dacStep = settings.dac_step;
    sweep.adStep = settings.ad_step;
    sweep.samples = InstrumentSimulator::SamplesFromSetup(sweep.dacStart, sweep.dacEnd,
                                                          sweep.dacStep, sweep.adStep);
    return sweep;
}

std::vector<float> Decode(const std::vector<uint8_t>& frame, const DataConverter& adc)
{
    std::vector<float> currents;
    SweepFrameAssembler assembler([&currents](const DecodedSweep& sweep) {
        currents.assign(sweep.currents, sweep.currents + sweep.sampleCount);
    });
    assembler.SetConverter(adc);
    assembler.Append(frame.data(), frame.size());
    return currents;
}

} // namespace

// A minute of sweeps at the instrument's default settings, as the program decodes and
// processes them with its defaults: a background of about a microampere each way, and
// after background subtraction release events at +0.6 V that rise within a second and
// decay over a few seconds, every 10 to 20 s, with the dopamine pair (oxidation near
// +0.6 V going up, reduction near -0.2 V coming back) in the voltammogram at each peak.
TEST(SimulatedVoltammetry, TheProgramSeesABackgroundAndDopamineReleases)
{
    const k6230 instrument;
    const k6230SweepSettings settings = instrument.GetSweepSettings();
    const SimulatedElectrode::Sweep sweep = SweepOf(settings);
    ASSERT_EQ(sweep.samples, 818);
    const double period = (settings.sweep_trigger + settings.sweep_trigger_10us * 0.01) * 1e-3;
    const int slots = int(60.0 / period);

    SweepProcessor processor;
    processor.SetVoltages(settings.low_voltage, settings.high_voltage);
    ASSERT_TRUE(processor.SetSamplesPerSweep(sweep.samples));
    processor.SetSweepPeriod(period);
    processor.SetSweepCount(slots);
    processor.UpdateSweepTimes(rzHighTime(1000, 0.0));

    SimulatedElectrode electrode(7);
    std::vector<double> model;
    for (int i = 0; i < slots; ++i) {
        electrode.Currents(sweep, i * period, model);
        std::vector<int32_t> codes(model.size());
        for (size_t k = 0; k < model.size(); ++k)
            codes[k] = SimulatedElectrode::CodeForCurrent(model[k], instrument.GetGainValue());
        const std::vector<float> currents =
            Decode(InstrumentSimulator::BuildFrameOfCodes(uint8_t(i), codes),
                   instrument.GetAdcConverter());
        ASSERT_EQ(currents.size(), size_t(sweep.samples)) << "sweep " << i;
        // The program reads the currents simulated, to the ADC's resolution (0.29 nA).
        for (int k = 0; k < sweep.samples; ++k)
            ASSERT_NEAR(currents[size_t(k)], model[size_t(k)], 0.2) << "sweep " << i << " " << k;
        processor.GetRing().Slot(i).samples.Assign(currents.data(), uint32_t(currents.size()));
    }

    // The charging background: a few hundred nA to a few uA, positive going up and
    // negative coming back, away from the turns.
    {
        const SweepSamples& first = processor.GetRing().Slot(0).samples;
        for (int k = 60; k < sweep.samples; k += 20) {
            const double e = SimulatedElectrode::SamplePotential(sweep, k);
            const bool rising = SimulatedElectrode::IsRising(sweep, k);
            if (!rising && e > 0.95)
                continue; // the turn
            const double signedCurrent =
                rising ? first.Get(uint32_t(k)).re : -first.Get(uint32_t(k)).re;
            EXPECT_GT(signedCurrent, 300.0) << "sample " << k << " at " << e << " V";
            EXPECT_LT(signedCurrent, 5000.0) << "sample " << k << " at " << e << " V";
        }
    }

    // The default processing, with the background taken from the first second.
    ASSERT_TRUE(processor.SetBackgroundFromSelection(0, 5));
    processor.ReprocessAllSweeps(false);
    processor.SetTracePotential(0.6);
    std::vector<double> trace;
    {
        rzMutexLocker lock(processor.GetLock());
        processor.RefreshTimePlot();
        trace = processor.GetTraceCurrents();
    }
    // Review draws the slots the inter-sweep average can fill.
    const int drawn = slots - (processor.GetAverageCount() - 1);
    ASSERT_EQ(trace.size(), size_t(drawn));
    // Each sweep at +0.6 V less the background, without the processing.
    const size_t at = size_t(RisingSampleAt(sweep, 0.6));
    const ComplexArray background = processor.GetBackground();
    std::vector<double> subtracted;
    for (int i = 0; i < slots; ++i)
        subtracted.push_back(processor.GetRing().Slot(i).samples.Get(uint32_t(at)).re
                             - background.Get(uint32_t(at)).re);

    // Events: local maxima above 8 nA, each the highest within 4 s around it.
    const int window = int(4.0 / period);
    std::vector<int> peaks;
    for (int i = 0; i < drawn; ++i) {
        const int from = std::max(0, i - window);
        const int to = std::min(drawn - 1, i + window);
        if (trace[size_t(i)] > 8.0
            && trace[size_t(i)] == *std::max_element(trace.begin() + from, trace.begin() + to + 1))
            peaks.push_back(i);
    }
    ASSERT_GE(peaks.size(), 3u) << "release events in a minute";
    ASSERT_LE(peaks.size(), 6u);
    for (size_t p = 0; p < peaks.size(); ++p) {
        const int peak = peaks[p];
        SCOPED_TRACE(testing::Message() << "event at " << peak * period << " s");
        const double height = trace[size_t(peak)];
        EXPECT_GE(height, 10.0);
        EXPECT_LE(height, 50.0);
        if (p > 0) {
            const double apart = (peak - peaks[p - 1]) * period;
            EXPECT_GE(apart, 9.0);
            EXPECT_LE(apart, 21.0);
        }
        // The transient itself, before the five-sweep average smooths it: from a tenth
        // of its height to its top within a second, below a third of it five seconds on.
        int top = peak;
        for (int i = std::max(0, peak - window); i <= std::min(slots - 1, peak + window); ++i)
            if (subtracted[size_t(i)] > subtracted[size_t(top)])
                top = i;
        const double transient = subtracted[size_t(top)];
        int rise = top;
        while (rise > 0 && subtracted[size_t(rise)] > 0.1 * transient)
            --rise;
        EXPECT_LE((top - rise) * period, 1.0);
        const int later = top + int(5.0 / period);
        if (later < slots) {
            EXPECT_LT(subtracted[size_t(later)], transient / 3.0);
        }

        // The voltammogram at the top: the pair where dopamine has it.
        const SweepLine& line = processor.GetRing().Slot(peak).secondLine;
        int oxidation = 0;
        int reduction = 0;
        for (int k = 0; k < sweep.samples; ++k) {
            if (SimulatedElectrode::IsRising(sweep, k)) {
                if (line.Get(uint32_t(k)).re > line.Get(uint32_t(oxidation)).re)
                    oxidation = k;
            } else if (reduction == 0
                       || line.Get(uint32_t(k)).re < line.Get(uint32_t(reduction)).re) {
                reduction = k;
            }
        }
        EXPECT_NEAR(SimulatedElectrode::SamplePotential(sweep, oxidation), 0.6, 0.1);
        EXPECT_NEAR(SimulatedElectrode::SamplePotential(sweep, reduction), -0.2, 0.1);
        EXPECT_LT(line.Get(uint32_t(reduction)).re, -0.3 * height);
    }

    // The background drifts too slowly to hide the events in a minute.
    EXPECT_GT(*std::min_element(trace.begin(), trace.end()), -8.0);
}

namespace {

// Keeps the currents of the sweeps the instrument publishes.
class SweepKeeper : public DataStreamListener
{
public:
    explicit SweepKeeper(k6230& instrument) : m_instrument(instrument) {}

    void OnDataStreamEvent(DataStreamEvent* event) override
    {
        if (event->type != DSE_DATA)
            return;
        const auto* header = static_cast<const CoreVariable*>(event->data);
        const float* currents = *static_cast<const float* const*>(header->GetData());
        const int n = m_instrument.GetSamplesPerSweep();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sweeps.emplace_back(currents, currents + n);
        m_changed.notify_all();
    }
    bool WaitForSweeps(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return m_sweeps.size() >= count; });
    }
    std::vector<std::vector<float>> Sweeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sweeps;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sweeps.clear();
    }

private:
    k6230& m_instrument;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<float>> m_sweeps;
};

class SimulatedVoltammetryOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(serial.IsOpen()) << serial.GetErrorText();
        simulator.SetSweepShape(InstrumentSimulator::SweepShape::Voltammetry);
        instrument.AddListener(&keeper, "ALL");
        ASSERT_TRUE(instrument.SetConnection(&async));
    }
    void TearDown() override
    {
        instrument.SendCondition();
        instrument.SetConnection(nullptr);
        instrument.RemoveListener(&keeper);
    }
    // The sweep the instrument holds, as the simulator reads its Setup.
    SimulatedElectrode::Sweep HeldSweep() const
    {
        const SimulatedElectrode::Sweep sweep = SweepOf(instrument.GetSweepSettings());
        EXPECT_EQ(sweep.samples, instrument.GetSamplesPerSweep());
        return sweep;
    }

    PtyPair pty;
    InstrumentSimulator simulator{pty};
    SerialIOConnectionSettings settings{
        pty.PortName(),         115200, 8, SerialStopBits_One, SerialParity_None,
        SerialFlowControl_None, 0};
    SerialIOConnection serial{&settings};
    AsyncIOConnection async{&serial};
    k6230 instrument;
    SweepKeeper keeper{instrument};
};

} // namespace

// The program reads the background the electrode gives at the sweep it sent (the
// charging current grows with the scan rate) and whatever gain it set: the simulator
// codes its currents through the same gain.
TEST_F(SimulatedVoltammetryOverPty, CurrentsFollowTheSweepAndGainTheProgramSent)
{
    struct Case
    {
        double slope;
        double high;
        int gainIndex; // 0: the gain value before any gain command
    };
    const Case cases[] = {{400.0, 1.1, 0}, {1000.0, 1.3, 10}, {400.0, 1.0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.slope << " V/s up to " << c.high << " V, gain " << c.gainIndex);
        ASSERT_TRUE(instrument.SendCondition());
        ASSERT_TRUE(instrument.ConfigureSweep(100, 0, -0.4, c.high, c.slope));
        if (c.gainIndex > 0) {
            ASSERT_TRUE(instrument.SetGainIndex(uint8_t(c.gainIndex)));
            ASSERT_TRUE(instrument.SendGain());
        }
        keeper.Clear();
        ASSERT_TRUE(instrument.SendContinuous());
        ASSERT_TRUE(keeper.WaitForSweeps(3));
        const std::vector<float> got = keeper.Sweeps()[2];
        const SimulatedElectrode::Sweep sweep = HeldSweep();
        ASSERT_EQ(got.size(), size_t(sweep.samples));
        std::vector<double> background;
        SimulatedElectrode::Background(sweep, background);
        // The drift and the noise stay within a percent and a few nA (no release yet).
        for (int k = 0; k < sweep.samples; ++k)
            ASSERT_NEAR(got[size_t(k)], background[size_t(k)],
                        0.01 * std::fabs(background[size_t(k)]) + 3.0)
                << "sample " << k;
        const int middle = RisingSampleAt(sweep, 0.3);
        EXPECT_NEAR(background[size_t(middle)], 2.5 * c.slope, 0.3 * 2.5 * c.slope);
    }
}

// A stimulation releases dopamine once its first sweeps are done: the current at
// +0.6 V rises by tens of nA within a second of the stimulation and not before.
TEST_F(SimulatedVoltammetryOverPty, AStimulationReleasesDopamine)
{
    ASSERT_TRUE(instrument.SendDoStim(5, 5, 10));
    ASSERT_TRUE(keeper.WaitForSweeps(20));
    const std::vector<std::vector<float>> sweeps = keeper.Sweeps();
    const size_t k = size_t(RisingSampleAt(HeldSweep(), 0.6));
    std::vector<double> rise;
    for (const std::vector<float>& sweep : sweeps)
        rise.push_back(sweep[k] - sweeps[0][k]);
    for (int i = 0; i < 5; ++i)
        EXPECT_LT(std::fabs(rise[size_t(i)]), 3.0) << "sweep " << i << " before the stimulation";
    const auto top = std::max_element(rise.begin(), rise.end());
    EXPECT_GE(*top, 20.0);
    EXPECT_LE(*top, 60.0);
    const double secondsAfter = (std::distance(rise.begin(), top) - 5) * 0.199;
    EXPECT_GT(secondsAfter, 0.0);
    EXPECT_LE(secondsAfter, 1.2);
}
