#pragma once
// StimControllerSide: the external stimulus controller over FTDI and its "Stim
// Controller" pane, fired by hand. Its Do Stim waits on a thread of its own; "ZAP!" is
// stored (asked of the host) when the controller answered, "ZAP! (no reply)" at the
// time it was fired when it did not, so the record shows every attempt.
//
// Thread safety: GUI thread; the controller's completion is posted back to it.

#include "link/connections/IOConnection.h"
#include "link/peripherals/StimController_6230.h"

#include <wx/event.h>
#include <wx/string.h>

#include <functional>
#include <memory>

class CommandDispatcher;
class FTDI_IOConnectionSettingsPanel;
class IOConnectionSettings;
class PeripheralsHost;
class rzHighTime;
class wxButton;
class wxStaticText;
class wxWindow;

class StimControllerSide : public wxEvtHandler
{
public:
    // Builds the controller's connection from its pane's settings (the caller owns the
    // result and checks IsOpen). Tests put a simulated link here.
    using ConnectionFactory =
        std::function<std::unique_ptr<IOConnection>(const IOConnectionSettings* settings)>;

    explicit StimControllerSide(PeripheralsHost& host);
    ~StimControllerSide() override;
    StimControllerSide(const StimControllerSide&) = delete;
    StimControllerSide& operator=(const StimControllerSide&) = delete;

    // Called once with the main window as parent.
    wxWindow* CreateStimControllerPane(wxWindow* parent);
    void RegisterCommands(CommandDispatcher& dispatcher);
    // The main window's shut-down step: the controller is let go.
    void ShutDown() { DisconnectStimController(); }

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

    // The pane's controls (tests).
    wxWindow* GetStimControllerPanel() const { return m_StimControllerPanel; }
    FTDI_IOConnectionSettingsPanel* GetStimControllerConnectionPanel() const
    {
        return m_StimControllerConnectionPanel;
    }
    wxButton* GetStimControllerDoStimButton() const { return m_StimControllerDoStimButton; }
    wxStaticText* GetStimControllerMessageText() const { return m_StimControllerMessageText; }

private:
    void OnStimControllerDone(VornStatus status, const rzHighTime& fired);

    PeripheralsHost& m_Host;

    StimController_6230 m_StimController;
    IOConnection* m_StimControllerConnection = nullptr; // owned by the controller
    ConnectionFactory m_ConnectionFactory;

    wxWindow* m_StimControllerPanel = nullptr;
    FTDI_IOConnectionSettingsPanel* m_StimControllerConnectionPanel = nullptr;
    wxButton* m_StimControllerDoStimButton = nullptr;
    wxStaticText* m_StimControllerMessageText = nullptr;
};
