#pragma once
// PeripheralsSide: the main window's auxiliary devices and their panes.
//
//   "Pump Controls"    the syringe pump on a serial port of its own: connect, run,
//                      stop, direction, volume and rate; "Pump with Sweeps" and the
//                      lead time, read by the acquisition side when a run starts.
//   "Servo Controls"   the servo controller on its own serial port: slider, buffer and
//                      injection positions; during a run the acquisition side calls
//                      MoveServoForSweep for every sweep it stores.
//   "Auto Stim"        the periodic stimulation through the instrument while it runs
//                      continuously, on its own timer.
//   "Stim Controller"  the external stimulus controller over FTDI, fired by hand; its
//                      Do Stim waits on a thread of its own; "ZAP!" is stored when the
//                      controller answered, "ZAP! (no reply)" at the time it was fired
//                      when it did not, so the record shows every attempt.
//
// What it needs from the rest of the window comes through Hooks; a missing hook acts
// as "no": no continuous run, no instrument stimulation, no annotation stored.
//
// A device that cannot be opened, never answers or answers garbage leaves a message
// in its pane's message line and in the log; nothing else of the window is touched.
//
// Thread safety: GUI thread, except MoveServoForSweep (the instrument's worker) and
// the stimulus controller's completion, which is posted back to the GUI thread. The
// owner stops the acquisition worker before destroying this object.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/IOConnection.h"
#include "link/peripherals/MaestroServo.h"
#include "link/peripherals/StimController_6230.h"
#include "link/peripherals/SyringePump.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CommandDispatcher;
class PaneLayout;
class FTDI_IOConnectionSettingsPanel;
class SerialIOConnectionSettingsPanel;
struct FrameSettingsValues;
class wxButton;
class wxCheckBox;
class wxFloatSpinCtrl;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxWindow;

class PeripheralsSide : public wxEvtHandler
{
public:
    struct Hooks
    {
        // The instrument acquires continuously.
        std::function<bool()> isContinuous;
        // Sends the instrument's sweep-stimulation-sweep command; true when sent.
        std::function<bool(uint8_t sweeps1, uint8_t stimSweeps, uint8_t sweeps2)>
            sendInstrumentDoStim;
        // Stores an annotation at the time in the experiment database; true when it was
        // stored.
        std::function<bool(const wxString& text, const rzHighTime& time)> storeAnnotation;
        // Shows or hides the injection marker lines and band of the plots.
        std::function<void(bool show)> showInjectionMarkers;
    };
    // Builds the connection of the stimulus controller from its pane's settings (the
    // caller owns the result and checks IsOpen). Tests put a simulated link here.
    using ConnectionFactory =
        std::function<std::unique_ptr<IOConnection>(const IOConnectionSettings* settings)>;

    static constexpr int kServoMinimum = 600;
    static constexpr int kServoMaximum = 2400;
    static constexpr int kPumpBaudRate = 19200;
    static constexpr int kPumpDelayMaximum = 120;

    explicit PeripheralsSide(Hooks hooks);
    ~PeripheralsSide() override;
    PeripheralsSide(const PeripheralsSide&) = delete;
    PeripheralsSide& operator=(const PeripheralsSide&) = delete;

    // Pane creators, each called once with the main window as parent.
    wxWindow* CreatePumpPane(wxWindow* parent);
    wxWindow* CreateServoPane(wxWindow* parent);
    wxWindow* CreateAutoStimPane(wxWindow* parent);
    wxWindow* CreateStimControllerPane(wxWindow* parent);
    // "Pump Controls", "Servo Controls", "Auto Stim" and "Stim Controller", in that order.
    void RegisterPanes(PaneLayout& layout);

    void RegisterCommands(CommandDispatcher& dispatcher);

    // The main window's shut-down step: the periodic timer stops, the pump is stopped
    // ("STP") and disconnected, the servo and the stimulus controller let go.
    void ShutDown();

    // The saved settings of the devices (pump and servo ports, the servo positions, the
    // connected flags, the pump's lead time), read and written by FrameSettings. Loading
    // puts the ports and the lead time into the panes, moves the slider and the servo to
    // the buffer position and reconnects a device that was connected at the last exit.
    // Saving takes the connected flags as they stand.
    void LoadSettings(const FrameSettingsValues& values);
    void SaveSettings(FrameSettingsValues& values);

    // Pump.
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

    // Servo.
    void ConnectServo();
    void DisconnectServo();
    bool IsServoConnected() const { return m_ServoConnected.load(); }
    void ServoToBuffer();
    void ServoToInjection();
    uint16_t GetBufferPosition() const { return m_BufferPosition.load(); }
    uint16_t GetInjectPosition() const { return m_InjectPosition.load(); }
    // The per-sweep move (any thread): the injection position when the sweep lies
    // `runSeconds` into the run inside the injection window [injectFirst, injectLast]
    // (whole seconds on the current trace's time axis), else the buffer position; the
    // slider follows on the GUI thread. Gives the target.
    uint16_t MoveServoForSweep(double runSeconds, int injectFirst, int injectLast);

