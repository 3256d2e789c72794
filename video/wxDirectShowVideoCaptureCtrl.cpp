/*
 * Shows a live camera picture and feeds each frame to the filter list. StartPreview binds a
 * device, fixes the frame size and starts the source, whose streaming thread then calls SampleCB
 * for each sample. That converts the sample, runs the filters and leaves a flipped RGB copy under
 * m_previewMutex; a queued OnPreviewFrame turns the copy into m_previewImage on the GUI thread,
 * where OnPaint draws it. The frame size is read by the streaming thread without a lock, so it
 * must change only while streaming is stopped.
 */
#include "video/wxDirectShowVideoCaptureCtrl.h"

#include "platform/V4L2Capture.h"
#include "widgets/UserMessages.h"

#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>

#include <cstring>

wxBEGIN_EVENT_TABLE(wxDirectShowVideoCaptureCtrl, wxPanel)
    EVT_PAINT(wxDirectShowVideoCaptureCtrl::OnPaint)
    EVT_ERASE_BACKGROUND(wxDirectShowVideoCaptureCtrl::OnEraseBackground)
wxEND_EVENT_TABLE()

std::vector<wxString> MakeDeviceChoiceNames(const std::vector<std::string>& friendlyNames)
{
    std::vector<wxString> items;
    auto taken = [&items](const wxString& text) {
        for (const wxString& item : items)
            if (item.IsSameAs(text, false))
                return true;
        return false;
    };
    // Each name adds exactly one item in its original order, so an item's position equals the
    // device's place in the list.
    for (const std::string& raw : friendlyNames) {
        // The friendly name is read into a 1024-byte buffer.
        const wxString name = wxString::FromUTF8(raw.substr(0, 1023));
        if (!taken(name)) {
            items.push_back(name);
            continue;
        }
        // The numbered text is checked as well: "Cam", "cam", "Cam" become "Cam", "cam (2)", "Cam
        // (3)", since "Cam (2)" matches "cam (2)" when case is ignored.
        for (int number = 2;; ++number) {
            const wxString numbered = wxString::Format(wxT("%s (%d)"), name, number);
            if (!taken(numbered)) {
                items.push_back(numbered);
                break;
            }
        }
    }
    return items;
}

wxDirectShowVideoCaptureCtrl::wxDirectShowVideoCaptureCtrl(
    wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
    const wxString& name, std::unique_ptr<VideoCaptureSource> source)
    : m_source(std::move(source))
{
    // Has to come before Create, as the buffered paint DC needs this style on the window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, position, size, style, name);
    // Init supplies the default source when none was passed in, so it precedes the device count.
    Init();
    CountDevices();
}

wxDirectShowVideoCaptureCtrl::~wxDirectShowVideoCaptureCtrl()
{
    // The sample callback captures this, so streaming must end while the members and the filter
    // list still exist. StopGraph does nothing when not running, hence the separate Close.
    StopGraph();
    if (m_source)
        m_source->Close();
}

void wxDirectShowVideoCaptureCtrl::Init()
{
    if (!m_source)
        m_source = std::make_unique<V4L2Capture>();
    m_running = false;
    VideoSampleConverter::Tables(); // built once, before any streaming thread
}

void wxDirectShowVideoCaptureCtrl::Report(const wxString& text)
{
    ShowUserMessage(text, wxT("Message"), wxOK | wxCENTRE, this);
}

void wxDirectShowVideoCaptureCtrl::ReportError(const wxString& text)
{
    // Uses the code in m_lastError, so the failing call must have filled that in first.
    Report(wxString::Format(wxT("Error %d %s"), m_lastError.code, text));
}

int wxDirectShowVideoCaptureCtrl::CountDevices()
{
    std::vector<VideoCaptureDeviceInfo> devices;
    VideoCaptureError error;
    // A failed listing counts as no devices. The error goes to a local, leaving m_lastError with
    // the last preview failure.
    m_deviceCount = m_source && m_source->ListDevices(&devices, &error) ? int(devices.size()) : 0;
    return m_deviceCount;
}

bool wxDirectShowVideoCaptureCtrl::BindDevice(int index)
{
    std::vector<VideoCaptureDeviceInfo> devices;
    m_lastError = VideoCaptureError();
    if (!m_source->ListDevices(&devices, &m_lastError)) {
        ReportError(wxT("Cannot create device enummerator."));
        return false;
    }
    m_deviceIndex = index;
    if (index < 0 || size_t(index) >= devices.size()) {
        // The index detail is kept for GetLastErrorText; the message box shows a fixed text.
        m_lastError.text = "no capture device " + std::to_string(index);
        Report(wxT("Cannot find capture device"));
        return false;
    }
    if (!m_source->Open(index, &m_lastError)) {
        ReportError(wxT("Cannot bind to capture device."));
        return false;
    }
    return true;
}

bool wxDirectShowVideoCaptureCtrl::StartPreview(int deviceIndex)
{
    // Ends the old stream before the frame size is rewritten below, since the streaming thread
    // reads it.
    StopGraph();
    if (!m_source) {
        Report(wxT("Cannot Preview:  Render graph is NULL."));
        return false;
    }
    if (!BindDevice(deviceIndex))
        return false;
    m_rgb565 = false;

    const VideoCaptureFormat format = m_source->GetFormat();
    // Falls back to 320x240, each side separately, when the source reports no usable size.
    m_frameWidth = format.width > 0 ? format.width : kDefaultWidth;
    m_frameHeight = format.height > 0 ? format.height : kDefaultHeight;
    m_rgb565 = format.rgb565;

    const wxSize frameSize(m_frameWidth, m_frameHeight);
    // Equal minimum and maximum sizes pin the panel to the frame size, so the parent's layout
    // cannot stretch or shrink it.
    SetMinSize(frameSize);
    SetMaxSize(frameSize);
    SetSize(frameSize);
    if (GetParent())
        GetParent()->Layout();
    Layout();

    // Started last: samples may arrive at once, and SampleCB needs the frame size already set.
    if (!m_source->Start(
            [this](const uint8_t* data, size_t length) { SampleCB(0.0, data, length); },
            &m_lastError)) {
        // m_running is still false here, so StopGraph would not release the device; it is closed
        // before the modal message.
        m_source->Close();
        ReportError(wxT("Cannot Add Sample Filter"));
        return false;
    }
    m_running = true;
    return true;
}

