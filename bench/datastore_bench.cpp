// The ring-buffer store against the standard containers doing the same work,
// on 16-byte elements.
#include "core/Complex.h"
#include "core/DataStores.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace {

// Times append, indexed read, queue and stack use of a DataStore and runs the same loops on
// std::deque, with std::vector added for append and read. Each benchmark builds its own container,
// so no state passes between them and their order doesn't matter. What sits inside the state loop
// is timed; containers built before it keep their contents or memory across iterations. Rates are
// reported per element, which makes the runs comparable even when their iteration counts differ.
constexpr uint32_t kElements = 100000;

class ComplexStore final : public DataStore<COMPLEX>
{
public:
    ComplexStore() : DataStore<COMPLEX>("ComplexDataStore", "COMPLEX") {}
};

// The store is built and destroyed inside the timed loop, so every iteration pays for growth from
// empty and for the release of memory.
void Store_Append(benchmark::State& state)
{
    for (auto _ : state) {
        ComplexStore store;
        for (uint32_t i = 0; i < kElements; ++i)
            store.Append(COMPLEX{double(i), 0.0});
        benchmark::DoNotOptimize(store.GetCount());
    }
    // Counts elements, not passes: 50 iterations would report 50 * 100000 = 5000000 items.
    state.SetItemsProcessed(state.iterations() * kElements);
}

// Works for a container with push_back and size. Nothing is reserved, so a vector's reallocations
// and element moves are part of the time, matching the store's growth from empty.
template <typename Container>
void Std_Append(benchmark::State& state)
{
    for (auto _ : state) {
        Container container;
        for (uint32_t i = 0; i < kElements; ++i)
            container.push_back(COMPLEX{double(i), 0.0});
        benchmark::DoNotOptimize(container.size());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// Refilling a store that keeps its memory, as the sweep ring and the frame buffers do.
void Store_AppendAfterClear(benchmark::State& state)
{
    ComplexStore store;
    for (auto _ : state) {
        // Clearing is timed too. Only the first iteration starts with a store that has never been
        // filled.
        store.Clear();
        for (uint32_t i = 0; i < kElements; ++i)
            store.Append(COMPLEX{double(i), 0.0});
        benchmark::DoNotOptimize(store.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void Deque_AppendAfterClear(benchmark::State& state)
{
    std::deque<COMPLEX> container;
    for (auto _ : state) {
        // The standard doesn't promise that a deque keeps its blocks on clear, so this loop may
        // include allocation on every pass.
        container.clear();
        for (uint32_t i = 0; i < kElements; ++i)
            container.push_back(COMPLEX{double(i), 0.0});
        benchmark::DoNotOptimize(container.size());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void Store_Get(benchmark::State& state)
{
    ComplexStore store;
    // Filled before the state loop, so only the reads are timed.
    for (uint32_t i = 0; i < kElements; ++i)
        store.Append(COMPLEX{double(i), 0.0});
    for (auto _ : state) {
        double sum = 0;
        for (uint32_t i = 0; i < kElements; ++i)
            sum += store.Get(i).re;
        // Using the sum stops the compiler from dropping the reads. It comes to 0 + 1 + ... +
        // 99999 = 4999950000, which a double holds exactly.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

template <typename Container>
void Std_Get(benchmark::State& state)
{
    Container container;
    for (uint32_t i = 0; i < kElements; ++i)
        container.push_back(COMPLEX{double(i), 0.0});
    for (auto _ : state) {
        double sum = 0;
        for (uint32_t i = 0; i < kElements; ++i)
            sum += container[i].re;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// A ring of the most recent sweeps: push at one end, drop from the other.
void Store_PushPopFront(benchmark::State& state)
{
    ComplexStore store;
    // The prefill sets the working depth: each push is paired with a pop, so the size swings
    // between 1000 and 1001.
    for (uint32_t i = 0; i < 1000; ++i)
        store.Push(COMPLEX{double(i), 0.0});
    for (auto _ : state) {
        for (uint32_t i = 0; i < kElements; ++i) {
            store.Push(COMPLEX{double(i), 0.0});
            benchmark::DoNotOptimize(store.PopFront());
        }
    }
    // One item here is a push together with its pop.
    state.SetItemsProcessed(state.iterations() * kElements);
}

void Deque_PushPopFront(benchmark::State& state)
{
    std::deque<COMPLEX> container;
    // With 1000 elements queued, step 0 pops the prefilled 0 and step 1000 pops what step 0
    // pushed.
    for (uint32_t i = 0; i < 1000; ++i)
        container.push_back(COMPLEX{double(i), 0.0});
    for (auto _ : state) {
        for (uint32_t i = 0; i < kElements; ++i) {
            container.push_back(COMPLEX{double(i), 0.0});
            COMPLEX front = container.front(); // a pop hands the element back, as the store's does
            container.pop_front();
            benchmark::DoNotOptimize(front);
        }
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// A stack: push and pop at the same end.
void Store_PushPopBack(benchmark::State& state)
{
    // Starts empty, so the depth only goes from 0 to 1 and back, and growth plays almost no part.
    ComplexStore store;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kElements; ++i) {
            store.Push(COMPLEX{double(i), 0.0});
            benchmark::DoNotOptimize(store.PopBack());
        }
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void Deque_PushPopBack(benchmark::State& state)
{
    std::deque<COMPLEX> container;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kElements; ++i) {
            container.push_back(COMPLEX{double(i), 0.0});
            // Copied first because pop_back returns nothing and destroys the element.
            COMPLEX back = container.back();
            container.pop_back();
            benchmark::DoNotOptimize(back);
        }
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

} // namespace

BENCHMARK(Store_Append);
BENCHMARK_TEMPLATE(Std_Append, std::vector<COMPLEX>);
BENCHMARK_TEMPLATE(Std_Append, std::deque<COMPLEX>);
BENCHMARK(Store_AppendAfterClear);
BENCHMARK(Deque_AppendAfterClear);
BENCHMARK(Store_Get);
BENCHMARK_TEMPLATE(Std_Get, std::vector<COMPLEX>);
BENCHMARK_TEMPLATE(Std_Get, std::deque<COMPLEX>);
BENCHMARK(Store_PushPopFront);
BENCHMARK(Deque_PushPopFront);
BENCHMARK(Store_PushPopBack);
BENCHMARK(Deque_PushPopBack);

// These strings must follow the registered benchmark names, template arguments included, so rename
// both together.
FSCV_BENCHMARK_MAIN({{"Store_Append", "Std_Append<std::vector<COMPLEX>>"},
                     {"Std_Append<std::deque<COMPLEX>>", ""},
                     {"Store_AppendAfterClear", "Deque_AppendAfterClear"},
                     {"Store_Get", "Std_Get<std::vector<COMPLEX>>"},
                     {"Std_Get<std::deque<COMPLEX>>", ""},
                     {"Store_PushPopFront", "Deque_PushPopFront"},
                     {"Store_PushPopBack", "Deque_PushPopBack"}})
