/*
 * Keeps a list box and a vector of device settings in step: entry n of the vector describes row n.
 * A timer tick on a visible list empties both, fills them from a new enumeration and selects the
 * remembered row again by its text. GetSelectedSettings copies from the selected entry into one
 * member object, so its pointer outlives the entries that the next refresh deletes.
 */
#include "link/connections/FTDI_USB_ConnectionList.h"

#include "link/connections/FTDI_IOConnection.h"

wxBEGIN_EVENT_TABLE(FTDI_USB_ConnectionList, wxListBox)
    EVT_TIMER(FTDI_USB_ConnectionList::kTimerId, FTDI_USB_ConnectionList::OnTimer)
wxEND_EVENT_TABLE()

FTDI_USB_ConnectionList::FTDI_USB_ConnectionList(wxWindow* parent, wxWindowID id,
                                                 const wxPoint& position, const wxSize& size,
                                                 long style, const wxString& name)
    : wxListBox(parent, id, position, size, 0, nullptr, style | wxLB_SINGLE, wxDefaultValidator,
                name),
      m_selection("", "", 9600, FTDIFlowControl_None),
      m_timer(new wxTimer(this, kTimerId))
{}

FTDI_USB_ConnectionList::~FTDI_USB_ConnectionList()
{
    m_timer->Stop();
    delete m_timer;
    FreeListed();
}

void FTDI_USB_ConnectionList::FreeListed()
{
    for (FTDI_ConnectionSettings* settings : m_listed)
        delete settings;
    m_listed.clear();
}

void FTDI_USB_ConnectionList::Refresh(const std::string& pattern)
{
    // GetSelectedSettings takes this same mutex, which is not recursive, so it must not be called
    // from here.
    wxMutexLocker lock(m_mutex);
    m_pattern = pattern;
    const int selected = GetSelection();
    const wxString remembered = selected != wxNOT_FOUND ? GetString(selected) : wxString();
    Clear();
    FreeListed();
    if (FTDI_IOConnection::EnumerateDevices(m_listed, m_pattern) >= 0) {
        // Rows are matched to settings by index, so a sorting style (wxLB_SORT) would break the
        // pairing.
        for (const FTDI_ConnectionSettings* settings : m_listed)
            Append(wxString::FromUTF8(settings->GetDescription().c_str()));
    } else {
        // Drops entries a failed enumeration may have left, so that the vector is as empty as the
        // box.
        FreeListed();
    }
    if (!remembered.empty()) {
        const int row = FindString(remembered, true);
        if (row != wxNOT_FOUND)
            SetSelection(row);
    }
    wxListBox::Refresh();
}

void FTDI_USB_ConnectionList::OnTimer(wxTimerEvent&)
{
    // Listing starts the USB library and walks the bus: not for a list nobody sees (the
    // pane is hidden). It is listed again at the first tick after it shows.
    if (IsShownOnScreen())
        Refresh(m_pattern);
}

FTDI_ConnectionSettings* FTDI_USB_ConnectionList::GetSelectedSettings()
{
    wxMutexLocker lock(m_mutex);
    const int selected = GetSelection();
    if (selected == wxNOT_FOUND || selected >= static_cast<int>(m_listed.size()))
        return nullptr;
    // The device's identity is copied; baud rate and flow control keep their last values.
    m_selection.SetDescriptionPattern(m_listed[selected]->GetDescriptionPattern());
    m_selection.SetSerialNumber(m_listed[selected]->GetSerialNumber());
    return &m_selection;
}
