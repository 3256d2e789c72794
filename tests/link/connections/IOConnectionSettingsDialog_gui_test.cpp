// The connection settings panels and dialog as real windows on the X display: the
// serial page over a folder of pseudo-terminal ports, the FTDI page over a fake driver.

#include "link/connections/FTDI_IOConnectionSettingsPanel.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "tests/support/FakeFtdiDriver.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11UserDriver.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <memory>
#include <unistd.h>

using fscv::test::FakeFtdiDriver;
using fscv::test::PtyPair;
using fscv::test::TempDir;
using fscv::test::ToolkitShows;

namespace {

// Drives the connection settings pages and their dialog as live wx windows, and compares what
// their boxes show with the settings object that GetSettings hands back. Page tests share the
// fixture's frame: a page is built as its child, its boxes are set from code, and the result is
// read through SerialOf or a cast. Serial ports come from a PortFolder of links and FTDI devices
// from a FakeFtdiDriver, so no hardware is needed. The dialog tests build their own top-level
// dialog; those that run it modally queue the closing action with CallAfter beforehand, because
// ShowModal blocks until something ends it.
std::vector<std::string> Entries(wxComboBox* comboBox)
{
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < comboBox->GetCount(); ++i)
        entries.push_back(comboBox->GetString(i).ToStdString());
    return entries;
}

// Reads the rows as UTF-8, so a row with characters the current locale cannot express still
// compares by its bytes; ToStdString would give an empty string for it.
std::vector<std::string> Rows(wxListBox* list)
{
    std::vector<std::string> rows;
    for (unsigned int i = 0; i < list->GetCount(); ++i)
        rows.push_back(std::string(list->GetString(i).ToUTF8().data()));
    return rows;
}

// Calls GetSettings afresh each time, which is how a test sees the effect of a box it has just
// changed. The type code is checked first because static_cast does no check of its own. The checks
// are EXPECT and not ASSERT since a fatal assertion may only stand in a function that returns
// void.
SerialIOConnectionSettings* SerialOf(IOConnectionSettingsPanel* panel)
{
    IOConnectionSettings* settings = panel->GetSettings();
    EXPECT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetType(), IOConnectionType_Serial);
    return static_cast<SerialIOConnectionSettings*>(settings);
}

// Sends the button's click event through Command, so its handlers have run by the time this
// returns. No pointer, focus or visible window is needed.
void Click(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->Command(click);
}

// Gives each test a fresh top-level frame to hold its panel. Tests create panels with new and do
// not delete them: a wx parent owns its children, so destroying the frame takes the panel with it.
class PanelInFrame : public ::testing::Test
{
protected:
    // The frame starts hidden. Tests that need real positions or a running list call ShowAndWait,
    // and the hidden-list test relies on the frame staying unseen until then.
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "connection settings test"); }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion. Pumping the event loop carries that
        // out before the next test makes its own frame.
        frame->Destroy();
        fscv::test::PumpEvents();
    }
    wxFrame* frame = nullptr;
};

// A device folder holding links to real pseudo-terminals under serial-port names.
class PortFolder
{
public:
    // Opens a new pseudo-terminal and links its slave end into the folder under the given name.
    // The fatal assertions leave Add alone and not the test that called it, which is why the
    // function returns void.
    void Add(const std::string& name)
    {
        m_ptys.push_back(std::make_unique<PtyPair>());
        ASSERT_TRUE(m_ptys.back()->IsValid());
        ASSERT_EQ(symlink(m_ptys.back()->SlavePath().c_str(), m_folder.File(name).c_str()), 0);
    }
    // Takes away only the link, as when an adapter is unplugged. The pseudo-terminal behind it
    // stays in m_ptys until the PortFolder itself goes.
    void Remove(const std::string& name) { unlink(m_folder.File(name).c_str()); }
    const std::string& Path() const { return m_folder.Path(); }

private:
    // Declared before m_ptys, so it is destroyed after it: the terminals go first and the folder
    // with the links last.
    TempDir m_folder;
    // Held by pointer so that a pair keeps its address while the vector grows.
    std::vector<std::unique_ptr<PtyPair>> m_ptys;
};

} // namespace

