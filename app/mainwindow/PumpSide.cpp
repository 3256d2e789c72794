/*
 * Runs the syringe pump from its pane: opens the serial link, sends the user's commands to the
 * pump and shows in the controls what the pump accepted or reported. ConnectPump sets
 * m_PumpConnected and DisconnectPump clears it; run, stop, direction, volume and rate commands go
 * out only while it is set. The control pointers stay null until CreatePumpPane, so settings and
 * getters fall back on stored fields or fixed values before that. The sweep code uses
 * PumpBeforeSweeps, PumpWithContinuous and StopPumpWithSweeps, which obey the "Pump with Sweeps"
 * box. Failures end up as text in the pane's message line.
 */
#include "app/mainwindow/PumpSide.h"

#include "app/CountDownDialog.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/DevicePanes.h"
#include "app/mainwindow/FrameSettings.h"
#include "link/connections/IOConnectionSettings.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "widgets/WindowUtilities.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

using DevicePanes::MakeButton;
using DevicePanes::MakeLabel;
using DevicePanes::Report;

namespace {

// The pump takes at most a few digits before the point; a bounded range also keeps
// its command text short.
constexpr double kPumpValueMaximum = 99999.0;

// Wide enough for "6000.000" and more.
void WidenValueField(wxFloatSpinCtrl* spin)
{
    // The width is that of ten characters in the field's own font plus 16 pixels for the edges; -1
    // leaves the height to the control.
    spin->GetTextCtrl()->SetMinSize(
        wxSize(spin->GetTextCtrl()->GetTextExtent("000000.000").x + 16, -1));
    spin->Layout();
    // wxWidgets caches a window's best size, so the cache is dropped before GetBestSize; otherwise
    // the minimum could still be the narrow width from before.
    spin->InvalidateBestSize();
    spin->SetMinSize(spin->GetBestSize());
}

} // namespace

// Releases the link without sending a stop. A pump that must halt needs ShutDown first; the second
// disconnect then finds nothing left to release.
PumpSide::~PumpSide()
{
    DisconnectPump();
}

void PumpSide::ShutDown()
{
    // The stop has to go out while the connection is still set. Its result is not looked at, so
    // the link is released even when the pump does not answer.
    if (m_PumpConnected)
        m_Pump.Stop();
    DisconnectPump();
}

wxWindow* PumpSide::CreatePumpPane(wxWindow* parent)
{
    wxScrolledWindow* panel = DevicePanes::MakePanePanel(parent);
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
    // Starting values for a pane without a pump; ReadPumpState replaces them with the pump's own
    // once it answers.
    m_PumpVolumeSpin->SetValue(60);
    m_PumpRateSpin->SetValue(6000);
    m_PumpStateText = MakeLabel(panel, "Pump is: Off");
    m_PumpDirectionText = MakeLabel(panel, "Pump Direction: Infusing");
    m_PumpSweepDelaySpin =
        new wxSpinCtrl(panel, wxID_ANY, "10", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                       kPumpDelayMaximum, m_PumpDelay, "wxSpinCtrl");
    m_PumpMessageText = DevicePanes::MakeMessageLine(panel);

    buttonRow->Add(connect);
    buttonRow->Add(disconnect);
    settingsBox->Add(m_PumpConnectionPanel);
    settingsBox->Add(buttonRow);

    grid->Add(MakeLabel(panel, "Pump with Sweeps"));
    grid->Add(m_PumpWithSweepsCheck);
    // The grid has three columns, so a row with just a label and one control is filled up with a
    // spacer. Without it the next label would move up into this row.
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

    // LoadSettings may have run before the pane existed and then could only store the port, so the
    // stored port is put into the panel here.
    SerialIOConnectionSettings defaults(std::string(m_PumpPort.utf8_str()), kPumpBaudRate);
    m_PumpConnectionPanel->SetSettings(&defaults);
    return panel;
}

void PumpSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    // Both conditions read the members when they are called, not when they are made, so commands
    // can be registered before the pane is built or a pump is connected.
    const auto pumpPane = [this] { return m_PumpPanel != nullptr; };
    const auto pumpOn = [this] { return m_PumpConnected; };

    dispatcher.Route(
        ID_PumpConnect, [this](wxCommandEvent&) { ConnectPump(); }, pumpPane);
    dispatcher.Route(
        ID_PumpDisconnect, [this](wxCommandEvent&) { DisconnectPump(); }, pumpPane);
    // The pane's buttons stay clickable without a pump: they say why nothing happens.
    const auto withPump = [this](std::function<void()> action) {
        // The action is moved into the returned handler, which therefore owns it after withPump's
        // parameter is gone. The connection is tested at each click.
        return [this, action = std::move(action)](wxCommandEvent&) {
            if (!m_PumpConnected)
                Report(m_PumpMessageText, "Pump is not connected");
            else
                action();
        };
    };
    dispatcher.Route(ID_PumpRun, withPump([this] { RunPump(); }), pumpOn);
    dispatcher.Route(ID_PumpStop, withPump([this] { StopPump(); }), pumpOn);
    dispatcher.Route(ID_PumpWithdraw, withPump([this] { PumpWithdraw(); }), pumpOn);
    dispatcher.Route(ID_PumpInfuse, withPump([this] { PumpInfuse(); }), pumpOn);
    // Unlike the buttons, an edit without a pump passes without a message. It is not sent later
    // either: on connecting, ReadPumpState overwrites the field with the volume it reads from the
    // pump.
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
}

void PumpSide::LoadSettings(const FrameSettingsValues& values)
{
    m_PumpPort = values.pumpPort;
    // The limit is applied while the number is still unsigned. A stored 4294967295 becomes
    // kPumpDelayMaximum; cast to int first, it would turn into -1 and slip under the limit.
    m_PumpDelay = static_cast<int>(std::min<uint32_t>(values.pumpDelay, kPumpDelayMaximum));
    if (m_PumpConnectionPanel) {
        SerialIOConnectionSettings pumpPage(std::string(m_PumpPort.utf8_str()), kPumpBaudRate);
        // The panel must have the port before ConnectPump runs, because ConnectPump takes the port
        // from the panel and not from m_PumpPort.
        m_PumpConnectionPanel->SetSettings(&pumpPage);
        if (values.pumpConnected)
            ConnectPump();
    }
    if (m_PumpSweepDelaySpin)
        m_PumpSweepDelaySpin->SetValue(m_PumpDelay);
}

// Call it before ShutDown, which clears m_PumpConnected and would make the saved state "not
// connected". The saved port is the one last loaded or last tried by ConnectPump; a port merely
// chosen in the panel is not included.
void PumpSide::SaveSettings(FrameSettingsValues& values)
{
    if (m_PumpSweepDelaySpin)
        m_PumpDelay = m_PumpSweepDelaySpin->GetValue();
    values.pumpPort = m_PumpPort;
    values.pumpConnected = m_PumpConnected;
    values.pumpDelay = static_cast<uint32_t>(m_PumpDelay);
}

void PumpSide::ConnectPump()
{
    // The old link is released first, so that connecting again to the same port does not find it
    // still held by this object. If opening fails, the pump stays disconnected.
    DisconnectPump();
    if (!m_PumpConnectionPanel)
        return;
    const auto* settings =
        static_cast<const SerialIOConnectionSettings*>(m_PumpConnectionPanel->GetSettings());
    // Stored before the open is tried, so a port that fails is still named in the message and kept
    // in the settings.
    m_PumpPort = wxString::FromUTF8(settings->GetPortName().c_str());
    wxString why;
    if (!DevicePanes::OpenSerialLink(m_PumpConnectionPanel, m_PumpSerial, m_PumpAsync, why)) {
        Report(m_PumpMessageText, "Pump port " + m_PumpPort + " could not be opened: " + why);
        return;
    }
    m_Pump.SetConnection(m_PumpAsync.get());
    // Connected means that the port is open. It stays true when the queries in ReadPumpState fail,
    // so the user can still send commands or disconnect.
    m_PumpConnected = true;
    // An earlier message is cleared before the queries, so that a failure they report remains
    // visible.
    Report(m_PumpMessageText, wxEmptyString);
    ReadPumpState();
}

void PumpSide::ReadPumpState()
{
    // The first query tells whether anything answers; a silent pump would otherwise
    // hold the window for every query's time-out in turn.
    m_Pump.GetDiameter();
    if (m_Pump.GetLastErrorText() != "No Error") {
        PumpFailed("Connect");
        return;
    }
    const float volume = m_Pump.GetVolume();
    // The error text is taken right after the query it belongs to, before the next query can
    // change it.
    const bool volumeRead = m_Pump.GetLastErrorText() == "No Error";
    m_Pump.GetVolumeUnits();
    const float rate = m_Pump.GetRate();
    const bool rateRead = m_Pump.GetLastErrorText() == "No Error";
    const SyringePumpDirection direction = m_Pump.GetDirection();
    const bool directionRead = m_Pump.GetLastErrorText() == "No Error";
    if (!volumeRead || !rateRead || !directionRead)
        PumpFailed("Connect");
    // Values are judged one by one: if the rate was read but the direction was not, the rate field
    // is updated while the direction text and buttons stay as they were.
    if (rateRead)
        m_PumpRateSpin->SetValue(rate);
    if (volumeRead)
        m_PumpVolumeSpin->SetValue(volume);
    if (directionRead)
        ShowPumpDirection(direction == SyringePumpDirection_Infuse);
}

