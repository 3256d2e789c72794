#include "voltammetry/LiveSweepIntake.h"

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/PosixFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestClocks.h"
#include "tests/support/WaitUntil.h"
#include "voltammetry/GapAnnotationQueue.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using fscv::test::InstrumentSimulator;
using fscv::test::PtyPair;
using fscv::test::TempDir;

namespace {

// Records what the intake asks of its window; gaps go through the queue the
// window uses to reach the database on its own thread.
class RecordingHost : public LiveSweepIntakeHost
{
public:
    void OnSweepGap(const wxString& message, const rzHighTime& time) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gaps.push_back(message.ToStdString());
        annotations.Push(message, time);
    }
    void OnSweepCounted(int32_t count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        counts.push_back(count);
    }
    void OnRingRestarted(const rzHighTime&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++restarts;
    }
    void StopPump() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++pumpStops;
    }
    void OnNextSlotTime(double runSeconds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        nextSlotSeconds.push_back(runSeconds);
    }
    void OnRecordingFailed() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++recordingFailures;
    }
    void OnCountedRunEnded() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++countedRunEnds;
    }
    std::vector<std::string> Gaps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return gaps;
    }

    GapAnnotationQueue annotations;
    std::vector<std::string> gaps;
    std::vector<int32_t> counts;
    std::vector<double> nextSlotSeconds;
    int restarts = 0;
    int pumpStops = 0;
    int recordingFailures = 0;
    int countedRunEnds = 0;

private:
    std::mutex m_mutex;
};

SerialIOConnectionSettings PortSettings(const std::string& port)
{
    return SerialIOConnectionSettings(port, 115200, 8, SerialStopBits_One, SerialParity_None,
                                      SerialFlowControl_None, 0);
}

// Sweeps fed to the instrument's receive path on the test's own thread: the
// intake runs exactly as on the worker, one frame at a time.
class IntakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.SetMedianFilter(false);
        intake.SetHost(&host);
        instrument.AddListener(&intake, "ALL");
    }
    void TearDown() override { instrument.RemoveListener(&intake); }

    void Prepare(int slots,
                 LiveSweepIntake::RunLength length = LiveSweepIntake::RunLength::UntilStopped)
    {
        instrument.SetCycleCount(uint8_t(slots));
        ASSERT_TRUE(intake.PrepareAcquisition({}, 0, length)) << intake.GetLastError();
    }
    void Feed(uint8_t cycleId)
    {
        const std::vector<uint8_t> frame = InstrumentSimulator::BuildFrame(cycleId, 818);
        instrument.AppendReceivedBytes(frame.data(), uint32_t(frame.size()));
    }
    int WriteIndex()
    {
        rzMutexLocker lock(processor.GetLock());
        return processor.GetRing().GetWriteIndex();
    }

    k6230 instrument;
    SweepProcessor processor;
    LiveSweepIntake intake{instrument, processor};
    RecordingHost host;
};

TEST_F(IntakeTest, CycleIdGapsMoveTheSweepAlongTheRing)
{
    struct Case
    {
        std::vector<int> ids;
        std::vector<std::string> gaps;
        int writeIndex; // the slot for the next sweep
    };
    const Case cases[] = {
        {{5, 6, 8}, {"Gap In Sweep from #2-3, Cycle Id = 7-8"}, 4},
        {{5, 9}, {"Gap In Sweep from #1-4, Cycle Id = 6-9"}, 5},
        {{254, 255, 0, 1}, {}, 4},
        {{77}, {}, 1}, // the first sweep of a run is never a gap
        {{250, 2}, {"Gap In Sweep from #1-8, Cycle Id = 251-2"}, 9},
    };
    for (const Case& c : cases) {
        host.gaps.clear();
        Prepare(20);
        for (int id : c.ids)
            Feed(uint8_t(id));
        EXPECT_EQ(host.Gaps(), c.gaps) << c.ids.front();
        EXPECT_EQ(WriteIndex(), c.writeIndex) << c.ids.front();
        EXPECT_EQ(intake.GetSweepCount(), int(c.ids.size()));
        EXPECT_EQ(intake.GetLastCycleId(), uint8_t(c.ids.back()));
        // The last sweep sits just before the write index; lost ones left blanks.
        rzMutexLocker lock(processor.GetLock());
        const SweepRing& ring = processor.GetRing();
        EXPECT_EQ(ring.Slot(c.writeIndex - 1).samples.GetCount(), 818u) << c.ids.front();
        if (!c.gaps.empty()) {
            EXPECT_EQ(ring.Slot(c.writeIndex - 2).samples.GetCount(), 0u) << c.ids.front();
        }
    }
}

