#pragma once
// k6230_ControlPanel: the instrument's base settings (cycle count of a counted run,
// gain), its mode buttons and its connection lamp, hosting the sweep and stimulation
// panels. It keeps no settings of its own: every value shown is read from the attached
// k6230, and every change goes into it and out through its send operations.
//
// GUI thread only. Each command blocks until the instrument answers (about 2 s at most).

#include <cstdint>
#include <functional>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

class awxLed;
class k6230;
class k6230_StimControlPanel;
class k6230_SweepControlPanel;
class wxFloatSpinCtrl;

class k6230_ControlPanel : public wxPanel
{
public:
    enum
    {
        ID_CYCLES = 0,
        ID_SET_CYCLES = 1,
        ID_BEGIN = 2,
        ID_IDLE = 3,
        ID_CONDITION = 4,
        ID_CONTINUOUS = 5,
        ID_GAIN_CHOICE = 6,
        ID_GAIN_VALUE = 7,
        ID_SET_GAIN = 8,
        ID_SET_GAIN_VALUE = 9,
    };

    k6230_ControlPanel(wxWindow* parent, const wxString& name = wxT("k6230_ControlPanel"));
    ~k6230_ControlPanel() override;

    // Attaches the instrument (not owned; null detaches) to this panel and both
    // sub-panels and refreshes them.
    void SetDevice(k6230* instrument);
    k6230* GetDevice() const { return m_Instrument; }

    // Refreshes the whole panel from the instrument: enabled with the lamp on while
    // its connection is open, disabled with the lamp off otherwise.
    void UpdateFromDevice();
    // For a host that shows the connection and runs the modes itself: hides the
    // "Connected:" lamp, the mode buttons and the sweep panel's code settings.
    void HideModeAndConnectionControls();
    // Sends the cycle count and the sweep settings (before a continuous acquisition).
    // True when every command was taken; failures are left to the caller to report.
    bool ApplyCycles();
    // Sends the gain index; reports a failure with a message.
    bool ApplyGain();
    // Cycle spin -> instrument, "Cycle"; reports a failure with a message.
    bool SetCycles();
    // Stores the cycle count in the instrument and shows it in the cycle spin, whether
    // or not the connection is open; nothing is sent.
    void ShowCycles(uint8_t count);
    // The gain value used to convert received codes to currents. Nothing is sent. A
    // value that is not a positive number is refused with a message: the field keeps
    // it until the user changes it, the instrument keeps its gain.
    bool SetGainValue(double value);
    // While `reason` gives a text (a host whose recording keeps the gain it started
    // with), a new gain from the value field, the gain choice or its "Set" is refused:
    // the text is shown, nothing changes and both show the instrument's gain again.
    void SetGainChangeRefusal(std::function<wxString()> reason)
    {
        m_GainChangeRefusal = std::move(reason);
    }

    void OnCommand(wxCommandEvent& event);

    // The controls, reached directly by the main window to hide what it replaces.
    wxStaticText* m_ConnectedLabel = nullptr;
    awxLed* m_ConnectionLed = nullptr;
    wxStaticText* m_CyclesLabel = nullptr;
    wxSpinCtrl* m_CycleSpin = nullptr;
    wxButton* m_CyclesSetButton = nullptr;
    wxStaticText* m_ModeLabel = nullptr;
    wxButton* m_BeginButton = nullptr;
    wxButton* m_ContinuousButton = nullptr;
    wxButton* m_IdleButton = nullptr;
    wxButton* m_ConditionButton = nullptr;
    k6230_SweepControlPanel* m_SweepPanel = nullptr;
    k6230_StimControlPanel* m_StimPanel = nullptr;
    wxStaticText* m_GainSettingLabel = nullptr;
    wxComboBox* m_GainChoice = nullptr;
    wxButton* m_GainSetButton = nullptr;
    wxStaticText* m_GainUsedLabel = nullptr;
    wxFloatSpinCtrl* m_GainValueField = nullptr;
    wxButton* m_GainValueSetButton = nullptr;

private:
    void CreateControls();
    // Runs a mode command; reports a failure with the given message.
    void SendMode(bool (k6230::*send)(), const wxString& failure);
    // False while gain changes are refused: the instrument's gain is shown again, with
    // the reason when `changes` asks for another gain.
    bool AcceptsGainChange(bool changes);
    bool FieldShowsInstrumentGain(double value) const;
    void ShowInstrumentGain();

    k6230* m_Instrument = nullptr;
    std::function<wxString()> m_GainChangeRefusal;

    wxDECLARE_EVENT_TABLE();
};
