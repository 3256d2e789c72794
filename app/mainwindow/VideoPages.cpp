/*
 * Builds the capture and playback pages and passes the recording, camera and playback calls on to
 * the controls inside them. The notebook's windows own those controls; this object owns the
 * filters they use and keeps only plain pointers to the controls. StopCapture cuts that link, and
 * must run while the windows still exist. Before the pages are built and after StopCapture the
 * control pointers are null and the camera count is zero, which is why the methods test them and
 * answer false or empty.
 */
#include "app/mainwindow/VideoPages.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "video/MJPGVideoFilterControlPanel.h"
#include "video/MJPGVideoViewControlPanel.h"
#include "video/MJPGVideoViewPanel.h"
#include "video/wxDirectShowVideoCaptureCtrl.h"
#include "widgets/UserMessages.h"
#include "widgets/kwxAuiPopoutNotebook.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

VideoPages::VideoPages(std::unique_ptr<VideoCaptureSource> source)
    : m_Source(std::move(source)),
      m_MJPGVideoFilter(wxT("video"))
{}

VideoPages::~VideoPages()
{
    // After an earlier StopCapture by the owner this touches no window, since the pointers are
    // already null.
    StopCapture();
}

void VideoPages::StopCapture()
{
    // The windows may outlive this object inside the notebook: nothing of theirs
    // may reach the filters afterwards.
    if (m_VideoFilterControlPanel) {
        // Recording ends while the panel still has its filter; only then is the filter taken away.
        m_VideoFilterControlPanel->StopRecording();
        m_VideoFilterControlPanel->SetFilter(nullptr);
    }
    if (m_VideoCaptureCtrl) {
        // The graph stops before the list is emptied, so no frame is on its way through filters
        // that are being removed.
        m_VideoCaptureCtrl->StopGraph();
        m_VideoCaptureCtrl->ClearVideoFilters();
    }
    m_VideoFilterControlPanel = nullptr;
    m_VideoCaptureCtrl = nullptr;
    m_VideoViewControlPanel = nullptr;
    m_CaptureVideoCheck = nullptr;
    // A zero count also turns off the camera command registered in RegisterCommands and makes
    // SelectCamera refuse every index.
    m_CameraCount = 0;
}

void VideoPages::CreateVideoPanels(wxWindow* notebook)
{
    auto* capture = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* playback = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_VideoCapturePanel = capture;
    m_VideoPlaybackPanel = playback;
    auto* captureBox = new wxStaticBoxSizer(wxVERTICAL, capture, "Capture");
    auto* playbackBox = new wxStaticBoxSizer(wxVERTICAL, playback, "Playback");

    m_CaptureVideoCheck =
        new wxCheckBox(capture, ID_CaptureVideoCheck, "Capture Video", wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, "check");
    m_VideoFilterControlPanel =
        new MJPGVideoFilterControlPanel(capture, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxTAB_TRAVERSAL, "MJPGVideoFilterControlPanel");
    // The panel gets the address of a member, which stays valid only until this object goes;
    // StopCapture resets it.
    m_VideoFilterControlPanel->SetFilter(&m_MJPGVideoFilter);
    // As a video that cannot start: said, and the data recording goes on.
    m_VideoFilterControlPanel->SetStoppedHandler([capture](const wxString& message) {
        ShowUserMessage(message + " The data are recorded without video.", "Message", wxOK,
                        wxGetTopLevelParent(capture));
    });
    // Moves the source away, leaving m_Source empty: one reason the pages can be built only once.
    m_VideoCaptureCtrl = new wxDirectShowVideoCaptureCtrl(
        capture, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
        "DS Video Capture Control", std::move(m_Source));
    // The encoder wants top-down RGB; the preview gets the frame back as it came.
    m_VideoCaptureCtrl->AddVideoFilter(&m_FlipSwapFilter, nullptr);
    m_VideoCaptureCtrl->AddVideoFilter(&m_MJPGVideoFilter, nullptr);
    // The same object is listed twice, so its second pass has to undo its first. All three entries
    // are in place before StartPreview, so the first frame already takes the full path.
    m_VideoCaptureCtrl->AddVideoFilter(&m_FlipSwapFilter, nullptr);
    m_CameraCount = m_VideoCaptureCtrl->CountDevices();
    if (m_CameraCount > 0)
        m_VideoCaptureCtrl->StartPreview(0);
    m_VideoDeviceChoice = m_VideoCaptureCtrl->CreateDeviceChoice(capture);

    captureBox->Add(m_CaptureVideoCheck);
    captureBox->Add(m_VideoDeviceChoice);
    // The text is created only in this branch, so GetNoCameraText returns null when a camera was
    // found.
    if (m_CameraCount == 0) {
        m_NoCameraText =
            new wxStaticText(capture, wxID_ANY, "No video camera found: video cannot be captured.",
                             wxDefaultPosition, wxDefaultSize, 0, "staticText");
        m_CaptureVideoCheck->Disable();
        m_VideoDeviceChoice->Disable();
        m_VideoFilterControlPanel->Disable();
        captureBox->Add(m_NoCameraText, 0, wxALL, 4);
    }
    captureBox->Add(m_VideoFilterControlPanel);
    captureBox->Add(m_VideoCaptureCtrl, 1, wxEXPAND | wxALL, 0);
    capture->SetSizer(captureBox);

    m_VideoViewControlPanel =
        new MJPGVideoViewControlPanel(playback, wxID_ANY, wxDefaultPosition, wxSize(320, 240),
                                      wxTAB_TRAVERSAL, "MJPGVideoViewControlPanel");
    m_VideoViewControlPanel->HideControls();
    playbackBox->Add(m_VideoViewControlPanel, 1, wxEXPAND | wxALL, 0);
    playback->SetSizer(playbackBox);
}