TEST_F(IntakeTest, SweepLandsInItsSlotAndTheNextSlotIsBlanked)
{
    Prepare(3);
    intake.SetContinuous(true);
    intake.SetPumpWithSweeps(true);
    for (int id = 0; id < 3; ++id)
        Feed(uint8_t(id));
    {
        rzMutexLocker lock(processor.GetLock());
        SweepRing& ring = processor.GetRing();
        const float* currents = instrument.GetCurrents();
        ASSERT_EQ(ring.Slot(2).samples.GetCount(), 818u);
        for (uint32_t k = 0; k < 818; ++k)
            ASSERT_EQ(ring.Slot(2).samples.Get(k).re, double(currents[k])) << k;
        // After the third sweep the ring wrapped: slot 0 is blank for the next one.
        EXPECT_EQ(ring.Slot(0).secondLine.GetCount(), 0u);
        EXPECT_EQ(ring.Slot(1).secondLine.GetCount(), 818u);
        EXPECT_EQ(processor.GetTimeCursor(), 0.0);
    }
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(host.pumpStops, 1);

    Feed(3); // sweep N + 1 goes to slot 0 and blanks slot 1
    rzMutexLocker lock(processor.GetLock());
    SweepRing& ring = processor.GetRing();
    EXPECT_EQ(ring.GetWriteIndex(), 1);
    EXPECT_EQ(ring.Slot(0).secondLine.GetCount(), 818u);
    EXPECT_EQ(ring.Slot(1).secondLine.GetCount(), 0u);
    EXPECT_EQ(processor.GetCursorSlot(), 0);
    EXPECT_EQ(host.counts, (std::vector<int32_t>{1, 2, 3, 4}));
    // The trace skips the blank slot.
    EXPECT_EQ(processor.GetTraceSeconds().size(), 2u);
}

TEST_F(IntakeTest, LostSweepsAcrossTheRingEndWrapTheRing)
{
    Prepare(3);
    intake.SetContinuous(true);
    intake.SetPumpWithSweeps(true);
    Feed(0);
    Feed(1);
    const rzHighTime before = processor.GetRing().Slot(0).time;
    Feed(4); // 2 and 3 lost in slots 2 and 0: sweep 4 lands in slot 1
    EXPECT_EQ(host.Gaps(), (std::vector<std::string>{"Gap In Sweep from #2-4, Cycle Id = 2-4"}));
    EXPECT_EQ(WriteIndex(), 2);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(host.pumpStops, 1);
    rzMutexLocker lock(processor.GetLock());
    // The slot of the arrival is now. Its time is put back together from the
    // ring's start and period, so it may round below a clock reading taken
    // just before by the clock's smallest step.
    EXPECT_GE((processor.GetRing().Slot(1).time - before).ToSeconds(), -1e-6);
    EXPECT_EQ(processor.GetRing().Slot(0).secondLine.GetCount(), 0u);
    EXPECT_EQ(processor.GetRing().Slot(0).samples.GetCount(), 0u);
    EXPECT_EQ(processor.GetRing().Slot(1).secondLine.GetCount(), 818u);
}