// Checks the untouched panel from both sides: the texts in its boxes, then the codes in its
// settings. The two must agree, as with the text "9600" and the number 9600.
TEST_F(PanelInFrame, SerialPanelShowsItsLabelsChoicesAndDefaults)
{
    auto* panel = new SerialIOConnectionSettingsPanel(frame, "SerialIOConnectionSettingsPanel");
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    EXPECT_EQ(panel->GetName(), "SerialIOConnectionSettingsPanel");
    for (const char* label :
         {"Comm Port", "Baud Rate", "Data Bits", "Parity", "Stop Bits", "Flow Control"}) {
        // The search starts at the panel, so a like-named label elsewhere cannot satisfy it. The
        // cast gives null both when nothing is found and when the label belongs to another kind of
        // window, and the assertion must stop the test before text is used.
        auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByLabel(label, panel));
        ASSERT_NE(text, nullptr) << label;
        EXPECT_EQ(text->GetName(), "staticText");
    }
    EXPECT_EQ(panel->GetBaudComboBox()->GetName(), "comboBox");
    EXPECT_EQ(
        Entries(panel->GetBaudComboBox()),
        (std::vector<std::string>{"300", "600", "1200", "2400", "9600", "14400", "19200", "28800",
                                  "38400", "57600", "115200", "230400", "460800", "921600"}));
    EXPECT_EQ(Entries(panel->GetDataBitsComboBox()), (std::vector<std::string>{"7", "8", "9"}));
    // These strings are matched exactly. The third choice reads "Event", and it is the text that
    // stands for SerialParity_Even in the tests below.
    EXPECT_EQ(Entries(panel->GetParityComboBox()),
              (std::vector<std::string>{"None", "Odd", "Event"}));
    EXPECT_EQ(Entries(panel->GetStopBitsComboBox()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Entries(panel->GetFlowControlComboBox()),
              (std::vector<std::string>{"None", "XON/XOFF", "Hardware"}));

    EXPECT_EQ(panel->GetPortComboBox()->GetValue(), "");
    EXPECT_EQ(panel->GetBaudComboBox()->GetValue(), "9600");
    EXPECT_EQ(panel->GetDataBitsComboBox()->GetValue(), "8");
    EXPECT_EQ(panel->GetParityComboBox()->GetValue(), "None");
    EXPECT_EQ(panel->GetStopBitsComboBox()->GetValue(), "1");
    EXPECT_EQ(panel->GetFlowControlComboBox()->GetValue(), "None");

    SerialIOConnectionSettings* settings = SerialOf(panel);
    EXPECT_EQ(settings->GetBaudRate(), 9600);
    EXPECT_EQ(settings->GetDataBits(), 8);
    EXPECT_EQ(settings->GetParity(), SerialParity_None);
    EXPECT_EQ(settings->GetStopBits(), SerialStopBits_One);
    EXPECT_EQ(settings->GetFlowControl(), SerialFlowControl_None);
    EXPECT_EQ(panel->GetSettings(), settings); // the panel's own object, every time
}

