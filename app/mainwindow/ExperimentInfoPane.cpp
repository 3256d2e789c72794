/*
 * Builds a form of text fields and coordinate spins and copies its contents to and from a value
 * record. CreatePane must run first: until then the panel pointer is null and the fill and show
 * methods do nothing. During a review two snapshots are held, one of the live values from before
 * the first reviewed file and one of what the pane showed right after the latest file was put in.
 * The first is for going back, the second for telling whether the user has edited since.
 */
#include "app/mainwindow/ExperimentInfoPane.h"

#include "app/mainwindow/ExperimentParameters.h"
#include "app/mainwindow/PaneLayout.h"
#include "widgets/WindowUtilities.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <tuple>
#include <vector>

wxString ExperimentInfoPane::LoginName()
{
    // The strings of the entry point into this buffer, so the name is converted before the buffer
    // goes. When the buffer is too small, getpwuid_r fails and $USER is tried.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr && found->pw_name[0] != '\0')
        return wxString::FromUTF8(found->pw_name);
    if (const char* user = std::getenv("USER"))
        return wxString::FromUTF8(user);
    return wxString();
}

void ExperimentInfoPane::RegisterPanes(PaneLayout& layout)
{
    layout.RegisterContent("Experiment Info",
                           [this](wxWindow* parent) { return CreatePane(parent); });
}

