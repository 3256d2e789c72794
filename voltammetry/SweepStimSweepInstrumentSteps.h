#pragma once
// SweepStimSweepInstrumentSteps: the start of a sweep-stimulation-sweep run on
// the real instrument. Cycle count from the control panel's cycle spin, then
// "Cycle", the sweep panel's CalculateSweep and ApplySweep ("Setup"); the
// stimulation panel's ApplyStim ("Stim"); then the live intake prepares the
// run with the sweep just sent (voltages, samples per sweep, period, a ring
// of the run's sweeps, emptied, the trace emptied, the slot times from now);
// "DoStim".
//
// GUI thread only (the sends wait for the instrument's answers). The intake
// changes the ring under the processor's lock while the worker may deliver
// sweeps.

#include "voltammetry/SweepStimSweepSequencer.h"

#include <functional>
#include <string>

class LiveSweepIntake;
class k6230;
class k6230_ControlPanel;
class k6230_StimControlPanel;

class SweepStimSweepInstrumentSteps : public SweepStimSweepRunSteps
{
public:
    // Seconds from slot 0 of the first stimulated slot and of the first slot after.
    using MarkerSink = std::function<void(double stimStartSeconds, double stimEndSeconds)>;

    // None is owned. Without a control panel only "Cycle" is sent with the
    // instrument's cycle count; without an intake no run is prepared.
    SweepStimSweepInstrumentSteps(k6230& instrument, k6230_ControlPanel* controlPanel,
                                  k6230_StimControlPanel& stimPanel, LiveSweepIntake* intake,
                                  MarkerSink markers = {});
    // Why PrepareRing failed (the intake's reason).
    const std::string& GetLastError() const { return m_LastError; }

    bool SendCycleAndSweep() override;
    bool ApplyStim() override;
    bool PrepareRing(int slots) override;
    void SetStimMarkers(int stimStartSlot, int stimEndSlot) override;
    bool SendDoStim(int sweep1, int stim, int sweep2) override;

private:
    k6230& m_Instrument;
    k6230_ControlPanel* m_ControlPanel;
    k6230_StimControlPanel& m_StimPanel;
    LiveSweepIntake* m_Intake;
    MarkerSink m_Markers;
    std::string m_LastError;
};
