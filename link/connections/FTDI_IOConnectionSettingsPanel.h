#pragma once
// FTDI_IOConnectionSettingsPanel: the settings page of an FTDI USB device: the live list
// of free devices (refreshed every 2000 ms), a baud-rate box and a flow-control box
// ("None", "RTS CTS", "DTR DSR", "XON XOFF").
//
// GetSettings gives the selected device's settings with the chosen baud rate and flow
// control, or null when no device is selected. SetSettings and UpdateControls do
// nothing: the list shows what is plugged in.
//
// Thread safety: a window: GUI thread only.

#include "link/connections/FTDI_USB_ConnectionList.h"
#include "link/connections/IOConnectionSettingsPanel.h"

#include <wx/combobox.h>

class FTDI_IOConnectionSettingsPanel : public IOConnectionSettingsPanel
{
public:
    static constexpr int kRefreshPeriodMs = 2000;

    // The id, position, size and style are not used (see SerialIOConnectionSettingsPanel).
    FTDI_IOConnectionSettingsPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                                   const wxPoint& position = wxDefaultPosition,
                                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                   const wxString& name = "FTDI_IOConnectionSettingsPanel");
    FTDI_IOConnectionSettingsPanel(wxWindow* parent, const wxString& name);

    IOConnectionSettings* GetSettings() override;
    void SetSettings(const IOConnectionSettings*) override {}
    void UpdateControls() override {}

    FTDI_USB_ConnectionList* GetDeviceList() const { return m_deviceList; }
    wxComboBox* GetBaudComboBox() const { return m_baudComboBox; }
    wxComboBox* GetFlowControlComboBox() const { return m_flowComboBox; }

private:
    FTDI_USB_ConnectionList* m_deviceList;
    wxComboBox* m_baudComboBox;
    wxComboBox* m_flowComboBox;
};