// Text is put into the boxes as a user would type it, and each read turns the boxes into settings
// again. Text that gives no usable value leaves the setting at what it was.
TEST_F(PanelInFrame, SerialPanelReadsTypedAndChosenValues)
{
    auto* panel = new SerialIOConnectionSettingsPanel(frame);
    PortFolder ports;
    panel->SetPortFolder(ports.Path());

    // Entry 4, counted from zero through 300, 600, 1200 and 2400, is 9600. That is also the
    // default rate, so whichever of the two the panel falls back on after "abc", 9600 is the right
    // answer.
    panel->GetBaudComboBox()->SetSelection(4); // "9600"
    panel->GetBaudComboBox()->SetValue("abc");
    EXPECT_EQ(SerialOf(panel)->GetBaudRate(), 9600);
    panel->GetBaudComboBox()->SetValue("14400");
    EXPECT_EQ(SerialOf(panel)->GetBaudRate(), 14400);
    panel->GetBaudComboBox()->SetValue("250000"); // any whole number, listed or not
    EXPECT_EQ(SerialOf(panel)->GetBaudRate(), 250000);

    // The rows run in order against one settings object, so they are not independent. "event" in
    // small letters sets even parity, which also shows that case is ignored, and "Mark" then
    // expects that same even parity to be left. Moving either row changes what the other proves.
    struct Case
    {
        wxComboBox* box;
        const char* text;
        // Converts whatever the getter returns to int, so one table can hold data bits, parity,
        // stop bits and flow control together.
        std::function<int(SerialIOConnectionSettings*)> read;
        int expected;
    } cases[] = {
        {panel->GetDataBitsComboBox(), "7", [](auto* s) { return s->GetDataBits(); }, 7},
        {panel->GetParityComboBox(), "Odd", [](auto* s) { return s->GetParity(); },
         SerialParity_Odd},
        {panel->GetParityComboBox(), "event", [](auto* s) { return s->GetParity(); },
         SerialParity_Even},
        {panel->GetParityComboBox(), "Mark", [](auto* s) { return s->GetParity(); },
         SerialParity_Even}, // kept
        {panel->GetStopBitsComboBox(), "2", [](auto* s) { return s->GetStopBits(); },
         SerialStopBits_Two},
        {panel->GetFlowControlComboBox(), "Hardware", [](auto* s) { return s->GetFlowControl(); },
         SerialFlowControl_Hardware},
        {panel->GetFlowControlComboBox(), "XON/XOFF", [](auto* s) { return s->GetFlowControl(); },
         SerialFlowControl_XonXoff},
    };
    for (const Case& c : cases) {
        c.box->SetValue(c.text);
        EXPECT_EQ(c.read(SerialOf(panel)), c.expected) << c.text;
    }

    // A bare name is joined to the port folder with a slash. The folder is empty here, so the name
    // need not be in the list or exist on disk.
    panel->GetPortComboBox()->SetValue("ttyUSB3");
    EXPECT_EQ(SerialOf(panel)->GetPortName(), ports.Path() + "/ttyUSB3");
    panel->GetPortComboBox()->SetValue("/dev/rfcomm0"); // a full path is taken as it is
    EXPECT_EQ(SerialOf(panel)->GetPortName(), "/dev/rfcomm0");
}

TEST_F(PanelInFrame, SerialPanelListsPortsInOrderAndFollowsVanishedOnes)
{
    PortFolder ports;
    // Added out of order, so the expected list can only come from sorting. Numbers are compared as
    // numbers: 2 comes before 10, whereas comparing characters would put ttyUSB10 first because
    // '1' is less than '2'.
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "rfcomm0"})
        ports.Add(name);
    auto* panel = new SerialIOConnectionSettingsPanel(frame);
    panel->SetPortFolder(ports.Path());
    panel->RefreshPortList();
    EXPECT_EQ(Entries(panel->GetPortComboBox()),
              (std::vector<std::string>{"rfcomm0", "ttyACM0", "ttyUSB2", "ttyUSB10"}));

    panel->GetPortComboBox()->SetValue("TTYUSB10"); // kept across a refresh, whatever its case
    panel->RefreshPortList();
    // The refresh finds the entry without regard to case and puts back the list's own spelling.
    // That matters for the path checked next, since file names on Linux are case-sensitive and
    // TTYUSB10 would name another file.
    EXPECT_EQ(panel->GetPortComboBox()->GetValue(), "ttyUSB10");
    EXPECT_EQ(SerialOf(panel)->GetPortName(), ports.Path() + "/ttyUSB10");

    // The port removed is the one selected, so the panel cannot simply keep its value and has to
    // choose another.
    ports.Remove("ttyUSB10");
    panel->RefreshPortList();
    EXPECT_EQ(Entries(panel->GetPortComboBox()),
              (std::vector<std::string>{"rfcomm0", "ttyACM0", "ttyUSB2"}));
    EXPECT_EQ(panel->GetPortComboBox()->GetValue(), "rfcomm0"); // the first remaining port
}