// The trace the live step keeps point by point is the one a full rebuild
// makes of the ring, sweep after sweep: through wraps of a continuous run,
// lost sweeps inside the ring, past its end and more than a few at once, a
// trace potential change, a ring resized during the run and a new run.
TEST_F(IntakeTest, LiveTraceIsWhatRebuildingMakesOfTheRing)
{
    const auto expectRebuilt = [this](const std::string& where) {
        rzMutexLocker lock(processor.GetLock());
        const SweepRing& ring = processor.GetRing();
        // The first unfolded-axis value above the trace potential, or 0.
        const ComplexArray& axis = processor.GetUnfoldedAxis();
        uint32_t b = 0;
        while (b < axis.GetCount() && !(axis.Get(b).re > processor.GetTracePotential()))
            ++b;
        if (b == axis.GetCount())
            b = 0;
        std::vector<double> seconds;
        std::vector<double> currents;
        for (int s = 0; s < ring.GetSize(); ++s) {
            const SweepLine& line = ring.Slot(s).secondLine;
            if (line.GetCount() > b) {
                seconds.push_back(ring.SecondsFromStart(s));
                currents.push_back(line.Data()[b]);
            }
        }
        const auto same = [](const std::vector<double>& a, const std::vector<double>& e) {
            return a.size() == e.size()
                && std::memcmp(a.data(), e.data(), a.size() * sizeof(double)) == 0;
        };
        EXPECT_TRUE(same(processor.GetTraceSeconds(), seconds)) << where;
        EXPECT_TRUE(same(processor.GetTraceCurrents(), currents)) << where;
    };
    struct Run
    {
        int slots;
        std::vector<int> ids;
    };
    const Run runs[] = {
        // Round the ring three times; one lost; twelve lost (past the end).
        {7, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
             15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 39, 40, 41, 42}},
        // Ten lost inside a ring of 16, three lost, ids wrapping at 255.
        {16, {250, 251, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    };
    for (const Run& run : runs) {
        Prepare(run.slots);
        intake.SetContinuous(true);
        for (size_t i = 0; i < run.ids.size(); ++i) {
            if (i == 9)
                processor.SetTracePotential(0.5);
            if (i == 20) {
                // The ring resized while sweeps arrive.
                rzMutexLocker lock(processor.GetLock());
                processor.SetSweepCount(run.slots - 2);
            }
            Feed(uint8_t(run.ids[i]));
            expectRebuilt("run of " + std::to_string(run.slots) + ", id "
                          + std::to_string(run.ids[i]));
            if (HasFailure())
                return;
        }
        processor.SetTracePotential(0.0);
    }
}

// Lines that compute the means of sweeps when drawn, as the window's do: a
// line told its sweeps are about to change keeps the mean it showed.
class MeanLines : public SweepDisplay
{
public:
    explicit MeanLines(const SweepProcessor& processor) : m_Processor(processor) {}
    void OnSlotLinesChanged(int slot, const ComplexArray& /*axis*/, const SweepLineValues& first,
                            const SweepLine& /*second*/) override
    {
        Line& line = lines[slot];
        line.computed = first.meanOf > 1;
        line.from = first.meanFrom;
        line.count = first.meanOf;
        line.n = first.count;
        line.kept.clear();
    }
    void OnMeanSourcesChanging(int slot) override
    {
        Line& line = lines[slot];
        if (line.computed)
            line.kept = Shown(slot);
        line.computed = false;
    }
    std::vector<float> Shown(int slot) const
    {
        const Line& line = lines.at(slot);
        if (!line.computed)
            return line.kept;
        std::vector<float> values(line.n);
        m_Processor.MeanLineInto(line.from, line.count, values.data(), line.n);
        return values;
    }

    struct Line
    {
        bool computed = false;
        int from = 0;
        int count = 1;
        uint32_t n = 0;
        std::vector<float> kept;
    };
    std::map<int, Line> lines;

private:
    const SweepProcessor& m_Processor;
};

// Live sweeps after a reprocessing with an inter-sweep average overwrite the
// sweeps the earlier slots' means were made of, and lost sweeps empty them:
// each mean line is told first, and shows what it did until its slot is written.
TEST_F(IntakeTest, MeanLinesKeepTheirMeansWhileLiveSweepsReplaceTheirSweeps)
{
    MeanLines display(processor);
    processor.SetDisplay(&display);
    Prepare(8);
    intake.SetContinuous(true);
    for (int id = 0; id < 11; ++id) // once round the ring and on to slot 3
        Feed(uint8_t(id));
    processor.SetAverageCount(3);
    processor.ReprocessAllSweeps(false);
    std::vector<float> means[3];
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_TRUE(display.lines[slot].computed) << slot;
        means[slot] = display.Shown(slot);
    }
    Feed(11); // slot 3, in the means of slots 1 and 2
    Feed(14); // 12 and 13 lost in slots 4 and 5; 14 in slot 6
    EXPECT_EQ(WriteIndex(), 7);
    EXPECT_TRUE(display.lines[0].computed); // its sweeps are as they were
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(display.Shown(slot), means[slot]) << slot;
    EXPECT_FALSE(display.lines[1].computed);
    EXPECT_FALSE(display.lines[2].computed);
    processor.SetDisplay(nullptr);
}

TEST_F(IntakeTest, EventsThatAreNotSweepsAreIgnored)
{
    Prepare(5);
    DataStreamEvent renamed;
    renamed.type = DSE_NAME_CHANGED;
    renamed.source = &instrument.GetSweepStream();
    intake.OnDataStreamEvent(&renamed);
    intake.OnDataStreamEvent(nullptr);
    EXPECT_EQ(intake.GetSweepCount(), 0);
    // A counted run needs a ring: no cycles are refused.
    instrument.SetCycleCount(0);
    EXPECT_FALSE(intake.PrepareAcquisition());
    EXPECT_FALSE(intake.GetLastError().empty());
}

