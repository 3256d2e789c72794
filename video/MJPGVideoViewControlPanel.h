#pragma once
// MJPGVideoViewControlPanel: a video view with its file and stream fields, the
// buttons Open, Close, Play, Pause, Save and "Save AVI", and a time panel whose
// scroll bar spans the video's time range.
//
// Playback keeps the video's own rate: each frame is due at the play start's
// clock time plus its distance from the first frame shown, and a one-shot timer
// is armed for the next frame's due time (not for the gap after the last tick,
// which would add every tick's lateness). A tick that comes late shows the frame
// due by then, skipping those whose time has passed.
//
// The picture's right-click menu offers "Save Frame as JPEG..." and "Save as
// AVI..." (the Save and "Save AVI" buttons), also when HideControls hid those.
//
// Thread safety: GUI thread only.

#include "core/rzHighTime.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>

class MJPGVideoViewPanel;
class wxButton;
class wxContextMenuEvent;
class wxMenu;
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

    // Save and "Save AVI" are available: a video is open and not playing.
    bool CanSave() const;

    void OnButton(wxCommandEvent& event);
    void OnPlayTimer(wxTimerEvent& event);
    void OnTimeScroll(wxScrollEvent& event);
    void OnPictureMenu(wxContextMenuEvent& event);

    // The picture's right-click menu as it stands now (the caller deletes it).
    wxMenu* MakePictureMenu() const;
    static constexpr const char* kSaveFrameItem = "Save Frame as JPEG...";
    static constexpr const char* kSaveAviItem = "Save as AVI...";

    // Seconds of a steady clock; playback is timed by it (tests put in their own).
    using Clock = std::function<double()>;
    void SetPlayClock(Clock clock) { m_clock = std::move(clock); }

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
    double Now() const;
    void ArmForNextFrame(double now);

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
    Clock m_clock;
    double m_playStartClock = 0.0; // the clock when the frame at m_playStartTime was due
    rzHighTime m_playStartTime;

    wxDECLARE_EVENT_TABLE();
};