// Settings given to the panel must come back from it whole, including the read time-out, for which
// none of the six labelled boxes has a place. Its 250 can only survive if the panel keeps it
// beside the boxes.
TEST_F(PanelInFrame, SerialPanelShowsGivenSettingsAndIgnoresOtherKinds)
{
    PortFolder ports;
    ports.Add("ttyUSB2");
    auto* panel = new SerialIOConnectionSettingsPanel(frame);
    panel->SetPortFolder(ports.Path());

    // The port, rate, data bits, stop bits, parity and flow control all differ from the panel's
    // defaults, so a box that was not filled would show. Data bits stand before stop bits, and
    // stop bits before parity, in this argument list.
    SerialIOConnectionSettings given(ports.Path() + "/ttyUSB2", 115200, 7, SerialStopBits_Two,
                                     SerialParity_Even, SerialFlowControl_Hardware, 250);
    panel->SetSettings(&given);
    EXPECT_EQ(panel->GetPortComboBox()->GetValue(), "ttyUSB2"); // the name, not the path
    EXPECT_EQ(panel->GetBaudComboBox()->GetValue(), "115200");
    EXPECT_EQ(panel->GetDataBitsComboBox()->GetValue(), "7");
    EXPECT_EQ(panel->GetStopBitsComboBox()->GetValue(), "2");
    EXPECT_EQ(panel->GetParityComboBox()->GetValue(), "Event");
    EXPECT_EQ(panel->GetFlowControlComboBox()->GetValue(), "Hardware");
    SerialIOConnectionSettings* read = SerialOf(panel);
    EXPECT_EQ(read->GetPortName(), given.GetPortName());
    EXPECT_EQ(read->GetBaudRate(), 115200);
    EXPECT_EQ(read->GetDataBits(), 7);
    EXPECT_EQ(read->GetStopBits(), SerialStopBits_Two);
    EXPECT_EQ(read->GetParity(), SerialParity_Even);
    EXPECT_EQ(read->GetFlowControl(), SerialFlowControl_Hardware);
    EXPECT_EQ(read->GetReadTimeout(), 250);

    FTDI_ConnectionSettings other("Stim*", "*");
    // Settings of another connection kind must change nothing. The rate is still the 115200 set
    // above, not a value taken from the FTDI object.
    panel->SetSettings(&other);
    EXPECT_EQ(SerialOf(panel)->GetBaudRate(), 115200);

    // Codes outside the lists and a port outside the folder show without asserting.
    SerialIOConnectionSettings odd("/elsewhere/ttyX", 9600, 8, SerialStopBits_One, 0, 9, 0);
    panel->SetSettings(&odd);
    EXPECT_EQ(panel->GetPortComboBox()->GetValue(), "/elsewhere/ttyX");
    // Parity code 0 ends at the first entry and flow code 9 at the last one, index 2 of three, so
    // an unknown code still leaves a valid selection in the box.
    EXPECT_EQ(panel->GetParityComboBox()->GetSelection(), 0);
    EXPECT_EQ(panel->GetFlowControlComboBox()->GetSelection(), 2);
    EXPECT_EQ(SerialOf(panel)->GetPortName(), "/elsewhere/ttyX");
}

