#include "app/mainwindow/PeripheralsSide.h"

#include "app/CountDownDialog.h"
#include "app/LogFile.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/PaneLayout.h"
#include "core/rzHighTime.h"
#include "link/connections/FTDI_IOConnectionSettingsPanel.h"
#include "link/connections/IOConnectionSettings.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "voltammetry/LiveSweepIntake.h"
#include "widgets/WindowUtilities.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// The pump takes at most a few digits before the point; a bounded range also keeps
// its command text short.
constexpr double kPumpValueMaximum = 99999.0;

wxButton* MakeButton(wxWindow* parent, int id, const wxString& label)
{
    return new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        "button");
}

wxStaticText* MakeLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            "staticText");
}

// A pane scrolls: the toolkit's controls need more room than a pane's best size
// gives, and every control must stay reachable.
wxScrolledWindow* MakePanePanel(wxWindow* parent)
{
    auto* panel =
        new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER | wxVSCROLL | wxHSCROLL, "panel");
    panel->SetScrollRate(8, 8);
    return panel;
}

// The message line under a pane's controls: empty until a device fails. Room for
// three wrapped lines is kept, since a docked pane does not grow with its text.
wxStaticText* MakeMessageLine(wxWindow* parent)
{
    auto* line = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  0, "message");
    line->SetMinSize(wxSize(-1, 3 * line->GetCharHeight() + 4));
    return line;
}

// Wide enough for "6000.000" and more.
void WidenValueField(wxFloatSpinCtrl* spin)
{
    spin->GetTextCtrl()->SetMinSize(
        wxSize(spin->GetTextCtrl()->GetTextExtent("000000.000").x + 16, -1));
    spin->Layout();
    spin->InvalidateBestSize();
    spin->SetMinSize(spin->GetBestSize());
}

wxString StatusText(VornStatus status)
{
    switch (status) {
    case VornStatus_Ok:
        return "done";
    case VornStatus_TimedOut:
        return "no reply";
    case VornStatus_NotConnected:
        return "not connected";
    case VornStatus_BadReply:
        return "a garbled reply";
    default:
        return wxString::Format("error %d", static_cast<int>(status));
    }
}

uint16_t ClampServo(int value)
{
    return static_cast<uint16_t>(
        std::clamp(value, PeripheralsSide::kServoMinimum, PeripheralsSide::kServoMaximum));
}

} // namespace

PeripheralsSide::PeripheralsSide(Hooks hooks)
    : m_Hooks(std::move(hooks)),
      m_ConnectionFactory(
          [](const IOConnectionSettings* settings) { return CreateIOConnection(settings); })
{
    m_PeriodicStimTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPeriodicStimTimer(); });
}

PeripheralsSide::~PeripheralsSide()
{
    m_PeriodicStimTimer.Stop();
    DisconnectPump();
    {
        std::lock_guard<std::mutex> lock(m_ServoLock);
        m_Servo.SetConnection(nullptr);
        m_ServoAsync.reset();
        m_ServoSerial.reset();
    }
    DisconnectStimController();
}

void PeripheralsSide::ShutDown()
{
    m_PeriodicStimTimer.Stop();
    if (m_PumpConnected)
        m_Pump.Stop();
    DisconnectPump();
    {
        std::lock_guard<std::mutex> lock(m_ServoLock);
        m_ServoConnected = false;
        m_Servo.SetConnection(nullptr);
        m_ServoAsync.reset();
        m_ServoSerial.reset();
    }
    DisconnectStimController();
}

// ---- panes ----

void PeripheralsSide::RegisterPanes(PaneLayout& layout)
{
    layout.RegisterContent("Pump Controls",
                           [this](wxWindow* parent) { return CreatePumpPane(parent); });
    layout.RegisterContent("Servo Controls",
                           [this](wxWindow* parent) { return CreateServoPane(parent); });
    layout.RegisterContent("Auto Stim",
                           [this](wxWindow* parent) { return CreateAutoStimPane(parent); });
    layout.RegisterContent("Stim Controller",
                           [this](wxWindow* parent) { return CreateStimControllerPane(parent); });
}

