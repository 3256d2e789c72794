#pragma once
// AutoStimSide: the periodic stimulation through the instrument while it runs
// continuously, on its own timer, and its "Auto Stim" pane. Each stimulation is sent
// and annotated through the host.
//
// Thread safety: GUI thread.

#include <wx/timer.h>

class CommandDispatcher;
class PeripheralsHost;
class wxCheckBox;
class wxSpinCtrl;
class wxWindow;

class AutoStimSide
{
public:
    explicit AutoStimSide(PeripheralsHost& host);
    ~AutoStimSide();
    AutoStimSide(const AutoStimSide&) = delete;
    AutoStimSide& operator=(const AutoStimSide&) = delete;

    // Called once with the main window as parent.
    wxWindow* CreateAutoStimPane(wxWindow* parent);
    void RegisterCommands(CommandDispatcher& dispatcher);
    // The main window's shut-down step: the timer stops.
    void ShutDown() { m_PeriodicStimTimer.Stop(); }

    // "Enable" or the period changed: the timer starts a whole period away, or stops.
    void OnPeriodicStimSettings();
    void OnPeriodicStimTimer();
    wxTimer& GetPeriodicStimTimer() { return m_PeriodicStimTimer; }

    // The pane's controls (tests).
    wxWindow* GetAutoStimPanel() const { return m_AutoStimPanel; }
    wxCheckBox* GetPeriodicStimEnableCheck() const { return m_PeriodicStimEnableCheck; }
    wxSpinCtrl* GetPeriodicStimSweepsSpin() const { return m_PeriodicStimSweepsSpin; }
    wxSpinCtrl* GetPeriodicStimPeriodSpin() const { return m_PeriodicStimPeriodSpin; }

private:
    PeripheralsHost& m_Host;
    wxTimer m_PeriodicStimTimer;

    wxWindow* m_AutoStimPanel = nullptr;
    wxCheckBox* m_PeriodicStimEnableCheck = nullptr;
    wxSpinCtrl* m_PeriodicStimSweepsSpin = nullptr;
    wxSpinCtrl* m_PeriodicStimPeriodSpin = nullptr;
};