void VideoPages::AddPagesTo(kwxAuiPopoutNotebook& notebook)
{
    // Must come first: it sets the two panel pointers that are handed to the notebook below.
    CreateVideoPanels(&notebook);
    notebook.CreatePopoutPanel(m_VideoCapturePanel, CapturePageCaption(), 0);
    notebook.CreatePopoutPanel(m_VideoPlaybackPanel, PlaybackPageCaption(), 0);
}

void VideoPages::RegisterCommands(CommandDispatcher& dispatcher)
{
    // The handlers and conditions capture this object and read its state when called, not now.
    // Registering before the pages exist is therefore possible: the conditions simply answer false
    // until then.
    dispatcher.Route(
        ID_VideoDeviceCombo, [this](wxCommandEvent& event) { SelectCamera(event.GetSelection()); },
        [this] { return m_CameraCount > 0; });
    // The playback page shows no buttons of its own: the File menu (and the picture's
    // right-click menu) carry its two exports.
    const auto videoOpen = [this] { return CanSavePlayback(); };
    dispatcher.Route(
        ID_SaveVideoFrame,
        [this](wxCommandEvent&) {
            // Tested again when the command runs, because the video or the panel may have gone
            // since the condition was last asked.
            if (CanSavePlayback())
                m_VideoViewControlPanel->SaveImage();
        },
        videoOpen);
    dispatcher.Route(
        ID_SaveVideoAvi,
        [this](wxCommandEvent&) {
            if (CanSavePlayback())
                m_VideoViewControlPanel->SaveAvi();
        },
        videoOpen);
}

bool VideoPages::CanSavePlayback() const
{
    return m_VideoViewControlPanel && m_VideoViewControlPanel->CanSave();
}

bool VideoPages::SelectCamera(int index)
{
    // With two cameras, indexes 0 and 1 pass while 2 is refused, and so is the -1 a choice reports
    // for no selection.
    if (!m_VideoCaptureCtrl || index < 0 || index >= m_CameraCount)
        return false;
    return m_VideoCaptureCtrl->StartPreview(index);
}

bool VideoPages::IsCaptureVideoChosen() const
{
    // The count is tested as well as the box, so a ticked box means nothing without a camera.
    return m_CaptureVideoCheck && m_CameraCount > 0 && m_CaptureVideoCheck->GetValue();
}

bool VideoPages::StartRecording(const wxString& videoPath)
{
    // Looks at neither the check box nor the camera count; the caller has to ask
    // IsCaptureVideoChosen first.
    if (!m_VideoFilterControlPanel || videoPath.empty())
        return false;
    return m_VideoFilterControlPanel->StartRecording(videoPath, wxT("video"));
}

void VideoPages::StopRecording()
{
    if (m_VideoFilterControlPanel)
        m_VideoFilterControlPanel->StopRecording();
}

bool VideoPages::IsRecording() const
{
    return m_VideoFilterControlPanel && m_VideoFilterControlPanel->IsRecording();
}

bool VideoPages::OpenPlayback(const wxString& videoPath)
{
    if (!m_VideoViewControlPanel)
        return false;
    m_VideoViewControlPanel->OpenFile(videoPath);
    MJPGVideoViewPanel* view = m_VideoViewControlPanel->GetView();
    // OpenFile's outcome is read from the view: no view, or a view without an open video, counts
    // as failure.
    return view != nullptr && view->IsVideoOpen();
}

wxString VideoPages::GetPlaybackFileName() const
{
    return m_VideoViewControlPanel ? m_VideoViewControlPanel->GetFileName() : wxString();
}

bool VideoPages::SeekPlayback(const rzHighTime& time)
{
    return m_VideoViewControlPanel && m_VideoViewControlPanel->SeekTo(time);
}
