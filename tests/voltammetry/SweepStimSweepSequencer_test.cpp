// The sweep-stimulation-sweep run's logic without a window: counts, the start
// sequence and where it stops, and the phases followed from reported sweeps.

#include "voltammetry/SweepStimSweepSequencer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Phase = SweepStimSweepPhase;

// Records the steps in order; fails the one named in `failAt`.
class RecordingSteps : public SweepStimSweepRunSteps
{
public:
    explicit RecordingSteps(std::string failAt = "") : m_FailAt(std::move(failAt)) {}
    bool SendCycleAndSweep() override { return Step("cycle"); }
    bool ApplyStim() override { return Step("stim"); }
    bool PrepareRing(int slots) override { return Step("ring " + std::to_string(slots)); }
    void SetStimMarkers(int start, int end) override
    {
        Step("markers " + std::to_string(start) + " " + std::to_string(end));
    }
    bool SendDoStim(int a, int b, int c) override
    {
        return Step("dostim " + std::to_string(a) + " " + std::to_string(b) + " "
                    + std::to_string(c));
    }
    std::vector<std::string> steps;

private:
    bool Step(const std::string& step)
    {
        steps.push_back(step);
        return step.rfind(m_FailAt, 0) != 0 || m_FailAt.empty();
    }
    std::string m_FailAt;
};

SweepStimSweepCounts Counts(int a, int b, int c)
{
    SweepStimSweepCounts counts;
    counts.sweep1 = a;
    counts.stim = b;
    counts.sweep2 = c;
    return counts;
}

} // namespace

TEST(SweepStimSweepCountsTest, TotalAndRange)
{
    EXPECT_EQ(Counts(70, 15, 200).TotalSweeps(), 285);
    EXPECT_TRUE(SweepStimSweepCounts().IsValid());
    EXPECT_TRUE(Counts(1, 1, 1).IsValid());
    EXPECT_TRUE(Counts(254, 254, 254).IsValid());
    // 255 would not fit the instrument's counted byte; 0 makes an empty phase.
    for (const auto& bad : {Counts(0, 15, 200), Counts(70, 255, 200), Counts(70, 15, -1)})
        EXPECT_FALSE(bad.IsValid());
}

