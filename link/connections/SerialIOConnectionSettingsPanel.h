#pragma once
// SerialIOConnectionSettingsPanel: the settings page of a serial port (also a Bluetooth
// serial link): port, baud rate, data bits, parity, stop bits and flow control, each an
// editable combo box under its label ("Comm Port", "Baud Rate", "Data Bits", "Parity",
// "Stop Bits", "Flow Control").
//
// The port box offers the machine's serial ports by their names inside the port folder
// ("ttyUSB0" for "/dev/ttyUSB0"); the settings carry the full device path. A typed
// absolute path is taken as it is.
//
// Reading back an editable box: an entry whose text the user typed counts as chosen;
// text that matches no entry leaves that setting as it was (the baud box also takes
// any whole positive number).
//
// Thread safety: a window: GUI thread only.

#include "link/connections/IOConnectionSettingsPanel.h"
#include "link/connections/SerialIOConnection.h"

#include <wx/combobox.h>

#include <string>
#include <vector>

class SerialIOConnectionSettingsPanel : public IOConnectionSettingsPanel
{
public:
    // The id, position, size and style are not used: the panel takes a new id, the
    // default position and size and tab traversal.
    SerialIOConnectionSettingsPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                                    const wxPoint& position = wxDefaultPosition,
                                    const wxSize& size = wxDefaultSize,
                                    long style = wxTAB_TRAVERSAL,
                                    const wxString& name = "SerialIOConnectionSettingsPanel");
    SerialIOConnectionSettingsPanel(wxWindow* parent, const wxString& name);
    ~SerialIOConnectionSettingsPanel() override;

    // The panel's serial settings, filled from the controls.
    IOConnectionSettings* GetSettings() override;
    void SetSettings(const IOConnectionSettings* settings) override;
    void UpdateControls() override;

    // Lists the ports again, keeping the chosen one when it is still there, else the
    // first port.
    void RefreshPortList();
    // Shows the port (a full device path) in the port box: its entry when the list offers
    // it, else the path as typed text.
    void ShowPort(const std::string& port);

    // The folder whose ports are listed and whose path prefixes the port names
    // ("/dev" unless a test points it elsewhere).
    void SetPortFolder(const std::string& folder);

    wxComboBox* GetPortComboBox() const { return m_portComboBox; }
    wxComboBox* GetBaudComboBox() const { return m_baudComboBox; }
    wxComboBox* GetDataBitsComboBox() const { return m_dataBitsComboBox; }
    wxComboBox* GetParityComboBox() const { return m_parityComboBox; }
    wxComboBox* GetStopBitsComboBox() const { return m_stopBitsComboBox; }
    wxComboBox* GetFlowControlComboBox() const { return m_flowComboBox; }

private:
    void BuildControls();
    wxComboBox* AddRow(wxSizer* grid, const char* label, const wxString& value,
                       const char* const* entries, size_t count);
    void FreePortList();
    // The port folder with a trailing "/".
    std::string PortPrefix() const;

    wxComboBox* m_portComboBox = nullptr;
    wxComboBox* m_baudComboBox = nullptr;
    wxComboBox* m_dataBitsComboBox = nullptr;
    wxComboBox* m_parityComboBox = nullptr;
    wxComboBox* m_stopBitsComboBox = nullptr;
    wxComboBox* m_flowComboBox = nullptr;
    std::vector<SerialIOConnectionSettings*> m_portList;
    SerialIOConnectionSettings m_settings;
    std::string m_portFolder = "/dev";
};
