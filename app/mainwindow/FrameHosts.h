#pragma once
// FrameHosts: the main window's answers to what its collaborators ask of the rest of the
// window, one class per collaborator's host interface. Each holds plain references to the
// collaborators it names; the frame constructs it after them and, where the collaborator
// it answers lives longer than it, binds it to that collaborator at a construction step and
// unbinds it at a shut-down step (see FSCV_wxFrame.h), so no host is ever called with one
// of its references gone.
//
// GUI thread only, except where an interface says otherwise.

#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/AnnotationsSide.h"
#include "app/mainwindow/ExperimentReviewHost.h"
#include "app/mainwindow/LatestTimeRelay.h"
#include "app/mainwindow/PeripheralsHost.h"
#include "app/mainwindow/RecordingSide.h"
#include "app/mainwindow/SweepViews.h"

#include <wx/spinctrl.h>
#include <wx/weakref.h>

class ColourPrintPanes;
class ExperimentInfoPane;
class FSCV_wxFrame;
class InformationPane;
class PeripheralsSide;
class ReviewSide;
class VideoPages;

// What the acquisition asks: the menus and tools of the connection, the views, the
// review, the pump and the servo.
class FrameAcquisitionHost : public AcquisitionSideHost
{
public:
    FrameAcquisitionHost(FSCV_wxFrame& frame, SweepViews& views, InformationPane& information,
                         PeripheralsSide& peripherals, ReviewSide& review,
                         ReviewSideHost& reviewHost);
    void OnConnectionChanged(bool connected) override;
    void OnContinuousChanged(bool running) override;
    void RepaintLiveViews() override;
    bool ShowsReviewedFile() const override;
    int GetCurrentSweep() const override;
    void ShowPlaybackSlot(int slot) override;
    void ShowStimMarkers(bool shown, double startSeconds, double endSeconds) override;
    void OnAcquisitionPrepared(double low, double unfoldedHigh, double lastSlotSeconds) override;
    void OnRingRestarted(const rzHighTime& slot0Time) override;
    bool PromptSaveUnsavedData() override;
    void OnDataSavedChanged(bool saved) override;
    bool IsPumpWithSweeps() const override;
    void StartPump() override;
    void StopPump() override;
    bool PumpBeforeSweeps() override;
    // Worker thread: the servo follows the injection band of the current trace.
    void MoveServoForSweep(double runSeconds) override;

private:
    FSCV_wxFrame& m_Frame;
    SweepViews& m_Views;
    InformationPane& m_Information;
    PeripheralsSide& m_Peripherals;
    ReviewSide& m_Review;
    ReviewSideHost& m_ReviewHost;
};

// What a recording asks: the window's title, the parameters the acquisition and the
// panes write, and the video recorded beside it.
class FrameRecordingHost : public RecordingSideHost
{
public:
    FrameRecordingHost(FSCV_wxFrame& frame, AcquisitionSide& acquisition,
                       ExperimentReviewHost& panes, PeripheralsSide& peripherals,
                       VideoPages& video);
    void ShowRecordingTitle(const wxString& title) override;
    void WriteRunParameters(ExperimentDatabase& database,
                            ExperimentInformationRecord& information) override;
    bool IsVideoChosen() const override;
    bool StartVideo(const wxString& path) override;
    void StopVideo() override;

private:
    FSCV_wxFrame& m_Frame;
    AcquisitionSide& m_Acquisition;
    ExperimentReviewHost& m_Panes;
    PeripheralsSide& m_Peripherals;
    VideoPages& m_Video;
};

// What the device panes ask: the instrument, the recording's database and the plots'
// injection markers.
class FramePeripheralsHost : public PeripheralsHost
{
public:
    FramePeripheralsHost(AcquisitionSide& acquisition, SweepViews& views);
    bool IsContinuous() const override;
    bool SendInstrumentDoStim(uint8_t sweeps1, uint8_t stimSweeps, uint8_t sweeps2) override;
    // "ZAP!" and the periodic stimulations go into the experiment being recorded.
    bool StoreAnnotation(const wxString& text, const rzHighTime& time) override;
    void ShowInjectionMarkers(bool show) override;

private:
    AcquisitionSide& m_Acquisition;
    SweepViews& m_Views;
};

