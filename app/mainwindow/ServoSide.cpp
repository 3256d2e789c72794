/*
 * Drives a servo over a serial link between two stored positions, buffer and injection, from the
 * buttons and slider of its pane or from the timing of a running sweep. Both routes end in
 * SendServoTarget, which uses the link under m_ServoLock; connecting and releasing take the same
 * lock, so a sweep on another thread cannot meet a half-replaced link. The positions, the
 * connected flag and the slider target are atomics shared between those threads. Window controls
 * are touched on the GUI thread, which MoveServoForSweep reaches through CallAfter.
 */
#include "app/mainwindow/ServoSide.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/DevicePanes.h"
#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/PeripheralsHost.h"
#include "link/connections/IOConnectionSettings.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "voltammetry/LiveSweepIntake.h"

#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

using DevicePanes::MakeButton;
using DevicePanes::Report;

namespace {

// Clamping comes before the narrowing: -1 becomes kServoMinimum, whereas a direct cast to uint16_t
// would give 65535.
uint16_t ClampServo(int value)
{
    return static_cast<uint16_t>(
        std::clamp(value, ServoSide::kServoMinimum, ServoSide::kServoMaximum));
}

} // namespace

ServoSide::ServoSide(PeripheralsHost& host) : m_Host(host) {}

ServoSide::~ServoSide()
{
    ReleaseConnection();
}

// Unlike DisconnectServo, this does not call the host about the injection markers. Settings saved
// afterwards record the servo as disconnected, so save them first if the next start is to
// reconnect.
void ServoSide::ShutDown()
{
    m_ServoConnected = false;
    ReleaseConnection();
}

void ServoSide::ReleaseConnection()
{
    std::lock_guard<std::mutex> lock(m_ServoLock);
    // m_Servo holds a plain pointer into m_ServoAsync, so it must let go before that object is
    // destroyed. Calling this with no link open does no harm.
    m_Servo.SetConnection(nullptr);
    m_ServoAsync.reset();
    m_ServoSerial.reset();
}

wxWindow* ServoSide::CreateServoPane(wxWindow* parent)
{
    wxScrolledWindow* panel = DevicePanes::MakePanePanel(parent);
    m_ServoPanel = panel;
    m_ServoConnectionPanel =
        new SerialIOConnectionSettingsPanel(panel, "SerialIOConnectionSettingsPanel");
    wxButton* connect = MakeButton(panel, ID_ServoConnect, "Connect");
    wxButton* disconnect = MakeButton(panel, ID_ServoDisconnect, "Disconnect");
    m_ServoPositionSlider = new wxSlider(panel, ID_ServoPositionSlider, 1500, kServoMinimum,
                                         kServoMaximum, wxDefaultPosition, wxDefaultSize,
                                         wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    wxButton* setBuffer = MakeButton(panel, ID_ServoSetBuffer, "Set Buffer");
    wxButton* setInjection = MakeButton(panel, ID_ServoSetInjection, "Set Injection");
    wxButton* toBuffer = MakeButton(panel, ID_ServoToBuffer, "To Buffer");
    wxButton* toInjection = MakeButton(panel, ID_ServoToInjection, "To Injection");
    m_ServoMessageText = DevicePanes::MakeMessageLine(panel);

    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Servo RS32 Settings");
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(connect);
    buttonRow->Add(disconnect);
    settingsBox->Add(m_ServoConnectionPanel);
    settingsBox->Add(buttonRow);

    // Two columns put the Set buttons in the upper row and the matching To buttons beneath them.
    auto* grid = new wxGridSizer(2, 0, 0);
    grid->Add(setBuffer);
    grid->Add(setInjection);
    grid->Add(toBuffer);
    grid->Add(toInjection);
    auto* positionBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Position");
    positionBox->Add(m_ServoPositionSlider, 0, wxEXPAND | wxALL, 0);
    positionBox->Add(grid);

    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    paneSizer->Add(settingsBox);
    paneSizer->Add(positionBox);
    paneSizer->Add(m_ServoMessageText, 0, wxEXPAND | wxALL, 2);
    panel->SetSizer(paneSizer);

    // If LoadSettings ran before the pane was created, m_ServoPort already holds the stored port;
    // if it runs later, it fills the panel itself.
    SerialIOConnectionSettings defaults(std::string(m_ServoPort.utf8_str()));
    m_ServoConnectionPanel->SetSettings(&defaults);
    return panel;
}

void ServoSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    // Every route carries this condition. The slider and Set handlers use m_ServoPositionSlider
    // without a test, relying on its being created together with the panel.
    const auto servoPane = [this] { return m_ServoPanel != nullptr; };
    dispatcher.Route(
        ID_ServoConnect, [this](wxCommandEvent&) { ConnectServo(); }, servoPane);
    dispatcher.Route(
        ID_ServoDisconnect, [this](wxCommandEvent&) { DisconnectServo(); }, servoPane);
    dispatcher.Route(
        ID_ServoPositionSlider,
        [this](wxCommandEvent&) {
            // Drops the target remembered from a sweep, so that an update still in the queue does
            // not pull the slider away from where the user put it.
            ForgetSliderTarget();
            SendServoTarget(ClampServo(m_ServoPositionSlider->GetValue()));
        },
        servoPane);
    dispatcher.Route(
        ID_ServoSetBuffer,
        [this](wxCommandEvent&) {
            // This just stores the position. The servo goes there on To Buffer or when a sweep
            // falls outside the injection window.
            m_BufferPosition = ClampServo(m_ServoPositionSlider->GetValue());
        },
        servoPane);
    dispatcher.Route(
        ID_ServoSetInjection,
        [this](wxCommandEvent&) {
            m_InjectPosition = ClampServo(m_ServoPositionSlider->GetValue());
        },
        servoPane);
    dispatcher.Route(
        ID_ServoToBuffer, [this](wxCommandEvent&) { ServoToBuffer(); }, servoPane);
    dispatcher.Route(
        ID_ServoToInjection, [this](wxCommandEvent&) { ServoToInjection(); }, servoPane);
}