wxWindow* PeripheralsSide::CreatePumpPane(wxWindow* parent)
{
    wxScrolledWindow* panel = MakePanePanel(parent);
    m_PumpPanel = panel;
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Pump RS32 Settings");
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    auto* controlsBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Pump Conntrols");
    auto* grid = new wxFlexGridSizer(3, 0, 0);

    m_PumpConnectionPanel =
        new SerialIOConnectionSettingsPanel(panel, "SerialIOConnectionSettingsPanel");
    wxButton* connect = MakeButton(panel, ID_PumpConnect, "Connect");
    wxButton* disconnect = MakeButton(panel, ID_PumpDisconnect, "Disconnect");
    wxButton* run = MakeButton(panel, ID_PumpRun, "Run");
    wxButton* stop = MakeButton(panel, ID_PumpStop, "Stop");
    m_PumpWithSweepsCheck = new wxCheckBox(panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, 0, wxDefaultValidator, "check");
    m_PumpWithSweepsCheck->SetValue(true);
    m_PumpWithdrawButton = MakeButton(panel, ID_PumpWithdraw, "Withdraw");
    m_PumpInfuseButton = MakeButton(panel, ID_PumpInfuse, "Infuse");
    m_PumpVolumeSpin =
        new wxFloatSpinCtrl(panel, ID_PumpVolumeSpin, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                            "FloatSpinButton", 0.0, kPumpValueMaximum, 1.0);
    m_PumpRateSpin =
        new wxFloatSpinCtrl(panel, ID_PumpRateSpin, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                            "FloatSpinButton", 0.0, kPumpValueMaximum, 1.0);
    WidenValueField(m_PumpVolumeSpin);
    WidenValueField(m_PumpRateSpin);
    m_PumpVolumeSpin->SetValue(60);
    m_PumpRateSpin->SetValue(6000);
    m_PumpStateText = MakeLabel(panel, "Pump is: Off");
    m_PumpDirectionText = MakeLabel(panel, "Pump Direction: Infusing");
    m_PumpSweepDelaySpin =
        new wxSpinCtrl(panel, wxID_ANY, "10", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                       kPumpDelayMaximum, m_PumpDelay, "wxSpinCtrl");
    m_PumpMessageText = MakeMessageLine(panel);

    buttonRow->Add(connect);
    buttonRow->Add(disconnect);
    settingsBox->Add(m_PumpConnectionPanel);
    settingsBox->Add(buttonRow);

    grid->Add(MakeLabel(panel, "Pump with Sweeps"));
    grid->Add(m_PumpWithSweepsCheck);
    grid->AddStretchSpacer();
    grid->Add(MakeLabel(panel, "Pump On, Sweep Delay (s)"));
    grid->Add(m_PumpSweepDelaySpin);
    grid->AddStretchSpacer();
    grid->Add(m_PumpStateText);
    grid->Add(run);
    grid->Add(stop);
    grid->Add(m_PumpDirectionText);
    grid->Add(m_PumpWithdrawButton);
    grid->Add(m_PumpInfuseButton);
    grid->Add(MakeLabel(panel, "Volume"));
    grid->Add(m_PumpVolumeSpin);
    grid->AddStretchSpacer();
    grid->Add(MakeLabel(panel, "Rate"));
    grid->Add(m_PumpRateSpin);
    grid->AddStretchSpacer();
    controlsBox->Add(grid);

    paneSizer->Add(settingsBox);
    paneSizer->Add(controlsBox);
    paneSizer->Add(m_PumpMessageText, 0, wxEXPAND | wxALL, 2);
    panel->SetSizer(paneSizer);
    SetTabOrder({m_PumpConnectionPanel, connect, disconnect, m_PumpWithSweepsCheck,
                 m_PumpSweepDelaySpin, run, stop, m_PumpWithdrawButton, m_PumpInfuseButton,
                 m_PumpVolumeSpin, m_PumpRateSpin});

    SerialIOConnectionSettings defaults(std::string(m_PumpPort.utf8_str()), kPumpBaudRate);
    m_PumpConnectionPanel->SetSettings(&defaults);
    return panel;
}

wxWindow* PeripheralsSide::CreateServoPane(wxWindow* parent)
{
    wxScrolledWindow* panel = MakePanePanel(parent);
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
    m_ServoMessageText = MakeMessageLine(panel);

    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Servo RS32 Settings");
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(connect);
    buttonRow->Add(disconnect);
    settingsBox->Add(m_ServoConnectionPanel);
    settingsBox->Add(buttonRow);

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

    SerialIOConnectionSettings defaults(std::string(m_ServoPort.utf8_str()));
    m_ServoConnectionPanel->SetSettings(&defaults);
    return panel;
}

