/*
 * Edits a stimulus in user units and turns it into the settings an instrument holds. ApplyStim
 * reads the fields, computes a complete set of settings, stores it, shows it again through
 * UpdateFromDevice and then sends it. The multiplier takes a separate path: UpdateFromDevice does
 * not touch it, so its field is the only place here where it is kept.
 */
#include "voltammetry/k6230_StimControlPanel.h"

#include "voltammetry/SweepArithmetic.h"
#include "voltammetry/k6230.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

using namespace SweepArithmetic;

wxBEGIN_EVENT_TABLE(k6230_StimControlPanel, wxPanel)
    EVT_BUTTON(k6230_StimControlPanel::ID_SET_STIM, k6230_StimControlPanel::OnButton)
wxEND_EVENT_TABLE()

k6230_StimControlPanel::k6230_StimControlPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    // The same settings as the instrument's own stimulus DAC converter.
    m_StimulusConverter.Configure(12, 1.0, 0.0, 10.0);
    CreateControls();
}

k6230_StimControlPanel::~k6230_StimControlPanel()
{
    m_Instrument = nullptr;
}

void k6230_StimControlPanel::CreateControls()
{
    auto field = [this](const char* format, double min, double max, double increment,
                        double initial) {
        auto* f = new wxFloatSpinCtrl(this, wxID_ANY, format, wxDefaultPosition, wxDefaultSize, 0,
                                      wxT("FloatSpinButton"), min, max, increment);
        // These starting values stay on display until UpdateFromDevice runs with an instrument
        // attached; the multiplier stays until it is typed over or ShowMultiplier is called.
        f->SetValue(initial);
        return f;
    };
    m_WidthField = field("%0.1f", kWidthMinUs, kWidthMaxUs, kWidthIncrementUs, 2000.0);
    m_PeriodField = field("%0.1f", kPeriodMinMs, kPeriodMaxMs, 0.1, 16.7);
    m_StartDelayField = field("%0.1f", kPeriodMinMs, kDelayMaxMs, 0.1, 16.7);
    // Increment 0: the arrows leave the multiplier alone; it is edited by typing.
    m_MultiplierField = field("%0.3f", 0.0, kMultiplierMax, 0.0, 8.5);

    m_SetButton = new wxButton(this, ID_SET_STIM, wxT("Set Stim"), wxDefaultPosition, wxDefaultSize,
                               0, wxDefaultValidator, wxT("button"));

    auto label = [this](const char* text) {
        return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                wxT("staticText"));
    };
    // Labels centred on their fields; the fields stay inside the box.
    const int gap = 6;
    const int middle = wxALIGN_CENTER_VERTICAL;
    auto* grid = new wxFlexGridSizer(2, gap / 2, gap);
    grid->Add(label("Stim Width (us)"), 0, middle);
    grid->Add(m_WidthField, 0, middle | wxEXPAND);
    grid->Add(label("Period (ms)"), 0, middle);
    grid->Add(m_PeriodField, 0, middle | wxEXPAND);
    grid->Add(label("Start Delay (ms)"), 0, middle);
    grid->Add(m_StartDelayField, 0, middle | wxEXPAND);
    grid->Add(label("Stim Multiplier"), 0, middle);
    grid->Add(m_MultiplierField, 0, middle | wxEXPAND);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxT("Stim Settings"));
    box->Add(grid, 1, wxEXPAND | wxALL, 4);
    box->Add(m_SetButton, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(box, 1, wxEXPAND | wxALL, 4);
    SetSizer(outer, true);

    // The stimulation is applied by code, not from this panel.
    m_SetButton->Hide();
}

bool k6230_StimControlPanel::ApplyStim()
{
    if (!(m_Instrument && m_Instrument->IsConnectionOpen()))
        return false;

    // The width goes into the calculation in seconds, so 2000 us becomes 0.002, while the period
    // and the delay stay in milliseconds.
    const double width_s = m_WidthField->GetValue() * 1e-6;
    const double period_ms = m_PeriodField->GetValue();
    const double delay_ms = m_StartDelayField->GetValue();
    const double multiplier = m_MultiplierField->GetValue();

    // Everything is computed first, so a setting the instrument cannot take leaves
    // its fields as they were.
    k6230StimSettings stim = m_Instrument->GetStimSettings();
    // The local copy starts from the instrument's present settings and is filled in here, so a
    // failed calculation changes only the copy. Mind the argument order: delay in ms, width in s,
    // period in ms, all plain doubles that the compiler cannot tell apart.
    if (!ComputeStimSettings(m_StimulusConverter, multiplier, delay_ms, width_s, period_ms, stim))
        return false;
    if (!m_Instrument->SetStimSettings(stim))
        return false;

    // The fields are refreshed between storing and sending, so they show the stored settings even
    // when the send then fails. A false result therefore does not by itself mean that the
    // instrument's settings are unchanged.
    UpdateFromDevice();
    m_MultiplierField->SetValue(multiplier);
    return m_Instrument->SendStim();
}

void k6230_StimControlPanel::UpdateFromDevice()
{
    if (!m_Instrument)
        return;
    const k6230StimSettings stim = m_Instrument->GetStimSettings();
    // The width is held in seconds and shown in microseconds: 0.002 becomes 2000.0.
    m_WidthField->SetValue(stim.achieved_width * 1e6);
    m_PeriodField->SetValue(JoinPeriodMs(stim.interval, stim.interval_10us));
    m_StartDelayField->SetValue(JoinPeriodMs(stim.trigger, stim.trigger_10us));
}

void k6230_StimControlPanel::ShowMultiplier(double multiplier)
{
    m_MultiplierField->SetValue(multiplier);
}

void k6230_StimControlPanel::ShowStartDelay(double delayMs)
{
    // The next UpdateFromDevice with an instrument attached replaces this delay with the
    // instrument's own, unlike the multiplier, which it leaves alone. ApplyStim uses whatever the
    // field shows at that moment.
    m_StartDelayField->SetValue(delayMs);
}

double k6230_StimControlPanel::GetShownStartDelay() const
{
    return m_StartDelayField->GetValue();
}

void k6230_StimControlPanel::OnButton(wxCommandEvent& event)
{
    // ApplyStim shows no message and its result is dropped here, so a refused setting gives no
    // notice on this path.
    if (event.GetId() == ID_SET_STIM)
        ApplyStim();
}
