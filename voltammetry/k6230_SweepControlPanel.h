#pragma once
// k6230_SweepControlPanel: the editor of the instrument's triangular sweep. The user
// gives a desired slope, a low and a high voltage and a sweep period; the attached
// k6230 computes the codes (DAC start, end and step, AD step, samples per sweep,
// actual slope), the panel shows them and sends them with "Setup". The codes can also
// be edited and sent directly. The panel keeps no settings of its own.
//
// GUI thread only. ApplySweep blocks until the instrument answers (about 2 s at most).

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <functional>

class k6230;
class wxFloatSpinCtrl;

class k6230_SweepControlPanel : public wxPanel
{
public:
    enum
    {
        ID_CALCULATE = 0,
        ID_SETUP = 1,
        ID_CODE_SETUP = 2
    };

    static constexpr double kSlopeMin = 1.0;
    static constexpr double kSlopeMax = 50862.0;
    static constexpr double kVoltageMin = -0.5;
    static constexpr double kVoltageMax = 1.5;
    static constexpr double kVoltageIncrement = 0.01;
    static constexpr double kPeriodMinMs = 90.0;
    static constexpr double kPeriodMaxMs = 250.0;

    k6230_SweepControlPanel(wxWindow* parent,
                            const wxString& name = wxT("k6230_SweepControlPanel"));
    ~k6230_SweepControlPanel() override;

    // Not owned; null detaches. Does not refresh the fields.
    void SetInstrument(k6230* instrument) { m_Instrument = instrument; }
    k6230* GetInstrument() const { return m_Instrument; }

    // Stores the period in the instrument, has it compute the codes from the slope and
    // voltage fields and shows them; sends nothing. Settings the instrument cannot take
    // are refused with a message that names the values it would take: the instrument
    // keeps its codes, and the fields keep what was typed until the user changes it or
    // the panel is refreshed.
    bool CalculateSweep();
    // Sends the codes of the code group and the period with "Setup", then shows what
    // the instrument holds (with codes edited by hand, the samples per sweep and actual
    // slope that follow from them). False without an open connection, for codes the
    // instrument refuses (with a message naming the values it would take; the spins
    // keep them) and when not answered.
    bool ApplySweep();
    // Shows the instrument's sweep settings and codes.
    void UpdateFromDevice();
    // Hides the code group and its "Caclulate DAC/AD values" button, for hosts
    // that offer only the slope, voltage and period fields.
    void HideCodeSettings();
    // While `reason` gives a text (a host that must keep the sweep, as during a
    // recording), CalculateSweep and ApplySweep refuse a sweep other than the
    // instrument's: the text is shown, nothing is computed or sent and the fields
    // show the instrument's sweep again. The instrument's own sweep still goes.
    void SetChangeRefusal(std::function<wxString()> reason) { m_ChangeRefusal = std::move(reason); }
    // False, with the reason shown and the fields showing the instrument's sweep
    // again, when the fields ask for another sweep while changes are refused.
    bool AcceptsFieldSweep();

    // The controls, reached directly by the windows that host the panel.
    wxFloatSpinCtrl* m_SlopeField = nullptr;
    wxFloatSpinCtrl* m_LowField = nullptr;
    wxFloatSpinCtrl* m_HighField = nullptr;
    wxSpinCtrl* m_DacStepSpin = nullptr;
    wxSpinCtrl* m_AdStepSpin = nullptr;
    wxSpinCtrl* m_DacStartSpin = nullptr;
    wxSpinCtrl* m_DacEndSpin = nullptr;
    wxSpinCtrl* m_SamplesSpin = nullptr;
    wxStaticText* m_ActualSlopeText = nullptr;
    wxFloatSpinCtrl* m_PeriodField = nullptr;
    wxButton* m_CalculateButton = nullptr;
    wxButton* m_SetupButton = nullptr;
    wxButton* m_CodeSetupButton = nullptr;
    wxStaticBoxSizer* m_CodeBox = nullptr;
    wxPanel* m_CodePanel = nullptr;

private:
    void CreateControls();
    void OnButton(wxCommandEvent& event);
    // The host's reason to keep the sweep now; empty when it may change.
    wxString ChangeRefusal() const;
    // The fields show the instrument's sweep again, and the reason is shown.
    void ShowRefusal(const wxString& reason);
    bool FieldsShowInstrumentSweep();
    bool CodesShowInstrumentSweep();
    // The codes, samples per sweep and actual slope the instrument holds.
    void ShowCodes();

    k6230* m_Instrument = nullptr;
    std::function<wxString()> m_ChangeRefusal;

    wxDECLARE_EVENT_TABLE();
};