// Takes one device list through changes on the bus and in the search pattern. GetSettings gives an
// object only while a device is selected, so callers must expect null from this page.
TEST_F(PanelInFrame, FtdiPanelOffersFreeDevicesAndKeepsTheSelection)
{
    FakeFtdiDriver driver;
    driver.AddDevice("Stim Controller", "SC01");
    // The description contains " - ", the same text that joins description and serial number in a
    // row. Splitting "USB - Serial - X1" at the first dash would give "USB", so the settings have
    // to come from the device and not from its row.
    const int dashed = driver.AddDevice("USB - Serial", "X1");
    const int busy = driver.AddDevice("FT232R USB UART", "A100");
    // A device that another program holds cannot be opened, so the list leaves it out: two of the
    // three devices appear at first.
    driver.SetOpenedElsewhere(busy, true);

    auto* panel = new FTDI_IOConnectionSettingsPanel(frame, "FTDI_IOConnectionSettingsPanel");
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    FTDI_USB_ConnectionList* list = panel->GetDeviceList();
    EXPECT_EQ(list->GetName(), "ftdi_usb_listbox");
    EXPECT_EQ(panel->GetBaudComboBox()->GetValue(), "9600");
    EXPECT_EQ(Entries(panel->GetFlowControlComboBox()),
              (std::vector<std::string>{"None", "RTS CTS", "DTR DSR", "XON XOFF"}));
    EXPECT_EQ(panel->GetSettings(), nullptr); // nothing selected

    list->Refresh("*");
    EXPECT_EQ(Rows(list),
              (std::vector<std::string>{"Stim Controller - SC01", "USB - Serial - X1"}));
    list->SetSelection(1);
    panel->GetBaudComboBox()->SetValue("115200");
    panel->GetFlowControlComboBox()->SetValue("DTR DSR");
    auto* settings = static_cast<FTDI_ConnectionSettings*>(panel->GetSettings());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetDescriptionPattern(), "USB - Serial"); // the device's whole description
    EXPECT_EQ(settings->GetSerialNumber(), "X1");
    EXPECT_EQ(settings->GetBaudRate(), 115200);
    EXPECT_EQ(settings->GetFlowControl(), FTDIFlowControl_DtrDsr);

    panel->GetBaudComboBox()->SetValue("fast"); // not a number: the baud stays
    EXPECT_EQ(static_cast<FTDI_ConnectionSettings*>(panel->GetSettings())->GetBaudRate(), 115200);

    // A new device above it: the selection follows its device.
    driver.SetOpenedElsewhere(busy, false);
    list->Refresh("*");
    EXPECT_EQ(list->GetCount(), 3u);
    // The row is looked up by its text because its index may have moved with the new arrival. The
    // assertion comes first since GetString needs a valid index.
    ASSERT_NE(list->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(list->GetString(list->GetSelection()), "USB - Serial - X1");

    // The narrower pattern drops the selected device although it is still plugged in. The
    // selection must be cleared and not pass to the one row that remains.
    list->Refresh("Stim*");
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Stim Controller - SC01"}));
    EXPECT_EQ(panel->GetSettings(), nullptr); // the selected device is no longer offered

    list->Refresh("*");
    list->SetSelection(1);
    driver.SetOpenedElsewhere(dashed, true); // opened by another program
    list->Refresh("*");
    EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(panel->GetSettings(), nullptr);
}

// Refresh is not called here, so each change in the row count has to come from the list's own
// timer.
TEST_F(PanelInFrame, FtdiListRefreshesItselfEveryTwoSeconds)
{
    FakeFtdiDriver driver;
    auto* panel = new FTDI_IOConnectionSettingsPanel(frame);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    EXPECT_TRUE(panel->GetDeviceList()->GetTimer()->IsRunning());
    EXPECT_EQ(panel->GetDeviceList()->GetTimer()->GetInterval(), 2000);
    driver.AddDevice("Stim Controller", "SC07"); // plugged in while the pane is open
    // With a tick every 2000 ms, the 5000 ms allowed cover two full intervals, so one late tick
    // does not fail the test.
    EXPECT_TRUE(fscv::test::PumpUntil([&] { return panel->GetDeviceList()->GetCount() == 1; },
                                      std::chrono::milliseconds(5000)));
    // The device is still there; only reading the list fails. The old row must go, since it could
    // no longer be vouched for.
    driver.SetListStatus(FtdiStatus_IoError); // an unreadable list shows no rows
    EXPECT_TRUE(fscv::test::PumpUntil([&] { return panel->GetDeviceList()->GetCount() == 0; },
                                      std::chrono::milliseconds(5000)));
}

TEST_F(PanelInFrame, AHiddenFtdiListDoesNotWalkTheBus)
{
    // Listing starts the USB library and walks the bus; a list in a hidden pane (the
    // stimulus controller's, by default) waits until it shows.
    FakeFtdiDriver driver;
    auto* panel = new FTDI_IOConnectionSettingsPanel(frame);
    FTDI_USB_ConnectionList* list = panel->GetDeviceList();
    // The device is present before the first tick, so an empty list can only mean that the hidden
    // list did not look.
    driver.AddDevice("Stim Controller", "SC07");
    // Delivers a timer event by hand and runs the list's handler at once, so the test knows
    // exactly when a refresh was due and does not wait two seconds for it.
    const auto tick = [&] {
        wxTimerEvent event(*list->GetTimer());
        list->ProcessWindowEvent(event);
    };
    tick();
    EXPECT_EQ(list->GetCount(), 0u) << "the frame is not shown";
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    tick();
    EXPECT_EQ(list->GetCount(), 1u);
}

