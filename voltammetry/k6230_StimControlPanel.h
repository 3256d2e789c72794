#pragma once
// k6230_StimControlPanel: the editor of the instrument's stimulation (pulse width,
// period, start delay, amplitude multiplier). It keeps no settings of its own: the
// fields are refreshed from the attached k6230 and ApplyStim writes them into it
// before sending "Stim".
//
// GUI thread only. ApplyStim blocks until the instrument answers (about 2 s at most).

#include "voltammetry/DataConverter.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/stattext.h>

class k6230;
class wxFloatSpinCtrl;

class k6230_StimControlPanel : public wxPanel
{
public:
    enum
    {
        ID_SET_STIM = 0
    };

    // Ranges of the fields. The width limits are half and one twentieth of the 48 MHz
    // stimulation tick in nanoseconds; a start delay of 255 ms would mean "no stimulus".
    static constexpr double kWidthMinUs = 0.5 * 20.833333333333336;
    static constexpr double kWidthMaxUs = 200000.0;
    static constexpr double kWidthIncrementUs = 0.05 * 20.833333333333336;
    static constexpr double kPeriodMinMs = 0.1;
    static constexpr double kPeriodMaxMs = 255.0;
    static constexpr double kDelayMaxMs = 254.9;
    static constexpr double kMultiplierMax = 8.5;

    k6230_StimControlPanel(wxWindow* parent, const wxString& name = wxT("k6230_StimControlPanel"));
    ~k6230_StimControlPanel() override;

    // Not owned; null detaches. Does not refresh the fields.
    void SetInstrument(k6230* instrument) { m_Instrument = instrument; }
    k6230* GetInstrument() const { return m_Instrument; }

    // Converts the four fields, stores them in the instrument and sends "Stim". False
    // without an open connection, for settings the instrument cannot take (nothing is
    // stored then) and when "Stim" was not answered. Once stored, the fields show what
    // the instrument holds (the width the tick count achieves, the period and delay
    // at 0.1 ms).
    bool ApplyStim();
    // Shows the instrument's width, period and start delay (the instrument keeps only
    // the amplitude code, so the multiplier field is left as it is).
    void UpdateFromDevice();
    // Shows a value in its field (a reviewed experiment's); nothing is stored or sent.
    void ShowMultiplier(double multiplier);
    void ShowStartDelay(double delayMs);
    double GetShownStartDelay() const;

    // The controls, reached directly by the windows that host the panel.
    wxFloatSpinCtrl* m_MultiplierField = nullptr;
    wxFloatSpinCtrl* m_WidthField = nullptr;
    wxFloatSpinCtrl* m_PeriodField = nullptr;
    wxFloatSpinCtrl* m_StartDelayField = nullptr;
    wxButton* m_SetButton = nullptr;

private:
    void CreateControls();
    void OnButton(wxCommandEvent& event);

    k6230* m_Instrument = nullptr;
    DataConverter m_StimulusConverter;

    wxDECLARE_EVENT_TABLE();
};