// A sweep that belongs to no run is dropped and counted, and the ring keeps what it
// shows: before any run (a reviewed file's ring), after the run was ended, and after a
// counted run has taken its sweeps.
TEST_F(IntakeTest, SweepsOutsideAPreparedRunLeaveTheRingAsItIs)
{
    using Length = LiveSweepIntake::RunLength;
    const struct
    {
        const char* what;
        std::function<void()> before; // what happened before the stray sweep
    } cases[] = {
        {"no run prepared",
         [this] {
             rzMutexLocker lock(processor.GetLock());
             processor.SetSweepCount(4);
             processor.SetSamplesPerSweep(818);
         }},
        {"run ended",
         [this] {
             Prepare(4);
             Feed(0);
             intake.EndRun();
         }},
        {"counted run done",
         [this] {
             Prepare(4, Length::OneRing);
             for (int id = 0; id < 4; ++id)
                 Feed(uint8_t(id));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        ASSERT_FALSE(intake.IsRunOpen());
        {
            rzMutexLocker lock(processor.GetLock());
            // What the window shows in slot 0: a reviewed file's sweep, say.
            SweepSlot& slot = processor.GetRing().Slot(0);
            slot.samples.Resize(818);
            slot.samples.Floats()[0] = 42.0f;
        }
        const int32_t counted = intake.GetSweepCount();
        const int writeIndex = WriteIndex();
        intake.TakeDroppedSweeps();
        Feed(100);
        Feed(101);
        EXPECT_EQ(intake.TakeDroppedSweeps(), 2u);
        EXPECT_EQ(intake.GetSweepCount(), counted);
        EXPECT_EQ(WriteIndex(), writeIndex);
        rzMutexLocker lock(processor.GetLock());
        EXPECT_EQ(processor.GetRing().Slot(0).samples.Get(0).re, 42.0);
    }
    // A prepared run takes sweeps again.
    Prepare(4);
    Feed(7);
    EXPECT_EQ(intake.GetSweepCount(), 1);
    EXPECT_EQ(intake.TakeDroppedSweeps(), 0u);
}

// A counted run inside a continuous acquisition ends with its last sweep: the host is
// told so that streaming resumes, the ring goes on as the continuous run's, and the
// sweep periods that passed before the resumed stream's first sweep are a gap.
TEST_F(IntakeTest, ACountedRunInsideAContinuousRunEndsIntoTheResumedStream)
{
    fscv::test::ManualClock clock;
    intake.SetClockSource(clock.Source());
    const struct
    {
        int periodsToResume; // from the run's last sweep to the stream's first
        int resumedId;
        std::vector<std::string> gaps;
        int writeIndex;
    } cases[] = {
        {1, 5, {}, 1},
        {4, 5, {"Gap In Sweep from #0-3, Cycle Id = 5-5"}, 4},
        {1, 8, {"Gap In Sweep from #0-3, Cycle Id = 5-8"}, 4}, // the ids tell it first
    };
    const auto period = std::chrono::milliseconds(199); // the instrument's default
    for (const auto& c : cases) {
        SCOPED_TRACE(c.periodsToResume);
        host.gaps.clear();
        host.countedRunEnds = 0;
        intake.SetContinuous(true);
        Prepare(5, LiveSweepIntake::RunLength::OneRing);
        for (int id = 0; id < 5; ++id) {
            Feed(uint8_t(id));
            if (id < 4)
                clock.Advance(period);
        }
        EXPECT_EQ(host.countedRunEnds, 1);
        EXPECT_TRUE(intake.IsRunOpen());
        EXPECT_TRUE(intake.AwaitsResumedStream());
        EXPECT_EQ(WriteIndex(), 0);
        clock.Advance(period * c.periodsToResume);
        Feed(uint8_t(c.resumedId));
        EXPECT_FALSE(intake.AwaitsResumedStream());
        EXPECT_EQ(host.Gaps(), c.gaps);
        EXPECT_EQ(WriteIndex(), c.writeIndex);
        // The stream goes on: its wraps are a continuous run's, and time alone is no gap.
        clock.Advance(period * 20);
        for (int k = 1; k <= 5; ++k)
            Feed(uint8_t(c.resumedId + k));
        EXPECT_EQ(host.Gaps(), c.gaps);
        EXPECT_EQ(host.countedRunEnds, 1);
        EXPECT_TRUE(intake.IsRunOpen());
    }
    // A run started before the stream resumed is not the one to resume after.
    Prepare(5, LiveSweepIntake::RunLength::OneRing);
    for (int id = 0; id < 5; ++id)
        Feed(uint8_t(id));
    ASSERT_TRUE(intake.AwaitsResumedStream());
    Prepare(5, LiveSweepIntake::RunLength::OneRing);
    EXPECT_FALSE(intake.AwaitsResumedStream());
}

// Sweeps arrive inside the stream's notification on another thread while the
// GUI thread resizes, re-prepares, reprocesses and changes the background. Run
// under ThreadSanitizer this also checks the lock order (stream, then sweep data).
TEST_F(IntakeTest, GuiWorkOnTheRingWhileSweepsArriveKeepsTheRingConsistent)
{
    Prepare(6);
    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread worker([&] {
        uint8_t id = 0;
        while (!stop.load()) {
            Feed(id);
            id = uint8_t(id + 1 + (fed.load() % 7 == 3)); // a lost sweep now and then
            fed.fetch_add(1);
        }
    });
    ComplexArray background;
    background.Resize(818);
    for (int i = 0; i < 30 || fed.load() < 30; ++i) {
        switch (i % 6) {
        case 0:
            processor.SetSweepCount(2 + i % 9);
            break;
        case 1:
            ASSERT_TRUE(intake.PrepareAcquisition()) << intake.GetLastError();
            break;
        case 2:
            processor.SetBackgroundFromSelection(0.0, 2.0);
            break;
        case 3:
            processor.SetAverageCount(1 + i % 4);
            break;
        case 4:
            processor.SetBackground(background);
            break;
        default:
            processor.ClearSweeps();
            break;
        }
        processor.ReprocessAllSweeps(i % 2 == 0);
        rzMutexLocker lock(processor.GetLock());
        const SweepRing& ring = processor.GetRing();
        ASSERT_TRUE(ring.IsValidSlot(ring.GetWriteIndex()));
        ASSERT_TRUE(ring.IsValidSlot(processor.GetCursorSlot()) || processor.GetCursorSlot() == -1);
    }
    stop.store(true);
    worker.join();
    EXPECT_GE(fed.load(), 30);
}

// The servo follows the time in the run of the slot written next: at 100 ms a
// sweep it counts on through the wraps of a ring of 20 slots.
TEST_F(IntakeTest, NextSlotTimeCountsEveryWrapOfTheRing)
{
    ASSERT_TRUE(instrument.SetSweepPeriod(100, 0));
    intake.SetContinuous(true);

    constexpr int kSweeps = 95;
    Prepare(20);
    for (int id = 0; id < kSweeps; ++id)
        Feed(uint8_t(id));
    ASSERT_EQ(host.nextSlotSeconds.size(), size_t(kSweeps));
    for (int i = 0; i < kSweeps; ++i)
        EXPECT_NEAR(host.nextSlotSeconds[size_t(i)], (i + 1) * 0.1, 1e-9) << i;
}

// Lost sweeps keep the servo on the run's clock, also when they carry the ring
// round more than once.
TEST_F(IntakeTest, LostSweepsKeepTheServoOnTheRunsClock)
{
    ASSERT_TRUE(instrument.SetSweepPeriod(100, 0));
    intake.SetContinuous(true);
    Prepare(3);
    Feed(0);
    Feed(10); // sweeps 1 to 9 lost: sweep 10 is the run's eleventh
    ASSERT_EQ(host.nextSlotSeconds.size(), 2u);
    EXPECT_NEAR(host.nextSlotSeconds[0], 0.1, 1e-9);
    EXPECT_NEAR(host.nextSlotSeconds[1], 1.1, 1e-9);
}

TEST_F(IntakeTest, RecordingWritesTheWaveformPeriodAndEverySweep)
{
    TempDir dir;
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(dir.File("run.fscv"))) << file.GetLastError();
    Prepare(4);
    intake.StartRecording(&file);
    for (int id = 10; id < 16; ++id)
        Feed(uint8_t(id));
    intake.StopRecording();
    Feed(16); // after the stop nothing is written
    EXPECT_EQ(file.GetRecordCount(), 6u);
    EXPECT_EQ(intake.GetRecordErrors(), 0u);
    EXPECT_EQ(file.GetSamplesPerSweep(), 818u);
    EXPECT_NEAR(file.GetSweepFrequency(), 1.0 / 0.199, 1e-3);

    ComplexArray waveform;
    ASSERT_TRUE(file.ReadWaveform(waveform));
    std::vector<float> record(818);
    ASSERT_TRUE(file.ReadRecordSamples(5, record.data()));
    rzMutexLocker lock(processor.GetLock());
    const ComplexArray& triangle = processor.GetTriangleAxis();
    for (uint32_t k = 0; k < 818; k += 101)
        EXPECT_FLOAT_EQ(float(waveform.Get(k).re), float(triangle.Get(k).re)) << k;
    // Record 5 is the sweep of cycle 15: compare with the ring's copy (slot 1).
    for (uint32_t k = 0; k < 818; k += 97)
        EXPECT_FLOAT_EQ(record[k], float(processor.GetRing().Slot(1).samples.Get(k).re)) << k;
}

// A full disk (FileSizeLimit refuses to grow the file) stops the writing at the
// first sweep that does not fit: the file keeps the sweeps before it, complete,
// and no later sweep is written once there is room again, so the file never
// holds a hole that nothing marks. The sweeps are still taken into the ring.
TEST_F(IntakeTest, TheFirstFailedAppendEndsTheWritingForGood)
{
    TempDir dir;
    const std::string path = dir.File("full.fscv");
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(path)) << file.GetLastError();
    Prepare(4);
    ASSERT_TRUE(intake.StartRecording(&file)) << intake.GetLastError();
    // The reference sweep is in the file before any sweep arrives.
    EXPECT_EQ(fscv::test::ReadFileBytes(path).size(), 1024u + 4 * 818);
    {
        fscv::test::FileSizeLimit limit(1024 + 4 * 818 + 3 * file.GetRecordSize() + 100);
        ASSERT_TRUE(limit.IsSet());
        for (int id = 0; id < 6; ++id)
            Feed(uint8_t(id));
    }
    for (int id = 6; id < 10; ++id)
        Feed(uint8_t(id));
    EXPECT_FALSE(intake.IsRecording());
    EXPECT_EQ(intake.GetSweepCount(), 10);
    EXPECT_EQ(host.recordingFailures, 1);
    EXPECT_EQ(intake.GetRecordErrors(), 1u);
    const std::optional<LiveSweepIntake::RecordingFailure> failure = intake.TakeRecordingFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->recordsInFile, 3u);
    EXPECT_NE(failure->reason.find("record 3"), std::string::npos) << failure->reason;
    EXPECT_FALSE(intake.TakeRecordingFailure()) << "told once";
    intake.StopRecording();
    file.Close();

    FSCV_BinaryFile reader;
    ASSERT_TRUE(reader.Open(path)) << reader.GetLastError();
    EXPECT_FALSE(reader.GetOpenReport().Repaired());
    EXPECT_EQ(reader.GetRecordCount(), 3u);

    // A disk already full when the recording starts: nothing is recorded.
    FSCV_BinaryFile second;
    ASSERT_TRUE(second.Create(dir.File("second.fscv")));
    {
        fscv::test::FileSizeLimit limit(2048);
        EXPECT_FALSE(intake.StartRecording(&second));
    }
    EXPECT_FALSE(intake.IsRecording());
    EXPECT_FALSE(intake.GetLastError().empty());
    Feed(10);
    EXPECT_EQ(second.GetRecordCount(), 0u);
    EXPECT_EQ(host.recordingFailures, 1);
}

