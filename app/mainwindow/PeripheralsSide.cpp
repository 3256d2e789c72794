/*
 * Passes the main window's calls on to the device members in a fixed order, while the servo, the
 * stimulus controller and the periodic stimulation share the one host given at construction.
 */
#include "app/mainwindow/PeripheralsSide.h"

#include "app/mainwindow/PaneLayout.h"

PeripheralsSide::PeripheralsSide(PeripheralsHost& host)
    : m_Servo(host),
      m_StimController(host),
      m_AutoStim(host)
{}

void PeripheralsSide::RegisterPanes(PaneLayout& layout)
{
    // The creators hold this and run later, when the layout builds its contents, so this object
    // must still exist then. The name has to match a pane name in PaneTable, or the content finds
    // no entry to go with.
    layout.RegisterContent("Pump Controls",
                           [this](wxWindow* parent) { return m_Pump.CreatePumpPane(parent); });
    layout.RegisterContent("Servo Controls",
                           [this](wxWindow* parent) { return m_Servo.CreateServoPane(parent); });
    layout.RegisterContent(
        "Auto Stim", [this](wxWindow* parent) { return m_AutoStim.CreateAutoStimPane(parent); });
    layout.RegisterContent("Stim Controller", [this](wxWindow* parent) {
        return m_StimController.CreateStimControllerPane(parent);
    });
}

void PeripheralsSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    m_Pump.RegisterCommands(dispatcher);
    m_Servo.RegisterCommands(dispatcher);
    m_StimController.RegisterCommands(dispatcher);
    m_AutoStim.RegisterCommands(dispatcher);
}

void PeripheralsSide::ShutDown()
{
    m_AutoStim.ShutDown();
    m_Pump.ShutDown();
    m_Servo.ShutDown();
    m_StimController.ShutDown();
}

void PeripheralsSide::LoadSettings(const FrameSettingsValues& values)
{
    m_Pump.LoadSettings(values);
    m_Servo.LoadSettings(values);
}

void PeripheralsSide::SaveSettings(FrameSettingsValues& values)
{
    m_Pump.SaveSettings(values);
    m_Servo.SaveSettings(values);
}
