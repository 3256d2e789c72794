/*
 * Shows a device list above two labelled combo boxes and turns the three choices into one settings
 * object. The constructor builds and lays out the controls, then starts the list's own timer,
 * which does the listing from then on. GetSettings asks the list for the selected device and
 * writes the baud rate and flow control into the object it gets.
 */
#include "link/connections/FTDI_IOConnectionSettingsPanel.h"

#include "link/connections/ConnectionChoiceLists.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <iterator>

namespace {

// Entry n here goes with entry n of kFlowValues, so both must keep the same order: "DTR DSR",
// index 2, selects FTDIFlowControl_DtrDsr.
const char* const kFlowControls[] = {"None", "RTS CTS", "DTR DSR", "XON XOFF"};
const uint16_t kFlowValues[] = {FTDIFlowControl_None, FTDIFlowControl_RtsCts,
                                FTDIFlowControl_DtrDsr, FTDIFlowControl_XonXoff};

wxComboBox* MakeComboBox(wxWindow* parent, const char* const* entries, size_t count,
                         const char* selected)
{
    // Without wxCB_READONLY the user can also type text that is in no entry.
    auto* comboBox = new wxComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "comboBox");
    ConnectionChoices::Fill(comboBox, entries, count);
    // A caption missing from the entries gives wxNOT_FOUND, which leaves the box unselected.
    comboBox->SetSelection(comboBox->FindString(selected));
    return comboBox;
}

} // namespace

FTDI_IOConnectionSettingsPanel::FTDI_IOConnectionSettingsPanel(wxWindow* parent, wxWindowID,
                                                               const wxPoint&, const wxSize&, long,
                                                               const wxString& name)
    : IOConnectionSettingsPanel(parent, name)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_deviceList = new FTDI_USB_ConnectionList(this, wxID_ANY, wxDefaultPosition, wxSize(200, 100),
                                               0, "ftdi_usb_listbox");
    m_baudComboBox = MakeComboBox(this, ConnectionChoices::kBaudRates,
                                  std::size(ConnectionChoices::kBaudRates), "9600");
    m_flowComboBox = MakeComboBox(this, kFlowControls, std::size(kFlowControls), "None");
    // The same captions as the serial page's rows, so each box says what it sets.
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Baud Rate", wxDefaultPosition, wxDefaultSize, 0,
                               "staticText"),
              0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_baudComboBox, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Flow Control", wxDefaultPosition, wxDefaultSize, 0,
                               "staticText"),
              0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_flowComboBox, 1, wxEXPAND);
    column->Add(m_deviceList, 1, wxEXPAND | wxALL, 5);
    column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(column);
    // Nothing is listed during construction: the first tick comes 2000 ms from here.
    m_deviceList->GetTimer()->Start(kRefreshPeriodMs, wxTIMER_CONTINUOUS);
}

FTDI_IOConnectionSettingsPanel::FTDI_IOConnectionSettingsPanel(wxWindow* parent,
                                                               const wxString& name)
    : FTDI_IOConnectionSettingsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL, name)
{}

IOConnectionSettings* FTDI_IOConnectionSettingsPanel::GetSettings()
{
    // The list owns this object and hands out the same one on the next call, so a caller that
    // keeps the values clones it.
    FTDI_ConnectionSettings* settings = m_deviceList->GetSelectedSettings();
    if (!settings)
        return nullptr;
    int32_t baud = 0;
    // Text that does not parse leaves the baud rate the object already holds.
    if (ConnectionChoices::ParsePositiveNumber(m_baudComboBox->GetValue(), baud))
        settings->SetBaudRate(baud);
    const int flow = ConnectionChoices::ChosenIndex(m_flowComboBox);
    if (flow >= 0 && flow < static_cast<int>(std::size(kFlowValues)))
        settings->SetFlowControl(kFlowValues[flow]);
    return settings;
}