// The recording syncs its file from the thread that feeds the sweeps, never from
// StartRecording (the GUI thread), and always with the sweep-data lock (which the GUI
// draws under) released: after the first sweep the file is synced before it takes its
// name and the folder after; then a sync falls due about once a second.
TEST_F(IntakeTest, TheRecordingSyncsItsFileFromTheSweepThreadOutsideTheSweepLock)
{
    struct SyncSeen
    {
        bool folder = false;
        bool named = false;    // the recording's path existed at the sync
        bool lockFree = false; // another thread could take the sweep-data lock
    };
    TempDir dir;
    const std::string path = dir.File("run.fscv");
    std::vector<SyncSeen> seen;
    fscv::files::SetSyncListener([&](const fscv::files::SyncEvent& event) {
        SyncSeen sync{event.fd < 0, ::access(path.c_str(), F_OK) == 0, false};
        std::thread other([&] {
            sync.lockFree = processor.GetLock().TryLock();
            if (sync.lockFree)
                processor.GetLock().Unlock();
        });
        other.join();
        seen.push_back(sync);
    });
    FSCV_BinaryFile file;
    ASSERT_TRUE(file.CreateUnderTemporaryName(path)) << file.GetLastError();
    Prepare(4);
    seen.clear();
    ASSERT_TRUE(intake.StartRecording(&file)) << intake.GetLastError();
    EXPECT_EQ(file.GetSyncInterval(), LiveSweepIntake::kSyncIntervalSeconds);
    EXPECT_TRUE(seen.empty()) << "StartRecording synced";
    EXPECT_FALSE(file.IsInPlace());

    Feed(10);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_FALSE(seen[0].folder);
    EXPECT_FALSE(seen[0].named) << "the data after the name";
    EXPECT_TRUE(seen[1].folder);
    EXPECT_TRUE(seen[1].named);
    EXPECT_TRUE(file.IsInPlace());
    for (const SyncSeen& sync : seen)
        EXPECT_TRUE(sync.lockFree) << "synced under the sweep-data lock";

    // An interval that has always passed: each sweep makes a sync due.
    file.SetSyncInterval(1e-9);
    seen.clear();
    Feed(11);
    Feed(12);
    fscv::files::SetSyncListener(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    for (const SyncSeen& sync : seen) {
        EXPECT_FALSE(sync.folder);
        EXPECT_TRUE(sync.lockFree) << "synced under the sweep-data lock";
    }
    intake.StopRecording();
    EXPECT_EQ(file.GetRecordCount(), 3u);
}

TEST(GapAnnotations, QueuedGapsReachTheDatabaseWithTheirOwnTime)
{
    TempDir dir;
    ExperimentDatabase database;
    GapAnnotationQueue queue;
    queue.Push("Gap In Sweep from #3-5, Cycle Id = 9-11", rzHighTime(1500000000, 0.25));
    size_t failed = 0;
    EXPECT_EQ(queue.WriteTo(database, &failed), 0u); // no file open: refused, not kept
    EXPECT_EQ(failed, 1u);

    ASSERT_TRUE(database.Create(dir.File("run.fscv.db3")));
    queue.Push("Gap In Sweep from #3-5, Cycle Id = 9-11", rzHighTime(1500000000, 0.25));
    std::thread worker([&] {
        queue.Push("Gap In Sweep from #7-8, Cycle Id = 20-21", rzHighTime(1500000001, 0.5));
    });
    worker.join();
    EXPECT_EQ(queue.WriteTo(database, &failed), 2u);
    EXPECT_EQ(failed, 0u);
    const ExperimentAnnotationRecordArray stored =
        database.GetAnnotations(rzHighTime(1499999999, 0.0), rzHighTime(1500000002, 0.0));
    ASSERT_EQ(stored.GetCount(), 2u);
    EXPECT_EQ(stored[0].GetComment(), "Gap In Sweep from #3-5, Cycle Id = 9-11");
    EXPECT_EQ(stored[0].GetStartTime(), rzHighTime(1500000000, 0.25));
    EXPECT_EQ(stored[1].m_ChannelId, -1);
}

// The whole road: simulated instrument on a pty, serial and worker connection,
// instrument, intake, a temporary recording and its experiment database.
TEST(LiveIntake, SimulatedRunIsRecordedWithItsGapAnnotated)
{
    TempDir dir;
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    InstrumentSimulator simulator(pty);
    SerialIOConnectionSettings settings = PortSettings(pty.PortName());
    SerialIOConnection serial(&settings);
    ASSERT_TRUE(serial.IsOpen()) << serial.GetErrorText();
    AsyncIOConnection async(&serial);
    k6230 instrument;
    SweepProcessor processor;
    LiveSweepIntake intake(instrument, processor);
    RecordingHost host;
    intake.SetHost(&host);
    instrument.AddListener(&intake, "ALL");
    ASSERT_TRUE(instrument.SetConnection(&async));

    FSCV_BinaryFile file;
    ASSERT_TRUE(file.Create(dir.File("live.fscv"))) << file.GetLastError();
    ExperimentDatabase database;
    ASSERT_TRUE(database.Create(dir.File("live.fscv.db3")));

    instrument.SetCycleCount(20);
    ASSERT_TRUE(intake.PrepareAcquisition([&] {
        return instrument.SendCycle() && instrument.SendSetup();
    })) << intake.GetLastError();
    intake.StartRecording(&file);
    intake.SetContinuous(true);
    simulator.SetFramePeriodMs(5);

    const auto waitFor = [](const std::function<bool()>& condition) {
        return fscv::test::WaitUntil(condition, std::chrono::seconds(20));
    };
    ASSERT_TRUE(instrument.SendContinuous());
    ASSERT_TRUE(waitFor([&] { return intake.GetSweepCount() >= 8; }));
    simulator.SkipCycleIds(2);
    // Frames already on their way arrive first: wait for the gap itself.
    ASSERT_TRUE(waitFor([&] { return intake.GetGapCount() >= 1; }));
    const int32_t afterGap = intake.GetSweepCount();
    ASSERT_TRUE(
        waitFor([&] { return intake.GetSweepCount() >= afterGap + 25; })); // the ring of 20 wraps
    // The GUI thread works on the ring and writes the queued gaps while
    // sweeps keep arriving.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(processor.SetBackgroundFromSelection(2.0, 5.0));
        processor.ReprocessAllSweeps(true);
        processor.ZeroBackground();
    }
    host.annotations.WriteTo(database);
    ASSERT_TRUE(instrument.SendIdle());
    instrument.RemoveListener(&intake); // waits for a delivery in progress
    intake.StopRecording();
    instrument.SetConnection(nullptr);
    host.annotations.WriteTo(database);

    EXPECT_EQ(file.GetRecordCount(), uint32_t(intake.GetSweepCount()));
    EXPECT_EQ(intake.GetRecordErrors(), 0u);
    const std::vector<std::string> gaps = host.Gaps();
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].rfind("Gap In Sweep from #", 0), 0u) << gaps[0];
    const ExperimentAnnotationRecordArray stored = database.GetAnnotations(
        rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0));
    ASSERT_EQ(stored.GetCount(), 1u);
    EXPECT_EQ(stored[0].GetComment().ToStdString(), gaps[0]);
    EXPECT_GE(host.restarts, 1) << intake.GetSweepCount() << " sweeps, " << gaps[0];
    const SweepFrameStatistics statistics = instrument.GetFrameStatistics();
    EXPECT_EQ(statistics.lostCycles, 2u);
}

