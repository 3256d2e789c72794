/*
 * Turns a sweep typed as slope, voltages and period into instrument codes and sends those codes.
 * CalculateSweep passes the fields to the instrument, which derives the codes, and
 * UpdateFromDevice brings them back into the code spins. ApplySweep then sends what the spins
 * show, so the spins are the link between the two steps and can also be edited directly. When the
 * instrument refuses, the helpers at the top look for values it would take and add them to the
 * message. A host can block changes through ChangeRefusal, and the sweep already held then remains
 * usable.
 */
#include "voltammetry/k6230_SweepControlPanel.h"

#include "voltammetry/SweepArithmetic.h"
#include "voltammetry/k6230.h"
#include "widgets/UserMessages.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/msgdlg.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace SweepArithmetic;

namespace {

// The sweep DAC takes 12-bit codes; larger start or end codes are refused by the
// instrument, so the spins do not offer them.
const int kDacCodeMax = kDacMaxCode;

// The slope and voltage fields show three decimals.
const wxString kFieldFormat = wxT("%0.3f");

wxString Shown(double value)
{
    return wxFloatSpinCtrl::FormatNumber(kFieldFormat, value);
}

struct SettingText
{
    // Its integer value also indexes the values array in AcceptedSweepText, which lists slope, low
    // and high voltage; the enumerators have to be numbered in that order.
    SweepSetting setting;
    const char* name;
    const char* unit;
    double lowest; // the field's range
    double highest;
};

const SettingText kSettings[] = {
    {SweepSetting::Slope, "the slope", "V/s", k6230_SweepControlPanel::kSlopeMin,
     k6230_SweepControlPanel::kSlopeMax},
    {SweepSetting::LowVoltage, "the low voltage", "V", k6230_SweepControlPanel::kVoltageMin,
     k6230_SweepControlPanel::kVoltageMax},
    {SweepSetting::HighVoltage, "the high voltage", "V", k6230_SweepControlPanel::kVoltageMin,
     k6230_SweepControlPanel::kVoltageMax},
};

// What the user may type instead of a refused sweep: the accepted values of the setting
// the refusal is about with the other two as typed or, when none is, of another one.
// The ends are rounded inwards to the fields' decimals, so that each one shown is taken.
wxString AcceptedSweepText(SweepCodeResult refusal, double slope, double low, double high)
{
    const double values[] = {slope, low, high};
    // The refused setting goes to the front and the others follow in table order. A refusal about
    // the high voltage tries high voltage, slope, low voltage; one that matches no entry keeps the
    // table order. The first setting with an accepted range ends the search.
    std::vector<const SettingText*> order;
    for (const SettingText& text : kSettings)
        if (text.setting == RefusedSetting(refusal))
            order.insert(order.begin(), &text);
        else
            order.push_back(&text);
    for (const SettingText* asked : order) {
        double min = 0.0;
        double max = 0.0;
        if (!AcceptedSweepRange(asked->setting, slope, low, high, asked->lowest, asked->highest,
                                min, max))
            continue;
        // The lower end is rounded up and the upper end down: 0.12345 to 1.23456 is shown as 0.124
        // to 1.234. The 1e-6 absorbs floating-point noise, since an end of 0.123 that comes out as
        // 123.00000000001 after scaling would otherwise be pushed up to 0.124.
        min = std::ceil(min * 1000.0 - 1e-6) / 1000.0;
        max = std::floor(max * 1000.0 + 1e-6) / 1000.0;
        wxString others;
        // Names the two settings held fixed, joined by the prefix for the first and the second.
        // With the high voltage asked for, a slope of 400 and a low voltage of -0.4, the text
        // begins "With the slope at 400.000 V/s and the low voltage at -0.400 V, the high voltage
        // can be".
        for (const SettingText& other : kSettings) {
            if (&other == asked)
                continue;
            others += others.empty() ? wxT("With ") : wxT(" and ");
            others += wxString::Format(wxT("%s at %s %s"), other.name,
                                       Shown(values[int(other.setting)]), other.unit);
        }
        return wxString::Format(wxT("%s, %s can be %s %s to %s %s."), others, asked->name,
                                Shown(min), asked->unit, Shown(max), asked->unit);
    }
    // No single setting can be changed to make the sweep acceptable; RefusalMessage leaves out its
    // second line for an empty text.
    return wxString();
}

// The same for refused codes: the values of one code spin the instrument takes with
// the others as shown.
wxString AcceptedCodesText(SweepCodeResult refusal, int dacStep, int adStep, int dacStart,
                           int dacEnd)
{
    // The value pointers refer to this function's own by-value parameters. The search can
    // therefore write trial codes through them and have the lambda below see each one, without
    // touching the caller's numbers or the spins.
    struct Code
    {
        const char* name;
        int* value;
        int lowest;
        int highest;
    };
    Code codes[] = {{"DAC Start", &dacStart, 0, kDacCodeMax},
                    {"DAC End", &dacEnd, 0, kDacCodeMax},
                    {"AD Step", &adStep, 1, 255},
                    {"DAC Step", &dacStep, 1, 255}};
    // The code a refusal is about comes first.
    if (refusal == SweepCodeResult::HighOutOfRange)
        std::swap(codes[0], codes[1]);
    else if (refusal == SweepCodeResult::TooManySamples)
        std::swap(codes[0], codes[2]);
    else if (refusal == SweepCodeResult::SlopeTooLow)
        std::swap(codes[0], codes[3]);
    // Only the result code matters here; the derived codes are thrown away. The casts lose nothing
    // as long as the caller passes codes within the ranges of the table above, which ApplySweep
    // checks before it sends anything.
    const auto accepted = [&] {
        SweepCodes out;
        return DeriveSweepFromCodes(uint8_t(dacStep), uint8_t(adStep), uint16_t(dacStart),
                                    uint16_t(dacEnd), out)
            == SweepCodeResult::Ok;
    };
    for (Code& asked : codes) {
        // The typed code is put back after the trials. Otherwise the search over the next code,
        // and the sentence that names the others, would work with the last trial value.
        const int shown = *asked.value;
        int min = -1;
        int max = -1;
        // Tries each code of the range with the other three fixed, keeping the first accepted one
        // as min and the last as max; min stays -1 when none is accepted. The counter is an int so
        // that it can pass 255 and end the loop, where a uint8_t would wrap to 0.
        for (int v = asked.lowest; v <= asked.highest; ++v) {
            *asked.value = v;
            if (accepted()) {
                min = min < 0 ? v : min;
                max = v;
            }
        }
        *asked.value = shown;
        if (min < 0)
            continue;
        wxString others;
        int named = 0;
        for (const Code& other : codes) {
            if (&other == &asked)
                continue;
            // Joins three names into one phrase, for example "With DAC End at 1638, AD Step at 3
            // and DAC Step at 2", after which the asked code and its range follow.
            others += named == 0 ? wxT("With ") : named == 1 ? wxT(", ") : wxT(" and ");
            others += wxString::Format(wxT("%s at %d"), other.name, *other.value);
            ++named;
        }
        return wxString::Format(wxT("%s, %s can be %d to %d."), others, asked.name, min, max);
    }
    return wxString();
}

wxString RefusalMessage(const wxString& what, SweepCodeResult refusal, const wxString& accepted)
{
    wxString text = wxString::Format(wxT("%s: %s."), what, SweepCodeResultText(refusal));
    if (!accepted.empty())
        text += wxT("\n") + accepted;
    return text;
}

} // namespace

