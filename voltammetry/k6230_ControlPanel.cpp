/*
 * Shows and edits an instrument's cycle count and gain, starts its run modes and hosts the sweep
 * and stimulation panels. CreateControls builds the window tree first; SetDevice then gives one
 * unowned instrument pointer to this panel and both sub-panels, and UpdateFromDevice copies the
 * instrument's state into the controls. User input returns through the event table to OnCommand,
 * which calls the method for that setting. Settings are stored in the instrument and, where a
 * command exists, sent. Gain changes first pass AcceptsGainChange, where a host can block them
 * with a reason.
 */
#include "voltammetry/k6230_ControlPanel.h"

#include "voltammetry/SweepArithmetic.h"
#include "voltammetry/k6230.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"
#include "widgets/awxLed.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cfloat>
#include <cmath>

using namespace SweepArithmetic;

namespace {

void ShowError(const wxString& text)
{
    ShowUserMessage(text, wxT("Error"), wxOK | wxCENTRE, nullptr);
}

} // namespace

wxBEGIN_EVENT_TABLE(k6230_ControlPanel, wxPanel)
    EVT_BUTTON(k6230_ControlPanel::ID_SET_CYCLES, k6230_ControlPanel::OnCommand)
    EVT_BUTTON(k6230_ControlPanel::ID_BEGIN, k6230_ControlPanel::OnCommand)
    EVT_COMBOBOX(k6230_ControlPanel::ID_GAIN_CHOICE, k6230_ControlPanel::OnCommand)
    EVT_FLOAT_SPIN_UPDATED(k6230_ControlPanel::ID_GAIN_VALUE, k6230_ControlPanel::OnCommand)
    EVT_BUTTON(k6230_ControlPanel::ID_IDLE, k6230_ControlPanel::OnCommand)
    EVT_BUTTON(k6230_ControlPanel::ID_CONDITION, k6230_ControlPanel::OnCommand)
    EVT_BUTTON(k6230_ControlPanel::ID_CONTINUOUS, k6230_ControlPanel::OnCommand)
    EVT_BUTTON(k6230_ControlPanel::ID_SET_GAIN, k6230_ControlPanel::OnCommand)
    EVT_BUTTON(k6230_ControlPanel::ID_SET_GAIN_VALUE, k6230_ControlPanel::OnCommand)
wxEND_EVENT_TABLE()

k6230_ControlPanel::k6230_ControlPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    // The controls must exist before SetDevice, which calls into both sub-panels without checking
    // their pointers. With null the refreshes return early, so the starting values from
    // CreateControls stay on display.
    CreateControls();
    SetDevice(nullptr);
}

k6230_ControlPanel::~k6230_ControlPanel()
{
    // The child windows are still alive here, because the wxWidgets base destructor deletes them
    // after this body. The call can therefore still reach both sub-panels and clear their
    // instrument pointers too.
    SetDevice(nullptr);
}