void PumpSide::DisconnectPump()
{
    // m_Pump holds a plain pointer to the object owned by m_PumpAsync, so it must let go before
    // that object is destroyed. Repeated calls do no harm, which ConnectPump and the destructor
    // rely on.
    m_Pump.SetConnection(nullptr);
    m_PumpAsync.reset();
    m_PumpSerial.reset();
    m_PumpConnected = false;
}

void PumpSide::PumpFailed(const wxString& what)
{
    Report(m_PumpMessageText,
           "Pump " + what + " failed: " + wxString::FromUTF8(m_Pump.GetLastErrorText().c_str()));
}

// True means that the pump accepted the command. The state text changes only then; a refusal
// leaves it alone and goes to the message line.
bool PumpSide::RunPump()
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

bool PumpSide::StopPump()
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

void PumpSide::PumpInfuse()
{
    if (!m_PumpConnected)
        return;
    if (!m_Pump.SetDirection(SyringePumpDirection_Infuse)) {
        PumpFailed("Infuse");
        return;
    }
    ShowPumpDirection(true);
}

void PumpSide::PumpWithdraw()
{
    if (!m_PumpConnected)
        return;
    if (!m_Pump.SetDirection(SyringePumpDirection_Withdraw)) {
        PumpFailed("Withdraw");
        return;
    }
    ShowPumpDirection(false);
}

void PumpSide::ShowPumpDirection(bool infusing)
{
    if (!m_PumpPanel)
        return;
    // The button for the present direction is disabled, leaving just the change of direction to
    // click: while infusing, "Infuse" is grey and "Withdraw" is active.
    m_PumpInfuseButton->Enable(!infusing);
    m_PumpWithdrawButton->Enable(infusing);
    m_PumpDirectionText->SetLabel(infusing ? "Pump Direction: Infusing"
                                           : "Pump Direction: Withdrawing");
}

// Returns whether the sweeps may go ahead. With a delay of 10 the pump is started, countDown(10)
// runs, and only RESULT_CANCEL gives false. Without a pump, with the box cleared, with a delay of
// 0 or with no countDown, the answer is true at once. A cancel does not stop the pump here.
bool PumpSide::PumpBeforeSweeps(const std::function<int(int seconds)>& countDown)
{
    if (!m_PumpConnected || !IsPumpWithSweeps())
        return true;
    const int delay = GetPumpSweepDelay();
    RunPump();
    if (delay == 0 || !countDown)
        return true;
    return countDown(delay) != CountDownDialog::RESULT_CANCEL;
}

void PumpSide::PumpWithContinuous()
{
    // No connection test is needed, as RunPump makes its own. There is no countdown on this path.
    if (IsPumpWithSweeps())
        RunPump();
}

// The box is read at the moment of the call. While it is cleared, a pump started by hand keeps
// running when the sweeps end.
void PumpSide::StopPumpWithSweeps()
{
    if (IsPumpWithSweeps())
        StopPump();
}

bool PumpSide::IsPumpWithSweeps() const
{
    return m_PumpWithSweepsCheck && m_PumpWithSweepsCheck->GetValue();
}

// Without a pane the value is dropped, and CreatePumpPane later ticks the box regardless.
void PumpSide::SetPumpWithSweeps(bool on)
{
    if (m_PumpWithSweepsCheck)
        m_PumpWithSweepsCheck->SetValue(on);
}

int PumpSide::GetPumpSweepDelay() const
{
    // Before the pane exists, the delay from the loaded settings is the answer.
    return m_PumpSweepDelaySpin ? m_PumpSweepDelaySpin->GetValue() : m_PumpDelay;
}

double PumpSide::GetPumpVolume() const
{
    return m_PumpVolumeSpin ? m_PumpVolumeSpin->GetValue() : 0.0;
}

double PumpSide::GetPumpRate() const
{
    return m_PumpRateSpin ? m_PumpRateSpin->GetValue() : 0.0;
}

// Fills in the field and has no effect without a pane. Sending a volume to the pump is the work of
// the handler routed for ID_PumpVolumeSpin.
void PumpSide::SetPumpVolume(double volume)
{
    if (m_PumpVolumeSpin)
        m_PumpVolumeSpin->SetValue(volume);
}

void PumpSide::SetPumpRate(double rate)
{
    if (m_PumpRateSpin)
        m_PumpRateSpin->SetValue(rate);
}