// The factory returns the dialog and also writes its page through the second argument. The test
// ties the two together: that page is the notebook's only one, and the dialog's selected settings
// are the page's own object.
TEST(ConnectionDialog, TheInstrumentDialogHasOneBlueToothSerialPage)
{
    SerialIOConnectionSettingsPanel* page = nullptr;
    IOConnectionSettingsDialog* dialog = CreateInstrumentConnectionDialog(nullptr, &page);
    EXPECT_EQ(dialog->GetName(), "IOConnectionSettingsDialog");
    EXPECT_EQ(dialog->GetTitle(), "New IO Connection");
    EXPECT_EQ(dialog->GetNotebook()->GetName(), "notebook");
    ASSERT_EQ(dialog->GetNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(dialog->GetNotebook()->GetPageText(0), "Blue Tooth");
    EXPECT_EQ(dialog->GetNotebook()->GetPage(0), page);
    EXPECT_EQ(page->GetName(), "SerialIOConnectionSettingsPanel");
    // The button ids double as the results of ShowModal in the tests below, so changing one
    // changes what callers of the dialog receive.
    EXPECT_EQ(dialog->GetOkButton()->GetId(), 5100);
    EXPECT_EQ(dialog->GetOkButton()->GetLabel(), "OK");
    EXPECT_EQ(dialog->GetCancelButton()->GetId(), 5101);
    EXPECT_EQ(dialog->GetCancelButton()->GetLabel(), "CANCEL");

    page->GetBaudComboBox()->SetValue("460800");
    IOConnectionSettings* chosen = dialog->GetSelectedSettings();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, page->GetSettings());
    EXPECT_EQ(static_cast<SerialIOConnectionSettings*>(chosen)->GetBaudRate(), 460800);
    dialog->Destroy();
    fscv::test::PumpEvents();
}

// A busy program may not reach an idle time for long: a page that only idle time would
// show leaves the dialog blank but for its buttons.
TEST(ConnectionDialog, PagesAreShownWithoutWaitingForIdleTime)
{
    SerialIOConnectionSettingsPanel* page = nullptr;
    IOConnectionSettingsDialog* dialog = CreateInstrumentConnectionDialog(nullptr, &page);
    // Nothing is pumped between building the dialog and this check, so no idle time has passed.
    // Pumping events first would let a page shown only at idle time pass as well.
    EXPECT_TRUE(ToolkitShows(page));
    // Made as a child of the dialog and not of its notebook, so AddPanel has to move it to a new
    // parent before it can be a page.
    auto* moved = new SerialIOConnectionSettingsPanel(dialog, "moved");
    dialog->AddPanel(moved, "moved");
    EXPECT_TRUE(ToolkitShows(moved));
    EXPECT_TRUE(ToolkitShows(dialog->GetNotebook()));

    ASSERT_TRUE(fscv::test::ShowAndWait(dialog));
    fscv::test::SaveWindowPng(dialog, "connection_dialog_page");
    wxWindow* port = page->GetPortComboBox();
    EXPECT_TRUE(ToolkitShows(port));
    // A window can count as shown and still have no size, which would leave nothing to see.
    EXPECT_GT(port->GetSize().x, 0);
    EXPECT_GT(port->GetSize().y, 0);
    // RectIn gives the port box in the dialog's coordinates, so it can be compared with the
    // notebook's rectangle although the box lies deeper in the window tree.
    EXPECT_TRUE(dialog->GetNotebook()->GetRect().Contains(fscv::test::RectIn(port, dialog)));
    dialog->Destroy();
    fscv::test::PumpEvents();
}

