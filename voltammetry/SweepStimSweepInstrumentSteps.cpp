/*
 * Carries out the steps of a run's start by handing each one to the instrument, a panel or the
 * live intake. StartRun in the sequencer calls them in a fixed order, and the order matters
 * because the ring is prepared from the sweep sent before it. The control panel, the intake and
 * the marker sink may be absent, which shortens the step concerned instead of failing it.
 */
#include "voltammetry/SweepStimSweepInstrumentSteps.h"

#include "core/rzMutex.h"
#include "voltammetry/LiveSweepIntake.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"

SweepStimSweepInstrumentSteps::SweepStimSweepInstrumentSteps(k6230& instrument,
                                                             k6230_ControlPanel* controlPanel,
                                                             k6230_StimControlPanel& stimPanel,
                                                             LiveSweepIntake* intake,
                                                             MarkerSink markers)
    : m_Instrument(instrument),
      m_ControlPanel(controlPanel),
      m_StimPanel(stimPanel),
      m_Intake(intake),
      m_Markers(std::move(markers))
{}

bool SweepStimSweepInstrumentSteps::SendCycleAndSweep()
{
    if (m_ControlPanel == nullptr)
        return m_Instrument.SendCycle();
    // The count has to be set before SendCycle sends it. The cast keeps eight bits, so a spin
    // value of 256 would become 0.
    m_Instrument.SetCycleCount(static_cast<uint8_t>(m_ControlPanel->m_CycleSpin->GetValue()));
    if (!m_Instrument.SendCycle())
        return false;
    k6230_SweepControlPanel* sweepPanel = m_ControlPanel->m_SweepPanel;
    if (sweepPanel == nullptr)
        return true;
    // A sweep that cannot be calculated is not sent, because && stops at the first failure.
    return sweepPanel->CalculateSweep() && sweepPanel->ApplySweep();
}

bool SweepStimSweepInstrumentSteps::ApplyStim()
{
    return m_StimPanel.ApplyStim();
}

bool SweepStimSweepInstrumentSteps::PrepareRing(int slots)
{
    if (m_Intake == nullptr)
        return true;
    // After Cycle and Setup: the ring, its axes and its sample count follow the
    // sweep the instrument now runs, not the one before.
    // The instrument stops after the run's sweeps.
    if (m_Intake->PrepareAcquisition({}, slots, LiveSweepIntake::RunLength::OneRing))
        return true;
    // Only a failure writes the reason, so it is meaningful only after a false result.
    m_LastError = m_Intake->GetLastError();
    return false;
}

void SweepStimSweepInstrumentSteps::SetStimMarkers(int stimStartSlot, int stimEndSlot)
{
    if (!m_Markers)
        return;
    double start = 0.0;
    double end = 0.0;
    if (m_Intake != nullptr) {
        SweepProcessor& processor = m_Intake->GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        const SweepRing& ring = processor.GetRing();
        const int last = ring.GetSize() - 1;
        // With 285 slots the last is 284, so markers at 70 and 85 stay as they are; a slot past
        // the end moves back to the last.
        start = ring.SecondsFromStart(stimStartSlot < last ? stimStartSlot : last);
        end = ring.SecondsFromStart(stimEndSlot < last ? stimEndSlot : last);
    }
    // The processor's lock is free again here, so the sink does not hold up the worker. Without an
    // intake both times are 0.
    m_Markers(start, end);
}

bool SweepStimSweepInstrumentSteps::SendDoStim(int sweep1, int stim, int sweep2)
{
    return m_Instrument.SendDoStim(sweep1, stim, sweep2);
}