void k6230_ControlPanel::CreateControls()
{
    auto label = [this](const char* text) {
        return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                wxT("staticText"));
    };
    auto button = [this](int id, const char* text) {
        return new wxButton(this, id, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("button"));
    };

    m_ConnectedLabel = label("Connected:");
    m_ConnectionLed = new awxLed(this, wxSize(16, 16));
    m_ConnectionLed->SetColour(awxLed::COLOUR_GREEN);
    m_ConnectionLed->SetState(awxLed::STATE_OFF);

    m_CyclesLabel = label("Cycles:");
    m_CycleSpin = new wxSpinCtrl(this, ID_CYCLES, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 0, 100, 0, wxT("wxSpinCtrl"));
    // The range of the uint8 cycle count, without 0.
    m_CycleSpin->SetRange(1, 255);
    m_CycleSpin->SetValue(200);
    m_CyclesSetButton = button(ID_SET_CYCLES, "Set");

    m_ModeLabel = label("Mode:");
    m_BeginButton = button(ID_BEGIN, "Begin Sweeping");
    m_ContinuousButton = button(ID_CONTINUOUS, "Continuous");
    m_IdleButton = button(ID_IDLE, "Idle");
    m_ConditionButton = button(ID_CONDITION, "Condition");

    m_SweepPanel = new k6230_SweepControlPanel(this, wxT("k6230_SweepControlPanel"));
    m_StimPanel = new k6230_StimControlPanel(this, wxT("k6230_StimControlPanel"));

    m_GainSettingLabel = label("Gain Setting");
    m_GainChoice =
        new wxComboBox(this, ID_GAIN_CHOICE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                       nullptr, 0, wxDefaultValidator, wxT("comboBox"));
    // Entries 1 .. 32 of the gain table: the item index is the gain index minus 1.
    for (int index = 1; index < kGainTableSize; ++index)
        m_GainChoice->Append(
            wxFloatSpinCtrl::FormatNumber(wxT("%0.2fk"), GainTableEntry(index) * 0.001));
    m_GainChoice->SetSelection(5);
    m_GainSetButton = button(ID_SET_GAIN, "Set");

    m_GainUsedLabel = label("Gain Used");
    m_GainValueField =
        new wxFloatSpinCtrl(this, ID_GAIN_VALUE, wxT("%0.0f"), wxDefaultPosition, wxSize(120, -1),
                            0, wxT("FloatSpinButton"), -DBL_MAX, DBL_MAX, 1.0);
    // At least 120 pixels wide, and wide enough for the eight digits of a gain in
    // volts per ampere (38500000).
    m_GainValueField->SetWidestValue(99999999.0);
    m_GainValueSetButton = button(ID_SET_GAIN_VALUE, "Set");

    // Labels centred on their rows, a gap between the columns and rows, the
    // buttons of the third column one width.
    const int gap = 6;
    const int middle = wxALIGN_CENTER_VERTICAL;
    // Four columns, filled from left to right, so each row below must add exactly four items; the
    // stretch spacers fill up the short rows. Leaving one out would shift every later control by
    // one cell.
    auto* grid = new wxFlexGridSizer(4, gap / 2, gap);
    auto stretch = [grid] { grid->Add(0, 0, 1); };
    grid->Add(m_ConnectedLabel, 0, middle);
    grid->Add(m_ConnectionLed, 0, middle);
    stretch();
    stretch();
    grid->Add(m_CyclesLabel, 0, middle);
    grid->Add(m_CycleSpin, 0, middle | wxEXPAND);
    grid->Add(m_CyclesSetButton, 0, middle | wxEXPAND);
    stretch();
    grid->Add(m_GainSettingLabel, 0, middle);
    grid->Add(m_GainChoice, 0, middle | wxEXPAND);
    grid->Add(m_GainSetButton, 0, middle | wxEXPAND);
    stretch();
    grid->Add(m_GainUsedLabel, 0, middle);
    grid->Add(m_GainValueField, 0, middle | wxEXPAND);
    grid->Add(m_GainValueSetButton, 0, middle | wxEXPAND);
    stretch();
    grid->Add(m_ModeLabel, 0, middle);
    grid->Add(m_IdleButton, 0, middle);
    grid->Add(m_ConditionButton, 0, middle | wxEXPAND);
    grid->Add(m_ContinuousButton, 0, middle);

    auto* baseBox = new wxStaticBoxSizer(wxVERTICAL, this, wxT("Base Settings"));
    baseBox->Add(grid, 1, wxEXPAND | wxALL, 4);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(baseBox, 0, wxEXPAND | wxALL, 4);
    top->Add(m_SweepPanel, 0, wxEXPAND, 0);
    top->Add(m_StimPanel, 0, wxEXPAND, 0);
    top->Add(m_BeginButton, 0, wxALL, 4);
    SetSizer(top, true);

    // Tab goes the way the rows read: left to right, top to bottom, then the
    // sweep and stimulation groups below.
    SetTabOrder({m_ConnectionLed, m_CycleSpin, m_CyclesSetButton, m_GainChoice, m_GainSetButton,
                 m_GainValueField, m_GainValueSetButton, m_IdleButton, m_ConditionButton,
                 m_ContinuousButton, m_SweepPanel, m_StimPanel, m_BeginButton});

    // These controls are hidden but still refreshed: ShowInstrumentGain sets the gain choice and
    // UpdateFromDevice the stimulation panel, so code that uses them need not ask whether they are
    // visible.
    m_GainSettingLabel->Hide();
    m_GainChoice->Hide();
    m_GainSetButton->Hide();
    m_StimPanel->Hide();
    m_BeginButton->Hide();
}