// The user types the port as soon as the dialog shows, with real keys from the X server:
// they must go into the first field's text each time. A page moved into the notebook was
// hidden when the dialog first showed, and GTK's focus fell on the field's drop-down
// button; a dialog shown again gave it to the notebook's tabs.
TEST(ConnectionDialog, KeysTypedAtOnceGoIntoTheFirstField)
{
    fscv::test::X11UserDriver x;
    ASSERT_TRUE(x.IsUsable());
    // Shows the dialog, types into it and returns the text that ended up in the port box. The
    // typing is queued before ShowModal because that call blocks; the queued function then runs
    // inside the modal loop and ends it.
    const auto typeAtOnce = [&x](IOConnectionSettingsDialog* dialog,
                                 SerialIOConnectionSettingsPanel* page, const char* text) {
        dialog->CallAfter([&x, dialog, page, text] {
            // The X window must be mapped before it can take the focus.
            fscv::test::X11UserDriver::WindowId window = 0;
            // The search uses this process's id and the window title and gives 0 until the window
            // is there. Events must be pumped meanwhile, or the dialog would never get as far as
            // being mapped.
            fscv::test::PumpUntil(
                [&] { return (window = x.FindTopLevel(getpid(), "New IO Connection")) != 0; });
            EXPECT_TRUE(x.Focus(window));
            // Selects what the field already holds so that typing replaces it. On the second
            // showing the field still has "pts/7", and without this the result could be both texts
            // run together.
            x.Press("ctrl+a");
            x.Type(text);
            // The keys travel through the X server and arrive as later events, so ending the
            // dialog straight away could lose them.
            fscv::test::PumpUntil([&] { return page->GetPortComboBox()->GetValue() == text; });
            // Which button id ends the dialog does not matter here; only the text left in the
            // field is compared.
            dialog->EndModal(IOConnectionSettingsDialog::kCancelId);
        });
        dialog->ShowModal();
        return page->GetPortComboBox()->GetValue().ToStdString();
    };
    // A page can reach the notebook in two ways, and both must give the first field the focus. In
    // the second, the page begins as a child of the dialog and AddPanel moves it.
    struct Case
    {
        const char* name;
        bool movedIn;
    } cases[] = {{"page made on the notebook", false}, {"page moved in by AddPanel", true}};
    for (const Case& c : cases) {
        SerialIOConnectionSettingsPanel* page = nullptr;
        IOConnectionSettingsDialog* dialog = nullptr;
        if (c.movedIn) {
            dialog = new IOConnectionSettingsDialog(nullptr);
            page = new SerialIOConnectionSettingsPanel(dialog);
            dialog->AddPanel(page, "Blue Tooth");
        } else {
            dialog = CreateInstrumentConnectionDialog(nullptr, &page);
        }
        EXPECT_EQ(typeAtOnce(dialog, page, "pts/7"), "pts/7") << c.name;
        // Shown again, as the second Connect of a day shows it.
        EXPECT_EQ(typeAtOnce(dialog, page, "ttyUSB1"), "ttyUSB1") << c.name << ", shown again";
        dialog->Destroy();
        fscv::test::PumpEvents();
    }
}

// The close box gives the same 5101 as CANCEL, so a caller has only OK to tell from everything
// else.
TEST(ConnectionDialog, ShowModalReturnsTheButtonPressed)
{
    struct Case
    {
        const char* name;
        std::function<void(IOConnectionSettingsDialog*)> finish;
        int expected;
    } cases[] = {
        {"OK", [](auto* d) { Click(d->GetOkButton()); }, 5100},
        {"CANCEL", [](auto* d) { Click(d->GetCancelButton()); }, 5101},
        {"close box", [](auto* d) { d->Close(); }, 5101},
    };
    for (const Case& c : cases) {
        auto* dialog = new IOConnectionSettingsDialog(nullptr);
        dialog->AddPanel(new SerialIOConnectionSettingsPanel(dialog->GetNotebook()), "Blue Tooth");
        // Queued before ShowModal so that it runs inside the modal loop. Holding c by reference is
        // fine because ShowModal returns before the loop moves to the next case.
        dialog->CallAfter([dialog, &c] { c.finish(dialog); });
        EXPECT_EQ(dialog->ShowModal(), c.expected) << c.name;
        dialog->Destroy();
        fscv::test::PumpEvents();
    }
}

// An empty dialog has no current page to ask, so the answer is null. Adding a null panel is
// ignored and does not create an empty tab.
TEST(ConnectionDialog, NoPageMeansNoSettings)
{
    auto* dialog = new IOConnectionSettingsDialog(nullptr);
    EXPECT_EQ(dialog->GetSelectedSettings(), nullptr);
    dialog->AddPanel(nullptr, "nothing");
    EXPECT_EQ(dialog->GetNotebook()->GetPageCount(), 0u);
    dialog->Destroy();
    fscv::test::PumpEvents();
}

