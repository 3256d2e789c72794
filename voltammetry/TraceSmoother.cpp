/*
 * Smooths points in batches on the calling thread and up to three helpers, and gives the results
 * to the sink in the order the points were added. Two batches alternate: Add fills one, and
 * PassOnIfFull submits it and collects the other, which must be finished before it is filled
 * again. Finish has to be called at the end, since the destructor does not hand on points still
 * held. Run states and values change under one mutex, while sums are read without it, protected by
 * the count of copying helpers.
 */
#include "voltammetry/TraceSmoother.h"

#include <algorithm>
#include <system_error>
#include <utility>

TraceSmoother::TraceSmoother(uint32_t used, uint32_t b, int width, int average, int points,
                             PointSink sink)
    : m_Used(used),
      m_Index(b),
      m_Width(width),
      m_Average(double(average)),
      m_Capacity(std::clamp(points, 1, kBatchPoints)),
      m_Sink(std::move(sink))
{
    // A trace of 10 points gets batches of 10, one of 200 gets batches of 64. Without points the
    // buffers stay empty, so Add must not be called.
    if (points <= 0)
        return;
    for (Batch& batch : m_Batches) {
        batch.sums.resize(size_t(m_Capacity) * used);
        batch.times.resize(size_t(m_Capacity));
        batch.values.resize(size_t(m_Capacity));
        // Rounded up, so that a partly filled last run has a state too.
        batch.runs.resize(size_t((m_Capacity + kRunPoints - 1) / kRunPoints), RunState::Done);
    }
    // Leaves one processor to the calling thread. An unknown number is reported as 0, which gives
    // -1 and is clamped to no helpers; Collect then smooths everything itself.
    const int helpers = std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, kMaxHelpers);
    for (int i = 0; i < helpers; ++i) {
        try {
            m_Helpers.emplace_back([this] { Help(); });
        } catch (const std::system_error&) {
            break; // fewer helpers: this thread does the rest
        }
    }
}

TraceSmoother::~TraceSmoother()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Set under the lock, or a helper about to sleep could miss the notification. Helpers
        // leave without taking the runs still open.
        m_Stop = true;
    }
    m_WorkReady.notify_all();
    for (std::thread& helper : m_Helpers)
        helper.join();
}

void TraceSmoother::Add(double seconds, const double* sums)
{
    Batch& batch = m_Batches[m_Gathering];
    batch.times[size_t(m_Points)] = seconds;
    // The sums are copied, so the caller may go on changing its own. PassOnIfFull must follow each
    // point, because nothing here checks for a full batch.
    std::copy(sums, sums + m_Used, batch.sums.data() + size_t(m_Points++) * m_Used);
}

void TraceSmoother::PassOnIfFull()
{
    if (m_Points < m_Capacity)
        return;
    Submit(m_Gathering);
    // Switches between 0 and 1. The first time round the other batch was never submitted, and
    // Collect returns at once.
    m_Gathering ^= 1;
    Collect(m_Gathering);
}

void TraceSmoother::Finish()
{
    if (m_Points > 0)
        Submit(m_Gathering);
    Collect(m_Gathering ^ 1); // the older batch first
    Collect(m_Gathering);
}

void TraceSmoother::Submit(int index)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        Batch& batch = m_Batches[index];
        batch.points = m_Points;
        batch.runCount = (m_Points + kRunPoints - 1) / kRunPoints;
        std::fill(batch.runs.begin(), batch.runs.begin() + batch.runCount, RunState::Open);
        batch.nextOpen = 0;
        // Numbers start at 1, leaving 0 for a batch not handed over. They only grow, which shows
        // the older batch and tells a refilled buffer from its earlier use.
        batch.order = ++m_Submitted;
    }
    m_Points = 0;
    m_WorkReady.notify_all();
}

