/*
 * Shows serial settings in six combo boxes and reads them back. m_settings is the one copy behind
 * the controls: SetSettings replaces it and calls UpdateControls, while GetSettings fills it from
 * the boxes and returns its address. Ports are shown without their folder, and the folder is put
 * back on reading. The port list is rebuilt from the ports found in that folder at each refresh,
 * and the panel owns its entries.
 */
#include "link/connections/SerialIOConnectionSettingsPanel.h"

#include "link/connections/ConnectionChoiceLists.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// Labels and values pair up by index: choosing entry 1, "8", reads kDataBitsValues[1]. A new entry
// has to go into both arrays at the same place.
const char* const kDataBits[] = {"7", "8", "9"};
const uint8_t kDataBitsValues[] = {7, 8, 9};
// UpdateControls selects parity and flow control entries by code minus one, so these lists have to
// stay in the order of their codes.
const char* const kParities[] = {"None", "Odd", "Event"};
const uint8_t kParityCodes[] = {SerialParity_None, SerialParity_Odd, SerialParity_Even};
const char* const kStopBits[] = {"1", "2"};
const uint8_t kStopBitsCodes[] = {SerialStopBits_One, SerialStopBits_Two};
const char* const kFlowControls[] = {"None", "XON/XOFF", "Hardware"};
const uint8_t kFlowCodes[] = {SerialFlowControl_None, SerialFlowControl_XonXoff,
                              SerialFlowControl_Hardware};

// When no index inside the table is chosen, value keeps what the caller put there, so an unusable
// entry leaves the earlier setting alone. N comes from the array, which keeps the limit in step
// with the table.
template <size_t N>
void ReadChoice(wxComboBox* comboBox, const uint8_t (&values)[N], uint8_t& value)
{
    const int index = ConnectionChoices::ChosenIndex(comboBox);
    if (index >= 0 && index < static_cast<int>(N))
        value = values[index];
}

// The selection for a code 1..n, kept inside the list for codes it does not know.
int SelectionOfCode(uint8_t code, int count)
{
    // In a list of three, code 3 gives index 2, code 0 gives -1 and is raised to 0, and code 9
    // gives 8 and is lowered to 2. The count must be at least 1, or the limits of clamp would
    // cross.
    return std::clamp(static_cast<int>(code) - 1, 0, count - 1);
}

} // namespace

SerialIOConnectionSettingsPanel::SerialIOConnectionSettingsPanel(wxWindow* parent, wxWindowID,
                                                                 const wxPoint&, const wxSize&,
                                                                 long, const wxString& name)
    : IOConnectionSettingsPanel(parent, name)
{
    // The boxes have to exist before UpdateControls, which uses all six. It then replaces the
    // starting values given in BuildControls with those of m_settings.
    BuildControls();
    UpdateControls();
}

SerialIOConnectionSettingsPanel::SerialIOConnectionSettingsPanel(wxWindow* parent,
                                                                 const wxString& name)
    : SerialIOConnectionSettingsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL, name)
{}

SerialIOConnectionSettingsPanel::~SerialIOConnectionSettingsPanel()
{
    FreePortList();
}

// Adds a label and a combo box as one grid row. The port row comes with null entries and a count
// of 0, since its list is filled later by RefreshPortList.
wxComboBox* SerialIOConnectionSettingsPanel::AddRow(wxSizer* grid, const char* label,
                                                    const wxString& value,
                                                    const char* const* entries, size_t count)
{
    grid->Add(
        new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText"),
        0, wxALIGN_CENTER_VERTICAL);
    auto* comboBox = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    0, nullptr, 0, wxDefaultValidator, "comboBox");
    ConnectionChoices::Fill(comboBox, entries, count);
    // A value found in the list is selected so that the box has an index as well as a text; one
    // that is not found is shown as plain text.
    const int selected = comboBox->FindString(value);
    if (selected != wxNOT_FOUND)
        comboBox->SetSelection(selected);
    else
        comboBox->SetValue(value);
    grid->Add(comboBox, 1, wxEXPAND);
    return comboBox;
}

void SerialIOConnectionSettingsPanel::BuildControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    // The rows are created in the order Tab visits them, and the dialog focuses the first child
    // that accepts it, so the port box stays first.
    m_portComboBox = AddRow(grid, "Comm Port", "COM1", nullptr, 0);
    m_baudComboBox = AddRow(grid, "Baud Rate", "300", ConnectionChoices::kBaudRates,
                            std::size(ConnectionChoices::kBaudRates));
    m_dataBitsComboBox = AddRow(grid, "Data Bits", "8", kDataBits, std::size(kDataBits));
    m_parityComboBox = AddRow(grid, "Parity", "None", kParities, std::size(kParities));
    m_stopBitsComboBox = AddRow(grid, "Stop Bits", "1", kStopBits, std::size(kStopBits));
    m_flowComboBox = AddRow(grid, "Flow Control", "None", kFlowControls, std::size(kFlowControls));
    column->Add(grid, 1, wxEXPAND | wxALL, 5);
    SetSizer(column);
}

// Both "/dev" and "/dev/" give "/dev/", so callers can join or strip the prefix without checking
// for a slash.
std::string SerialIOConnectionSettingsPanel::PortPrefix() const
{
    if (!m_portFolder.empty() && m_portFolder.back() == '/')
        return m_portFolder;
    return m_portFolder + "/";
}

void SerialIOConnectionSettingsPanel::SetPortFolder(const std::string& folder)
{
    // Only the folder changes here; the list shows the new folder's ports after the next
    // RefreshPortList or UpdateControls.
    m_portFolder = folder.empty() ? std::string("/dev") : folder;
}