// Each sub-panel holds its own copy of the pointer, so a change of instrument has to go through
// here to keep the three in step. All are set before UpdateFromDevice, which refreshes the
// sub-panels from the pointers they hold. Detach with null before the instrument is deleted.
void k6230_ControlPanel::SetDevice(k6230* instrument)
{
    m_Instrument = instrument;
    m_SweepPanel->SetInstrument(instrument);
    m_SweepPanel->UpdateFromDevice();
    m_StimPanel->SetInstrument(instrument);
    UpdateFromDevice();
}

void k6230_ControlPanel::UpdateFromDevice()
{
    if (!m_Instrument)
        return;
    // Only the enabled state, the lamp and the cycle spin depend on the connection. The gain and
    // both sub-panels are refreshed in either case, so the settings of a closed instrument are
    // still shown.
    if (m_Instrument->IsConnectionOpen()) {
        // While the panel was disabled the toolkit's Tab order left out its fields
        // and sub-panels.
        if (!IsThisEnabled()) {
            Enable(true);
            RenewTabOrder(this);
        }
        m_ConnectionLed->SetState(awxLed::STATE_ON);
        m_CycleSpin->SetValue(m_Instrument->GetCycleCount());
    } else {
        Enable(false);
        m_ConnectionLed->SetState(awxLed::STATE_OFF);
    }
    ShowInstrumentGain();
    m_SweepPanel->UpdateFromDevice();
    m_StimPanel->UpdateFromDevice();
}

void k6230_ControlPanel::ShowCycles(uint8_t count)
{
    if (!m_Instrument)
        return;
    m_Instrument->SetCycleCount(count);
    m_CycleSpin->SetValue(m_Instrument->GetCycleCount());
}

bool k6230_ControlPanel::SetCycles()
{
    const int v = m_CycleSpin->GetValue();
    if (!m_Instrument)
        return false;
    // The spin's range of 1 to 255 makes the cast exact; with a wider range 256 would wrap to 0.
    m_Instrument->SetCycleCount(static_cast<uint8_t>(v));
    const bool sent = m_Instrument->SendCycle();
    m_CycleSpin->SetValue(m_Instrument->GetCycleCount());
    if (!sent)
        ShowError(wxT("Could not set cycle count"));
    return sent;
}

void k6230_ControlPanel::ShowInstrumentGain()
{
    m_GainValueField->SetValue(m_Instrument->GetGainValue());
    // Gain index 0 is not offered: the choice then shows no selection.
    m_GainChoice->SetSelection(static_cast<int>(m_Instrument->GetGainIndex()) - 1);
}

bool k6230_ControlPanel::FieldShowsInstrumentGain(double value) const
{
    // Compared as the field shows them: a value typed is what the user sees.
    const wxString format = m_GainValueField->GetFormat();
    // With the format %0.0f a held gain of 1000000.4 is shown as 1000000, so a typed 1000000
    // counts as the same gain. Comparing the doubles would call it a change and bring up the
    // refusal message for a value the user did not alter.
    return wxFloatSpinCtrl::FormatNumber(format, value)
        == wxFloatSpinCtrl::FormatNumber(format, m_Instrument->GetGainValue());
}

bool k6230_ControlPanel::AcceptsGainChange(bool changes)
{
    // The host is asked at each attempt, so a refusal can begin and end while the panel is open;
    // without a callback the reason is empty and the change is accepted. The argument does not
    // affect the result, only whether the user is told the reason.
    const wxString reason = m_GainChangeRefusal ? m_GainChangeRefusal() : wxString();
    if (reason.empty())
        return true;
    // Even an unchanged value is not taken: the gain in force stays exactly as it is,
    // not replaced by the field's rounded text.
    ShowInstrumentGain();
    if (changes)
        ShowUserMessage(reason, wxT("Message"), wxOK | wxCENTRE, nullptr);
    return false;
}

