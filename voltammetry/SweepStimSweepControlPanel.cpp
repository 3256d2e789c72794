/*
 * Shows the three cycle counts and the stimulation panel, and follows a run on a thread of its
 * own. The spin controls are the only store of the counts: StartRun reads them and hands them to
 * the sequencer with the caller's steps. The thread loops in Entry, waiting on that same sequencer
 * and counting the waits that report a sweep. m_Running is shared by both sides and ends the loop.
 */
#include "voltammetry/SweepStimSweepControlPanel.h"

#include "voltammetry/k6230_StimControlPanel.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

const char* const SweepStimSweepControlPanel::kSweep1Key = "FSCV::SweepStimSweep::Sweep1";
const char* const SweepStimSweepControlPanel::kStimKey = "FSCV::SweepStimSweep::Stim";
const char* const SweepStimSweepControlPanel::kSweep2Key = "FSCV::SweepStimSweep::Sweep2";

SweepStimSweepControlPanel::SweepStimSweepControlPanel(wxWindow* parent, wxWindowID id,
                                                       const wxString& name)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    CreateControls();
    // Set before Start, because Entry tests the flag first: a thread that ran at once and found it
    // false would return without ever waiting.
    m_Running.store(true);
    if (!Start())
        m_Running.store(false); // the panel works without following the run
}

SweepStimSweepControlPanel::~SweepStimSweepControlPanel()
{
    // Before the child windows go (the base destroys them after this body).
    SetInstrument(nullptr);
    // The order matters. The flag falls before Wake, so the woken loop sees it and leaves rather
    // than waiting again, and Join keeps the sequencer and the counter alive until the thread is
    // done with them.
    m_Running.store(false);
    m_Sequencer.Wake();
    Join();
}

void SweepStimSweepControlPanel::SetInstrument(k6230* instrument)
{
    m_Instrument = instrument;
    if (m_StimPanel)
        m_StimPanel->SetInstrument(instrument);
}

wxSpinCtrl* SweepStimSweepControlPanel::CreateCountSpin(wxWindowID id, int value)
{
    return new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, SweepStimSweepCounts::kMin, SweepStimSweepCounts::kMax,
                          value, wxT("wxSpinCtrl"));
}

void SweepStimSweepControlPanel::CreateControls()
{
    const SweepStimSweepCounts defaults;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxT("Sweeps"));
    // Two columns with gaps of 3 and 6 pixels; the six items added below fill three rows, each a
    // label and its spin control.
    auto* grid = new wxFlexGridSizer(2, 3, 6);
    m_Sweep1Label = new wxStaticText(this, wxID_ANY, wxT("Sweep 1 #cycles"));
    m_Sweep1Spin = CreateCountSpin(ID_SWEEP1, defaults.sweep1);
    m_StimLabel = new wxStaticText(this, wxID_ANY, wxT("Stim #cycles"));
    m_StimSpin = CreateCountSpin(ID_STIM, defaults.stim);
    m_Sweep2Label = new wxStaticText(this, wxID_ANY, wxT("Sweep 2 #cycles"));
    m_Sweep2Spin = CreateCountSpin(ID_SWEEP2, defaults.sweep2);
    grid->Add(m_Sweep1Label, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_Sweep1Spin, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    grid->Add(m_StimLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_StimSpin, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    grid->Add(m_Sweep2Label, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_Sweep2Spin, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    box->Add(grid, 1, wxEXPAND | wxALL, 4);

    m_StimPanel = new k6230_StimControlPanel(this, wxT("k6230_StimControlPanel"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND | wxALL, 4);
    sizer->Add(m_StimPanel, 0, wxEXPAND);
    SetSizer(sizer, true);
}

SweepStimSweepCounts SweepStimSweepControlPanel::GetCounts() const
{
    SweepStimSweepCounts counts;
    counts.sweep1 = m_Sweep1Spin->GetValue();
    counts.stim = m_StimSpin->GetValue();
    counts.sweep2 = m_Sweep2Spin->GetValue();
    return counts;
}

void SweepStimSweepControlPanel::SetCounts(const SweepStimSweepCounts& counts)
{
    m_Sweep1Spin->SetValue(counts.sweep1);
    m_StimSpin->SetValue(counts.stim);
    m_Sweep2Spin->SetValue(counts.sweep2);
}

// The counts are read at the call, so a later edit in the spin controls takes effect with the next
// StartRun. Call it on the GUI thread, since it reads controls.
SweepStimSweepStart SweepStimSweepControlPanel::StartRun(SweepStimSweepRunSteps& steps)
{
    return m_Sequencer.StartRun(GetCounts(), steps);
}

int SweepStimSweepControlPanel::Entry()
{
    // Waits with the sequencer's lock free, so the worker's report never waits
    // for this thread; only a sweep or the destructor's Wake ends a wait.
    while (m_Running.load()) {
        // No time limit. A wait that returns false is not counted and only leads back to the test
        // of m_Running, which is how Wake ends the loop.
        if (m_Sequencer.WaitForNewSweep(-1))
            m_ConsumedReports.fetch_add(1);
    }
    return 0;
}

bool SweepStimSweepControlPanel::ApplyStim()
{
    return m_StimPanel->ApplyStim();
}