// The returned object is the panel's own, so a later GetSettings or SetSettings changes what the
// caller's pointer shows.
IOConnectionSettings* SerialIOConnectionSettingsPanel::GetSettings()
{
    const std::string port(m_portComboBox->GetValue().ToUTF8().data());
    // A full path is taken as typed, and a bare name gets the folder: with "/dev", "ttyUSB0"
    // becomes "/dev/ttyUSB0".
    m_settings.SetPortName(!port.empty() && port.front() == '/' ? port : PortPrefix() + port);

    int32_t baud = 0;
    // A typed rate wins, even one that is not in the list. Failing that the selected entry counts,
    // and with neither the earlier rate stays.
    if (ConnectionChoices::ParsePositiveNumber(m_baudComboBox->GetValue(), baud)) {
        m_settings.SetBaudRate(baud);
    } else {
        const int index = m_baudComboBox->GetSelection();
        if (index >= 0 && index < static_cast<int>(std::size(ConnectionChoices::kBaudRates)))
            m_settings.SetBaudRate(std::atoi(ConnectionChoices::kBaudRates[index]));
    }

    // Each value starts from the current setting, which ReadChoice leaves in place when nothing
    // usable is chosen.
    uint8_t value = m_settings.GetDataBits();
    ReadChoice(m_dataBitsComboBox, kDataBitsValues, value);
    m_settings.SetDataBits(value);
    value = m_settings.GetParity();
    ReadChoice(m_parityComboBox, kParityCodes, value);
    m_settings.SetParity(value);
    value = m_settings.GetStopBits();
    ReadChoice(m_stopBitsComboBox, kStopBitsCodes, value);
    m_settings.SetStopBits(value);
    value = m_settings.GetFlowControl();
    ReadChoice(m_flowComboBox, kFlowCodes, value);
    m_settings.SetFlowControl(value);
    return &m_settings;
}

void SerialIOConnectionSettingsPanel::SetSettings(const IOConnectionSettings* settings)
{
    // The type check is what makes the cast below valid.
    if (!settings || settings->GetType() != IOConnectionType_Serial)
        return;
    m_settings = *static_cast<const SerialIOConnectionSettings*>(settings);
    UpdateControls();
}

void SerialIOConnectionSettingsPanel::UpdateControls()
{
    // The refresh comes before ShowPort because it empties the box and makes a selection of its
    // own, which ShowPort then corrects to the port in m_settings.
    RefreshPortList();
    ShowPort(m_settings.GetPortName());
    m_baudComboBox->SetValue(wxString::Format("%d", m_settings.GetBaudRate()));
    m_dataBitsComboBox->SetValue(wxString::Format("%d", m_settings.GetDataBits()));
    m_stopBitsComboBox->SetValue(wxString::Format("%d", m_settings.GetStopBits()));
    m_parityComboBox->SetSelection(SelectionOfCode(m_settings.GetParity(), std::size(kParities)));
    m_flowComboBox->SetSelection(
        SelectionOfCode(m_settings.GetFlowControl(), std::size(kFlowControls)));
}

void SerialIOConnectionSettingsPanel::ShowPort(const std::string& port)
{
    const std::string prefix = PortPrefix();
    // A port outside the folder keeps its full path, and its leading slash makes GetSettings take
    // it back unchanged.
    const std::string shown =
        port.compare(0, prefix.size(), prefix) == 0 ? port.substr(prefix.size()) : port;
    const wxString text = wxString::FromUTF8(shown.c_str());
    for (unsigned int index = 0; index < m_portComboBox->GetCount(); ++index) {
        // Upper and lower case count as equal here, and the first match is selected.
        if (m_portComboBox->GetString(index).IsSameAs(text, false)) {
            m_portComboBox->SetSelection(int(index));
            return;
        }
    }
    m_portComboBox->SetValue(text); // a port the list does not offer (an rfcomm link, a pty)
}

void SerialIOConnectionSettingsPanel::FreePortList()
{
    for (SerialIOConnectionSettings* port : m_portList)
        delete port;
    // Cleared so that no deleted pointer stays behind; the destructor and the next refresh both
    // come through here.
    m_portList.clear();
}

void SerialIOConnectionSettingsPanel::RefreshPortList()
{
    // Read before Clear, which can wipe the text along with the entries.
    const wxString remembered = m_portComboBox->GetValue();
    // EnumeratePorts only appends, so the old entries have to go first or each refresh would list
    // the ports again.
    FreePortList();
    m_portComboBox->Clear();
    SerialIOConnection::EnumeratePorts(m_portList, m_portFolder);
    std::sort(m_portList.begin(), m_portList.end(),
              [](const SerialIOConnectionSettings* a, const SerialIOConnectionSettings* b) {
                  return CompareSerialPortNames(a, b) < 0;
              });
    const std::string prefix = PortPrefix();
    int chosen = -1;
    for (const SerialIOConnectionSettings* port : m_portList) {
        const std::string& path = port->GetPortName();
        const std::string name =
            path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
        const int index = m_portComboBox->Append(wxString::FromUTF8(name.c_str()));
        // With ttyS0 and ttyS4 listed and "ttyS4" remembered, chosen becomes 1; later matches do
        // not replace it.
        if (chosen < 0 && m_portComboBox->GetString(index).IsSameAs(remembered, false))
            chosen = index;
    }
    if (m_portComboBox->GetCount() == 0) {
        m_portComboBox->SetValue(remembered); // nothing to offer: keep what the user typed
        return;
    }
    // When the remembered port is not among those found, the first entry takes its place.
    m_portComboBox->SetSelection(chosen >= 0 ? chosen : 0);
}
