#include "voltammetry/SweepStimSweepInstrumentSteps.h"

#include "core/rzHighTime.h"
#include "core/rzMutex.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"

SweepStimSweepInstrumentSteps::SweepStimSweepInstrumentSteps(k6230& instrument,
                                                             k6230_ControlPanel* controlPanel,
                                                             k6230_StimControlPanel& stimPanel,
                                                             SweepProcessor* processor,
                                                             MarkerSink markers)
    : m_Instrument(instrument),
      m_ControlPanel(controlPanel),
      m_StimPanel(stimPanel),
      m_Processor(processor),
      m_Markers(std::move(markers))
{}

bool SweepStimSweepInstrumentSteps::SendCycleAndSweep()
{
    if (m_ControlPanel == nullptr)
        return m_Instrument.SendCycle();
    m_Instrument.SetCycleCount(static_cast<uint8_t>(m_ControlPanel->m_CycleSpin->GetValue()));
    if (!m_Instrument.SendCycle())
        return false;
    k6230_SweepControlPanel* sweepPanel = m_ControlPanel->m_SweepPanel;
    if (sweepPanel == nullptr)
        return true;
    return sweepPanel->CalculateSweep() && sweepPanel->ApplySweep();
}

bool SweepStimSweepInstrumentSteps::ApplyStim()
{
    return m_StimPanel.ApplyStim();
}

bool SweepStimSweepInstrumentSteps::PrepareRing(int slots)
{
    if (m_Processor == nullptr)
        return true;
    const k6230SweepSettings sweep = m_Instrument.GetSweepSettings();
    const double period = (sweep.sweep_trigger + sweep.sweep_trigger_10us * 0.01) * 0.001;
    if (!(period > 0.0))
        return false;
    // The worker writes the ring under this lock while sweeps still arrive.
    rzMutexLocker lock(m_Processor->GetLock());
    m_Processor->SetSweepPeriod(period);
    if (m_Processor->SetSweepCount(slots) != slots)
        return false;
    m_Processor->ClearSweeps();
    m_Processor->SetTimeCursor(0.0);
    m_Processor->UpdateSweepTimes(rzHighTime::Now());
    return true;
}

void SweepStimSweepInstrumentSteps::SetStimMarkers(int stimStartSlot, int stimEndSlot)
{
    if (!m_Markers)
        return;
    double start = 0.0;
    double end = 0.0;
    if (m_Processor != nullptr) {
        rzMutexLocker lock(m_Processor->GetLock());
        const SweepRing& ring = m_Processor->GetRing();
        const int last = ring.GetSize() - 1;
        start = ring.SecondsFromStart(stimStartSlot < last ? stimStartSlot : last);
        end = ring.SecondsFromStart(stimEndSlot < last ? stimEndSlot : last);
    }
    m_Markers(start, end);
}

bool SweepStimSweepInstrumentSteps::SendDoStim(int sweep1, int stim, int sweep2)
{
    return m_Instrument.SendDoStim(sweep1, stim, sweep2);
}
