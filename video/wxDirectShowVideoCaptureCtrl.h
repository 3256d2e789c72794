#pragma once
// wxVideoCaptureInterface: a panel that shows a live camera picture.
// wxDirectShowVideoCaptureCtrl: the capture control. It binds one camera of a
// VideoCaptureSource (V4L2 unless another source is given), shows its picture
// and hands every frame, on the source's streaming thread, to its filter list
// (VideoFilterController).
//
// Thread safety: construction, StartPreview, StopGraph, the device choice and
// painting run on the GUI thread. SampleCB runs on the streaming thread: it
// owns the sample converter, runs the filter list under the list mutex and
// leaves a copy of the frame for the preview, which the GUI thread picks up
// through a queued call. StopGraph waits for the streaming thread to end
// before anything the frames use goes away.

#include "platform/VideoCaptureSource.h"
#include "video/VideoFilter.h"
#include "video/VideoSampleConverter.h"

#include <wx/image.h>
#include <wx/panel.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class wxComboBox;

class wxVideoCaptureInterface : public wxPanel
{
public:
    using wxPanel::wxPanel;
    virtual bool StartPreview(int deviceIndex) = 0;
    virtual bool StartCapture(const wxString& aviPath) = 0;
    virtual void Stop() = 0;
};

// The items of the device choice for these friendly names: a name met before
// (compared without regard to case) becomes the first free "%s (%d)" from 2 up.
std::vector<wxString> MakeDeviceChoiceNames(const std::vector<std::string>& friendlyNames);

class wxDirectShowVideoCaptureCtrl : public wxVideoCaptureInterface, public VideoFilterController
{
public:
    static constexpr int kDeviceChoiceId = 202;
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 240;

    wxDirectShowVideoCaptureCtrl(wxWindow* parent, wxWindowID id = wxID_ANY,
                                 const wxPoint& position = wxDefaultPosition,
                                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                 const wxString& name = wxT("DS Video Capture Control"),
                                 std::unique_ptr<VideoCaptureSource> source = nullptr);
    ~wxDirectShowVideoCaptureCtrl() override;

    bool StartPreview(int deviceIndex) override;
    // Recording the raw camera stream to AVI is not used by this program.
    bool StartCapture(const wxString& aviPath) override;
    void Stop() override { StopGraph(); }
    // Stops streaming (waiting for the frame in flight) and releases the camera.
    void StopGraph();

    int CountDevices();
    int GetDeviceCount() const { return m_deviceCount; }
    wxComboBox* CreateDeviceChoice(wxWindow* parent);
    bool FillDeviceChoice(wxComboBox* choice);

    // One camera sample (streaming thread). Result 0.
    long SampleCB(double sampleTime, const uint8_t* data, size_t length);

    bool IsRunning() const { return m_running; }
    int GetFrameWidth() const { return m_frameWidth; }
    int GetFrameHeight() const { return m_frameHeight; }
    bool IsRgb565() const { return m_rgb565.load(std::memory_order_acquire); }
    int64_t GetFramesDelivered() const { return m_framesDelivered.load(std::memory_order_acquire); }
    // The last preview picture taken over by the GUI thread (top-down RGB).
    const wxImage& GetPreviewImage() const { return m_previewImage; }
    // The detail of the last failure (the message boxes keep their fixed texts).
    const std::string& GetLastErrorText() const { return m_lastError.text; }
    int GetLastErrorCode() const { return m_lastError.code; }
    VideoCaptureSource* GetSource() { return m_source.get(); }

private:
    void Init();
    bool BindDevice(int index);
    void Report(const wxString& text);
    void ReportError(const wxString& text);
    void KeepPreviewFrame(const uint8_t* frame, size_t length);
    void OnPreviewFrame();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event) {}

    std::unique_ptr<VideoCaptureSource> m_source;
    VideoCaptureError m_lastError;
    bool m_running = false;
    int m_deviceCount = 0;
    int m_deviceIndex = -1;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::atomic<bool> m_rgb565{false};
    VideoSampleConverter m_converter; // streaming thread
    std::atomic<int64_t> m_framesDelivered{0};

    std::mutex m_previewMutex;
    std::vector<uint8_t> m_previewPixels; // top-down RGB, guarded by m_previewMutex
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    std::atomic<bool> m_previewPending{false};
    wxImage m_previewImage; // GUI thread

    wxDECLARE_EVENT_TABLE();
};
