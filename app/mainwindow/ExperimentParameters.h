#pragma once
// ExperimentParameters: the settings a recording was taken under, kept in its
// experiment database (extra-parameters rows plus the information record) and
// read back when the data file is reviewed.
//
// Load works key by key: a key that is missing, holds a text that does not fit
// its type, or a value outside what the instrument accepts leaves that field as
// it was (its default, or "not found" for the optional ones).

#include <wx/string.h>

#include <cstdint>
#include <optional>

class ExperimentDatabase;

struct ExperimentParameterValues
{
    // Sweep (always present: the sweep is reconfigured with them on load).
    double desiredSlope = 400.0;  // V/s
    double voltageLow = -0.4;     // V
    double voltageHigh = 1.1;     // V
    double sweepPeriodMs = 199.0; // whole ms + 10-us part x 0.01
    bool sweepVoltagesFound = false;
    std::optional<double> gain;
    std::optional<uint8_t> cycles;

    // Stimulation.
    double stimWidth = 0.002; // s
    double stimIntervalMs = 16.7;
    double stimDelayMs = 16.7;
    std::optional<double> sweepStimSweepDelay;
    double stimMultiplier = 8.5;
    bool stimMultiplierFound = false;
    std::optional<bool> stimUsed;
    std::optional<double> stimStart;
    std::optional<double> stimEnd;

    // Sweep-stim-sweep counts.
    std::optional<uint32_t> sweep1Cycles;
    std::optional<uint32_t> stimCycles;
    std::optional<uint32_t> sweep2Cycles;

    // Injection window (s).
    std::optional<bool> injectionUsed;
    std::optional<int32_t> injectionStart;
    std::optional<int32_t> injectionEnd;

    // Pump.
    std::optional<bool> pumpUsed;
    std::optional<double> pumpVolume;
    std::optional<double> pumpRate;

    // Stereotaxic coordinates of the stimulating and the recording electrode.
    std::optional<double> stimAP, stimML, stimDV;
    std::optional<double> electrodeAP, electrodeML, electrodeDV;

    // Information record texts.
    wxString experimentName;
    wxString subjectId;
    wxString userName;
    wxString comments;
};

class ExperimentParameters
{
public:
    // Every key in its order, then the information record (replacing the
    // experiment's row). Optional values not set are not written. False when a
    // write failed.
    static bool Save(ExperimentDatabase& database, const ExperimentParameterValues& values);
    // Only what the window's panes and markers hold (the optional keys, among them
    // the sweep-stim-sweep stim delay, and the information record unless told not
    // to); the instrument's keys are left as they are.
    static bool SavePaneValues(ExperimentDatabase& database,
                               const ExperimentParameterValues& values,
                               bool withInformation = true);
    // Fills the fields found in the database (see above); the rest keep their values.
    static void Load(ExperimentDatabase& database, ExperimentParameterValues& values);

    // A period in ms as whole ms and the 10-us part (0..90 in steps of 10), rounded
    // to 0.1 ms; a fraction of .95 and more carries into the whole ms.
    struct SplitPeriod
    {
        int wholeMs;
        int tenMicroseconds;
    };
    static SplitPeriod Split(double periodMs);
    static double Join(int wholeMs, int tenMicroseconds)
    {
        return wholeMs + tenMicroseconds * 0.01;
    }

    // The multiplier stored for a stim DAC code: the converter's value for codes
    // below 4096, 8.5 otherwise.
    static double MultiplierFromCode(unsigned code) { return code < 4096 ? code * 1.2 - 2.4 : 8.5; }
};