void ServoSide::LoadSettings(const FrameSettingsValues& values)
{
    m_ServoPort = values.servoPort;
    // Stored positions pass the same clamp as slider values, so an out-of-range setting cannot
    // reach the servo.
    m_BufferPosition = ClampServo(values.bufferPosition);
    m_InjectPosition = ClampServo(values.injectPosition);
    if (m_ServoConnectionPanel) {
        SerialIOConnectionSettings servoPage(std::string(m_ServoPort.utf8_str()));
        m_ServoConnectionPanel->SetSettings(&servoPage);
        SetSliderNow(m_BufferPosition);
        SendServoTarget(m_BufferPosition);
        if (values.servoConnected)
            ConnectServo();
    }
}

// The port saved is the one last loaded or last tried by ConnectServo, even if opening it failed;
// a mere change in the panel is not included.
void ServoSide::SaveSettings(FrameSettingsValues& values)
{
    values.servoPort = m_ServoPort;
    values.bufferPosition = m_BufferPosition.load();
    values.injectPosition = m_InjectPosition.load();
    values.servoConnected = m_ServoConnected.load();
}

void ServoSide::ConnectServo()
{
    // Any earlier link is released first, so the same port can be opened again. If opening then
    // fails, the servo stays disconnected.
    DisconnectServo();
    if (!m_ServoConnectionPanel)
        return;
    const auto* settings =
        static_cast<const SerialIOConnectionSettings*>(m_ServoConnectionPanel->GetSettings());
    m_ServoPort = wxString::FromUTF8(settings->GetPortName().c_str());
    std::unique_ptr<IOConnection> serial;
    std::unique_ptr<AsyncIOConnection> async;
    wxString why;
    // The port is opened into local objects without holding the lock, so a sweep sending a target
    // does not wait for it. The finished link is then put in place under the lock.
    if (!DevicePanes::OpenSerialLink(m_ServoConnectionPanel, serial, async, why)) {
        Report(m_ServoMessageText, "Servo port " + m_ServoPort + " could not be opened: " + why);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_ServoLock);
        m_ServoSerial = std::move(serial);
        m_ServoAsync = std::move(async);
        m_Servo.SetConnection(m_ServoAsync.get());
    }
    m_ServoConnected = true;
    Report(m_ServoMessageText, wxEmptyString);
    m_Host.ShowInjectionMarkers(true);
}

void ServoSide::DisconnectServo()
{
    // The exchange returns the previous state, so the markers are hidden once per connection and a
    // repeated call changes nothing.
    const bool wasConnected = m_ServoConnected.exchange(false);
    ReleaseConnection();
    if (wasConnected)
        m_Host.ShowInjectionMarkers(false);
}

bool ServoSide::SendServoTarget(uint16_t target)
{
    // The lock is held through SetTarget, so ReleaseConnection cannot destroy the link in the
    // middle of a command. Without a connection the target is dropped and the result is false.
    std::lock_guard<std::mutex> lock(m_ServoLock);
    if (!m_Servo.GetConnection())
        return false;
    return m_Servo.SetTarget(target);
}

void ServoSide::SetSliderNow(uint16_t target)
{
    ForgetSliderTarget();
    if (m_ServoPositionSlider)
        m_ServoPositionSlider->SetValue(target);
}

void ServoSide::ServoToBuffer()
{
    SetSliderNow(m_BufferPosition);
    SendServoTarget(m_BufferPosition);
}

void ServoSide::ServoToInjection()
{
    SetSliderNow(m_InjectPosition);
    SendServoTarget(m_InjectPosition);
}

// With a window of 5 to 10 and runSeconds at 7, the target is the injection position; outside the
// window it is the buffer position. The target is returned whether or not it could be sent.
uint16_t ServoSide::MoveServoForSweep(double runSeconds, int injectFirst, int injectLast)
{
    const bool inside = LiveSweepIntake::InInjectionWindow(runSeconds, injectFirst, injectLast);
    const uint16_t target = inside ? m_InjectPosition.load() : m_BufferPosition.load();
    // Only a new target wakes the GUI thread, with one queued update at a time that
    // shows the latest target when it runs.
    if (m_SliderTarget.exchange(target) != target && !m_SliderUpdateQueued.exchange(true)) {
        CallAfter([this] {
            // The flag is cleared before the target is read. In the opposite order, a target
            // stored just after the read would find the flag still set, queue nothing and never be
            // shown.
            m_SliderUpdateQueued = false;
            const int shown = m_SliderTarget.load();
            // A negative value means the target was forgotten in the meantime, because the user or
            // a button moved the slider; that position is kept.
            if (shown >= 0 && m_ServoPositionSlider)
                m_ServoPositionSlider->SetValue(shown);
        });
    }
    // Sent on every call, even for an unchanged target, so a servo connected during a run gets its
    // position with the next sweep.
    SendServoTarget(target);
    return target;
}
