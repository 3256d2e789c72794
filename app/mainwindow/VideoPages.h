#pragma once
// VideoPages: the two video pages of the plots notebook.
//
//   capture page   "Capture Video" (a recording also records video), the camera
//                  choice (202), the motion-JPEG recording panel and the live
//                  preview. Every grabbed frame passes flip-and-swap, the
//                  motion-JPEG filter and flip-and-swap again, so the encoder gets
//                  the frame in top-down RGB and the preview gets it back as the
//                  camera gave it. With no camera the page says so, "Capture Video"
//                  is off and disabled, and no preview starts.
//   playback page  the recorded video, without its own playback controls: the
//                  window's time line drives it (SeekPlayback). Its frame and the
//                  whole video are saved from the picture's right-click menu or the
//                  File menu ("Save Video Frame", "Save Video as AVI").
//
// The recording side asks IsCaptureVideoChosen, then starts and stops the video
// beside its data file with StartRecording/StopRecording.
//
// Thread safety: GUI thread. The filters run on the camera's streaming thread
// under the capture control's filter-list lock; the destructor stops the camera
// before the filters go.

#include "core/rzHighTime.h"
#include "platform/VideoCaptureSource.h"
#include "video/FlipSwapVideoFilter.h"
#include "video/MJPGVideoFilter.h"

#include <wx/string.h>

#include <memory>

class CommandDispatcher;
class MJPGVideoFilterControlPanel;
class kwxAuiPopoutNotebook;
class MJPGVideoViewControlPanel;
class wxCheckBox;
class wxComboBox;
class wxDirectShowVideoCaptureCtrl;
class wxStaticText;
class wxWindow;

class VideoPages
{
public:
    // The camera source; null uses the machine's cameras (V4L2).
    explicit VideoPages(std::unique_ptr<VideoCaptureSource> source = nullptr);
    ~VideoPages();
    VideoPages(const VideoPages&) = delete;
    VideoPages& operator=(const VideoPages&) = delete;

    // Builds both pages as children of the notebook and starts the preview of the
    // first camera. Once.
    void CreateVideoPanels(wxWindow* notebook);
    wxWindow* GetCapturePanel() const { return m_VideoCapturePanel; }
    wxWindow* GetPlaybackPanel() const { return m_VideoPlaybackPanel; }
    static const char* CapturePageCaption() { return "Video Capture"; }
    static const char* PlaybackPageCaption() { return "Video Playback"; }
    // Builds both pages in the plots notebook and adds them as its last two tabs.
    void AddPagesTo(kwxAuiPopoutNotebook& notebook);

    void RegisterCommands(CommandDispatcher& dispatcher);

    // Stops the camera and detaches the filters from the windows, which may outlive
    // this object; the pages are then inert. The owner calls it before the windows go
    // (the destructor calls it too).
    void StopCapture();

    int GetCameraCount() const { return m_CameraCount; }
    // Starts the preview of camera `index` of the choice.
    bool SelectCamera(int index);

    // Recording beside a recording.
    bool IsCaptureVideoChosen() const;
    bool StartRecording(const wxString& videoPath);
    void StopRecording();
    bool IsRecording() const;

    // Playback; false when the video cannot be shown (the panel has said why).
    bool OpenPlayback(const wxString& videoPath);
    // A video is open on the playback page: "Save Video Frame" and "Save Video as AVI"
    // (ID_SaveVideoFrame, ID_SaveVideoAvi) are available.
    bool CanSavePlayback() const;
    wxString GetPlaybackFileName() const;
    bool SeekPlayback(const rzHighTime& time);

    wxCheckBox* GetCaptureVideoCheck() const { return m_CaptureVideoCheck; }
    wxComboBox* GetVideoDeviceChoice() const { return m_VideoDeviceChoice; }
    wxStaticText* GetNoCameraText() const { return m_NoCameraText; }
    MJPGVideoFilterControlPanel* GetVideoFilterControlPanel() const
    {
        return m_VideoFilterControlPanel;
    }
    wxDirectShowVideoCaptureCtrl* GetVideoCaptureCtrl() const { return m_VideoCaptureCtrl; }
    MJPGVideoViewControlPanel* GetVideoViewControlPanel() const { return m_VideoViewControlPanel; }
    MJPGVideoFilter& GetMJPGVideoFilter() { return m_MJPGVideoFilter; }

private:
    std::unique_ptr<VideoCaptureSource> m_Source; // until the capture control takes it
    MJPGVideoFilter m_MJPGVideoFilter;
    FlipSwapVideoFilter m_FlipSwapFilter;
    int m_CameraCount = 0;

    wxWindow* m_VideoCapturePanel = nullptr;
    wxWindow* m_VideoPlaybackPanel = nullptr;
    wxCheckBox* m_CaptureVideoCheck = nullptr;
    wxComboBox* m_VideoDeviceChoice = nullptr;
    wxStaticText* m_NoCameraText = nullptr;
    MJPGVideoFilterControlPanel* m_VideoFilterControlPanel = nullptr;
    wxDirectShowVideoCaptureCtrl* m_VideoCaptureCtrl = nullptr;
    MJPGVideoViewControlPanel* m_VideoViewControlPanel = nullptr;
};
