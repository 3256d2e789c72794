// The sweep smoothing filters on 1000-sample sweeps: the running median of
// width 15 against a naive median that sorts every window and against a median
// that keeps a sorted window with binary searches, and the centred moving
// average of width 5. Every iteration filters a different noisy sweep (a
// repeated sweep lets the branch predictor learn it), against a plain copy
// of the sweep for the average. Prints sweeps per second.
#include "core/ComplexArray.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSamplesPerSweep = 1000;
constexpr int kMedianWidth = 15;
constexpr int kAverageWidth = 5;

constexpr std::size_t kDistinctSweeps = 256;

// A voltammogram-like sweep: a smooth hump plus noise.
ComplexArray MakeSweep(unsigned seed = 42)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, 2.0);
    ComplexArray sweep;
    for (uint32_t i = 0; i < kSamplesPerSweep; ++i)
        sweep.AppendReal(100.0 * std::exp(-std::pow((i - 400.0) / 80.0, 2)) + noise(generator));
    return sweep;
}

// Sweeps with different noise, handed out in turn.
class SweepPool
{
public:
    SweepPool()
    {
        for (std::size_t i = 0; i < kDistinctSweeps; ++i)
            sweeps_.push_back(MakeSweep(static_cast<unsigned>(1000 + i)));
    }
    const ComplexArray& Next()
    {
        const ComplexArray& sweep = sweeps_[next_];
        next_ = (next_ + 1) % sweeps_.size();
        return sweep;
    }

private:
    std::vector<ComplexArray> sweeps_;
    std::size_t next_ = 0;
};

// The earlier running median, kept as a baseline: a sorted window updated with
// two binary searches and one move per sample.
void SearchingMedian(const Complex* x, std::size_t n, std::size_t w, Complex* y,
                     std::vector<double>& sorted, std::vector<double>& ring)
{
    for (std::size_t i = 0; i < (w + 1) / 2; ++i)
        y[i] = x[i];
    ring.assign(w, 0.0);
    for (std::size_t i = 0; i < w; ++i)
        ring[i] = x[i].re;
    sorted = ring;
    std::sort(sorted.begin(), sorted.end());
    std::size_t oldest = 0;
    for (std::size_t i = w; i < n; ++i) {
        const double newest = x[i].re;
        const double m = (w % 2 == 1) ? sorted[w / 2] : (sorted[w / 2 - 1] + sorted[w / 2]) / 2.0;
        y[i - w / 2] = Complex{m, 0.0};
        const double leaving = ring[oldest];
        ring[oldest] = newest;
        oldest = (oldest + 1 == w) ? 0 : oldest + 1;
        const auto removed = std::lower_bound(sorted.begin(), sorted.end(), leaving);
        const auto place = std::lower_bound(sorted.begin(), sorted.end(), newest);
        if (place > removed) {
            std::copy(removed + 1, place, removed);
            *(place - 1) = newest;
        } else {
            std::copy_backward(place, removed, removed + 1);
            *place = newest;
        }
    }
    for (std::size_t i = n - w / 2; i < n; ++i)
        y[i] = x[i];
}

// The baseline: every output sample sorts its own copy of the window. Same
// alignment and edge handling as the running median.
void NaiveSortMedian(const Complex* x, std::size_t n, std::size_t w, Complex* y,
                     std::vector<double>& window)
{
    for (std::size_t i = 0; i < (w + 1) / 2; ++i)
        y[i] = x[i];
    window.resize(w);
    for (std::size_t i = w; i < n; ++i) {
        for (std::size_t j = 0; j < w; ++j)
            window[j] = x[i - w + j].re;
        std::sort(window.begin(), window.end());
        const double m = (w % 2 == 1) ? window[w / 2] : (window[w / 2 - 1] + window[w / 2]) / 2.0;
        y[i - w / 2] = Complex{m, 0.0};
    }
    for (std::size_t i = n - w / 2; i < n; ++i)
        y[i] = x[i];
}

void CountSweeps(benchmark::State& state)
{
    state.counters["sweeps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RunningMedian15(benchmark::State& state)
{
    SweepPool pool;
    ComplexArray out;
    RunningMedian scratch;
    for (auto _ : state) {
        pool.Next().MedianFilterInto(out, kMedianWidth, scratch);
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
    CountSweeps(state);
}
BENCHMARK(BM_RunningMedian15);

void BM_NaiveSortMedian15(benchmark::State& state)
{
    SweepPool pool;
    ComplexArray out;
    out.Resize(kSamplesPerSweep);
    std::vector<double> window;
    for (auto _ : state) {
        NaiveSortMedian(pool.Next().Data(), kSamplesPerSweep, kMedianWidth, out.Data(), window);
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
    CountSweeps(state);
}
BENCHMARK(BM_NaiveSortMedian15);

void BM_SearchingMedian15(benchmark::State& state)
{
    SweepPool pool;
    ComplexArray out;
    out.Resize(kSamplesPerSweep);
    std::vector<double> sorted, ring;
    for (auto _ : state) {
        SearchingMedian(pool.Next().Data(), kSamplesPerSweep, kMedianWidth, out.Data(), sorted,
                        ring);
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
    CountSweeps(state);
}
BENCHMARK(BM_SearchingMedian15);

// The moving average's baseline: the sweep copied.
void BM_CopySweep(benchmark::State& state)
{
    SweepPool pool;
    ComplexArray out;
    for (auto _ : state) {
        out = pool.Next();
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
    CountSweeps(state);
}
BENCHMARK(BM_CopySweep);

void BM_MovingAverage5(benchmark::State& state)
{
    SweepPool pool;
    ComplexArray out;
    for (auto _ : state) {
        pool.Next().MovingAverageInto(out, kAverageWidth);
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
    CountSweeps(state);
}
BENCHMARK(BM_MovingAverage5);

// The processing's smoothing step: median, then moving average of the result.
void BM_Median15ThenAverage5(benchmark::State& state)
{
    SweepPool pool;
    ComplexArray median, smoothed;
    RunningMedian scratch;
    for (auto _ : state) {
        pool.Next().MedianFilterInto(median, kMedianWidth, scratch);
        median.MovingAverageInto(smoothed, kAverageWidth);
        benchmark::DoNotOptimize(smoothed.Data());
        benchmark::ClobberMemory();
    }
    CountSweeps(state);
}
BENCHMARK(BM_Median15ThenAverage5);

bool ResultsAgree()
{
    const ComplexArray sweep = MakeSweep();
    const ComplexArray running = sweep.MedianFilter(kMedianWidth);
    ComplexArray naive;
    naive.Resize(kSamplesPerSweep);
    std::vector<double> window;
    NaiveSortMedian(sweep.Data(), kSamplesPerSweep, kMedianWidth, naive.Data(), window);
    for (uint32_t i = 0; i < kSamplesPerSweep; ++i) {
        if (running[i] != naive[i])
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!ResultsAgree()) {
        std::fprintf(stderr, "running median and naive median disagree\n");
        return EXIT_FAILURE;
    }
    return fscv::bench::RunBenchmarksAndReport(
        argc, argv,
        {{"BM_RunningMedian15", "BM_NaiveSortMedian15", "BM_SearchingMedian15"},
         {"BM_SearchingMedian15", "BM_NaiveSortMedian15"},
         {"BM_MovingAverage5", "BM_CopySweep"},
         {"BM_Median15ThenAverage5", "BM_RunningMedian15"}});
}
