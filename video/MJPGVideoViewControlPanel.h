#pragma once
// MJPGVideoViewControlPanel: a video view with its file and stream fields, the
// buttons Open, Close, Play, Pause, Save and "Save AVI", and a time panel whose
// scroll bar spans the video's time range.
//
// Playback shows one frame per tick of a one-shot timer armed with the gap to
// the next frame's time, so a video plays at its recorded rate.
//
// Thread safety: GUI thread only.

#include "core/rzHighTime.h"

#include <wx/panel.h>
#include <wx/timer.h>

class MJPGVideoViewPanel;
class wxButton;
class wxFileTextCtrl;
class wxStaticText;
class wxTextCtrl;
class wx_rzHighTimeControlPanel;
class wxScrollEvent;

class MJPGVideoViewControlPanel : public wxPanel
{
public:
    enum
    {
        ID_OPEN = 0,
        ID_PLAY = 1,
        ID_PAUSE = 2,
        ID_CLOSE = 3,
        ID_PLAY_TIMER = 4,
        ID_TIME_PANEL = 5,
        ID_SAVE = 6,
        ID_SAVE_AVI = 7,
    };

    MJPGVideoViewControlPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                              const wxPoint& position = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                              const wxString& name = wxT("MJPGVideoViewControlPanel"));
    ~MJPGVideoViewControlPanel() override;

    void OpenFile(const wxString& path);
    wxString GetFileName() const;
    // Shows the video at time t; false when t lies outside the video (or none is open).
    bool SeekTo(const rzHighTime& t);
    void HideControls();

    void Open();
    void CloseVideo();
    void Play();
    void Pause();
    void SaveImage();
    void SaveAvi();

    void OnButton(wxCommandEvent& event);
    void OnPlayTimer(wxTimerEvent& event);
    void OnTimeScroll(wxScrollEvent& event);

    // The compressor choice offered before "Save AVI" asks for the file, in this order.
    static constexpr const char* kCompressorTitle = "Video Compression";
    static constexpr const char* kCompressorPrompt = "Compressor:";
    static constexpr const char* kMotionJpegChoice = "Motion JPEG";
    static constexpr const char* kUncompressedChoice = "Full Frames (Uncompressed)";

    // The timer's next interval in milliseconds for a gap in seconds (rounded up).
    static int GapToMilliseconds(double seconds);

    MJPGVideoViewPanel* GetView() const { return m_view; }
    wxButton* GetButton(int id) const;
    wxFileTextCtrl* GetFileControl() const { return m_fileControl; }
    wxTextCtrl* GetStreamName() const { return m_streamName; }
    wx_rzHighTimeControlPanel* GetTimePanel() const { return m_timePanel; }
    wxTimer* GetPlayTimer() const { return m_playTimer; }
    wxStaticText* GetStreamLabel() const { return m_streamLabel; }

private:
    void ShowNoVideoTime();
    void CreateControls();
    void EnableForOpenVideo(bool open);

    MJPGVideoViewPanel* m_view = nullptr;
    wxButton* m_playButton = nullptr;
    wxButton* m_pauseButton = nullptr;
    wxButton* m_openButton = nullptr;
    wxButton* m_closeButton = nullptr;
    wxFileTextCtrl* m_fileControl = nullptr;
    wxTextCtrl* m_streamName = nullptr;
    wxTimer* m_playTimer = nullptr;
    wx_rzHighTimeControlPanel* m_timePanel = nullptr;
    wxButton* m_saveButton = nullptr;
    wxButton* m_saveAviButton = nullptr;
    wxStaticText* m_streamLabel = nullptr;

    wxDECLARE_EVENT_TABLE();
};
