#pragma once
// SweepStimSweepSequencer: the logic of a sweep-stimulation-sweep run, kept
// apart from its panel. A run records sweep1 sweeps before a stimulation, stim
// sweeps during it and sweep2 after it, all in one counted run that the
// instrument carries itself ("DoStim"); the program only starts it and follows
// the sweeps it receives.
//
// Starting a run (GUI thread, StartRun), in this order, stopping at the first
// failure so that a run never starts on settings the instrument did not take:
//   1. the cycle count and the sweep settings go out (Cycle, Setup);
//   2. the stimulation goes out (Stim);
//   3. the ring gets sweep1 + stim + sweep2 slots, emptied, under the
//      sweep-data lock, and the time plot's stimulation markers go to slots
//      sweep1 and sweep1 + stim;
//   4. "DoStim" with the three counts.
//
// Following a run: the live intake reports its count of received sweeps on the
// instrument connection's worker thread (ReportSweepCount, which only stores
// it and sets the new-sweep flag under a short lock); the panel's thread waits
// for the flag (WaitForNewSweep, which waits with the lock free), consumes it
// and moves the phase on. The phase returns to rest after the last sweep.
//
// Thread safety: every operation may be called from any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct SweepStimSweepCounts
{
    static constexpr int kMin = 1;
    static constexpr int kMax = 254;
    int sweep1 = 70;
    int stim = 15;
    int sweep2 = 200;

    bool IsValid() const;
    int TotalSweeps() const { return sweep1 + stim + sweep2; }
};

enum class SweepStimSweepPhase
{
    Rest,
    Sweep1,
    Stim,
    Sweep2
};

// What a run's start needs of the program. Every step returns false when it
// failed; the run then goes no further.
class SweepStimSweepRunSteps
{
public:
    virtual ~SweepStimSweepRunSteps() = default;
    // Cycle count and sweep settings (Cycle, Setup).
    virtual bool SendCycleAndSweep() = 0;
    // The stimulation panel's settings (Stim).
    virtual bool ApplyStim() = 0;
    // A ring of `slots` empty slots, resized under the sweep-data lock.
    virtual bool PrepareRing(int slots) = 0;
    // The time plot's markers at the start of these two slots.
    virtual void SetStimMarkers(int stimStartSlot, int stimEndSlot) = 0;
    virtual bool SendDoStim(int sweep1, int stim, int sweep2) = 0;
};

enum class SweepStimSweepStart
{
    Started,
    InvalidCounts,
    CycleOrSweepFailed,
    StimFailed,
    RingFailed,
    DoStimFailed,
};

class SweepStimSweepSequencer
{
public:
    SweepStimSweepSequencer() = default;
    SweepStimSweepSequencer(const SweepStimSweepSequencer&) = delete;
    SweepStimSweepSequencer& operator=(const SweepStimSweepSequencer&) = delete;

    // The phase a run is in after `received` sweeps of it.
    static SweepStimSweepPhase PhaseAfter(int32_t received, const SweepStimSweepCounts& counts);
    // The message shown when a start fails (empty for Started).
    static const char* StartFailureText(SweepStimSweepStart result);

    // GUI thread: starts a run (see above). The sweeps reported so far are the
    // base from which the run's sweeps are counted. Nothing is sent for
    // invalid counts.
    SweepStimSweepStart StartRun(const SweepStimSweepCounts& counts, SweepStimSweepRunSteps& steps);
    // Back to rest; later reports only count.
    void StopRun();

    // Worker thread: the live intake's count of sweeps received since its run
    // was prepared. Never waits for anything but the short state lock.
    void ReportSweepCount(int32_t count);

    // Waits at most timeoutMs (negative: no limit) for the new-sweep flag; when
    // it is set, clears it, moves the phase on and gives true. Gives false on
    // time-out or Wake.
    bool WaitForNewSweep(int timeoutMs);
    // Ends a wait at once (to stop the thread that waits).
    void Wake();

    SweepStimSweepPhase GetPhase() const;
    // Sweeps of the current run seen by WaitForNewSweep.
    int32_t GetSweepsInRun() const;
    int32_t GetLastReportedCount() const;
    bool HasNewSweep() const;
    // Times the phase has changed since construction.
    uint64_t GetPhaseChanges() const;
    // The counts of the run started last.
    SweepStimSweepCounts GetRunCounts() const;

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    int32_t m_LastCount = 0;
    bool m_NewSweep = false;
    bool m_Woken = false;
    bool m_Running = false;
    int32_t m_RunBase = 0;
    int32_t m_SweepsInRun = 0;
    SweepStimSweepCounts m_RunCounts;
    SweepStimSweepPhase m_Phase = SweepStimSweepPhase::Rest;
    uint64_t m_PhaseChanges = 0;
};
