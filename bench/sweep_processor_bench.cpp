// The sweep processing chain on 1000-sample noisy sweeps (a fixed sine plus
// noise, a different sweep every iteration), beside the bare copy of a sweep in
// the same run as the baseline:
//  - ProcessSweep, from a slot's samples as the live step hands them over, with
//    the defaults (background, running median and moving
//    average of 15, both lines and both colour-surface strips) and with the
//    smoothing off.
//  - LiveSweep: what the worker does per arriving sweep on a 600-slot ring
//    (a minute at 10 Hz) in a continuous run: ProcessSweep, the cursor
//    voltammogram, the next slot emptied, the slot times restarted at each
//    wrap and the current-versus-time trace brought up to date.
//  - ReprocessAllSweeps on a full ring (5000 slots, inter-sweep average 5);
//    the counter "hour_s" scales it to one hour (36,000 sweeps), against a
//    copy-only pass over the same ring.
#include "app/mainwindow/SweepDisplayViews.h"
#include "plotting/gl/kglGradientColor.h"
#include "voltammetry/SweepProcessor.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A processor with the window's display: its strips, surfaces and lines are
// filled as the window's are (without plotters, so without 2-D lines).
struct ShownProcessor
{
    SweepProcessor processor;
    kglGradientColor gradient;
    SweepDisplayViews display{processor, gradient};
};

constexpr uint32_t kSamples = 1000;
constexpr int kDistinctSweeps = 256;
constexpr int kLiveSlots = 600;
constexpr int kRingSlots = 5000;
constexpr double kSweepsPerHour = 36000.0;

// The values are floats, as the instrument's currents and a file's records are.
ComplexArray MakeSweep(unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, 0.2);
    ComplexArray sweep;
    for (uint32_t k = 0; k < kSamples; ++k)
        sweep.AppendReal(float(3.0 * std::sin(k * 0.0125) + 0.01 * k + noise(generator)));
    return sweep;
}

const std::vector<ComplexArray>& Sweeps()
{
    static const std::vector<ComplexArray> sweeps = [] {
        std::vector<ComplexArray> made;
        for (int i = 0; i < kDistinctSweeps; ++i)
            made.push_back(MakeSweep(unsigned(500 + i)));
        return made;
    }();
    return sweeps;
}

void Configure(SweepProcessor& processor, int slots, bool smoothing)
{
    processor.SetVoltages(-0.4, 1.1);
    processor.SetSamplesPerSweep(int(kSamples));
    processor.SetSweepPeriod(0.1);
    processor.SetSweepCount(slots);
    processor.UpdateSweepTimes(rzHighTime(1700000000, 0.0));
    processor.SetMedianFilter(smoothing);
    processor.SetTracePotential(0.6);
    processor.SetBackground(MakeSweep(7));
}

void BM_CopySweep(benchmark::State& state)
{
    const auto& sweeps = Sweeps();
    ComplexArray slot;
    slot.Resize(kSamples);
    int next = 0;
    for (auto _ : state) {
        const ComplexArray& sweep = sweeps[size_t(next++ % kDistinctSweeps)];
        std::copy(sweep.Data(), sweep.Data() + kSamples, slot.Data());
        benchmark::DoNotOptimize(slot.Data());
        benchmark::ClobberMemory();
    }
}

// The sweeps as a ring slot holds them: the live step hands its slot's samples over.
const std::vector<SweepSamples>& SlotSweeps()
{
    static const std::vector<SweepSamples> sweeps = [] {
        std::vector<SweepSamples> made(Sweeps().size());
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = Sweeps()[i];
        return made;
    }();
    return sweeps;
}

void BM_ProcessSweep(benchmark::State& state)
{
    const auto& sweeps = SlotSweeps();
    ShownProcessor shown;
    SweepProcessor& processor = shown.processor;
    Configure(processor, 64, state.range(0) != 0);
    rzMutexLocker lock(processor.GetLock());
    int next = 0;
    for (auto _ : state) {
        processor.ProcessSweep(next % 64, sweeps[size_t(next % kDistinctSweeps)]);
        ++next;
    }
}

// A shown processor on the live step's ring, emptied as a new run leaves it.
struct LiveRing
{
    explicit LiveRing(bool smoothing)
    {
        Configure(shown.processor, kLiveSlots, smoothing);
        shown.processor.ClearSweeps();
    }
    ShownProcessor shown;
};

