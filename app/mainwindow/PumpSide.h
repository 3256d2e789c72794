#pragma once
// PumpSide: the syringe pump on a serial port of its own and its "Pump Controls"
// pane: connect, run, stop, direction, volume and rate; "Pump with Sweeps" and the
// lead time, read by the acquisition side when a run starts.
//
// Thread safety: GUI thread.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/IOConnection.h"
#include "link/peripherals/SyringePump.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class CommandDispatcher;
class SerialIOConnectionSettingsPanel;
struct FrameSettingsValues;
class wxButton;
class wxCheckBox;
class wxFloatSpinCtrl;
class wxSpinCtrl;
class wxStaticText;
class wxWindow;

class PumpSide
{
public:
    static constexpr int kPumpBaudRate = 19200;
    static constexpr int kPumpDelayMaximum = 120;

    PumpSide() = default;
    ~PumpSide();
    PumpSide(const PumpSide&) = delete;
    PumpSide& operator=(const PumpSide&) = delete;

    // Called once with the main window as parent.
    wxWindow* CreatePumpPane(wxWindow* parent);
    void RegisterCommands(CommandDispatcher& dispatcher);
    // The main window's shut-down step: the pump is stopped ("STP") and disconnected.
    void ShutDown();

    // The pump's saved port, connected flag and lead time. Loading puts the port and
    // the lead time into the pane and reconnects a pump that was connected at the last
    // exit; saving takes the connected flag as it stands.
    void LoadSettings(const FrameSettingsValues& values);
    void SaveSettings(FrameSettingsValues& values);

    void ConnectPump();
    void DisconnectPump();
    bool IsPumpConnected() const { return m_PumpConnected; }
    bool RunPump();
    bool StopPump();
    void PumpInfuse();
    void PumpWithdraw();
    bool IsPumpWithSweeps() const;
    void SetPumpWithSweeps(bool on);
    // Seconds the pump runs before the sweeps of a run start.
    int GetPumpSweepDelay() const;
    double GetPumpVolume() const;
    double GetPumpRate() const;
    void SetPumpVolume(double volume);
    void SetPumpRate(double rate);
    SyringePump& GetPump() { return m_Pump; }

    // The pump's part in the runs, called by the acquisition side.
    // Before a counted run: with a connected pump and "Pump with Sweeps" on, starts the
    // pump and, when the lead time is not 0, runs `countDown` for it (the count-down
    // dialog's Run). False when the count-down was cancelled: no run is to start, and
    // the pump keeps running.
    bool PumpBeforeSweeps(const std::function<int(int seconds)>& countDown);
    // Continuous acquisition starts: the pump runs when "Pump with Sweeps" is on.
    void PumpWithContinuous();
    // A recording stops or the instrument is disconnected: the pump stops when "Pump
    // with Sweeps" is on.
    void StopPumpWithSweeps();

    // The pane's controls (tests, the experiment records).
    wxWindow* GetPumpPanel() const { return m_PumpPanel; }
    SerialIOConnectionSettingsPanel* GetPumpConnectionPanel() const
    {
        return m_PumpConnectionPanel;
    }
    wxButton* GetPumpWithdrawButton() const { return m_PumpWithdrawButton; }
    wxButton* GetPumpInfuseButton() const { return m_PumpInfuseButton; }
    wxFloatSpinCtrl* GetPumpVolumeSpin() const { return m_PumpVolumeSpin; }
    wxFloatSpinCtrl* GetPumpRateSpin() const { return m_PumpRateSpin; }
    wxCheckBox* GetPumpWithSweepsCheck() const { return m_PumpWithSweepsCheck; }
    wxSpinCtrl* GetPumpSweepDelaySpin() const { return m_PumpSweepDelaySpin; }
    wxStaticText* GetPumpStateText() const { return m_PumpStateText; }
    wxStaticText* GetPumpDirectionText() const { return m_PumpDirectionText; }
    wxStaticText* GetPumpMessageText() const { return m_PumpMessageText; }

private:
    void ReadPumpState();
    void ShowPumpDirection(bool infusing);
    void PumpFailed(const wxString& what);

    SyringePump m_Pump;
    std::unique_ptr<IOConnection> m_PumpSerial;
    std::unique_ptr<AsyncIOConnection> m_PumpAsync;
    wxString m_PumpPort = "COM1";
    bool m_PumpConnected = false;
    int m_PumpDelay = 10;

    wxWindow* m_PumpPanel = nullptr;
    SerialIOConnectionSettingsPanel* m_PumpConnectionPanel = nullptr;
    wxButton* m_PumpWithdrawButton = nullptr;
    wxButton* m_PumpInfuseButton = nullptr;
    wxFloatSpinCtrl* m_PumpVolumeSpin = nullptr;
    wxFloatSpinCtrl* m_PumpRateSpin = nullptr;
    wxCheckBox* m_PumpWithSweepsCheck = nullptr;
    wxSpinCtrl* m_PumpSweepDelaySpin = nullptr;
    wxStaticText* m_PumpStateText = nullptr;
    wxStaticText* m_PumpDirectionText = nullptr;
    wxStaticText* m_PumpMessageText = nullptr;
};
