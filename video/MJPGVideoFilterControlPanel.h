#pragma once
// MJPGVideoFilterControlPanel: starts and stops recording the camera picture
// into a new KVFS store file through one MJPGVideoFilter (not owned), sets the
// JPEG quality and the desired frame rate, and shows the achieved rate.
//
// A recording that ends by itself (a frame the store cannot take: a full disk,
// a damaged store) is noticed at the next tick of the rate display: the panel
// returns to "Record" and the user is told: by the stopped handler for a
// recording its owner started (StartRecording), by a message box of its own
// for one started with its button.
//
// Thread safety: GUI thread only. Its calls into the filter take the filter
// mutex, which orders them against the frames of the capture thread; the
// store is taken from the filter (stopped) before it is closed.

#include "video/RecordingRateHistory.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>

struct KVFS_Store;
class MJPGVideoFilter;
class wxButton;
class wxFileTextCtrl;
class wxFloatSpinCtrl;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

class MJPGVideoFilterControlPanel : public wxPanel
{
public:
    enum
    {
        ID_RECORD_BUTTON = 0,
        ID_RATE_TIMER = 1,
        ID_QUALITY_SLIDER = 2,
        ID_FRAME_RATE_SPIN = 3,
    };

    MJPGVideoFilterControlPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                                const wxPoint& position = wxDefaultPosition,
                                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                const wxString& name = wxT("MJPGVideoFilterControlPanel"));
    ~MJPGVideoFilterControlPanel() override;

    void SetFilter(MJPGVideoFilter* filter) { m_filter = filter; }
    MJPGVideoFilter* GetFilter() const { return m_filter; }

    // Records into a new store file at path (an existing file is replaced).
    bool StartRecording(const wxString& path, const wxString& videoName);
    void StopRecording();
    bool IsRecording() const { return m_store != nullptr; }

    // Told, on the GUI thread, why a recording ended by itself.
    using StoppedHandler = std::function<void(const wxString& message)>;
    void SetStoppedHandler(StoppedHandler handler) { m_stoppedHandler = std::move(handler); }

    void OnCommand(wxCommandEvent& event);
    void OnRateTimer(wxTimerEvent& event);

    wxButton* GetRecordButton() const { return m_recordButton; }
    wxFileTextCtrl* GetFileControl() const { return m_fileControl; }
    wxTextCtrl* GetStreamName() const { return m_streamName; }
    wxSlider* GetQualitySlider() const { return m_qualitySlider; }
    wxFloatSpinCtrl* GetFrameRateSpin() const { return m_frameRateSpin; }
    wxStaticText* GetRateLabel() const { return m_rateLabel; }
    wxTimer& GetRateTimer() { return m_rateTimer; }
    // One tick of the rate display, as the timer gives it (tests); it also
    // notices a recording that ended by itself.
    void UpdateRate();

private:
    void CreateControls();
    void OnRecordButton();
    bool BeginRecording();
    void CloseStore();
    void EndFailedRecording();

    wxButton* m_recordButton = nullptr;
    wxFileTextCtrl* m_fileControl = nullptr;
    wxTextCtrl* m_streamName = nullptr;
    MJPGVideoFilter* m_filter = nullptr;
    KVFS_Store* m_store = nullptr;
    wxString m_storePath;
    bool m_startedByButton = false;
    StoppedHandler m_stoppedHandler;
    RecordingRateHistory m_rateHistory;
    wxTimer m_rateTimer;
    wxStaticText* m_rateLabel = nullptr;
    wxSlider* m_qualitySlider = nullptr;
    wxFloatSpinCtrl* m_frameRateSpin = nullptr;

    wxDECLARE_EVENT_TABLE();
};
