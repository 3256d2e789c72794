/*
 * Lets the user connect the stimulus controller and fire it by hand. Connecting builds a link
 * through the replaceable factory and hands it to the controller; the raw pointer kept here
 * doubles as the connected flag. Firing starts the controller's asynchronous stimulus and returns,
 * and the completion is posted back to the GUI thread, where the attempt is stored through the
 * host and the pane's message is set. The Do Stim button is off between those two moments.
 */
#include "app/mainwindow/StimControllerSide.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/DevicePanes.h"
#include "app/mainwindow/PeripheralsHost.h"
#include "core/rzHighTime.h"
#include "link/connections/FTDI_IOConnectionSettingsPanel.h"
#include "link/connections/IOConnectionSettings.h"

#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using DevicePanes::MakeButton;
using DevicePanes::Report;

namespace {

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

} // namespace

StimControllerSide::StimControllerSide(PeripheralsHost& host)
    : m_Host(host),
      m_ConnectionFactory(
          [](const IOConnectionSettings* settings) { return CreateIOConnection(settings); })
{}

StimControllerSide::~StimControllerSide()
{
    DisconnectStimController();
}

wxWindow* StimControllerSide::CreateStimControllerPane(wxWindow* parent)
{
    m_StimControllerConnection = nullptr;
    wxScrolledWindow* panel = DevicePanes::MakePanePanel(parent);
    m_StimControllerPanel = panel;
    m_StimControllerConnectionPanel =
        new FTDI_IOConnectionSettingsPanel(panel, "FTDI_IOConnectionSettingsPanel");
    wxButton* connect = MakeButton(panel, ID_StimControllerConnect, "Connect");
    wxButton* disconnect = MakeButton(panel, ID_StimControllerDisconnect, "Disconnect");
    m_StimControllerDoStimButton = MakeButton(panel, ID_StimControllerDoStim, "Do Stim");
    m_StimControllerMessageText = DevicePanes::MakeMessageLine(panel);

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

void StimControllerSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    const auto stimPane = [this] { return m_StimControllerPanel != nullptr; };
    dispatcher.Route(
        ID_StimControllerConnect, [this](wxCommandEvent&) { ConnectStimController(); }, stimPane);
    dispatcher.Route(
        ID_StimControllerDisconnect, [this](wxCommandEvent&) { DisconnectStimController(); },
        stimPane);
    // Do Stim asks for more than the pane: there must be a link and no stimulus still under way.
    dispatcher.Route(
        ID_StimControllerDoStim, [this](wxCommandEvent&) { FireStimController(); },
        [this] { return IsStimControllerConnected() && !m_StimController.IsFiring(); });
}

void StimControllerSide::ConnectStimController()
{
    // The old link goes first, so an attempt that fails below leaves the side disconnected rather
    // than on the old device.
    m_StimController.Disconnect();
    m_StimControllerConnection = nullptr;
    const IOConnectionSettings* settings =
        m_StimControllerConnectionPanel ? m_StimControllerConnectionPanel->GetSettings() : nullptr;
    if (!settings) {
        Report(m_StimControllerMessageText, "Stim Controller: no FTDI device chosen");
        return;
    }
    std::unique_ptr<IOConnection> connection = m_ConnectionFactory(settings);
    // The factory may give nothing or a link that did not open. The latter is destroyed on return,
    // after its error text has been read.
    if (!connection || !connection->IsOpen()) {
        Report(m_StimControllerMessageText,
               "Stim Controller could not be opened: "
                   + (connection ? wxString::FromUTF8(connection->GetErrorText().c_str())
                                 : wxString("no connection")));
        return;
    }
    // Taken before the move, which leaves the local pointer empty.
    m_StimControllerConnection = connection.get();
    m_StimController.Connect(std::move(connection));
    Report(m_StimControllerMessageText, wxEmptyString);
}

void StimControllerSide::DisconnectStimController()
{
    m_StimController.Disconnect();
    m_StimControllerConnection = nullptr;
}

bool StimControllerSide::FireStimController()
{
    if (!IsStimControllerConnected()) {
        Report(m_StimControllerMessageText, "Stim Controller is not connected");
        return false;
    }
    // Read before the start, so a stimulus without a reply is recorded when it was tried and not
    // when the wait ran out.
    const rzHighTime fired = rzHighTime::Now();
    // The completion runs on the controller's thread and touches no control; it queues the work on
    // this handler. Status and time are captured by value because this call may have returned by
    // then.
    const bool started = m_StimController.DoStimAsync([this, fired](VornStatus status) {
        CallAfter([this, status, fired] { OnStimControllerDone(status, fired); });
    });
    if (!started)
        return false;
    // The queued completion cannot run before this method returns to the event loop, so the button
    // is not enabled first and then left disabled.
    if (m_StimControllerDoStimButton)
        m_StimControllerDoStimButton->Disable();
    return true;
}

void StimControllerSide::OnStimControllerDone(VornStatus status, const rzHighTime& fired)
{
    if (m_StimControllerDoStimButton)
        m_StimControllerDoStimButton->Enable();
    const bool answered = status == VornStatus_Ok;
    // Without an answer the stimulus may or may not have happened: the attempt is
    // recorded at the moment it was made, marked as such.
    const wxString annotation = answered ? "ZAP!" : "ZAP! (no reply)";
    const wxString outcome =
        answered ? wxString("Stim done") : "Stim Controller Do Stim failed: " + StatusText(status);
    // An answered stimulus is stamped when its completion is handled here, the other kind with the
    // saved time. Fired at 10.0 s and answered at 10.2 s it is stored at 10.2; if the wait ends at
    // 12.0 s without a reply it is stored at 10.0.
    const bool stored = m_Host.StoreAnnotation(annotation, answered ? rzHighTime::Now() : fired);
    if (!stored) {
        Report(m_StimControllerMessageText,
               outcome + "; \"" + annotation + "\" not stored: no experiment database is open");
        return;
    }
    // A stored, answered stimulus clears the line, which removes an older failure text.
    Report(m_StimControllerMessageText,
           answered ? wxString() : outcome + "; stored \"" + annotation + "\"");
}
