#pragma once
// ReviewedParameters: the acquisition's share of a reviewed experiment's
// parameters. The instrument takes the sweep, gain, cycle and stimulation
// settings and its panels show them; the sweep-stim-sweep pane takes its counts
// and its stim delay, the pump pane its "Pump with Sweeps", volume and rate.
//
// The instrument is told only what it can take, and a running acquisition is
// never changed: while it runs continuously its settings stay as they are.
// Commands go out only when the connection is open; otherwise the values wait
// in the instrument and its panels for the next run.
//
// GUI thread only.

class AcquisitionSide;
class k6230;
class PumpSide;
struct ExperimentParameterValues;

class ReviewedParameters
{
public:
    static void ApplyToAcquisition(const ExperimentParameterValues& values,
                                   AcquisitionSide& acquisition);
    static void ApplyToPump(const ExperimentParameterValues& values, PumpSide& pump);

    // What the panes hold, for writing back into the experiment.
    static void FillFromAcquisition(ExperimentParameterValues& values,
                                    const AcquisitionSide& acquisition);
    // What the instrument holds (its sweep, gain, cycle and stimulation keys), as a
    // recording writes them.
    static void FillFromInstrument(ExperimentParameterValues& values, const k6230& instrument);
    static void FillFromPump(ExperimentParameterValues& values, const PumpSide& pump);
};