bool k6230_ControlPanel::SetGainValue(double value)
{
    if (!m_Instrument) {
        m_GainValueField->SetValue(value);
        return false;
    }
    const bool unchanged = FieldShowsInstrumentGain(value);
    // While changes are refused, the result is true for a value that already shows as the
    // instrument's gain, as the caller has what it asked for, and false for a different one.
    if (!AcceptsGainChange(!unchanged))
        return unchanged;
    // Zero or a negative gain would give infinite or sign-flipped currents.
    if (std::isfinite(value) && value > 0.0 && m_Instrument->SetGainValue(value)) {
        // NaN already fails the comparison with 0 but infinity does not, hence the isfinite test
        // as well. The field is then filled from the instrument, so it shows the gain in force.
        m_GainValueField->SetValue(m_Instrument->GetGainValue());
        return true;
    }
    // The refused value stays in the field, beside what is converted with instead.
    ShowError(wxString::Format(wxT("Gain Used must be a number above 0. The currents are still "
                                   "converted with a gain of %s."),
                               wxFloatSpinCtrl::FormatNumber(m_GainValueField->GetFormat(),
                                                             m_Instrument->GetGainValue())));
    return false;
}

bool k6230_ControlPanel::ApplyGain()
{
    if (!m_Instrument)
        return false;
    const uint8_t index = m_Instrument->GetGainIndex();
    // The gain value can also be set by itself through SetGainValue, so the index alone does not
    // tell which gain is in force. Sending counts as unchanged only when the table entry equals
    // that value; the bounds test comes first to keep the lookup inside the table.
    const bool unchanged =
        index < kGainTableSize && GainTableEntry(index) == m_Instrument->GetGainValue();
    if (!AcceptsGainChange(!unchanged))
        return unchanged;
    if (!m_Instrument->SendGain()) {
        ShowError(wxT("Could not set gain value"));
        return false;
    }
    UpdateFromDevice();
    return true;
}

bool k6230_ControlPanel::ApplyCycles()
{
    if (!m_Instrument)
        return false;
    m_Instrument->SetCycleCount(static_cast<uint8_t>(m_CycleSpin->GetValue()));
    // All three steps run even when one fails; only the result combines them. CalculateSweep must
    // come before ApplySweep, because it refreshes the code spins and ApplySweep sends what they
    // show. After a refused calculation they show the codes the instrument already held, so those
    // are sent and the result is still false.
    const bool cycle = m_Instrument->SendCycle();
    const bool calculated = m_SweepPanel->CalculateSweep();
    const bool sweep = m_SweepPanel->ApplySweep();
    return cycle && calculated && sweep;
}

void k6230_ControlPanel::SendMode(bool (k6230::*send)(), const wxString& failure)
{
    // The mode buttons pass their command as a member function pointer and so share this check.
    // Without an instrument the && stops before the call, and no message appears.
    if (m_Instrument && !(m_Instrument->*send)())
        ShowError(failure);
}

void k6230_ControlPanel::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_SET_CYCLES:
        SetCycles();
        break;
    case ID_BEGIN:
        SendMode(&k6230::SendBegin, wxT("Could not begin sweeping"));
        break;
    case ID_IDLE:
        SendMode(&k6230::SendIdle, wxT("Could not set idle mode"));
        break;
    case ID_CONDITION:
        SendMode(&k6230::SendCondition, wxT("Could not set condition mode"));
        break;
    case ID_CONTINUOUS:
        SendMode(&k6230::SendContinuous, wxT("Could not set continuous mode"));
        break;
    case ID_GAIN_CHOICE: {
        // The list starts at gain index 1, so selection 5 means index 6. No selection is -1 and
        // gives 0, which the range test below keeps from being stored. Picking an entry only
        // stores the index; ApplyGain sends it.
        const int index = m_GainChoice->GetSelection() + 1;
        if (m_Instrument && !AcceptsGainChange(index != m_Instrument->GetGainIndex()))
            break;
        if (m_Instrument && index >= 1 && index < kGainTableSize)
            m_Instrument->SetGainIndex(static_cast<uint8_t>(index));
        break;
    }
    case ID_GAIN_VALUE:
    case ID_SET_GAIN_VALUE:
        SetGainValue(m_GainValueField->GetValue());
        break;
    case ID_SET_GAIN:
        ApplyGain();
        break;
    default:
        break;
    }
}

void k6230_ControlPanel::HideModeAndConnectionControls()
{
    m_ConnectedLabel->Hide();
    m_ConnectionLed->Hide();
    m_ModeLabel->Hide();
    m_IdleButton->Hide();
    m_ConditionButton->Hide();
    m_ContinuousButton->Hide();
    m_SweepPanel->HideCodeSettings();
    // Hiding a window does not close the space it took; Layout makes the sizers arrange what is
    // left.
    Layout();
}