// The handler does not call Skip, so a click ends here and does not travel on to the event table
// of a parent window, where the same id number may belong to another button.
wxBEGIN_EVENT_TABLE(k6230_SweepControlPanel, wxPanel)
    EVT_BUTTON(k6230_SweepControlPanel::ID_CALCULATE, k6230_SweepControlPanel::OnButton)
    EVT_BUTTON(k6230_SweepControlPanel::ID_SETUP, k6230_SweepControlPanel::OnButton)
    EVT_BUTTON(k6230_SweepControlPanel::ID_CODE_SETUP, k6230_SweepControlPanel::OnButton)
wxEND_EVENT_TABLE()

k6230_SweepControlPanel::k6230_SweepControlPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    CreateControls();
}

k6230_SweepControlPanel::~k6230_SweepControlPanel()
{
    m_Instrument = nullptr;
}

void k6230_SweepControlPanel::CreateControls()
{
    auto field = [this](const char* format, double min, double max, double increment) {
        return new wxFloatSpinCtrl(this, wxID_ANY, format, wxDefaultPosition, wxDefaultSize, 0,
                                   wxT("FloatSpinButton"), min, max, increment);
    };
    auto label = [](wxWindow* parent, const char* text) {
        return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                wxT("staticText"));
    };
    auto spin = [](wxWindow* parent, const char* text, int min, int max, int initial) {
        return new wxSpinCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, min, max, initial, wxT("wxSpinCtrl"));
    };

    // Slope and voltage fields, then the period.
    m_SlopeField = field("%0.3f", kSlopeMin, kSlopeMax, 1.0);
    m_ActualSlopeText = label(this, "400");
    m_LowField = field("%0.3f", kVoltageMin, kVoltageMax, kVoltageIncrement);
    m_LowField->SetValue(-0.4);
    m_HighField = field("%0.3f", kVoltageMin, kVoltageMax, kVoltageIncrement);
    m_HighField->SetValue(1.1);
    m_PeriodField = field("%0.1f", kPeriodMinMs, kPeriodMaxMs, 0.1);
    m_PeriodField->SetValue(199.5);

    m_CalculateButton =
        new wxButton(this, ID_CALCULATE, wxT("Caclulate DAC/AD values"), wxDefaultPosition,
                     wxDefaultSize, 0, wxDefaultValidator, wxT("button"));
    m_SetupButton = new wxButton(this, ID_SETUP, wxT("Setup Sweep"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, wxT("button"));

    // Labels centred on their fields; gaps between columns and rows.
    const int gap = 6;
    const int middle = wxALIGN_CENTER_VERTICAL;
    auto* grid = new wxFlexGridSizer(2, gap / 2, gap);
    grid->Add(label(this, "Desired Slope (V/s)"), 0, middle);
    grid->Add(m_SlopeField, 0, middle | wxEXPAND, 0);
    grid->Add(label(this, "Actual Slope"), 0, middle);
    grid->Add(m_ActualSlopeText, 0, middle | wxEXPAND, 0);
    grid->Add(label(this, "Voltage Low"), 0, middle);
    grid->Add(m_LowField, 0, middle | wxEXPAND, 0);
    grid->Add(label(this, "Voltage High"), 0, middle);
    grid->Add(m_HighField, 0, middle | wxEXPAND, 0);
    grid->Add(label(this, "Sweep Period (ms)"), 0, middle);
    grid->Add(m_PeriodField, 0, middle | wxEXPAND, 0);

    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, this, wxT("Sweep Settings"));
    settingsBox->Add(grid, 1, wxEXPAND | wxALL, 4);
    settingsBox->Add(m_CalculateButton, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    settingsBox->Add(m_SetupButton, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);

    // The code group on a sub-panel of its own, so the main window can hide it whole.
    m_CodePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
    m_DacStepSpin = spin(m_CodePanel, "2", 1, 255, 2);
    m_AdStepSpin = spin(m_CodePanel, "3", 1, 255, 3);
    m_DacStartSpin = spin(m_CodePanel, "0", 0, kDacCodeMax, 0);
    m_DacEndSpin = spin(m_CodePanel, "1638", 0, kDacCodeMax, 1638);
    // For display only: ShowCodes fills it from the instrument, and ApplySweep does not read it,
    // so an edit here has no effect on what is sent.
    m_SamplesSpin = spin(m_CodePanel, "1000", 0, 2000, 1000);
    m_CodeSetupButton =
        new wxButton(m_CodePanel, ID_CODE_SETUP, wxT("Setup Sweep"), wxDefaultPosition,
                     wxDefaultSize, 0, wxDefaultValidator, wxT("button"));

    auto* codeGrid = new wxFlexGridSizer(2, gap / 2, gap);
    codeGrid->Add(label(m_CodePanel, "DAC Step"), 0, middle);
    codeGrid->Add(m_DacStepSpin, 0, middle | wxEXPAND, 0);
    codeGrid->Add(label(m_CodePanel, "AD Step"), 0, middle);
    codeGrid->Add(m_AdStepSpin, 0, middle | wxEXPAND, 0);
    codeGrid->Add(label(m_CodePanel, "DAC Start"), 0, middle);
    codeGrid->Add(m_DacStartSpin, 0, middle | wxEXPAND, 0);
    codeGrid->Add(label(m_CodePanel, "DAC End"), 0, middle);
    codeGrid->Add(m_DacEndSpin, 0, middle | wxEXPAND, 0);
    codeGrid->Add(label(m_CodePanel, "Samples Per Sweep"), 0, middle);
    codeGrid->Add(m_SamplesSpin, 0, middle | wxEXPAND, 0);

    // The box of a sizer must be a child of the window the sizer lays out, so it is
    // made on the code panel.
    m_CodeBox = new wxStaticBoxSizer(wxVERTICAL, m_CodePanel, wxT("DAC/AD Settings"));
    m_CodeBox->Add(codeGrid, 1, wxEXPAND | wxALL, 4);
    m_CodeBox->Add(m_CodeSetupButton, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    m_CodePanel->SetSizer(m_CodeBox, true);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(settingsBox, 0, wxEXPAND | wxALL, 4);
    top->Add(m_CodePanel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(top, true);
}

wxString k6230_SweepControlPanel::ChangeRefusal() const
{
    return m_ChangeRefusal ? m_ChangeRefusal() : wxString();
}

void k6230_SweepControlPanel::ShowRefusal(const wxString& reason)
{
    // The controls go back to the instrument's sweep first, so the message appears beside the
    // settings that stay in force.
    UpdateFromDevice();
    ShowUserMessage(reason, wxT("Message"), wxOK | wxCENTRE, nullptr);
}

bool k6230_SweepControlPanel::AcceptsFieldSweep()
{
    if (!m_Instrument)
        return true;
    const wxString refusal = ChangeRefusal();
    // A blocked change is no obstacle when the fields already show the held sweep, so a host can
    // still run the calculate and send steps for it. The null test above must come first, because
    // the comparison reads the instrument.
    if (refusal.empty() || FieldsShowInstrumentSweep())
        return true;
    ShowRefusal(refusal);
    return false;
}

bool k6230_SweepControlPanel::FieldsShowInstrumentSweep()
{
    const k6230SweepSettings sweep = m_Instrument->GetSweepSettings();
    // Compared as the fields show them: a value typed is what the user sees.
    auto shows = [](wxFloatSpinCtrl* field, const wxChar* format, double value) {
        // Formatting both sides hides differences the user cannot see: a held slope of 400.0004
        // and a field at 400 both give 400.000.
        return wxFloatSpinCtrl::FormatNumber(format, field->GetValue())
            == wxFloatSpinCtrl::FormatNumber(format, value);
    };
    return shows(m_SlopeField, wxT("%0.3f"), sweep.desired_slope)
        && shows(m_LowField, wxT("%0.3f"), sweep.low_voltage)
        && shows(m_HighField, wxT("%0.3f"), sweep.high_voltage)
        && shows(m_PeriodField, wxT("%0.1f"),
                 JoinPeriodMs(sweep.sweep_trigger, sweep.sweep_trigger_10us));
}

bool k6230_SweepControlPanel::CodesShowInstrumentSweep()
{
    const k6230SweepSettings sweep = m_Instrument->GetSweepSettings();
    PeriodCode period;
    // Codes are whole numbers and are compared exactly, and the period is split into the two parts
    // the instrument holds. A period that cannot be split counts as different, so ApplySweep then
    // refuses it while changes are blocked.
    return SplitPeriodMs(m_PeriodField->GetValue(), period)
        && period.whole_ms == sweep.sweep_trigger && period.part_10us == sweep.sweep_trigger_10us
        && m_DacStepSpin->GetValue() == sweep.dac_step && m_AdStepSpin->GetValue() == sweep.ad_step
        && m_DacStartSpin->GetValue() == sweep.dac_start
        && m_DacEndSpin->GetValue() == sweep.dac_end;
}

bool k6230_SweepControlPanel::CalculateSweep()
{
    if (!m_Instrument)
        return false;
    if (!AcceptsFieldSweep())
        return false;
    // Reached with a refusal in force only when the fields match the held sweep. The result is
    // true although nothing was calculated, so that the caller goes on to send that sweep.
    if (!ChangeRefusal().empty()) {
        // The instrument's sweep is kept exactly (not recomputed from the rounded fields).
        UpdateFromDevice();
        return true;
    }
    const double slope = m_SlopeField->GetValue();
    const double high = m_HighField->GetValue();
    const double low = m_LowField->GetValue();
    // The field's range (90 .. 250 ms) always fits the period's byte.
    PeriodCode period;
    if (SplitPeriodMs(m_PeriodField->GetValue(), period))
        m_Instrument->SetSweepPeriod(period.whole_ms, period.part_10us);

    // The period has to be stored before this point, because UpdateFromDevice refills the period
    // field from the instrument and would otherwise bring back the old one. It also stays stored
    // when the slope and voltages are refused.
    if (m_Instrument->CalculateSweep(slope, low, high)) {
        UpdateFromDevice();
        return true;
    }
    // The instrument keeps its codes; the fields keep what was typed, so the user sees
    // what was refused beside the range that would be taken.
    ShowCodes();
    const SweepCodeResult refusal = m_Instrument->GetLastSweepResult();
    ShowUserMessage(RefusalMessage(wxT("Could not calculate the sweep"), refusal,
                                   AcceptedSweepText(refusal, slope, low, high)),
                    wxT("Error"), wxOK | wxCENTRE, nullptr);
    return false;
}

bool k6230_SweepControlPanel::ApplySweep()
{
    if (!(m_Instrument && m_Instrument->IsConnectionOpen()))
        return false;
    const wxString kept = ChangeRefusal();
    // Compares the spins, not the slope and voltage fields, since the spins are what gets sent.
    // Matching codes pass even while changes are blocked, so the held sweep can be sent again.
    if (!kept.empty() && !CodesShowInstrumentSweep()) {
        ShowRefusal(kept);
        return false;
    }
    PeriodCode period;
    if (!SplitPeriodMs(m_PeriodField->GetValue(), period))
        return false;
    const int dacStep = m_DacStepSpin->GetValue();
    const int adStep = m_AdStepSpin->GetValue();
    const int dacStart = m_DacStartSpin->GetValue();
    const int dacEnd = m_DacEndSpin->GetValue();
    // The spins keep to these ranges; the check guards a code that was set beyond them.
    if (dacStep < 1 || dacStep > 255 || adStep < 1 || adStep > 255 || dacStart < 0
        || dacStart > kDacCodeMax || dacEnd < 0 || dacEnd > kDacCodeMax)
        return false;
    const bool sent =
        m_Instrument->SetSweepCodes(static_cast<uint8_t>(dacStep), static_cast<uint8_t>(adStep),
                                    static_cast<uint16_t>(dacStart), static_cast<uint16_t>(dacEnd),
                                    period.whole_ms, period.part_10us);
    // The send result alone cannot tell refused codes from a failed command, so the derivation
    // result is read too. Ok without a successful send means that the codes were acceptable but
    // the command failed: the controls are refreshed and false is returned without a message. Any
    // other result without a send leads to the message below.
    const SweepCodeResult refusal = m_Instrument->GetLastSweepResult();
    if (sent || refusal == SweepCodeResult::Ok) {
        // A spin may still show typed text beyond its range: show what the instrument holds.
        UpdateFromDevice();
        return sent;
    }
    // Refused: the codes stay as shown, beside the range that would be taken.
    ShowUserMessage(RefusalMessage(wxT("Could not set the sweep codes"), refusal,
                                   AcceptedCodesText(refusal, dacStep, adStep, dacStart, dacEnd)),
                    wxT("Error"), wxOK | wxCENTRE, nullptr);
    return false;
}

void k6230_SweepControlPanel::UpdateFromDevice()
{
    if (!m_Instrument)
        return;
    const k6230SweepSettings sweep = m_Instrument->GetSweepSettings();
    // This field takes the desired slope; the slope the codes really give goes to the separate
    // text in ShowCodes.
    m_SlopeField->SetValue(sweep.desired_slope);
    m_LowField->SetValue(sweep.low_voltage);
    m_HighField->SetValue(sweep.high_voltage);
    m_PeriodField->SetValue(JoinPeriodMs(sweep.sweep_trigger, sweep.sweep_trigger_10us));
    ShowCodes();
}

void k6230_SweepControlPanel::ShowCodes()
{
    // Kept apart from UpdateFromDevice so that a refused calculation can refresh the codes without
    // overwriting the typed slope and voltages. It reads the instrument without a null test, so
    // callers must make that test first.
    const k6230SweepSettings sweep = m_Instrument->GetSweepSettings();
    m_ActualSlopeText->SetLabel(wxFloatSpinCtrl::FormatNumber(wxT("%0.2f"), sweep.actual_slope));
    m_DacStepSpin->SetValue(sweep.dac_step);
    m_AdStepSpin->SetValue(sweep.ad_step);
    m_DacStartSpin->SetValue(sweep.dac_start);
    m_DacEndSpin->SetValue(sweep.dac_end);
    m_SamplesSpin->SetValue(sweep.sample_value);
}

void k6230_SweepControlPanel::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_CALCULATE:
        CalculateSweep();
        break;
    // CalculateSweep overwrites the code spins from the instrument, so codes edited by hand are
    // lost on this path. ID_CODE_SETUP skips the calculation and sends them as they stand.
    case ID_SETUP:
        // A sweep the instrument cannot take is not sent.
        if (CalculateSweep())
            ApplySweep();
        break;
    case ID_CODE_SETUP:
        ApplySweep();
        break;
    default:
        break;
    }
}

void k6230_SweepControlPanel::HideCodeSettings()
{
    // Hides the code spins together with their own setup button. The spins remain in use:
    // CalculateSweep still fills them and ApplySweep still reads them, so the remaining Setup
    // Sweep button works as before.
    m_CodePanel->Hide();
    m_CalculateButton->Hide();
    Layout();
}
