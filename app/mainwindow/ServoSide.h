#pragma once
// ServoSide: the servo controller on its own serial port and its "Servo Controls"
// pane: slider, buffer and injection positions. During a run the acquisition side
// calls MoveServoForSweep for every sweep it stores. While the servo is connected the
// plots show the injection markers (asked of the host).
//
// Thread safety: GUI thread, except MoveServoForSweep (the instrument's worker), whose
// slider update is posted back to the GUI thread. The owner stops the acquisition
// worker before destroying this object.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/IOConnection.h"
#include "link/peripherals/MaestroServo.h"

#include <wx/event.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CommandDispatcher;
class PeripheralsHost;
class SerialIOConnectionSettingsPanel;
struct FrameSettingsValues;
class wxSlider;
class wxStaticText;
class wxWindow;

class ServoSide : public wxEvtHandler
{
public:
    static constexpr int kServoMinimum = 600;
    static constexpr int kServoMaximum = 2400;

    explicit ServoSide(PeripheralsHost& host);
    ~ServoSide() override;
    ServoSide(const ServoSide&) = delete;
    ServoSide& operator=(const ServoSide&) = delete;

    // Called once with the main window as parent.
    wxWindow* CreateServoPane(wxWindow* parent);
    void RegisterCommands(CommandDispatcher& dispatcher);
    // The main window's shut-down step: the servo is let go.
    void ShutDown();

    // The servo's saved port, positions and connected flag. Loading puts the port into
    // the pane, moves the slider and the servo to the buffer position and reconnects a
    // servo that was connected at the last exit; saving takes the flag as it stands.
    void LoadSettings(const FrameSettingsValues& values);
    void SaveSettings(FrameSettingsValues& values);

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

    // The pane's controls (tests).
    wxWindow* GetServoPanel() const { return m_ServoPanel; }
    SerialIOConnectionSettingsPanel* GetServoConnectionPanel() const
    {
        return m_ServoConnectionPanel;
    }
    wxSlider* GetServoPositionSlider() const { return m_ServoPositionSlider; }
    wxStaticText* GetServoMessageText() const { return m_ServoMessageText; }

private:
    bool SendServoTarget(uint16_t target);
    void SetSliderNow(uint16_t target);
    // The slider was moved on the GUI thread: the next sweep's target is shown again.
    void ForgetSliderTarget() { m_SliderTarget = -1; }
    // Drops the servo's connection (under the lock against the worker's moves).
    void ReleaseConnection();

    PeripheralsHost& m_Host;

    MaestroServo m_Servo;
    std::mutex m_ServoLock; // the servo's connection against the worker's moves
    std::unique_ptr<IOConnection> m_ServoSerial;
    std::unique_ptr<AsyncIOConnection> m_ServoAsync;
    wxString m_ServoPort;
    std::atomic<bool> m_ServoConnected{false};
    std::atomic<uint16_t> m_BufferPosition{1000};
    std::atomic<uint16_t> m_InjectPosition{1000};
    std::atomic<int> m_SliderTarget{-1}; // the latest per-sweep move handed to the slider
    std::atomic<bool> m_SliderUpdateQueued{false};

    wxWindow* m_ServoPanel = nullptr;
    SerialIOConnectionSettingsPanel* m_ServoConnectionPanel = nullptr;
    wxSlider* m_ServoPositionSlider = nullptr;
    wxStaticText* m_ServoMessageText = nullptr;
};
