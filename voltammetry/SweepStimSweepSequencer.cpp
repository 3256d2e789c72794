/*
 * Starts a sweep-stimulation-sweep run and derives its phase from the number of sweeps received.
 * StartRun takes the steps in order and arms the counting just before the last one;
 * ReportSweepCount then stores a count and raises a flag, and WaitForNewSweep clears the flag and
 * works out the phase. One mutex guards the state they share. Reports are not queued: the latest
 * count replaces the one before, so several reports between two waits are handled as one.
 */
#include "voltammetry/SweepStimSweepSequencer.h"

#include <chrono>

bool SweepStimSweepCounts::IsValid() const
{
    auto inRange = [](int value) { return value >= kMin && value <= kMax; };
    return inRange(sweep1) && inRange(stim) && inRange(sweep2);
}

// The sweeps already received decide the phase of the next one, so each phase ends at a running
// sum of the counts. With 70, 15 and 200, a count of 69 gives Sweep1, 70 gives Stim, 85 gives
// Sweep2 and 285 gives Rest.
SweepStimSweepPhase SweepStimSweepSequencer::PhaseAfter(int32_t received,
                                                        const SweepStimSweepCounts& counts)
{
    if (received < 0)
        received = 0;
    if (received < counts.sweep1)
        return SweepStimSweepPhase::Sweep1;
    if (received < counts.sweep1 + counts.stim)
        return SweepStimSweepPhase::Stim;
    if (received < counts.TotalSweeps())
        return SweepStimSweepPhase::Sweep2;
    return SweepStimSweepPhase::Rest;
}

const char* SweepStimSweepSequencer::StartFailureText(SweepStimSweepStart result)
{
    switch (result) {
    case SweepStimSweepStart::Started:
        return "";
    case SweepStimSweepStart::InvalidCounts:
        return "Sweep counts must lie between 1 and 254.";
    case SweepStimSweepStart::CycleOrSweepFailed:
        return "Could not set the cycle count and sweep.";
    case SweepStimSweepStart::StimFailed:
        return "Could not set the stimulation.";
    case SweepStimSweepStart::RingFailed:
        return "Could not prepare the sweep ring.";
    case SweepStimSweepStart::DoStimFailed:
        return "Could not start the sweep-stim-sweep run.";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

SweepStimSweepStart SweepStimSweepSequencer::StartRun(const SweepStimSweepCounts& counts,
                                                      SweepStimSweepRunSteps& steps)
{
    if (!counts.IsValid())
        return SweepStimSweepStart::InvalidCounts;
    // Invalid counts have returned by now and leave a run in progress alone. From here on the old
    // run is no longer followed, even if a step below fails.
    StopRun();
    // The steps wait for the instrument's answers: no lock of ours is held.
    if (!steps.SendCycleAndSweep())
        return SweepStimSweepStart::CycleOrSweepFailed;
    if (!steps.ApplyStim())
        return SweepStimSweepStart::StimFailed;
    if (!steps.PrepareRing(counts.TotalSweeps()))
        return SweepStimSweepStart::RingFailed;
    steps.SetStimMarkers(counts.sweep1, counts.sweep1 + counts.stim);
    {
        // Armed before DoStim goes out, so that no sweep of the run is missed.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Running = true;
        // Sweeps reported before this point do not belong to the run: with a base of 40, a report
        // of 43 means three sweeps.
        m_RunBase = m_LastCount;
        m_SweepsInRun = 0;
        m_RunCounts = counts;
        // A report still pending is already part of the base, so its flag is dropped.
        m_NewSweep = false;
        if (m_Phase != SweepStimSweepPhase::Sweep1) {
            m_Phase = SweepStimSweepPhase::Sweep1;
            ++m_PhaseChanges;
        }
    }
    if (!steps.SendDoStim(counts.sweep1, counts.stim, counts.sweep2)) {
        // Takes the arming back, so that later reports are not counted for a run that did not
        // start.
        StopRun();
        return SweepStimSweepStart::DoStimFailed;
    }
    return SweepStimSweepStart::Started;
}

// Leaves the sweep number and the run's counts as they were, so both can still be read after the
// stop.
void SweepStimSweepSequencer::StopRun()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Running = false;
    if (m_Phase != SweepStimSweepPhase::Rest) {
        m_Phase = SweepStimSweepPhase::Rest;
        ++m_PhaseChanges;
    }
}

void SweepStimSweepSequencer::ReportSweepCount(int32_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_LastCount = count;
        m_NewSweep = true;
    }
    m_Changed.notify_all();
}

bool SweepStimSweepSequencer::WaitForNewSweep(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // Testing the flags, not just the notification, covers spurious wake-ups and a report or Wake
    // that came before the wait began.
    const auto signalled = [this] { return m_NewSweep || m_Woken; };
    if (timeoutMs < 0)
        m_Changed.wait(lock, signalled);
    else
        m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
    // One Wake ends one wait. If a report is pending too, the result is true, so the result alone
    // does not tell that Wake was called.
    m_Woken = false;
    if (!m_NewSweep)
        return false;
    m_NewSweep = false;
    if (!m_Running)
        return true;
    // The intake counts from its own run's start; a count below the base means it
    // was prepared again, so the count is the run's own.
    if (m_LastCount < m_RunBase)
        m_RunBase = 0;
    // With a base of 285, a report of 1 has just set the base to 0, which gives one sweep in the
    // run.
    m_SweepsInRun = m_LastCount - m_RunBase;
    SweepStimSweepPhase phase = PhaseAfter(m_SweepsInRun, m_RunCounts);
    // Merged reports can skip a phase: going from 69 to 90 sweeps with 70, 15 and 200 moves Sweep1
    // straight to Sweep2 and counts as one change.
    if (phase != m_Phase) {
        m_Phase = phase;
        ++m_PhaseChanges;
    }
    // Once the run is complete, later reports no longer alter its sweep number.
    if (phase == SweepStimSweepPhase::Rest)
        m_Running = false;
    return true;
}

void SweepStimSweepSequencer::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Stays set when nobody is waiting, so the next wait returns at once.
        m_Woken = true;
    }
    m_Changed.notify_all();
}

SweepStimSweepPhase SweepStimSweepSequencer::GetPhase() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Phase;
}

int32_t SweepStimSweepSequencer::GetSweepsInRun() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SweepsInRun;
}

int32_t SweepStimSweepSequencer::GetLastReportedCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_LastCount;
}

bool SweepStimSweepSequencer::HasNewSweep() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_NewSweep;
}

uint64_t SweepStimSweepSequencer::GetPhaseChanges() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_PhaseChanges;
}

SweepStimSweepCounts SweepStimSweepSequencer::GetRunCounts() const
{
    // Copied under the lock, so the three counts belong to the same run.
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_RunCounts;
}
