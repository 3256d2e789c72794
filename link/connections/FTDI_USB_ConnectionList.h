#pragma once
// FTDI_USB_ConnectionList: the list of free FTDI devices whose description matches a
// pattern, one row "<description> - <serial number>" per device, refreshed by its own
// timer (the panel starts it at 2000 ms) while the list is shown on screen, so that
// devices plugged in appear on their own and devices opened anywhere disappear. The user's selection is kept across
// refreshes while its device stays listed.
//
// Each row keeps the settings it was listed with, so the selection's description and
// serial number are the device's own, whatever " - " its description contains.
//
// Thread safety: a window: GUI thread only. A mutex still makes a refresh and a read of
// the selection mutually exclusive; the listing itself takes the FTDI device mutex.

#include "link/connections/IOConnectionSettings.h"

#include <wx/listbox.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <string>
#include <vector>

class FTDI_USB_ConnectionList : public wxListBox
{
public:
    static constexpr int kTimerId = 0;

    FTDI_USB_ConnectionList(wxWindow* parent, wxWindowID id = wxID_ANY,
                            const wxPoint& position = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = 0,
                            const wxString& name = "ftdi_usb_listbox");
    ~FTDI_USB_ConnectionList() override;

    using wxListBox::Refresh; // the window's repaint stays reachable
    // Lists the free devices matching the pattern again.
    void Refresh(const std::string& pattern);
    void Refresh(const char* pattern) { Refresh(std::string(pattern ? pattern : "*")); }

    // The selected device's settings (owned by the list), or null without a selection.
    FTDI_ConnectionSettings* GetSelectedSettings();

    const std::string& GetPattern() const { return m_pattern; }
    wxTimer* GetTimer() const { return m_timer; }

private:
    void OnTimer(wxTimerEvent& event);
    void FreeListed();

    std::vector<FTDI_ConnectionSettings*> m_listed; // one per row, in row order
    FTDI_ConnectionSettings m_selection;
    std::string m_pattern = "*";
    wxTimer* m_timer;
    wxMutex m_mutex;

    wxDECLARE_EVENT_TABLE();
};
