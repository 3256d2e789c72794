/*
 * Carries experiment parameters between an ExperimentParameterValues record and the instrument,
 * its panels, the sweep-stim-sweep pane and the pump. The ApplyTo methods push a record out, and
 * the FillFrom methods collect the present settings into one. Optional values that the record
 * lacks leave their target as it is. When applying, the instrument takes its settings first and
 * the panels are refreshed from it afterwards. The class has no state of its own.
 */
#include "app/mainwindow/ReviewedParameters.h"

#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/ExperimentParameters.h"
#include "app/mainwindow/PumpSide.h"
#include "voltammetry/SweepArithmetic.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/k6230.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "voltammetry/k6230_StimControlPanel.h"

#include <algorithm>

namespace {

// The clamp works on the unsigned value before the conversion to int. A stored 4294967295 thus
// becomes kMax; converted first, it would turn into -1 and end up at kMin.
int ClampedCount(uint32_t stored)
{
    return int(
        std::clamp<uint32_t>(stored, SweepStimSweepCounts::kMin, SweepStimSweepCounts::kMax));
}

void ApplySweepStimSweep(const ExperimentParameterValues& values, SweepStimSweepControlPanel& panel)
{
    // Starting from the pane's own counts lets a count missing from the record keep its present
    // value.
    SweepStimSweepCounts counts = panel.GetCounts();
    if (values.sweep1Cycles)
        counts.sweep1 = ClampedCount(*values.sweep1Cycles);
    if (values.stimCycles)
        counts.stim = ClampedCount(*values.stimCycles);
    if (values.sweep2Cycles)
        counts.sweep2 = ClampedCount(*values.sweep2Cycles);
    panel.SetCounts(counts);
}

void ApplyToInstrument(const ExperimentParameterValues& values, k6230& instrument)
{
    // All values are set in the instrument first, whether or not the connection is open; this flag
    // decides just whether they are also sent at the end.
    const bool send = instrument.IsConnectionOpen();
    // The period is handed over as whole milliseconds plus steps of ten microseconds, each
    // narrowed to uint8_t, so each part must lie within 0 to 255 to arrive unchanged. It is set
    // only if CalculateSweep succeeds, which keeps the period and the sweep codes together.
    const ExperimentParameters::SplitPeriod period =
        ExperimentParameters::Split(values.sweepPeriodMs);
    // The sweep keeps its codes when the stored settings give none.
    if (instrument.CalculateSweep(values.desiredSlope, values.voltageLow, values.voltageHigh))
        instrument.SetSweepPeriod(uint8_t(period.wholeMs), uint8_t(period.tenMicroseconds));
    if (values.gain)
        instrument.SetGainValue(*values.gain);
    if (values.cycles)
        instrument.SetCycleCount(*values.cycles);
    const bool stim = instrument.CalculateStim(values.stimMultiplier, values.stimDelayMs,
                                               values.stimWidth, values.stimIntervalMs);
    if (!send)
        return;
    // The setup goes out on every apply with an open connection. The cycle and stimulation
    // commands follow only if the record had a cycle count and CalculateStim succeeded.
    instrument.SendSetup();
    if (values.cycles)
        instrument.SendCycle();
    if (stim)
        instrument.SendStim();
}

} // namespace

