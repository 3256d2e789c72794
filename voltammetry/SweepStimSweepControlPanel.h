#pragma once
// SweepStimSweepControlPanel: the pane where the user sets the three counts of
// a sweep-stimulation-sweep run ("Sweep 1 #cycles", "Stim #cycles", "Sweep 2
// #cycles") and, in an embedded k6230_StimControlPanel, the stimulation. The
// main window reads it when the user starts such a run (StartRun) and stores
// its counts with an experiment (kSweep1Key, kStimKey, kSweep2Key).
//
// The panel runs a thread of its own that follows the run: the live intake's
// count of received sweeps comes in through ReportSweepCount (on the
// instrument connection's worker thread); the thread consumes it and moves the
// run's phase on (SweepStimSweepSequencer). The thread never touches a window
// and never sleeps holding the lock that the worker takes.
//
// Threads: GUI thread for everything but ReportSweepCount and the getters of
// the sequencer. The owner stops the reports (the intake's host) before it
// destroys the panel; the destructor detaches the instrument from the panel
// and the embedded panel and joins the thread before any child window goes.

#include "core/rzThread.h"
#include "voltammetry/SweepStimSweepSequencer.h"

#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <atomic>

class k6230;
class k6230_StimControlPanel;

class SweepStimSweepControlPanel : public wxPanel, public rzThread
{
public:
    enum
    {
        ID_SWEEP1 = 0,
        ID_STIM = 1,
        ID_SWEEP2 = 2
    };
    // Keys of the three counts among an experiment's parameters.
    static const char* const kSweep1Key; // "FSCV::SweepStimSweep::Sweep1"
    static const char* const kStimKey;   // "FSCV::SweepStimSweep::Stim"
    static const char* const kSweep2Key; // "FSCV::SweepStimSweep::Sweep2"

    SweepStimSweepControlPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                               const wxString& name = wxT("SweepStimSweepControlPanel"));
    ~SweepStimSweepControlPanel() override;

    // Not owned; null detaches. Also given to the embedded stimulation panel.
    void SetInstrument(k6230* instrument);
    k6230* GetInstrument() const { return m_Instrument; }

    // The three spin values.
    SweepStimSweepCounts GetCounts() const;
    // Sets the spins (values outside 1 .. 254 are clamped by the spins).
    void SetCounts(const SweepStimSweepCounts& counts);

    // GUI thread: starts a run with the spins' counts (see the sequencer).
    SweepStimSweepStart StartRun(SweepStimSweepRunSteps& steps);
    void StopRun() { m_Sequencer.StopRun(); }
    // Sends the embedded panel's stimulation ("Stim"); false when refused or
    // not answered.
    bool ApplyStim();
    // The embedded stimulation panel (for the run's instrument steps).
    k6230_StimControlPanel& GetStimPanel() { return *m_StimPanel; }

    // Worker thread: the intake's count of received sweeps.
    void ReportSweepCount(int32_t count) { m_Sequencer.ReportSweepCount(count); }
    const SweepStimSweepSequencer& GetSequencer() const { return m_Sequencer; }
    // Reports consumed by the panel's thread.
    uint64_t GetConsumedReports() const { return m_ConsumedReports.load(); }
    bool IsThreadRunning() const { return m_Running.load() && IsStarted(); }

    // The controls, reached directly by the main window.
    wxStaticText* m_Sweep1Label = nullptr;
    wxSpinCtrl* m_Sweep1Spin = nullptr;
    wxStaticText* m_StimLabel = nullptr;
    wxSpinCtrl* m_StimSpin = nullptr;
    wxStaticText* m_Sweep2Label = nullptr;
    wxSpinCtrl* m_Sweep2Spin = nullptr;
    k6230_StimControlPanel* m_StimPanel = nullptr;

protected:
    int Entry() override;

private:
    void CreateControls();
    wxSpinCtrl* CreateCountSpin(wxWindowID id, int value);

    k6230* m_Instrument = nullptr;
    SweepStimSweepSequencer m_Sequencer;
    std::atomic<bool> m_Running{false};
    std::atomic<uint64_t> m_ConsumedReports{0};
};
