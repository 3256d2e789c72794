#pragma once
// TraceSmoother: smooths the mean sweeps of the points of a file's
// current-versus-time trace, each with the running median and then the centred
// moving average a live sweep gets, and hands on the value at the trace index,
// point after point in order.
//
// The points do not depend on one another: while the caller's thread gathers
// one batch of sums, a few helper threads smooth the batch before it in small
// runs, and the caller's thread finishes the batch when it needs the buffer
// back. It never waits for a helper's arithmetic: it smooths the runs nobody
// has taken, and also those a helper has taken but not yet delivered (a helper
// that the busy machine has put aside would hold it up for a whole time slice);
// the first result of a run counts, later ones are dropped. A helper copies a
// run's sums out of the batch when it takes it, so the caller's thread waits at
// most for those copies before it fills the buffer again. A run filters its
// points side by side, one lane each (RunningMedianLanes), and computes the
// moving average at the trace index alone: each point's value is the one the
// whole-sweep filters give, bit for bit, whichever thread does it. The caller
// only hands over the running sums of the records; the means are taken with
// the filters.
//
// Threads: one thread calls Add, PassOnIfFull and Finish, and the sink runs on
// it; the helpers live from construction to destruction.

#include "core/ComplexFilters.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TraceSmoother
{
public:
    using PointSink = std::function<void(double seconds, double current)>;

    // Sums of `used` samples of `average` records each; the value handed on is
    // the one at index b. No helper starts when there are no points to smooth.
    TraceSmoother(uint32_t used, uint32_t b, int width, int average, int points, PointSink sink);
    ~TraceSmoother();
    TraceSmoother(const TraceSmoother&) = delete;
    TraceSmoother& operator=(const TraceSmoother&) = delete;

    // Takes the next point: its time and the running sums of its records
    // (their first `used` samples).
    void Add(double seconds, const double* sums);
    // After each point: a full batch goes to the helpers, and the batch
    // before it is finished and handed on.
    void PassOnIfFull();
    // Smooths and hands on every point gathered so far.
    void Finish();

private:
    static constexpr int kLanes = int(RunningMedianLanes::kLanes);
    static constexpr int kBatchPoints = 64;
    static constexpr int kMaxHelpers = 3;
    static constexpr int kRunPoints = 2 * kLanes;

    enum class RunState : char
    {
        Open,
        Taken, // by a helper, not delivered yet
        Done,
    };

    struct Batch
    {
        std::vector<double> sums;
        std::vector<double> times;
        std::vector<double> values;
        // Under m_Lock:
        std::vector<RunState> runs;
        int points = 0;     // handed over
        int runCount = 0;   // runs of those points
        int nextOpen = 0;   // no open run before this one
        int copying = 0;    // helpers copying sums out of it
        uint64_t order = 0; // of handing over, 0 while this thread fills it
    };

    // One thread's filter tables, kept from run to run.
    struct Scratch
    {
        RunningMedianLanes median;
        std::vector<double> lanes; // the means of a run's points, interleaved
        double values[kRunPoints];
    };

    void Submit(int index);
    // Finishes a handed-over batch, hands on its points, and waits until no
    // helper still copies from it.
    void Collect(int index);
    // Under m_Lock: a run's values go in unless the run is done or its batch
    // has been finished since.
    void Deliver(Batch& batch, uint64_t order, int run, const Scratch& scratch);
    // Under m_Lock: the oldest batch with an open run, and that run.
    Batch* OpenRun(int* run);
    void Help();
    // The means of a run's points, kLanes side by side; lanes past the last
    // point repeat it (their results are dropped).
    void GatherMeans(const Batch& batch, int run, Scratch& scratch) const;
    void SmoothMeans(Scratch& scratch) const;

    const uint32_t m_Used;
    const uint32_t m_Index;
    const int m_Width;
    const double m_Average; // A, the records in each sum
    const int m_Capacity;
    const PointSink m_Sink;
    Batch m_Batches[2];
    int m_Gathering = 0;  // the batch this thread fills
    int m_Points = 0;     // points in it
    Scratch m_OwnScratch; // this thread's, for the runs it smooths

    std::vector<std::thread> m_Helpers;
    std::mutex m_Lock;
    std::condition_variable m_WorkReady;
    std::condition_variable m_CopiesDone;
    uint64_t m_Submitted = 0;
    bool m_Stop = false;
};