void ReviewedParameters::ApplyToAcquisition(const ExperimentParameterValues& values,
                                            AcquisitionSide& acquisition)
{
    k6230& instrument = acquisition.GetInstrument();
    k6230_ControlPanel* control = acquisition.GetControlPanel();
    SweepStimSweepControlPanel* sweepStimSweep = acquisition.GetSweepStimSweepPanel();
    // A running instrument keeps the settings it runs with.
    if (!instrument.IsContinuous() && !acquisition.IsRunActive()) {
        ApplyToInstrument(values, instrument);
        if (control != nullptr) {
            // The refresh comes first, so that the stored cycle count and multiplier shown below
            // are not overwritten by it.
            control->UpdateFromDevice();
            if (values.cycles)
                control->ShowCycles(*values.cycles);
            // The instrument keeps only the amplitude code, not the multiplier.
            if (values.stimMultiplierFound && control->m_StimPanel != nullptr)
                control->m_StimPanel->ShowMultiplier(values.stimMultiplier);
        }
        // This pane has a stimulation panel of its own for the same instrument, so it needs the
        // same refresh and multiplier.
        if (sweepStimSweep != nullptr) {
            k6230_StimControlPanel& stimPanel = sweepStimSweep->GetStimPanel();
            stimPanel.UpdateFromDevice();
            if (values.stimMultiplierFound)
                stimPanel.ShowMultiplier(values.stimMultiplier);
        }
    }
    // From here on the running check no longer applies: the pane's counts and start delay are
    // updated during a run too.
    if (sweepStimSweep == nullptr)
        return;
    ApplySweepStimSweep(values, *sweepStimSweep);
    if (values.sweepStimSweepDelay)
        sweepStimSweep->GetStimPanel().ShowStartDelay(*values.sweepStimSweepDelay);
}

void ReviewedParameters::ApplyToPump(const ExperimentParameterValues& values, PumpSide& pump)
{
    if (values.pumpUsed)
        pump.SetPumpWithSweeps(*values.pumpUsed);
    if (values.pumpVolume)
        pump.SetPumpVolume(*values.pumpVolume);
    if (values.pumpRate)
        pump.SetPumpRate(*values.pumpRate);
}

// Without the pane nothing is written, so values the record already holds survive.
void ReviewedParameters::FillFromAcquisition(ExperimentParameterValues& values,
                                             const AcquisitionSide& acquisition)
{
    SweepStimSweepControlPanel* sweepStimSweep = acquisition.GetSweepStimSweepPanel();
    if (sweepStimSweep == nullptr)
        return;
    const SweepStimSweepCounts counts = sweepStimSweep->GetCounts();
    values.sweep1Cycles = uint32_t(counts.sweep1);
    values.stimCycles = uint32_t(counts.stim);
    values.sweep2Cycles = uint32_t(counts.sweep2);
    values.sweepStimSweepDelay = sweepStimSweep->GetStimPanel().GetShownStartDelay();
}

void ReviewedParameters::FillFromPump(ExperimentParameterValues& values, const PumpSide& pump)
{
    // The missing panel is the sign that there are no pump settings to report; the record's pump
    // values then stay as they were.
    if (pump.GetPumpPanel() == nullptr)
        return;
    values.pumpUsed = pump.IsPumpWithSweeps();
    values.pumpVolume = pump.GetPumpVolume();
    values.pumpRate = pump.GetPumpRate();
}

void ReviewedParameters::FillFromInstrument(ExperimentParameterValues& values,
                                            const k6230& instrument)
{
    using SweepArithmetic::JoinPeriodMs;
    const k6230SweepSettings sweep = instrument.GetSweepSettings();
    const k6230StimSettings stim = instrument.GetStimSettings();
    values.desiredSlope = sweep.desired_slope;
    values.voltageLow = sweep.low_voltage;
    values.voltageHigh = sweep.high_voltage;
    values.sweepPeriodMs = JoinPeriodMs(sweep.sweep_trigger, sweep.sweep_trigger_10us);
    values.gain = instrument.GetGainValue();
    values.cycles = instrument.GetCycleCount();
    // This is the width the instrument achieved, which can differ from the one requested.
    values.stimWidth = stim.achieved_width;
    values.stimIntervalMs = JoinPeriodMs(stim.interval, stim.interval_10us);
    values.stimDelayMs = JoinPeriodMs(stim.trigger, stim.trigger_10us);
    // Turns the amplitude code back into a multiplier. A code below 4096 that converts to 5.0
    // gives 5.0 * 1.2 - 2.4 = 3.6; codes of 4096 and above give the fixed 8.5.
    values.stimMultiplier =
        stim.dac < 4096 ? instrument.GetStimulusDacConverter().ToValue(stim.dac) * 1.2 - 2.4 : 8.5;
}
