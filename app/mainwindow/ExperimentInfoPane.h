#pragma once
// ExperimentInfoPane: the "Experiment Info" pane (experiment name, test
// subject, user, the stereotaxic coordinates of the recording and the
// stimulating electrode, free notes), read into and shown from the experiment
// parameters of a recording. GUI thread only.

#include "app/mainwindow/ExperimentParameters.h"

#include <wx/string.h>

#include <optional>

class PaneLayout;
class wxFloatSpinCtrl;
class wxPanel;
class wxTextCtrl;
class wxWindow;

class ExperimentInfoPane
{
public:
    static constexpr int kNotesId = 224;
    static constexpr double kCoordinateLimit = 1000.0;

    ExperimentInfoPane() = default;
    ExperimentInfoPane(const ExperimentInfoPane&) = delete;
    ExperimentInfoPane& operator=(const ExperimentInfoPane&) = delete;

    wxWindow* CreatePane(wxWindow* parent);
    // As "Experiment Info".
    void RegisterPanes(PaneLayout& layout);

    // The pane's texts and coordinates into the values (nothing before the pane exists).
    void FillValues(ExperimentParameterValues& values) const;
    // The texts, and the coordinates that were found, into the pane.
    void ShowValues(const ExperimentParameterValues& values);

    // --- Live work and a review ---------------------------------------------------------
    // A reviewed file's values take the pane: its texts, and its coordinates (0 where it
    // holds none), so that nothing shown belongs to another experiment. The values of live
    // work are kept first; while kept, again keeps nothing (a second file keeps those from
    // before the first).
    void ShowReviewedValues(const ExperimentParameterValues& values);
    // The user changed the pane since a reviewed file's values were shown.
    bool ChangedSinceReviewShown() const;
    // Back to the kept values of live work; false when none were kept.
    bool RestoreLiveValues();

    // The operating system's name of the user; $USER when that fails; else empty.
    static wxString LoginName();

    wxPanel* GetPanel() const { return m_ExperimentInfoPanel; }
    wxTextCtrl* GetExperimentNameText() const { return m_ExperimentNameText; }
    wxTextCtrl* GetTestSubjectIdText() const { return m_TestSubjectIdText; }
    wxTextCtrl* GetUserNameText() const { return m_UserNameText; }
    wxTextCtrl* GetNotesText() const { return m_ExperimentNotesText; }
    wxFloatSpinCtrl* GetElectrodeAPSpin() const { return m_ElectrodeAPSpin; }
    wxFloatSpinCtrl* GetElectrodeMLSpin() const { return m_ElectrodeMLSpin; }
    wxFloatSpinCtrl* GetElectrodeDVSpin() const { return m_ElectrodeDVSpin; }
    wxFloatSpinCtrl* GetStimAPSpin() const { return m_StimAPSpin; }
    wxFloatSpinCtrl* GetStimMLSpin() const { return m_StimMLSpin; }
    wxFloatSpinCtrl* GetStimDVSpin() const { return m_StimDVSpin; }

private:
    wxPanel* m_ExperimentInfoPanel = nullptr;
    wxTextCtrl* m_ExperimentNameText = nullptr;
    wxTextCtrl* m_TestSubjectIdText = nullptr;
    wxTextCtrl* m_UserNameText = nullptr;
    wxTextCtrl* m_ExperimentNotesText = nullptr;
    wxFloatSpinCtrl* m_ElectrodeAPSpin = nullptr;
    wxFloatSpinCtrl* m_ElectrodeMLSpin = nullptr;
    wxFloatSpinCtrl* m_ElectrodeDVSpin = nullptr;
    wxFloatSpinCtrl* m_StimAPSpin = nullptr;
    wxFloatSpinCtrl* m_StimMLSpin = nullptr;
    wxFloatSpinCtrl* m_StimDVSpin = nullptr;
    std::optional<ExperimentParameterValues> m_LiveValues;
    std::optional<ExperimentParameterValues> m_ReviewShown;
};
