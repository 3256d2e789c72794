// The sweep-stimulation-sweep panel on a real window, starting a run on the
// simulated instrument.

#include "voltammetry/SweepStimSweepControlPanel.h"

#include "tests/support/WindowCapture.h"
#include "tests/voltammetry/PanelTestRig.h"
#include "tests/support/ThreadWakeups.h"
#include "tests/support/WaitUntil.h"
#include "voltammetry/LiveSweepIntake.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/SweepStimSweepInstrumentSteps.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"

#include <wx/statbox.h>

#include <chrono>
#include <thread>

using namespace fscv::test;

namespace {

class SweepStimSweepPanelTest : public PanelTestRig
{
protected:
    void SetUp() override
    {
        PanelTestRig::SetUp();
        panel = new SweepStimSweepControlPanel(frame);
        panel->SetInstrument(&instrument);
        Show(panel);
    }
    // Waits (pumping events) until the panel's thread has seen the phase.
    bool WaitForPhase(SweepStimSweepPhase phase)
    {
        return fscv::test::WaitUntil([&] { return panel->GetSequencer().GetPhase() == phase; });
    }
    SweepStimSweepControlPanel* panel = nullptr;
};

} // namespace

TEST_F(SweepStimSweepPanelTest, LayoutHoldsTheCountsAndTheStimulationPanel)
{
    for (const char* label : {"Sweeps", "Sweep 1 #cycles", "Stim #cycles", "Sweep 2 #cycles",
                              "k6230_StimControlPanel", "Stim Width (us)"})
        EXPECT_NE(FindChild(panel, label), nullptr) << label;
    const struct
    {
        wxSpinCtrl* spin;
        int id;
        int value;
    } spins[] = {
        {panel->m_Sweep1Spin, 0, 70}, {panel->m_StimSpin, 1, 15}, {panel->m_Sweep2Spin, 2, 200}};
    for (const auto& s : spins) {
        EXPECT_EQ(s.spin->GetId(), s.id);
        EXPECT_EQ(s.spin->GetValue(), s.value);
        EXPECT_EQ(s.spin->GetMin(), 1);
        EXPECT_EQ(s.spin->GetMax(), 254);
    }
    EXPECT_EQ(panel->m_StimPanel->GetInstrument(), &instrument);
    EXPECT_TRUE(panel->IsThreadRunning());
    EXPECT_STREQ(SweepStimSweepControlPanel::kSweep1Key, "FSCV::SweepStimSweep::Sweep1");
    EXPECT_STREQ(SweepStimSweepControlPanel::kStimKey, "FSCV::SweepStimSweep::Stim");
    EXPECT_STREQ(SweepStimSweepControlPanel::kSweep2Key, "FSCV::SweepStimSweep::Sweep2");

    SweepStimSweepCounts counts;
    counts.sweep1 = 5;
    counts.stim = 300; // beyond the spin's range
    counts.sweep2 = 7;
    panel->SetCounts(counts);
    EXPECT_EQ(panel->GetCounts().sweep1, 5);
    EXPECT_EQ(panel->GetCounts().stim, 254);
    EXPECT_EQ(panel->GetCounts().sweep2, 7);
}

// Cycle from the control panel's spin, Setup, Stim, the ring, then DoStim with
// the three counts, as the instrument receives them.
TEST_F(SweepStimSweepPanelTest, StartRunSendsTheSequenceAndResizesTheRing)
{
    auto* controlPanel = new k6230_ControlPanel(frame);
    controlPanel->Hide(); // only its cycle spin and sweep panel are used
    controlPanel->SetDevice(&instrument);
    controlPanel->m_CycleSpin->SetValue(12);
    Connect();
    SweepProcessor processor;
    LiveSweepIntake intake(instrument, processor);
    double markers[2] = {-1, -1};
    SweepStimSweepInstrumentSteps steps(instrument, controlPanel, *panel->m_StimPanel, &intake,
                                        [&](double start, double end) {
                                            markers[0] = start;
                                            markers[1] = end;
                                        });
    SweepStimSweepCounts counts;
    counts.sweep1 = 3;
    counts.stim = 2;
    counts.sweep2 = 4;
    panel->SetCounts(counts);
    simulator.SetFramePeriodMs(1e6); // no frames during the test
    ASSERT_EQ(panel->StartRun(steps), SweepStimSweepStart::Started);
    ASSERT_TRUE(simulator.WaitForCommands(4, 2000));

    auto commands = simulator.Commands();
    ASSERT_EQ(CommandNames(), (std::vector<std::string>{"Cycle", "Setup", "Stim", "DoStim"}));
    EXPECT_EQ(commands[0].fields["count"], 12u);
    EXPECT_EQ(commands[2].fields["trigger"], 16u);
    EXPECT_EQ(commands[3].payload, "030204");
    EXPECT_EQ(commands[3].fields["sweep1"], 3u);
    EXPECT_EQ(commands[3].fields["stim"], 2u);
    EXPECT_EQ(commands[3].fields["sweep2"], 4u);
    EXPECT_TRUE(messages.boxes.empty());
    {
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetRing().GetSize(), 9);
    }
    const double period = processor.GetSweepPeriod();
    EXPECT_NEAR(markers[0], 3 * period, 1e-6);
    EXPECT_NEAR(markers[1], 5 * period, 1e-6);

    // The intake's counts, from another thread, move the run through its phases.
    EXPECT_EQ(panel->GetSequencer().GetPhase(), SweepStimSweepPhase::Sweep1);
    std::thread worker([&] { panel->ReportSweepCount(4); });
    worker.join();
    // The panel's thread wakes once per report it sees; reports that come before it
    // wakes are seen together, so each is waited for.
    EXPECT_TRUE(WaitForPhase(SweepStimSweepPhase::Stim));
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return panel->GetConsumedReports() >= 1u; }));
    panel->ReportSweepCount(9);
    EXPECT_TRUE(WaitForPhase(SweepStimSweepPhase::Rest));
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return panel->GetConsumedReports() >= 2u; }));
}