bool wxDirectShowVideoCaptureCtrl::StartCapture(const wxString& /*aviPath*/)
{
    return false;
}

void wxDirectShowVideoCaptureCtrl::StopGraph()
{
    // Makes repeated stops harmless and covers a control that was never started.
    if (!m_running)
        return;
    // Joins the streaming thread: no frame is in flight once this returns.
    m_source->Stop();
    m_source->Close();
    m_running = false;
}

wxComboBox* wxDirectShowVideoCaptureCtrl::CreateDeviceChoice(wxWindow* parent)
{
    auto* choice =
        new wxComboBox(parent, kDeviceChoiceId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                       nullptr, 0, wxDefaultValidator, wxT("comboBox"));
    FillDeviceChoice(choice);
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
    return choice;
}

bool wxDirectShowVideoCaptureCtrl::FillDeviceChoice(wxComboBox* choice)
{
    if (choice == nullptr)
        return false;
    // Cleared before the listing, so a failure leaves the choice empty. True means the listing
    // worked, even if it found no device.
    choice->Clear();
    std::vector<VideoCaptureDeviceInfo> devices;
    VideoCaptureError error;
    if (!m_source || !m_source->ListDevices(&devices, &error))
        return false;
    std::vector<std::string> names;
    for (const VideoCaptureDeviceInfo& device : devices)
        names.push_back(device.name);
    for (const wxString& item : MakeDeviceChoiceNames(names))
        choice->Append(item);
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
    return true;
}

long wxDirectShowVideoCaptureCtrl::SampleCB(double /*sampleTime*/, const uint8_t* data,
                                            size_t length)
{
    uint8_t* frame = m_converter.Convert(data, length, m_frameWidth, m_frameHeight);
    if (frame == nullptr)
        return 0;
    // Replaces the value taken from the source's format with what this sample turned out to be.
    m_rgb565.store(m_converter.WasRgb565(), std::memory_order_release);
    const size_t frameLength = m_converter.FrameLength();
    // The filters work in place before the preview copy is made, so their changes show in the
    // preview.
    ApplyFilters(frame, frameLength, m_frameWidth, m_frameHeight);
    // Counts each converted sample, including one whose length kept it from the filters.
    m_framesDelivered.fetch_add(1, std::memory_order_acq_rel);
    KeepPreviewFrame(frame, frameLength);
    return 0;
}

void wxDirectShowVideoCaptureCtrl::KeepPreviewFrame(const uint8_t* frame, size_t length)
{
    const int width = m_frameWidth;
    const int height = m_frameHeight;
    const size_t row = size_t(width) * 3u;
    // A sample copied through in some other format does not have three bytes per pixel, so it gets
    // no preview.
    if (length != row * size_t(height))
        return;
    {
        std::lock_guard<std::mutex> lock(m_previewMutex);
        m_previewPixels.resize(length);
        // Camera order is bottom-up BGR: the picture wants top-down RGB.
        for (int y = 0; y < height; ++y) {
            // Output row 0 reads the last input row: with a height of 240, y = 0 takes row 239 and
            // y = 239 takes row 0.
            const uint8_t* in = frame + row * size_t(height - 1 - y);
            uint8_t* out = m_previewPixels.data() + row * size_t(y);
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        m_previewWidth = width;
        m_previewHeight = height;
    }
    // One queued repaint at a time; frames that arrive meanwhile replace the copy.
    if (!m_previewPending.exchange(true))
        CallAfter(&wxDirectShowVideoCaptureCtrl::OnPreviewFrame);
}

void wxDirectShowVideoCaptureCtrl::OnPreviewFrame()
{
    {
        std::lock_guard<std::mutex> lock(m_previewMutex);
        // Cleared under the lock and before the copy. A frame stored after this block finds the
        // flag false and queues its own repaint; clearing it after unlocking could leave that
        // frame unshown.
        m_previewPending = false;
        if (m_previewPixels.empty())
            return;
        // False skips zeroing the pixels, as the copy overwrites them all. wxImage keeps packed
        // RGB rows, the same layout as m_previewPixels.
        wxImage image(m_previewWidth, m_previewHeight, false);
        std::memcpy(image.GetData(), m_previewPixels.data(), m_previewPixels.size());
        m_previewImage = image;
    }
    Refresh(false);
}

void wxDirectShowVideoCaptureCtrl::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (!m_previewImage.IsOk())
        return;
    const wxSize client = GetClientSize();
    // One pixel is taken off each side below, so a side of 1 would ask Scale for a size of zero. A
    // client of 321x241 gives a 320x240 picture; the two sides scale independently, so the aspect
    // ratio is not kept.
    if (client.x <= 1 || client.y <= 1)
        return;
    // The picture fills the client area less one pixel, as the preview window did.
    wxImage scaled = m_previewImage.Scale(client.x - 1, client.y - 1);
    dc.DrawBitmap(wxBitmap(scaled), 0, 0);
}