// A window host that goes away at shut-down: once the intake is taken off the
// instrument and its host cleared, no call reaches the host any more, while the
// instrument keeps streaming.
class ClosingHost : public LiveSweepIntakeHost
{
public:
    void OnSweepGap(const wxString&, const rzHighTime&) override { Called(); }
    void OnSweepCounted(int32_t) override { Called(); }
    void OnNextSlotTime(double) override { Called(); }
    std::atomic<bool> gone{false};
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};

private:
    void Called()
    {
        calls.fetch_add(1);
        if (gone.load())
            lateCalls.fetch_add(1);
    }
};

TEST(LiveIntake, DetachedWhileSweepsStreamNothingReachesTheHostAfterwards)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    InstrumentSimulator simulator(pty);
    SerialIOConnectionSettings settings = PortSettings(pty.PortName());
    SerialIOConnection serial(&settings);
    ASSERT_TRUE(serial.IsOpen()) << serial.GetErrorText();
    AsyncIOConnection async(&serial);
    k6230 instrument;
    SweepProcessor processor;
    auto intake = std::make_unique<LiveSweepIntake>(instrument, processor);
    auto host = std::make_unique<ClosingHost>();
    intake->SetHost(host.get());
    instrument.AddListener(intake.get(), "ALL");
    ASSERT_TRUE(instrument.SetConnection(&async));
    instrument.SetCycleCount(20);
    ASSERT_TRUE(intake->PrepareAcquisition([&] {
        return instrument.SendCycle() && instrument.SendSetup();
    })) << intake->GetLastError();
    intake->SetContinuous(true);
    simulator.SetFramePeriodMs(1);
    ASSERT_TRUE(instrument.SendContinuous());
    ASSERT_TRUE(fscv::test::WaitUntil([&] { return intake->GetSweepCount() >= 30; },
                                      std::chrono::seconds(20)))
        << intake->GetSweepCount() << " sweeps";

    // The window's shut-down order, with the frames still coming.
    instrument.RemoveListener(intake.get()); // waits for a delivery in progress
    intake->SetHost(nullptr);
    host->gone.store(true);
    // More frames come after the detach.
    EXPECT_TRUE(simulator.WaitForFrames(uint64_t(intake->GetSweepCount()) + 10, 20000));
    EXPECT_EQ(host->lateCalls.load(), 0);
    EXPECT_GT(host->calls.load(), 0);
    intake.reset();
    host.reset();
    instrument.SetConnection(nullptr);
}

} // namespace
