#pragma once
// PeripheralsSide: owns the main window's auxiliary devices, one collaborator each,
// and hands the window their panes, commands and settings:
//
//   "Pump Controls"    PumpSide            the syringe pump
//   "Servo Controls"   ServoSide           the servo controller
//   "Auto Stim"        AutoStimSide        the periodic stimulation through the instrument
//   "Stim Controller"  StimControllerSide  the external stimulus controller
//
// What the devices need from the rest of the window they ask of one PeripheralsHost.
//
// Thread safety: GUI thread (see each device for what its worker threads may call).
// The owner stops the acquisition worker before destroying this object.

#include "app/mainwindow/AutoStimSide.h"
#include "app/mainwindow/PumpSide.h"
#include "app/mainwindow/ServoSide.h"
#include "app/mainwindow/StimControllerSide.h"

class CommandDispatcher;
class PaneLayout;
class PeripheralsHost;
struct FrameSettingsValues;

class PeripheralsSide
{
public:
    explicit PeripheralsSide(PeripheralsHost& host);
    PeripheralsSide(const PeripheralsSide&) = delete;
    PeripheralsSide& operator=(const PeripheralsSide&) = delete;

    // "Pump Controls", "Servo Controls", "Auto Stim" and "Stim Controller", in that order.
    void RegisterPanes(PaneLayout& layout);
    void RegisterCommands(CommandDispatcher& dispatcher);
    // The main window's shut-down step: the periodic timer stops, the pump is stopped
    // ("STP") and disconnected, the servo and the stimulus controller let go.
    void ShutDown();
    // The devices' saved settings (the pump's first, then the servo's).
    void LoadSettings(const FrameSettingsValues& values);
    void SaveSettings(FrameSettingsValues& values);

    PumpSide& GetPumpSide() { return m_Pump; }
    ServoSide& GetServoSide() { return m_Servo; }
    StimControllerSide& GetStimControllerSide() { return m_StimController; }
    AutoStimSide& GetAutoStimSide() { return m_AutoStim; }

private:
    PumpSide m_Pump;
    ServoSide m_Servo;
    StimControllerSide m_StimController;
    AutoStimSide m_AutoStim; // last: its timer stops before any device goes
};