TEST_F(SweepStimSweepPanelTest, AFailedCommandStopsTheRunBeforeDoStim)
{
    Connect();
    SweepStimSweepInstrumentSteps steps(instrument, nullptr, *panel->m_StimPanel, nullptr);
    // A closed connection: nothing can be sent, and the run does not start.
    instrument.SetConnection(nullptr);
    EXPECT_EQ(panel->StartRun(steps), SweepStimSweepStart::CycleOrSweepFailed);
    EXPECT_EQ(panel->GetSequencer().GetPhase(), SweepStimSweepPhase::Rest);

    ASSERT_TRUE(instrument.SetConnection(&async));
    ASSERT_TRUE(simulator.WaitForCommands(1, 2000));
    simulator.ClearCommands();
    // Refused by the instrument: the run stops at its first command.
    simulator.RefuseCommands(true);
    EXPECT_EQ(panel->StartRun(steps), SweepStimSweepStart::CycleOrSweepFailed);
    simulator.RefuseCommands(false);
    ASSERT_TRUE(simulator.WaitForCommands(1, 2000));
    EXPECT_EQ(CommandNames(), std::vector<std::string>{"Cycle"});
    EXPECT_EQ(panel->GetSequencer().GetPhase(), SweepStimSweepPhase::Rest);
}

// The destructor detaches the instrument and joins the thread before the
// child windows go; reports from another thread up to then are harmless.
TEST_F(SweepStimSweepPanelTest, DestroyingThePanelStopsItsThread)
{
    for (int i = 0; i < 5; ++i) {
        auto* extra = new SweepStimSweepControlPanel(frame);
        extra->SetInstrument(&instrument);
        std::thread worker([extra] {
            for (int n = 1; n <= 100; ++n)
                extra->ReportSweepCount(n);
        });
        worker.join();
        EXPECT_TRUE(extra->IsThreadRunning());
        delete extra;
    }
    PumpEvents();
}

TEST_F(SweepStimSweepPanelTest, ItsThreadSleepsUntilASweepIsReported)
{
    // A thread that looked for sweeps every millisecond would wake about 300 times.
    const auto before = ThreadIds();
    auto* extra = new SweepStimSweepControlPanel(frame);
    const auto thread = ThreadsStartedSince(before);
    ASSERT_EQ(thread.size(), 1u);
    EXPECT_LE(WakeupsDuring(thread, std::chrono::milliseconds(300)), 5);
    extra->ReportSweepCount(1);
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return extra->GetConsumedReports() == 1u; }));
    delete extra;
}

TEST_F(SweepStimSweepPanelTest, TabGoesDownTheCountsIntoTheStimulationFields)
{
    fscv::test::SaveWindowPng(frame, "sweep_stim_sweep_panel");
    k6230_StimControlPanel* stim = panel->m_StimPanel;
    const std::vector<wxWindow*> expected = {panel->m_StimSpin,
                                             panel->m_Sweep2Spin,
                                             stim->m_WidthField->GetTextCtrl(),
                                             stim->m_PeriodField->GetTextCtrl(),
                                             stim->m_StartDelayField->GetTextCtrl(),
                                             stim->m_MultiplierField->GetTextCtrl()};
    const std::vector<wxWindow*> order =
        fscv::test::TabOrderFrom(panel->m_Sweep1Spin, static_cast<int>(expected.size()));
    EXPECT_EQ(order, expected);
    const std::pair<wxWindow*, wxWindow*> rows[] = {{panel->m_Sweep1Label, panel->m_Sweep1Spin},
                                                    {panel->m_Sweep2Label, panel->m_Sweep2Spin}};
    for (const auto& row : rows)
        EXPECT_NEAR(row.first->GetScreenPosition().y + row.first->GetSize().y / 2,
                    row.second->GetScreenPosition().y + row.second->GetSize().y / 2, 1);
}