    // Stimulus controller.
    void ConnectStimController();
    void DisconnectStimController();
    bool IsStimControllerConnected() const { return m_StimControllerConnection != nullptr; }
    // Starts Do Stim on the controller's own thread; false when it could not start.
    bool FireStimController();
    StimController_6230& GetStimController() { return m_StimController; }
    void SetConnectionFactory(ConnectionFactory factory)
    {
        m_ConnectionFactory = std::move(factory);
    }

    // Periodic stimulation.
    void OnPeriodicStimSettings();
    void OnPeriodicStimTimer();
    wxTimer& GetPeriodicStimTimer() { return m_PeriodicStimTimer; }

    // The panes' controls (tests, the experiment records).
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
    wxWindow* GetServoPanel() const { return m_ServoPanel; }
    SerialIOConnectionSettingsPanel* GetServoConnectionPanel() const
    {
        return m_ServoConnectionPanel;
    }
    wxSlider* GetServoPositionSlider() const { return m_ServoPositionSlider; }
    wxStaticText* GetServoMessageText() const { return m_ServoMessageText; }
    wxWindow* GetAutoStimPanel() const { return m_AutoStimPanel; }
    wxCheckBox* GetPeriodicStimEnableCheck() const { return m_PeriodicStimEnableCheck; }
    wxSpinCtrl* GetPeriodicStimSweepsSpin() const { return m_PeriodicStimSweepsSpin; }
    wxSpinCtrl* GetPeriodicStimPeriodSpin() const { return m_PeriodicStimPeriodSpin; }
    wxWindow* GetStimControllerPanel() const { return m_StimControllerPanel; }
    FTDI_IOConnectionSettingsPanel* GetStimControllerConnectionPanel() const
    {
        return m_StimControllerConnectionPanel;
    }
    wxButton* GetStimControllerDoStimButton() const { return m_StimControllerDoStimButton; }
    wxStaticText* GetStimControllerMessageText() const { return m_StimControllerMessageText; }

private:
    // Opens a serial link with the settings of `page`; on success the wrapper and the
    // inner connection are handed back, otherwise the message says why.
    bool OpenSerialLink(SerialIOConnectionSettingsPanel* page,
                        std::unique_ptr<IOConnection>& serial,
                        std::unique_ptr<AsyncIOConnection>& async, wxString& message);
    void ReadPumpState();
    void RunPumpCommand();
    void StopPumpCommand();
    void ShowPumpDirection(bool infusing);
    void PumpFailed(const wxString& what);
    bool SendServoTarget(uint16_t target);
    void SetSliderNow(uint16_t target);
    void OnStimControllerDone(VornStatus status, const rzHighTime& fired);
    void Report(wxStaticText* line, const wxString& text);

    Hooks m_Hooks;

    SyringePump m_Pump;
    std::unique_ptr<IOConnection> m_PumpSerial;
    std::unique_ptr<AsyncIOConnection> m_PumpAsync;
    wxString m_PumpPort = "COM1";
    bool m_PumpConnected = false;
    int m_PumpDelay = 10;

    MaestroServo m_Servo;
    std::mutex m_ServoLock; // the servo's connection against the worker's moves
    std::unique_ptr<IOConnection> m_ServoSerial;
    std::unique_ptr<AsyncIOConnection> m_ServoAsync;
    wxString m_ServoPort;
    std::atomic<bool> m_ServoConnected{false};
    std::atomic<uint16_t> m_BufferPosition{1000};
    std::atomic<uint16_t> m_InjectPosition{1000};
    std::atomic<int> m_PendingSliderTarget{-1}; // the worker's latest move, not yet shown

    StimController_6230 m_StimController;
    IOConnection* m_StimControllerConnection = nullptr; // owned by the controller
    ConnectionFactory m_ConnectionFactory;

    wxTimer m_PeriodicStimTimer;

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

    wxWindow* m_ServoPanel = nullptr;
    SerialIOConnectionSettingsPanel* m_ServoConnectionPanel = nullptr;
    wxSlider* m_ServoPositionSlider = nullptr;
    wxStaticText* m_ServoMessageText = nullptr;

    wxWindow* m_AutoStimPanel = nullptr;
    wxCheckBox* m_PeriodicStimEnableCheck = nullptr;
    wxSpinCtrl* m_PeriodicStimSweepsSpin = nullptr;
    wxSpinCtrl* m_PeriodicStimPeriodSpin = nullptr;

    wxWindow* m_StimControllerPanel = nullptr;
    FTDI_IOConnectionSettingsPanel* m_StimControllerConnectionPanel = nullptr;
    wxButton* m_StimControllerDoStimButton = nullptr;
    wxStaticText* m_StimControllerMessageText = nullptr;
};