void TraceSmoother::Collect(int index)
{
    Batch& batch = m_Batches[index];
    std::unique_lock<std::mutex> lock(m_Lock);
    if (batch.order == 0)
        return;
    // The open runs first, then those the helpers have not delivered. A
    // run only moves on (open, taken, done), so none is left after that.
    for (RunState state : {RunState::Open, RunState::Taken}) {
        for (int run = 0; run < batch.runCount; ++run) {
            if (batch.runs[size_t(run)] != state)
                continue;
            // Keeps helpers off an open run; in the second pass the run is already taken and both
            // threads work on it.
            batch.runs[size_t(run)] = RunState::Taken;
            lock.unlock();
            GatherMeans(batch, run, m_OwnScratch);
            SmoothMeans(m_OwnScratch);
            lock.lock();
            Deliver(batch, batch.order, run, m_OwnScratch);
        }
    }
    const int points = batch.points;
    // From now on a late delivery is turned away. The wait below is only for helpers still reading
    // the sums; one that is smoothing its own copy does not matter.
    batch.order = 0;
    m_CopiesDone.wait(lock, [&batch] { return batch.copying == 0; });
    lock.unlock();
    // Every run is done and nobody else writes the values now, so the sink runs without the lock.
    for (int p = 0; p < points; ++p)
        m_Sink(batch.times[size_t(p)], batch.values[size_t(p)]);
}

void TraceSmoother::Deliver(Batch& batch, uint64_t order, int run, const Scratch& scratch)
{
    // A helper that took its run under order 5 may come back when the buffer holds order 7; its
    // values belong to other points and are dropped.
    if (batch.order != order || batch.runs[size_t(run)] == RunState::Done)
        return;
    const int from = run * kRunPoints;
    const int to = std::min(batch.points, from + kRunPoints);
    std::copy(scratch.values, scratch.values + (to - from), batch.values.data() + from);
    batch.runs[size_t(run)] = RunState::Done;
}

TraceSmoother::Batch* TraceSmoother::OpenRun(int* run)
{
    Batch* oldest = nullptr;
    for (Batch& batch : m_Batches) {
        // A run never becomes open again within a submission, so the search need not go back.
        while (batch.nextOpen < batch.runCount
               && batch.runs[size_t(batch.nextOpen)] != RunState::Open)
            ++batch.nextOpen;
        if (batch.order != 0 && batch.nextOpen < batch.runCount
            && (oldest == nullptr || batch.order < oldest->order))
            oldest = &batch;
    }
    if (oldest != nullptr)
        *run = oldest->nextOpen;
    return oldest;
}

void TraceSmoother::Help()
{
    Scratch scratch;
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        int run = 0;
        Batch* batch = nullptr;
        // The search is part of the condition, so the run found is marked as taken before the lock
        // is let go.
        m_WorkReady.wait(lock, [&] { return m_Stop || (batch = OpenRun(&run)) != nullptr; });
        if (m_Stop)
            return;
        batch->runs[size_t(run)] = RunState::Taken;
        ++batch->copying;
        // Noted now, because the batch may be collected and refilled while this thread smooths.
        const uint64_t order = batch->order;
        lock.unlock();
        GatherMeans(*batch, run, scratch);
        lock.lock();
        if (--batch->copying == 0)
            m_CopiesDone.notify_all();
        lock.unlock();
        SmoothMeans(scratch);
        lock.lock();
        Deliver(*batch, order, run, scratch);
    }
}

void TraceSmoother::GatherMeans(const Batch& batch, int run, Scratch& scratch) const
{
    const int from = run * kRunPoints;
    const int points = std::min(batch.points - from, kRunPoints);
    scratch.lanes.resize(size_t(m_Used) * kRunPoints);
    for (int l = 0; l < kRunPoints; ++l) {
        // If a run holds three points, lanes 3 and up read point 2 again, so each lane has valid
        // input.
        const double* sums = batch.sums.data() + size_t(from + std::min(l, points - 1)) * m_Used;
        double* lanes = scratch.lanes.data() + size_t(l / kLanes) * m_Used * kLanes;
        for (uint32_t k = 0; k < m_Used; ++k)
            lanes[size_t(k) * kLanes + size_t(l % kLanes)] = sums[k] / m_Average;
    }
}

void TraceSmoother::SmoothMeans(Scratch& scratch) const
{
    for (int group = 0; group < kRunPoints / kLanes; ++group) {
        double* lanes = scratch.lanes.data() + size_t(group) * m_Used * kLanes;
        // Filters in place, so the moving average reads the medians. No lock is needed, since each
        // thread has its own scratch.
        scratch.median.Filter(lanes, m_Used, m_Width, lanes);
        CentredMovingAverageAtLanes(lanes, m_Used, m_Width, m_Index,
                                    scratch.values + group * kLanes);
    }
}