wxWindow* ExperimentInfoPane::CreatePane(wxWindow* parent)
{
    // A second call returns the panel already built and ignores the new parent, so the field
    // pointers keep to one set of controls.
    if (m_ExperimentInfoPanel != nullptr)
        return m_ExperimentInfoPanel;
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    auto* textGrid = new wxFlexGridSizer(2, 0, 0);
    auto* coordinateGrid = new wxFlexGridSizer(3, 0, 0);
    wxPanel* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_ExperimentInfoPanel = panel;
    const auto text = [panel](const wxString& value, int id = wxID_ANY, long style = 0) {
        return new wxTextCtrl(panel, id, value, wxDefaultPosition, wxDefaultSize, style,
                              wxDefaultValidator, "text");
    };
    m_ExperimentNameText = text("Experiment");
    m_TestSubjectIdText = text("Animal");
    m_UserNameText = text(LoginName());
    m_ExperimentNotesText = text(wxEmptyString, kNotesId, wxTE_MULTILINE);
    const auto coordinate = [panel] {
        return new wxFloatSpinCtrl(panel, wxID_ANY, "%0.1f", wxDefaultPosition, wxDefaultSize, 0,
                                   "FloatSpinButton", -kCoordinateLimit, kCoordinateLimit, 0.1);
    };
    m_StimAPSpin = coordinate();
    m_StimMLSpin = coordinate();
    m_StimDVSpin = coordinate();
    m_ElectrodeAPSpin = coordinate();
    m_ElectrodeMLSpin = coordinate();
    m_ElectrodeDVSpin = coordinate();
    const auto label = [panel](const char* caption) {
        return new wxStaticText(panel, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0,
                                "staticText");
    };

    // One row per axis, one column per electrode: three coordinate spins side by
    // side are wider than the pane.
    coordinateGrid->AddStretchSpacer(1);
    coordinateGrid->Add(label("Electrode"), 0, wxALIGN_CENTER_HORIZONTAL, 0);
    coordinateGrid->Add(label("Stim"), 0, wxALIGN_CENTER_HORIZONTAL, 0);
    // The grid fills row by row, so each entry keeps the order of the headings above, electrode
    // before stim; swapping the two would put the spins under the wrong heading.
    const std::tuple<const char*, wxWindow*, wxWindow*> axes[] = {
        {"A/P", m_ElectrodeAPSpin, m_StimAPSpin},
        {"M/L", m_ElectrodeMLSpin, m_StimMLSpin},
        {"D/V", m_ElectrodeDVSpin, m_StimDVSpin}};
    for (const auto& [axis, electrode, stim] : axes) {
        coordinateGrid->Add(label(axis), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        coordinateGrid->Add(electrode, 0, wxEXPAND, 0);
        coordinateGrid->Add(stim, 0, wxEXPAND, 0);
    }
    coordinateGrid->AddGrowableCol(1, 1);
    coordinateGrid->AddGrowableCol(2, 1);

    const std::pair<const char*, wxTextCtrl*> rows[] = {{"Experiment Name:", m_ExperimentNameText},
                                                        {"Test Subject ID:", m_TestSubjectIdText},
                                                        {"User Name:", m_UserNameText}};
    for (const auto& [caption, field] : rows) {
        textGrid->Add(label(caption), 0, wxEXPAND | wxALIGN_CENTER_VERTICAL, 2);
        textGrid->Add(field, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL, 2);
    }
    // The texts take the pane's width.
    textGrid->AddGrowableCol(1, 1);
    paneSizer->Add(textGrid, 0, wxEXPAND);
    paneSizer->Add(coordinateGrid, 0, wxEXPAND);
    paneSizer->Add(m_ExperimentNotesText, 1, wxEXPAND | wxALL, 0);
    panel->SetSizer(paneSizer);
    // The spins were created stim first, which would otherwise set the tab order; this list makes
    // Tab go row by row through the grid as it is read.
    SetTabOrder({m_ExperimentNameText, m_TestSubjectIdText, m_UserNameText, m_ElectrodeAPSpin,
                 m_StimAPSpin, m_ElectrodeMLSpin, m_StimMLSpin, m_ElectrodeDVSpin, m_StimDVSpin,
                 m_ExperimentNotesText});
    return panel;
}

// Only these ten fields are written; the record's other values stay as the caller had them. Every
// coordinate comes out set, even when its spin shows 0.
void ExperimentInfoPane::FillValues(ExperimentParameterValues& values) const
{
    if (m_ExperimentInfoPanel == nullptr)
        return;
    values.experimentName = m_ExperimentNameText->GetValue();
    values.subjectId = m_TestSubjectIdText->GetValue();
    values.userName = m_UserNameText->GetValue();
    values.comments = m_ExperimentNotesText->GetValue();
    values.stimAP = m_StimAPSpin->GetValue();
    values.stimML = m_StimMLSpin->GetValue();
    values.stimDV = m_StimDVSpin->GetValue();
    values.electrodeAP = m_ElectrodeAPSpin->GetValue();
    values.electrodeML = m_ElectrodeMLSpin->GetValue();
    values.electrodeDV = m_ElectrodeDVSpin->GetValue();
}

void ExperimentInfoPane::ShowValues(const ExperimentParameterValues& values)
{
    if (m_ExperimentInfoPanel == nullptr)
        return;
    // ChangeValue sends no text event, so filling the pane does not look like typing to a handler.
    m_ExperimentNameText->ChangeValue(values.experimentName);
    m_TestSubjectIdText->ChangeValue(values.subjectId);
    m_UserNameText->ChangeValue(values.userName);
    m_ExperimentNotesText->ChangeValue(values.comments);
    const std::pair<const std::optional<double>&, wxFloatSpinCtrl*> coordinates[] = {
        {values.stimAP, m_StimAPSpin},           {values.stimML, m_StimMLSpin},
        {values.stimDV, m_StimDVSpin},           {values.electrodeAP, m_ElectrodeAPSpin},
        {values.electrodeML, m_ElectrodeMLSpin}, {values.electrodeDV, m_ElectrodeDVSpin}};
    // A stored coordinate outside the spin's range is brought into it.
    for (const auto& [value, spin] : coordinates) {
        // An empty coordinate leaves its spin at the number it already showed.
        if (value)
            spin->SetValue(*value);
    }
}

void ExperimentInfoPane::ShowReviewedValues(const ExperimentParameterValues& values)
{
    if (m_ExperimentInfoPanel == nullptr)
        return;
    if (!m_LiveValues) {
        m_LiveValues.emplace();
        FillValues(*m_LiveValues);
    }
    // ShowValues skips empty coordinates, so without the zeros a spin would go on showing the
    // number of the experiment before.
    ExperimentParameterValues shown = values;
    for (std::optional<double>* coordinate :
         {&shown.stimAP, &shown.stimML, &shown.stimDV, &shown.electrodeAP, &shown.electrodeML,
          &shown.electrodeDV}) {
        if (!*coordinate)
            *coordinate = 0.0;
    }
    ShowValues(shown);
    // The snapshot is read back from the pane rather than copied from the values, because a
    // control may hold something else than it was given: a stored 1500.0 ends up within the limit
    // of 1000.0, and comparing with 1500.0 would report a change nobody made.
    m_ReviewShown.emplace();
    FillValues(*m_ReviewShown);
}

bool ExperimentInfoPane::ChangedSinceReviewShown() const
{
    if (!m_ReviewShown)
        return false;
    ExperimentParameterValues now;
    FillValues(now);
    const ExperimentParameterValues& shown = *m_ReviewShown;
    return now.experimentName != shown.experimentName || now.subjectId != shown.subjectId
        || now.userName != shown.userName || now.comments != shown.comments
        || now.stimAP != shown.stimAP || now.stimML != shown.stimML || now.stimDV != shown.stimDV
        || now.electrodeAP != shown.electrodeAP || now.electrodeML != shown.electrodeML
        || now.electrodeDV != shown.electrodeDV;
}

bool ExperimentInfoPane::RestoreLiveValues()
{
    // Dropped even when no live values were kept, so ChangedSinceReviewShown answers false from
    // here until the next review.
    m_ReviewShown.reset();
    if (!m_LiveValues)
        return false;
    ShowValues(*m_LiveValues);
    // Emptying the kept values lets the next review keep the live work anew.
    m_LiveValues.reset();
    return true;
}