TEST(SweepStimSweepSequencerTest, PhaseAfterReceivedSweeps)
{
    const SweepStimSweepCounts counts; // 70, 15, 200
    const struct
    {
        int received;
        Phase phase;
    } cases[] = {
        {-3, Phase::Sweep1},  {0, Phase::Sweep1}, {69, Phase::Sweep1},
        {70, Phase::Stim},    {84, Phase::Stim},  {85, Phase::Sweep2},
        {284, Phase::Sweep2}, {285, Phase::Rest}, {1000, Phase::Rest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SweepStimSweepSequencer::PhaseAfter(c.received, counts), c.phase) << c.received;
}

TEST(SweepStimSweepSequencerTest, StartSendsInOrderAndStopsAtTheFirstFailure)
{
    {
        SweepStimSweepSequencer sequencer;
        RecordingSteps steps;
        EXPECT_EQ(sequencer.StartRun(Counts(3, 2, 4), steps), SweepStimSweepStart::Started);
        EXPECT_EQ(steps.steps, (std::vector<std::string>{"cycle", "stim", "ring 9", "markers 3 5",
                                                         "dostim 3 2 4"}));
        EXPECT_EQ(sequencer.GetPhase(), Phase::Sweep1);
    }
    const struct
    {
        const char* failAt;
        SweepStimSweepStart result;
        size_t stepsTaken;
    } cases[] = {
        {"cycle", SweepStimSweepStart::CycleOrSweepFailed, 1},
        {"stim", SweepStimSweepStart::StimFailed, 2},
        {"ring", SweepStimSweepStart::RingFailed, 3},
        {"dostim", SweepStimSweepStart::DoStimFailed, 5},
    };
    for (const auto& c : cases) {
        SweepStimSweepSequencer sequencer;
        RecordingSteps steps(c.failAt);
        EXPECT_EQ(sequencer.StartRun(Counts(3, 2, 4), steps), c.result) << c.failAt;
        EXPECT_EQ(steps.steps.size(), c.stepsTaken) << c.failAt;
        EXPECT_EQ(sequencer.GetPhase(), Phase::Rest) << c.failAt;
        EXPECT_STRNE(SweepStimSweepSequencer::StartFailureText(c.result), "");
    }
    SweepStimSweepSequencer sequencer;
    RecordingSteps steps;
    EXPECT_EQ(sequencer.StartRun(Counts(0, 2, 4), steps), SweepStimSweepStart::InvalidCounts);
    EXPECT_TRUE(steps.steps.empty());
}

TEST(SweepStimSweepSequencerTest, FollowsTheRunFromReportedCounts)
{
    SweepStimSweepSequencer sequencer;
    // Sweeps of an earlier run are the base, not part of this one.
    sequencer.ReportSweepCount(40);
    EXPECT_TRUE(sequencer.WaitForNewSweep(0));
    EXPECT_FALSE(sequencer.WaitForNewSweep(0)); // the flag was consumed
    RecordingSteps steps;
    ASSERT_EQ(sequencer.StartRun(Counts(2, 1, 2), steps), SweepStimSweepStart::Started);

    const Phase expected[] = {Phase::Sweep1, Phase::Stim, Phase::Sweep2, Phase::Sweep2,
                              Phase::Rest};
    for (int i = 1; i <= 5; ++i) {
        sequencer.ReportSweepCount(40 + i);
        ASSERT_TRUE(sequencer.WaitForNewSweep(0));
        EXPECT_EQ(sequencer.GetSweepsInRun(), i);
        EXPECT_EQ(sequencer.GetPhase(), expected[i - 1]) << i;
    }
    // After the run only the count moves.
    sequencer.ReportSweepCount(46);
    EXPECT_TRUE(sequencer.WaitForNewSweep(0));
    EXPECT_EQ(sequencer.GetPhase(), Phase::Rest);
    EXPECT_EQ(sequencer.GetLastReportedCount(), 46);

    // An intake prepared again counts from 0: the count is the run's own.
    ASSERT_EQ(sequencer.StartRun(Counts(2, 1, 2), steps), SweepStimSweepStart::Started);
    sequencer.ReportSweepCount(3);
    ASSERT_TRUE(sequencer.WaitForNewSweep(0));
    EXPECT_EQ(sequencer.GetSweepsInRun(), 3);
    EXPECT_EQ(sequencer.GetPhase(), Phase::Sweep2);
    sequencer.StopRun();
    EXPECT_EQ(sequencer.GetPhase(), Phase::Rest);
}

// The worker's report wakes a waiting consumer: the consumer waits with the
// lock free, so reports from the worker thread go through while it waits.
TEST(SweepStimSweepSequencerTest, ReportsFromAWorkerReachAWaitingConsumer)
{
    SweepStimSweepSequencer sequencer;
    RecordingSteps steps;
    constexpr int kSweeps = 200;
    ASSERT_EQ(sequencer.StartRun(Counts(50, 50, 100), steps), SweepStimSweepStart::Started);

    std::thread consumer([&] {
        // Without reports this would wait 60 s per call: only the reports end it.
        while (sequencer.GetPhase() != Phase::Rest)
            sequencer.WaitForNewSweep(60000);
    });
    std::thread worker([&] {
        for (int i = 1; i <= kSweeps; ++i)
            sequencer.ReportSweepCount(i);
    });
    worker.join();
    // The last report may have been consumed before the count reached the end
    // of the run; one more report of the final count ends it either way.
    while (sequencer.GetPhase() != Phase::Rest) {
        sequencer.ReportSweepCount(kSweeps);
        std::this_thread::yield();
    }
    consumer.join();
    EXPECT_EQ(sequencer.GetSweepsInRun(), kSweeps);
    EXPECT_GE(sequencer.GetPhaseChanges(), 2u);
}

TEST(SweepStimSweepSequencerTest, WakeEndsAWaitWithoutASweep)
{
    SweepStimSweepSequencer sequencer;
    std::thread waiter([&] { EXPECT_FALSE(sequencer.WaitForNewSweep(60000)); });
    // Wake latches, so a wake before the wait begins is not lost.
    sequencer.Wake();
    waiter.join();
    EXPECT_FALSE(sequencer.HasNewSweep());
}