// What the review asks of the acquisition, the pump, the video pages, the status bar and
// the analysis toolbar's "Sweeps:" spin.
class FrameReviewHost : public ExperimentReviewHost
{
public:
    FrameReviewHost(wxFrame& frame, SweepViews& views, InformationPane& information,
                    ExperimentInfoPane& experimentInfo, ColourPrintPanes& colourPrint,
                    AnnotationsSide& annotations, AcquisitionSide& acquisition, VideoPages& video,
                    PeripheralsSide& peripherals);
    // The spin, once the toolbars exist; a child window, so held weakly.
    void SetSweepsSpin(wxSpinCtrl* spin) { m_SweepsSpin = spin; }

    bool IsRecording() const override;
    bool IsInstrumentConnected() const override;
    bool IsRunActive() const override;
    void DisconnectInstrument() override;
    void StopAcquisition() override;
    void ReleaseLiveRing() override;
    std::string GetVideoFileName() const override;
    bool OpenVideoFile(const std::string& path) override;
    void ShowRingSize(int slots, bool enabled) override;
    void OnExperimentClosed() override;
    void ShowFileSweepCount(int sweeps) override;
    void ApplyViewState(const SessionState& state, int itemsRead) override;

protected:
    void ApplyAcquisitionValues(const ExperimentParameterValues& values) override;
    void FillAcquisitionValues(ExperimentParameterValues& values) const override;
    bool FillInstrumentValues(ExperimentParameterValues& values) const override;

private:
    wxFrame& m_Frame;
    AcquisitionSide& m_Acquisition;
    VideoPages& m_Video;
    PeripheralsSide& m_Peripherals;
    wxWeakRef<wxSpinCtrl> m_SweepsSpin;
};

// What the annotations ask: the database open (the recording's, else the reviewed
// experiment's), a companion database for a reviewed file, the ring's start time and
// the review's time display.
class FrameAnnotationsHost : public AnnotationsSideHost
{
public:
    FrameAnnotationsHost(SweepViews& views, AcquisitionSide& acquisition, ReviewSide& review);
    ExperimentDatabase* GetAnnotationDatabase() override;
    wxString WhyNoCompanionDatabase() const override;
    ExperimentDatabase* MakeCompanionDatabase(wxString* error) override;
    rzHighTime GetStartTime() const override;
    void ShowSweepsFrom(const rzHighTime& start) override;

private:
    SweepViews& m_Views;
    AcquisitionSide& m_Acquisition;
    ReviewSide& m_Review;
};

// What the views tell: the cursor's time to the video playback, the ring's size to the
// information pane, a ring to reload to the review, a new gradient to the colour pane.
class FrameViewsListener : public SweepViewsListener
{
public:
    // Calls for the GUI thread are posted to the window (CallAfter).
    FrameViewsListener(wxEvtHandler& window, AcquisitionSide& acquisition, VideoPages& video,
                       InformationPane& information, ReviewSide& review,
                       ColourPrintPanes& colourPrint);
    // Worker or GUI thread.
    void OnCursorSweepTime(const rzHighTime& time) override;
    void OnRingResized(int slots) override;
    bool ReloadRing() override;
    void OnGradientReplaced(const kglGradientColor& gradient) override;

private:
    AcquisitionSide& m_Acquisition;
    VideoPages& m_Video;
    InformationPane& m_Information;
    ReviewSide& m_Review;
    ColourPrintPanes& m_ColourPrint;
    // The time of the sweep at the cursor on its way to the video playback.
    LatestTimeRelay m_CursorTimeRelay;
};