// The same processing into the slots of the live step's ring, in the order the step
// writes them: beside BM_LiveSweep it tells the step's own work from the cost of
// memory that a ring of hundreds of slots no longer keeps in the cache.
void BM_ProcessSweepLiveRing(benchmark::State& state)
{
    const auto& sweeps = Sweeps();
    LiveRing live(state.range(0) != 0);
    SweepProcessor& processor = live.shown.processor;
    rzMutexLocker lock(processor.GetLock());
    SweepRing& ring = processor.GetRing();
    for (int i = 0; i < kLiveSlots; ++i)
        ring.Slot(i).samples = sweeps[size_t(i % kDistinctSweeps)];
    int next = 0;
    for (auto _ : state) {
        const int w = next++ % kLiveSlots;
        processor.ProcessSweep(w, ring.Slot(w).samples);
    }
}

void BM_LiveSweep(benchmark::State& state)
{
    const auto& sweeps = Sweeps();
    LiveRing live(state.range(0) != 0);
    SweepProcessor& processor = live.shown.processor;
    rzMutexLocker lock(processor.GetLock());
    SweepRing& ring = processor.GetRing();
    // The instrument's currents of each sweep, as the worker copies them.
    std::vector<std::vector<float>> currents;
    for (const ComplexArray& sweep : sweeps) {
        currents.emplace_back(kSamples);
        for (uint32_t k = 0; k < kSamples; ++k)
            currents.back()[k] = float(sweep.Get(k).re);
    }
    int next = 0;
    for (auto _ : state) {
        const int w = next % kLiveSlots;
        SweepSlot& slot = ring.Slot(w);
        slot.samples.Assign(currents[size_t(next % kDistinctSweeps)].data(), kSamples);
        processor.ProcessSweep(w, slot.samples);
        processor.PutCursorOnSlot(w);
        // A continuous run restarts the slot times at each wrap.
        if (w + 1 == kLiveSlots)
            processor.UpdateSweepTimes(rzHighTime(1700000000 + next / 10, 0.0));
        ring.SetWriteIndex(w + 1);
        processor.ClearSlotLines((w + 1) % kLiveSlots);
        processor.UpdateTimePlot();
        ++next;
    }
}

// A full ring of different noisy sweeps.
void FillRing(SweepProcessor& processor)
{
    const auto& sweeps = Sweeps();
    rzMutexLocker lock(processor.GetLock());
    SweepRing& ring = processor.GetRing();
    for (int i = 0; i < ring.GetSize(); ++i)
        ring.Slot(i).samples = sweeps[size_t(i % kDistinctSweeps)];
}

void BM_ReprocessRing(benchmark::State& state)
{
    ShownProcessor shown;
    SweepProcessor& processor = shown.processor;
    Configure(processor, kRingSlots, state.range(0) != 0);
    processor.SetAverageCount(5);
    FillRing(processor);
    // A fresh ring's first pass also grows every line and strip (see the
    // review benchmark); this measures reprocessing after a settings change.
    processor.ReprocessAllSweeps(false);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        processor.ReprocessAllSweeps(false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const int processed = kRingSlots - 5 + 1;
    state.counters["hour_s"] = seconds / double(state.iterations()) * kSweepsPerHour / processed;
}

// The baseline: each slot's samples copied once into a working array.
void BM_CopyRing(benchmark::State& state)
{
    ShownProcessor shown;
    SweepProcessor& processor = shown.processor;
    Configure(processor, kRingSlots, false);
    FillRing(processor);
    std::vector<double> working(kSamples);
    rzMutexLocker lock(processor.GetLock());
    const SweepRing& ring = processor.GetRing();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < ring.GetSize(); ++i) {
            const SweepSamples& samples = ring.Slot(i).samples;
            std::copy(samples.Floats(), samples.Floats() + kSamples, working.data());
            benchmark::DoNotOptimize(working.data());
            benchmark::ClobberMemory();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["hour_s"] = seconds / double(state.iterations()) * kSweepsPerHour / kRingSlots;
}

} // namespace

BENCHMARK(BM_CopySweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessSweep)->Arg(1)->Arg(0)->ArgName("smoothing")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessSweepLiveRing)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("smoothing")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveSweep)->Arg(1)->Arg(0)->ArgName("smoothing")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyRing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReprocessRing)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("smoothing")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

FSCV_BENCHMARK_MAIN({{"BM_ProcessSweep", "BM_CopySweep"},
                     {"BM_ProcessSweepLiveRing", "BM_CopySweep"},
                     {"BM_LiveSweep", "BM_ProcessSweep", "BM_ProcessSweepLiveRing"},
                     {"BM_ReprocessRing", "BM_CopyRing"}})