wxWindow* PeripheralsSide::CreateAutoStimPane(wxWindow* parent)
{
    auto* grid = new wxGridSizer(2, 0, 0);
    wxScrolledWindow* panel = MakePanePanel(parent);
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
    grid->Add(MakeLabel(panel, "Enable"));
    grid->Add(m_PeriodicStimEnableCheck);
    grid->Add(MakeLabel(panel, "Number of Sweeps"));
    grid->Add(m_PeriodicStimSweepsSpin);
    grid->Add(MakeLabel(panel, "Period(m)"));
    grid->Add(m_PeriodicStimPeriodSpin);
    // The count goes to the instrument as one byte.
    m_PeriodicStimSweepsSpin->SetRange(1, 255);
    m_PeriodicStimSweepsSpin->SetValue(10);
    m_PeriodicStimPeriodSpin->SetRange(1, 60);
    m_PeriodicStimPeriodSpin->SetValue(5);
    panel->SetSizer(grid);
    SetTabOrder({m_PeriodicStimEnableCheck, m_PeriodicStimSweepsSpin, m_PeriodicStimPeriodSpin});
    return panel;
}

wxWindow* PeripheralsSide::CreateStimControllerPane(wxWindow* parent)
{
    m_StimControllerConnection = nullptr;
    wxScrolledWindow* panel = MakePanePanel(parent);
    m_StimControllerPanel = panel;
    m_StimControllerConnectionPanel =
        new FTDI_IOConnectionSettingsPanel(panel, "FTDI_IOConnectionSettingsPanel");
    wxButton* connect = MakeButton(panel, ID_StimControllerConnect, "Connect");
    wxButton* disconnect = MakeButton(panel, ID_StimControllerDisconnect, "Disconnect");
    m_StimControllerDoStimButton = MakeButton(panel, ID_StimControllerDoStim, "Do Stim");
    m_StimControllerMessageText = MakeMessageLine(panel);

    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Stim Controller RSS32 Settings");
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(connect);
    buttonRow->Add(disconnect);
    settingsBox->Add(m_StimControllerConnectionPanel);
    settingsBox->Add(buttonRow);
    auto* fireBox = new wxStaticBoxSizer(wxVERTICAL, panel, "Position");
    fireBox->Add(m_StimControllerDoStimButton, 0, wxEXPAND | wxALL, 0);

    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    paneSizer->Add(settingsBox);
    paneSizer->Add(fireBox);
    paneSizer->Add(m_StimControllerMessageText, 0, wxEXPAND | wxALL, 2);
    panel->SetSizer(paneSizer);
    return panel;
}

// ---- commands ----

void PeripheralsSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    const auto pumpPane = [this] { return m_PumpPanel != nullptr; };
    const auto pumpOn = [this] { return m_PumpConnected; };
    const auto servoPane = [this] { return m_ServoPanel != nullptr; };
    const auto stimPane = [this] { return m_StimControllerPanel != nullptr; };
    const auto autoStimPane = [this] { return m_AutoStimPanel != nullptr; };

    dispatcher.Route(
        ID_PumpConnect, [this](wxCommandEvent&) { ConnectPump(); }, pumpPane);
    dispatcher.Route(
        ID_PumpDisconnect, [this](wxCommandEvent&) { DisconnectPump(); }, pumpPane);
    // The pane's buttons stay clickable without a pump: they say why nothing happens.
    const auto withPump = [this](void (PeripheralsSide::*action)()) {
        return [this, action](wxCommandEvent&) {
            if (!m_PumpConnected)
                Report(m_PumpMessageText, "Pump is not connected");
            else
                (this->*action)();
        };
    };
    dispatcher.Route(ID_PumpRun, withPump(&PeripheralsSide::RunPumpCommand), pumpOn);
    dispatcher.Route(ID_PumpStop, withPump(&PeripheralsSide::StopPumpCommand), pumpOn);
    dispatcher.Route(ID_PumpWithdraw, withPump(&PeripheralsSide::PumpWithdraw), pumpOn);
    dispatcher.Route(ID_PumpInfuse, withPump(&PeripheralsSide::PumpInfuse), pumpOn);
    dispatcher.Route(
        ID_PumpVolumeSpin,
        [this](wxCommandEvent&) {
            if (m_PumpConnected
                && !m_Pump.SetVolume(static_cast<float>(m_PumpVolumeSpin->GetValue())))
                PumpFailed("Volume");
        },
        pumpOn);
    dispatcher.Route(
        ID_PumpRateSpin,
        [this](wxCommandEvent&) {
            if (m_PumpConnected && !m_Pump.SetRate(static_cast<float>(m_PumpRateSpin->GetValue())))
                PumpFailed("Rate");
        },
        pumpOn);

    dispatcher.Route(
        ID_ServoConnect, [this](wxCommandEvent&) { ConnectServo(); }, servoPane);
    dispatcher.Route(
        ID_ServoDisconnect, [this](wxCommandEvent&) { DisconnectServo(); }, servoPane);
    dispatcher.Route(
        ID_ServoPositionSlider,
        [this](wxCommandEvent&) { SendServoTarget(ClampServo(m_ServoPositionSlider->GetValue())); },
        servoPane);
    dispatcher.Route(
        ID_ServoSetBuffer,
        [this](wxCommandEvent&) {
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

    dispatcher.Route(
        ID_StimControllerConnect, [this](wxCommandEvent&) { ConnectStimController(); }, stimPane);
    dispatcher.Route(
        ID_StimControllerDisconnect, [this](wxCommandEvent&) { DisconnectStimController(); },
        stimPane);
    dispatcher.Route(
        ID_StimControllerDoStim, [this](wxCommandEvent&) { FireStimController(); },
        [this] { return IsStimControllerConnected() && !m_StimController.IsFiring(); });

    dispatcher.Route(
        ID_PeriodicStimEnableCheck, [this](wxCommandEvent&) { OnPeriodicStimSettings(); },
        autoStimPane);
    dispatcher.Route(
        ID_PeriodicStimPeriodSpin, [this](wxCommandEvent&) { OnPeriodicStimSettings(); },
        autoStimPane);
}

// ---- settings ----

void PeripheralsSide::LoadSettings(const FrameSettingsValues& values)
{
    m_PumpPort = values.pumpPort;
    m_ServoPort = values.servoPort;
    m_BufferPosition = ClampServo(values.bufferPosition);
    m_InjectPosition = ClampServo(values.injectPosition);
    m_PumpDelay = static_cast<int>(std::min<uint32_t>(values.pumpDelay, kPumpDelayMaximum));

    if (m_PumpConnectionPanel) {
        SerialIOConnectionSettings pumpPage(std::string(m_PumpPort.utf8_str()), kPumpBaudRate);
        m_PumpConnectionPanel->SetSettings(&pumpPage);
        if (values.pumpConnected)
            ConnectPump();
    }
    if (m_PumpSweepDelaySpin)
        m_PumpSweepDelaySpin->SetValue(m_PumpDelay);
    if (m_ServoConnectionPanel) {
        SerialIOConnectionSettings servoPage(std::string(m_ServoPort.utf8_str()));
        m_ServoConnectionPanel->SetSettings(&servoPage);
        SetSliderNow(m_BufferPosition);
        SendServoTarget(m_BufferPosition);
        if (values.servoConnected)
            ConnectServo();
    }
}

void PeripheralsSide::SaveSettings(FrameSettingsValues& values)
{
    if (m_PumpSweepDelaySpin)
        m_PumpDelay = m_PumpSweepDelaySpin->GetValue();
    values.pumpPort = m_PumpPort;
    values.servoPort = m_ServoPort;
    values.bufferPosition = m_BufferPosition.load();
    values.injectPosition = m_InjectPosition.load();
    values.servoConnected = m_ServoConnected.load();
    values.pumpConnected = m_PumpConnected;
    values.pumpDelay = static_cast<uint32_t>(m_PumpDelay);
}

// ---- pump ----

bool PeripheralsSide::OpenSerialLink(SerialIOConnectionSettingsPanel* page,
                                     std::unique_ptr<IOConnection>& serial,
                                     std::unique_ptr<AsyncIOConnection>& async, wxString& message)
{
    const IOConnectionSettings* settings = page ? page->GetSettings() : nullptr;
    if (!settings) {
        message = "no port chosen";
        return false;
    }
    serial = CreateIOConnection(settings);
    if (!serial || !serial->IsOpen()) {
        message =
            serial ? wxString::FromUTF8(serial->GetErrorText().c_str()) : wxString("no connection");
        serial.reset();
        return false;
    }
    async = std::make_unique<AsyncIOConnection>(serial.get());
    return true;
}

void PeripheralsSide::ConnectPump()
{
    DisconnectPump();
    if (!m_PumpConnectionPanel)
        return;
    const auto* settings =
        static_cast<const SerialIOConnectionSettings*>(m_PumpConnectionPanel->GetSettings());
    m_PumpPort = wxString::FromUTF8(settings->GetPortName().c_str());
    wxString why;
    if (!OpenSerialLink(m_PumpConnectionPanel, m_PumpSerial, m_PumpAsync, why)) {
        Report(m_PumpMessageText, "Pump port " + m_PumpPort + " could not be opened: " + why);
        return;
    }
    m_Pump.SetConnection(m_PumpAsync.get());
    m_PumpConnected = true;
    Report(m_PumpMessageText, wxEmptyString);
    ReadPumpState();
}

void PeripheralsSide::ReadPumpState()
{
    // The first query tells whether anything answers; a silent pump would otherwise
    // hold the window for every query's time-out in turn.
    m_Pump.GetDiameter();
    if (m_Pump.GetLastErrorText() != "No Error") {
        PumpFailed("Connect");
        return;
    }
    const float volume = m_Pump.GetVolume();
    const bool volumeRead = m_Pump.GetLastErrorText() == "No Error";
    m_Pump.GetVolumeUnits();
    const float rate = m_Pump.GetRate();
    const bool rateRead = m_Pump.GetLastErrorText() == "No Error";
    const SyringePumpDirection direction = m_Pump.GetDirection();
    const bool directionRead = m_Pump.GetLastErrorText() == "No Error";
    if (!volumeRead || !rateRead || !directionRead)
        PumpFailed("Connect");
    if (rateRead)
        m_PumpRateSpin->SetValue(rate);
    if (volumeRead)
        m_PumpVolumeSpin->SetValue(volume);
    if (directionRead)
        ShowPumpDirection(direction == SyringePumpDirection_Infuse);
}

void PeripheralsSide::DisconnectPump()
{
    m_Pump.SetConnection(nullptr);
    m_PumpAsync.reset();
    m_PumpSerial.reset();
    m_PumpConnected = false;
}

void PeripheralsSide::PumpFailed(const wxString& what)
{
    Report(m_PumpMessageText,
           "Pump " + what + " failed: " + wxString::FromUTF8(m_Pump.GetLastErrorText().c_str()));
}

void PeripheralsSide::RunPumpCommand()
{
    RunPump();
}

void PeripheralsSide::StopPumpCommand()
{
    StopPump();
}

bool PeripheralsSide::RunPump()
{
    if (!m_PumpConnected)
        return false;
    if (!m_Pump.Run()) {
        PumpFailed("Run");
        return false;
    }
    if (m_PumpStateText)
        m_PumpStateText->SetLabel("Pump is: On");
    return true;
}

bool PeripheralsSide::StopPump()
{
    if (!m_PumpConnected)
        return false;
    if (!m_Pump.Stop()) {
        PumpFailed("Stop");
        return false;
    }
    if (m_PumpStateText)
        m_PumpStateText->SetLabel("Pump is: Off");
    return true;
}

void PeripheralsSide::PumpInfuse()
{
    if (!m_PumpConnected)
        return;
    if (!m_Pump.SetDirection(SyringePumpDirection_Infuse)) {
        PumpFailed("Infuse");
        return;
    }
    ShowPumpDirection(true);
}

void PeripheralsSide::PumpWithdraw()
{
    if (!m_PumpConnected)
        return;
    if (!m_Pump.SetDirection(SyringePumpDirection_Withdraw)) {
        PumpFailed("Withdraw");
        return;
    }
    ShowPumpDirection(false);
}

void PeripheralsSide::ShowPumpDirection(bool infusing)
{
    if (!m_PumpPanel)
        return;
    m_PumpInfuseButton->Enable(!infusing);
    m_PumpWithdrawButton->Enable(infusing);
    m_PumpDirectionText->SetLabel(infusing ? "Pump Direction: Infusing"
                                           : "Pump Direction: Withdrawing");
}

bool PeripheralsSide::PumpBeforeSweeps(const std::function<int(int seconds)>& countDown)
{
    if (!m_PumpConnected || !IsPumpWithSweeps())
        return true;
    const int delay = GetPumpSweepDelay();
    RunPump();
    if (delay == 0 || !countDown)
        return true;
    return countDown(delay) != CountDownDialog::RESULT_CANCEL;
}

void PeripheralsSide::PumpWithContinuous()
{
    if (IsPumpWithSweeps())
        RunPump();
}

void PeripheralsSide::StopPumpWithSweeps()
{
    if (IsPumpWithSweeps())
        StopPump();
}

bool PeripheralsSide::IsPumpWithSweeps() const
{
    return m_PumpWithSweepsCheck && m_PumpWithSweepsCheck->GetValue();
}

void PeripheralsSide::SetPumpWithSweeps(bool on)
{
    if (m_PumpWithSweepsCheck)
        m_PumpWithSweepsCheck->SetValue(on);
}

int PeripheralsSide::GetPumpSweepDelay() const
{
    return m_PumpSweepDelaySpin ? m_PumpSweepDelaySpin->GetValue() : m_PumpDelay;
}

double PeripheralsSide::GetPumpVolume() const
{
    return m_PumpVolumeSpin ? m_PumpVolumeSpin->GetValue() : 0.0;
}

double PeripheralsSide::GetPumpRate() const
{
    return m_PumpRateSpin ? m_PumpRateSpin->GetValue() : 0.0;
}

void PeripheralsSide::SetPumpVolume(double volume)
{
    if (m_PumpVolumeSpin)
        m_PumpVolumeSpin->SetValue(volume);
}

void PeripheralsSide::SetPumpRate(double rate)
{
    if (m_PumpRateSpin)
        m_PumpRateSpin->SetValue(rate);
}

// ---- servo ----

void PeripheralsSide::ConnectServo()
{
    DisconnectServo();
    if (!m_ServoConnectionPanel)
        return;
    const auto* settings =
        static_cast<const SerialIOConnectionSettings*>(m_ServoConnectionPanel->GetSettings());
    m_ServoPort = wxString::FromUTF8(settings->GetPortName().c_str());
    std::unique_ptr<IOConnection> serial;
    std::unique_ptr<AsyncIOConnection> async;
    wxString why;
    if (!OpenSerialLink(m_ServoConnectionPanel, serial, async, why)) {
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
    if (m_Hooks.showInjectionMarkers)
        m_Hooks.showInjectionMarkers(true);
}

void PeripheralsSide::DisconnectServo()
{
    const bool wasConnected = m_ServoConnected.exchange(false);
    {
        std::lock_guard<std::mutex> lock(m_ServoLock);
        m_Servo.SetConnection(nullptr);
        m_ServoAsync.reset();
        m_ServoSerial.reset();
    }
    if (wasConnected && m_Hooks.showInjectionMarkers)
        m_Hooks.showInjectionMarkers(false);
}

bool PeripheralsSide::SendServoTarget(uint16_t target)
{
    std::lock_guard<std::mutex> lock(m_ServoLock);
    if (!m_Servo.GetConnection())
        return false;
    return m_Servo.SetTarget(target);
}

void PeripheralsSide::SetSliderNow(uint16_t target)
{
    if (m_ServoPositionSlider)
        m_ServoPositionSlider->SetValue(target);
}

void PeripheralsSide::ServoToBuffer()
{
    SetSliderNow(m_BufferPosition);
    SendServoTarget(m_BufferPosition);
}

void PeripheralsSide::ServoToInjection()
{
    SetSliderNow(m_InjectPosition);
    SendServoTarget(m_InjectPosition);
}

uint16_t PeripheralsSide::MoveServoForSweep(double runSeconds, int injectFirst, int injectLast)
{
    const bool inside = LiveSweepIntake::InInjectionWindow(runSeconds, injectFirst, injectLast);
    const uint16_t target = inside ? m_InjectPosition.load() : m_BufferPosition.load();
    // One queued slider update at a time; it shows the latest target when it runs.
    if (m_PendingSliderTarget.exchange(target) < 0) {
        CallAfter([this] {
            const int shown = m_PendingSliderTarget.exchange(-1);
            if (shown >= 0)
                SetSliderNow(static_cast<uint16_t>(shown));
        });
    }
    SendServoTarget(target);
    return target;
}

// ---- stimulus controller ----

void PeripheralsSide::ConnectStimController()
{
    m_StimController.Disconnect();
    m_StimControllerConnection = nullptr;
    const IOConnectionSettings* settings =
        m_StimControllerConnectionPanel ? m_StimControllerConnectionPanel->GetSettings() : nullptr;
    if (!settings) {
        Report(m_StimControllerMessageText, "Stim Controller: no FTDI device chosen");
        return;
    }
    std::unique_ptr<IOConnection> connection = m_ConnectionFactory(settings);
    if (!connection || !connection->IsOpen()) {
        Report(m_StimControllerMessageText,
               "Stim Controller could not be opened: "
                   + (connection ? wxString::FromUTF8(connection->GetErrorText().c_str())
                                 : wxString("no connection")));
        return;
    }
    m_StimControllerConnection = connection.get();
    m_StimController.Connect(std::move(connection));
    Report(m_StimControllerMessageText, wxEmptyString);
}

void PeripheralsSide::DisconnectStimController()
{
    m_StimController.Disconnect();
    m_StimControllerConnection = nullptr;
}

bool PeripheralsSide::FireStimController()
{
    if (!IsStimControllerConnected()) {
        Report(m_StimControllerMessageText, "Stim Controller is not connected");
        return false;
    }
    const rzHighTime fired = rzHighTime::Now();
    const bool started = m_StimController.DoStimAsync([this, fired](VornStatus status) {
        CallAfter([this, status, fired] { OnStimControllerDone(status, fired); });
    });
    if (!started)
        return false;
    if (m_StimControllerDoStimButton)
        m_StimControllerDoStimButton->Disable();
    return true;
}

void PeripheralsSide::OnStimControllerDone(VornStatus status, const rzHighTime& fired)
{
    if (m_StimControllerDoStimButton)
        m_StimControllerDoStimButton->Enable();
    const bool answered = status == VornStatus_Ok;
    // Without an answer the stimulus may or may not have happened: the attempt is
    // recorded at the moment it was made, marked as such.
    const wxString annotation = answered ? "ZAP!" : "ZAP! (no reply)";
    const wxString outcome =
        answered ? wxString("Stim done") : "Stim Controller Do Stim failed: " + StatusText(status);
    const bool stored = m_Hooks.storeAnnotation
                     && m_Hooks.storeAnnotation(annotation, answered ? rzHighTime::Now() : fired);
    if (!stored) {
        Report(m_StimControllerMessageText,
               outcome + "; \"" + annotation + "\" not stored: no experiment database is open");
        return;
    }
    Report(m_StimControllerMessageText,
           answered ? wxString() : outcome + "; stored \"" + annotation + "\"");
}

// ---- periodic stimulation ----

void PeripheralsSide::OnPeriodicStimSettings()
{
    if (m_PeriodicStimEnableCheck && m_PeriodicStimEnableCheck->GetValue())
        m_PeriodicStimTimer.Start(m_PeriodicStimPeriodSpin->GetValue() * 60000, wxTIMER_CONTINUOUS);
    else
        m_PeriodicStimTimer.Stop();
}

void PeripheralsSide::OnPeriodicStimTimer()
{
    if (!m_Hooks.isContinuous || !m_Hooks.isContinuous())
        return;
    const int count = m_PeriodicStimSweepsSpin ? m_PeriodicStimSweepsSpin->GetValue() : 10;
    const uint8_t sweeps = static_cast<uint8_t>(std::clamp(count, 1, 255));
    if (!m_Hooks.sendInstrumentDoStim || !m_Hooks.sendInstrumentDoStim(1, sweeps, 1)) {
        LogMessage("Periodic Stim: the instrument did not take the stimulation", rzHighTime::Now());
        return;
    }
    if (m_Hooks.storeAnnotation)
        m_Hooks.storeAnnotation("Periodic Stim", rzHighTime::Now());
}

void PeripheralsSide::Report(wxStaticText* line, const wxString& text)
{
    if (!text.empty())
        LogMessage(text, rzHighTime::Now());
    if (line) {
        line->SetLabel(text);
        const int width = std::max(line->GetParent()->GetClientSize().GetWidth(),
                                   line->GetParent()->GetBestSize().GetWidth());
        line->Wrap(std::max(width - 8, 120));
        line->GetParent()->Layout();
    }
}
