/*
 * Sends a stimulation to the instrument each time a repeating timer fires, with the settings taken
 * from a small pane. The check box and the period spin both lead to OnPeriodicStimSettings, which
 * starts or stops the timer. Each tick goes to OnPeriodicStimTimer, which sends through the host
 * and then annotates.
 */
#include "app/mainwindow/AutoStimSide.h"

#include "app/LogFile.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/DevicePanes.h"
#include "app/mainwindow/PeripheralsHost.h"
#include "core/rzHighTime.h"
#include "widgets/WindowUtilities.h"

#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdint>

AutoStimSide::AutoStimSide(PeripheralsHost& host) : m_Host(host)
{
    m_PeriodicStimTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPeriodicStimTimer(); });
}

AutoStimSide::~AutoStimSide()
{
    m_PeriodicStimTimer.Stop();
}

wxWindow* AutoStimSide::CreateAutoStimPane(wxWindow* parent)
{
    auto* grid = new wxGridSizer(2, 0, 0);
    wxScrolledWindow* panel = DevicePanes::MakePanePanel(parent);
    m_AutoStimPanel = panel;
    m_PeriodicStimSweepsSpin =
        new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxSP_ARROW_KEYS, 0, 100, 0, "wxSpinCtrl");
    m_PeriodicStimPeriodSpin =
        new wxSpinCtrl(panel, ID_PeriodicStimPeriodSpin, wxEmptyString, wxDefaultPosition,
                       wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 0, "wxSpinCtrl");
    m_PeriodicStimEnableCheck =
        new wxCheckBox(panel, ID_PeriodicStimEnableCheck, wxEmptyString, wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, "check");
    grid->Add(DevicePanes::MakeLabel(panel, "Enable"));
    grid->Add(m_PeriodicStimEnableCheck);
    grid->Add(DevicePanes::MakeLabel(panel, "Number of Sweeps"));
    grid->Add(m_PeriodicStimSweepsSpin);
    grid->Add(DevicePanes::MakeLabel(panel, "Period(m)"));
    grid->Add(m_PeriodicStimPeriodSpin);
    // The count goes to the instrument as one byte.
    m_PeriodicStimSweepsSpin->SetRange(1, 255);
    m_PeriodicStimSweepsSpin->SetValue(10);
    // The lower limit of 1 keeps the timer interval above zero.
    m_PeriodicStimPeriodSpin->SetRange(1, 60);
    m_PeriodicStimPeriodSpin->SetValue(5);
    panel->SetSizer(grid);
    // The controls were created in another order than they are shown, so the tab order is set to
    // match the rows.
    SetTabOrder({m_PeriodicStimEnableCheck, m_PeriodicStimSweepsSpin, m_PeriodicStimPeriodSpin});
    return panel;
}

void AutoStimSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    // OnPeriodicStimSettings reads the pane's controls, so both commands wait for the pane. The
    // sweeps spin has no route: its value is read at each tick and a change needs no timer
    // restart.
    const auto autoStimPane = [this] { return m_AutoStimPanel != nullptr; };
    dispatcher.Route(
        ID_PeriodicStimEnableCheck, [this](wxCommandEvent&) { OnPeriodicStimSettings(); },
        autoStimPane);
    dispatcher.Route(
        ID_PeriodicStimPeriodSpin, [this](wxCommandEvent&) { OnPeriodicStimSettings(); },
        autoStimPane);
}

void AutoStimSide::OnPeriodicStimSettings()
{
    if (m_PeriodicStimEnableCheck && m_PeriodicStimEnableCheck->GetValue())
        m_PeriodicStimTimer.Start(m_PeriodicStimPeriodSpin->GetValue() * 60000, wxTIMER_CONTINUOUS);
    else
        m_PeriodicStimTimer.Stop();
}

void AutoStimSide::OnPeriodicStimTimer()
{
    // The timer keeps running, so a later tick stimulates again once the instrument is continuous.
    if (!m_Host.IsContinuous())
        return;
    const int count = m_PeriodicStimSweepsSpin ? m_PeriodicStimSweepsSpin->GetValue() : 10;
    // Clamped before the cast, because 256 would wrap to 0 in a byte.
    const uint8_t sweeps = static_cast<uint8_t>(std::clamp(count, 1, 255));
    if (!m_Host.SendInstrumentDoStim(1, sweeps, 1)) {
        LogMessage("Periodic Stim: the instrument did not take the stimulation", rzHighTime::Now());
        // Leaving here keeps refused stimulations out of the annotations.
        return;
    }
    m_Host.StoreAnnotation("Periodic Stim", rzHighTime::Now());
}