TEST(ConnectionDialog, CancelThenOkAtTheRightAndEnterPressesOk)
{
    // Null for the page argument means the caller does not want it handed back. The test later
    // takes the page from the notebook instead.
    IOConnectionSettingsDialog* dialog = CreateInstrumentConnectionDialog(nullptr, nullptr);
    dialog->Show();
    // Positions and sizes are measured below, and they are settled only once the dialog is laid
    // out on screen.
    ASSERT_TRUE(fscv::test::PumpUntil([dialog] { return dialog->IsShownOnScreen(); }));
    fscv::test::SaveWindowPng(dialog, "connection_dialog");
    wxButton* ok = dialog->GetOkButton();
    wxButton* cancel = dialog->GetCancelButton();
    EXPECT_GE(fscv::test::GapBetween(cancel, ok), 8);
    // GetRight is the last column inside the button, hence the extra 1. In a client area 400 wide
    // with the button ending at column 389, the margin is 400 - 389 - 1 = 10.
    EXPECT_NEAR(dialog->GetClientSize().x - fscv::test::RectIn(ok, dialog).GetRight() - 1, 10, 1);
    EXPECT_GE(fscv::test::MarginInside(dialog->GetNotebook(), dialog), 10);
    EXPECT_EQ(dialog->GetDefaultItem(), ok);
    // Hidden again so that ShowModal below shows the dialog anew as a modal one.
    dialog->Hide();

    // A real Enter in the baud field ends the dialog with OK.
    auto* serial = static_cast<SerialIOConnectionSettingsPanel*>(dialog->GetNotebook()->GetPage(0));
    // Runs inside the modal loop. The simulated key goes to whatever has the focus, so the focus
    // must have arrived before Enter is sent.
    dialog->CallAfter([serial] {
        serial->GetBaudComboBox()->SetFocus();
        fscv::test::PumpUntil([] { return wxWindow::FindFocus() != nullptr; });
        wxUIActionSimulator().Char(WXK_RETURN);
    });
    wxTimer fallback; // should Enter do nothing: CANCEL, and the test fails without hanging
    fallback.Bind(wxEVT_TIMER, [dialog](wxTimerEvent&) { Click(dialog->GetCancelButton()); });
    fallback.StartOnce(5000);
    EXPECT_EQ(dialog->ShowModal(), 5100);
    // The handler holds a pointer to the dialog, so the timer must be stopped before the dialog is
    // destroyed.
    fallback.Stop();
    dialog->Destroy();
    fscv::test::PumpEvents();
}

TEST_F(PanelInFrame, FtdiPanelLabelsItsBaudAndFlowBoxes)
{
    FakeFtdiDriver driver;
    auto* panel = new FTDI_IOConnectionSettingsPanel(frame, "FTDI_IOConnectionSettingsPanel");
    // A small fixed size, so the layout is checked with little room to spare and the picture comes
    // out the same size each time.
    frame->SetClientSize(320, 260);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    fscv::test::SaveWindowPng(frame, "ftdi_page");
    // Pairs each label text with the box it belongs to. make_pair turns both literals into const
    // char*, so the two pairs have one type even though the texts differ in length.
    for (const auto& row :
         {std::make_pair("Baud Rate", static_cast<wxWindow*>(panel->GetBaudComboBox())),
          std::make_pair("Flow Control",
                         static_cast<wxWindow*>(panel->GetFlowControlComboBox()))}) {
        wxWindow* label = fscv::test::FindChild(panel, row.first);
        ASSERT_NE(label, nullptr) << row.first;
        EXPECT_LT(label->GetScreenPosition().x, row.second->GetScreenPosition().x);
        // Compares vertical centres, top plus half the height. A label at 100 with height 18 and a
        // box at 93 with height 32 both centre on 109; one pixel is allowed for the halves that
        // integer division drops. Screen coordinates make this work even if the two have different
        // parents.
        EXPECT_NEAR(label->GetScreenPosition().y + label->GetSize().y / 2,
                    row.second->GetScreenPosition().y + row.second->GetSize().y / 2, 1);
    }
}
