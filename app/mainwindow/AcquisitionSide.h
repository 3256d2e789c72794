#pragma once
// AcquisitionSide: the main window's instrument. It owns the instrument model,
// its one asynchronous connection (and so the connection's worker thread), the
// Bluetooth radio set-up on that connection, the live intake of sweeps, the
// queue of lost-sweep annotations and the recording; it builds the instrument,
// filter, sweep-stim-sweep and file settings panes and routes the connection,
// acquisition, playback and recording commands.
//
// Threads: everything here runs on the GUI thread except the intake's host
// calls, which come on the connection's worker with the sweep-data lock held.
// They never touch a window: whatever needs the GUI thread is posted to this
// object (CallAfter), and the destructor detaches the intake and stops the
// worker before anything the posted calls use goes away (pending calls die
// with this event handler).

#include "app/mainwindow/FrameSettings.h"
#include "app/mainwindow/InstrumentLinkWatch.h"
#include "app/mainwindow/RecordingSide.h"
#include "core/SteadyClock.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/peripherals/BlueRadio.h"
#include "voltammetry/GapAnnotationQueue.h"
#include "voltammetry/LiveSweepIntake.h"
#include "voltammetry/SweepStimSweepControlPanel.h"
#include "voltammetry/k6230.h"
#include "voltammetry/k6230_ControlPanel.h"
#include "widgets/NoticeWindow.h"
#include "widgets/awxLed.h"

#include <wx/event.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <atomic>
#include <cstdint>

class CommandDispatcher;
class PaneLayout;
class IOConnectionSettings;
class SerialIOConnectionSettingsPanel;
class SweepProcessor;
class wxFrame;

// What the acquisition needs of the rest of the window. Every operation has an
// empty default and runs on the GUI thread, except MoveServoForSweep.
class AcquisitionSideHost
{
public:
    virtual ~AcquisitionSideHost() = default;
    // The instrument connected or disconnected (the "FSCV" menu follows it).
    virtual void OnConnectionChanged(bool /*connected*/) {}
    // Continuous acquisition started or stopped (tool and menu check 108).
    virtual void OnContinuousChanged(bool /*running*/) {}
    // The status timer's repaint of the voltammogram, colour and 3-D views.
    virtual void RepaintLiveViews() {}
    // The views show a reviewed file's sweeps, not live ones: the status bar keeps the
    // file's count until a run's sweeps replace them.
    virtual bool ShowsReviewedFile() const { return false; }
    // The window's current sweep: the slot of the time line, where playback goes on from.
    virtual int GetCurrentSweep() const { return 0; }
    // Playback shows this slot alone, with the time line at its time.
    virtual void ShowPlaybackSlot(int /*slot*/) {}
    // The stimulation band and its two lines (hidden for runs without stimulus).
    virtual void ShowStimMarkers(bool /*shown*/, double /*startSeconds*/, double /*endSeconds*/) {}
    // A run was prepared: the views' potential and time ranges.
    virtual void OnAcquisitionPrepared(double /*lowVoltage*/, double /*unfoldedHigh*/,
                                       double /*lastSlotSeconds*/)
    {}
    // A continuous run wrapped the ring: slot 0 now starts at this time.
    virtual void OnRingRestarted(const rzHighTime& /*slot0Time*/) {}
    // Offer to save unsaved data before a run; false: the user cancelled.
    virtual bool PromptSaveUnsavedData() { return true; }
    // The sweeps shown are saved (a recording writes them) or not (a new run).
    virtual void OnDataSavedChanged(bool /*saved*/) {}
    // The syringe pump when it runs with the sweeps.
    virtual bool IsPumpWithSweeps() const { return false; }
    virtual void StartPump() {}
    virtual void StopPump() {}
    // Before a counted run: the pump's lead time. False: cancelled, no run starts.
    virtual bool PumpBeforeSweeps()
    {
        if (IsPumpWithSweeps())
            StartPump();
        return true;
    }
    // Moves the servo for the sweep written next, `runSeconds` into the run. Called on
    // the connection's worker for every sweep taken, with the sweep-data lock released.
    virtual void MoveServoForSweep(double /*runSeconds*/) {}
};

// Without another host set on it, the recording asks the acquisition: the frame's
// title and the sweep-stim-sweep counts.
class AcquisitionSide : public wxEvtHandler, private LiveSweepIntakeHost, private RecordingSideHost
{
public:
    static constexpr int kStatusPeriodMs = 1000;
    static constexpr int kPlaybackPeriodMs = 100;
    // Status ticks between two returns of the heap's free pages to the system.
    static constexpr int kStatusTicksPerHeapReturn = 30;
    // The last port before any was chosen (also what the preferences give without one).
    static constexpr const char* kNoPortName = "COM0";

    AcquisitionSide(wxFrame* frame, SweepProcessor& processor);
    ~AcquisitionSide() override;
    AcquisitionSide(const AcquisitionSide&) = delete;
    AcquisitionSide& operator=(const AcquisitionSide&) = delete;

    // Null goes back to the empty host. Set before connecting.
    void SetHost(AcquisitionSideHost* host) { m_Host = host != nullptr ? host : &m_NoHost; }
    // The lamp of the connection toolbar (made by the frame; may be null).
    void SetConnectionLed(awxLed* led);

    // --- Panes ------------------------------------------------------------------------
    // "SettingsNoteBook": the instrument control panel in a scrolled host.
    wxWindow* CreateInstrumentPane(wxWindow* parent);
    // "FilterSettings": "Inter-Sweep Average" (124) and "Per Sweep Median" (134).
    wxWindow* CreateFilterPane(wxWindow* parent);
    // "SweepStimSweep": the sequencer panel and its "Run" button (136).
    wxWindow* CreateSweepStimSweepPane(wxWindow* parent);
    // "File Settings": names and switches shown for entry only.
    wxWindow* CreateFileSettingsPane(wxWindow* parent);
    // The four panes above, in that order.
    void RegisterPanes(PaneLayout& layout);

    // The filter spins' values are the processor's (the views route and save them).
    void RegisterCommands(CommandDispatcher& dispatcher);
    // The instrument's saved gain, cycle count, sweep and last port; the filter
    // spins show the processor's loaded values.
    void LoadSettings(const FrameSettingsValues& values);
    void SaveSettings(FrameSettingsValues& values);
    // The filter spins show the processor's values (after a session set them).
    void ShowFilterValues();
    // Shut-down, before the views and the panes go: a recording still open is
    // finished and no sweep is delivered any more.
    void StopSweepDelivery();
    // Shut-down, after StopSweepDelivery: the panes let go of the instrument, which goes
    // back to Condition; the link is closed and its worker stopped. Afterwards the side
    // answers as disconnected and idle, and only its destructor is left to call (which
    // shuts down too).
    void ShutDown();

    // --- Connection -------------------------------------------------------------------
    // Why the sweep settings cannot change while a recording runs.
    static constexpr const char* kSweepChangeRefusal =
        "The sweep settings cannot change during a recording: its file keeps the sweep it "
        "started with. Stop the recording first.";
    // Why the gain cannot change while a recording runs.
    static constexpr const char* kGainChangeRefusal =
        "The gain cannot change during a recording: its file keeps the gain it started with. "
        "Stop the recording first.";
    // Asked before a recording is ended by a disconnect (Yes stops it as "Stop" does).
    static constexpr const char* kDisconnectWhileRecordingQuestion =
        "A recording is running. Stop the recording and disconnect the instrument?";

    // Command 56: the connection dialog, then disconnect and connect (asking first
    // while a recording runs).
    void Connect();
    bool ConnectDevice(const IOConnectionSettings& settings);
    // Command 57: as DisconnectDevice, asking first while a recording runs.
    void Disconnect();
    // The instrument goes back to Condition, then the link closes; a recording
    // still running is finished first.
    void DisconnectDevice();
    bool IsConnected() const { return m_InstrumentConnected; }
    const wxString& GetInstrumentPort() const { return m_InstrumentPort; }
    // The frame's connection dialog and its serial page (not owned); without
    // one the side makes its own on first use.
    void SetConnectionDialog(IOConnectionSettingsDialog* dialog,
                             SerialIOConnectionSettingsPanel* page);
    IOConnectionSettingsDialog* GetConnectionDialog();
    SerialIOConnectionSettingsPanel* GetConnectionSerialPanel();
    // The instrument page shows the last port at 460800 baud, no parity, no flow control.
    void ShowConnectionDefaults();
    // The sweep-stim-sweep pane's counts and stimulus delay of a new recording.
    void WriteSweepStimSweepParameters(ExperimentDatabase& database) const;

    // --- Runs -------------------------------------------------------------------------
    void StartSweeps();         // 71
    void StartSweepStimSweep(); // 72, 136
    void ToggleContinuous();    // 108
    void Record();              // 132
    void StopRecording();       // 133; tells the user when a sweep could not be written
    bool IsContinuous() const { return m_Continuous; }
    bool IsRecording() const { return m_Recording.IsRecording(); }
    // The connected instrument runs: continuously, or a counted or sweep-stim-sweep run
    // whose sweeps have not all come (nor could still come in time).
    bool IsRunActive() const;
    // Seconds past a counted run's planned end after which its missing sweeps are
    // taken for lost and the run for ended.
    static constexpr double kCountedRunGraceSeconds = 5.0;
    int32_t GetSweepCount() const { return m_Intake.GetSweepCount(); }

    // --- The instrument's presence ------------------------------------------------------
    // While connected, the status timer (and a closed link or a reconnect at once) checks
    // that sweeps still come. A lost instrument turns the lamp yellow and blinking, names
    // itself in the title and the status bar and logs the loss and every reconnect
    // attempt; after the watch's not-answering time one notice says so (and what becomes
    // of a recording). Sweeps coming back return everything to the live state; a
    // recording goes on in its file throughout, until the user stops it.
    bool IsInstrumentLost() const { return m_LinkWatch.IsLost(); }
    InstrumentLinkWatch& GetLinkWatch() { return m_LinkWatch; }
    // The not-answering notice while it is shown, else null.
    NoticeWindow* GetLostNotice() const { return m_LostNotice.get(); }
    // The frame's title for what runs: the recording's file, "Continuous", with the
    // loss when the instrument is lost; empty when nothing runs.
    wxString RunTitle() const;

    // --- Status timer and playback ----------------------------------------------------
    void OnStatusTimer();
    void PlaybackPlay();
    void PlaybackPause();
    void PlaybackForward();
    void PlaybackBack();
    bool IsPlaying() const { return m_Playing; }
    // The host's current sweep, which playback steps from.
    int GetPlaybackIndex() const { return m_Host->GetCurrentSweep(); }
    // The slot after / before `index` in a ring of `slots` shown as averages of
    // `average` sweeps: forward wraps before the last `average` slots, back
    // wraps to the last slot.
    static int NextPlaybackIndex(int index, int slots, int average);
    static int PreviousPlaybackIndex(int index, int slots);

    k6230& GetInstrument() { return m_Instrument; }
    AsyncIOConnection& GetConnection() { return m_Connection; }
    bool IsStatusTimerRunning() const { return m_StatusTimer.IsRunning(); }
    LiveSweepIntake& GetIntake() { return m_Intake; }
    RecordingSide& GetRecording() { return m_Recording; }
    k6230_ControlPanel* GetControlPanel() const { return m_ControlPanel.get(); }
    SweepStimSweepControlPanel* GetSweepStimSweepPanel() const
    {
        return m_SweepStimSweepPanel.get();
    }

private:
    // LiveSweepIntakeHost, worker thread.
    void OnSweepGap(const wxString& message, const rzHighTime& time) override;
    void OnRecordingFailed() override;
    void OnSweepCounted(int32_t count) override;
    void OnRingRestarted(const rzHighTime& slot0Time) override;
    void StopPump() override;
    void OnNextSlotTime(double runSeconds) override;
    void OnCountedRunEnded() override;
    // GUI thread, from PrepareAcquisition.
    void OnAcquisitionPrepared(double lowVoltage, double unfoldedHigh,
                               double lastSlotSeconds) override;
    // RecordingSideHost, when the recording has no other host.
    void ShowRecordingTitle(const wxString& title) override { SetTitle(title); }
    void WriteRunParameters(ExperimentDatabase& database,
                            ExperimentInformationRecord& information) override;

    // What a continuous run sends before Continuous: the sweep-stim-sweep pane's
    // stimulation ("Continuous"), or "no stimulus" ("Record").
    enum class RunStimulus
    {
        PanelStim,
        None
    };
    // True when no recording runs, or the user chose to stop it (it is stopped).
    bool MayEndRecording();
    // Condition, when the instrument answered and its link is open.
    void ReturnToCondition();
    bool CanRun();
    // False (the reason shown) when the sweep fields ask for a change a recording
    // refuses: checked before a run changes or sends anything.
    bool SweepMayRun();
    bool PrepareRun(LiveSweepIntake::RunLength length);
    // Stim with the trigger 255: no stimulus is delivered.
    bool SendNoStim();
    // The stimulation a continuous run starts with (Stim sent).
    bool SendRunStimulus(RunStimulus stimulus);
    void StartContinuous(RunStimulus stimulus);
    // A counted run of `sweeps` began (0: none runs); it ends with them or its time.
    void NoteCountedRun(int32_t sweeps);
    // A counted run inside the continuous acquisition has ended: the stream goes on
    // at once, with the stimulation the acquisition started with.
    void ResumeContinuous();
    // The sweeps dropped as belonging to no run, into the log.
    void LogDroppedSweeps();
    void StopContinuous();
    // A "Continuous" the instrument did not take: the instrument back to Condition, and a
    // recording just opened for it ended (removed when it holds no sweep). The message.
    wxString UndoContinuousStart();
    // The lamp, the title and a loss's notice follow the state.
    void ShowAcquisitionState();
    void ShowLamp();
    void ShowRunTitle();
    // The presence checks (GUI thread).
    void WatchLink();
    void OnReconnectAttempt(bool opened, const wxString& error);
    void ReportLinkChanges(const InstrumentLinkWatch::Changes& changes,
                           const wxString& attemptLine = wxString());
    void ShowLossStatus();
    // The run that kept the connection reconnecting stopped during a loss: its attempts
    // are over, and nothing says they go on.
    void FollowReconnecting();
    wxString NotAnsweringText() const;
    void ShowNotAnsweringNotice();
    // A notice up is shown again when what it says changed (a recording stopped).
    void RenewLostNotice();
    void CloseLostNotice();
    void StartWatching();
    double SteadySeconds() const;
    void SetTitle(const wxString& title);
    void ShowLiveSweepCount();
    int RingSize();
    void OnTimer(wxTimerEvent& event);
    void SetDataSaved(bool saved);
    static void ShowMessage(const wxString& text);

    // The connection's closes and reconnects, brought to the GUI thread.
    class LinkEvents : public AsyncIOListener
    {
    public:
        explicit LinkEvents(AcquisitionSide& side) : m_Side(side) {}
        void OnIOEvent(AsyncIOEvent* event) override; // worker thread

    private:
        AcquisitionSide& m_Side;
    };

    wxFrame* m_Frame;
    SweepProcessor& m_Processor;
    AcquisitionSideHost m_NoHost;
    AcquisitionSideHost* m_Host = &m_NoHost;

    k6230 m_Instrument;
    AsyncIOConnection m_Connection;
    BlueRadio m_Radio;
    GapAnnotationQueue m_GapQueue;
    LiveSweepIntake m_Intake;
    RecordingSide m_Recording;

    LinkEvents m_LinkEvents{*this};
    InstrumentLinkWatch m_LinkWatch;
    SteadyClock m_Clock;
    wxWeakRef<NoticeWindow> m_LostNotice;
    wxString m_RunTitleShown; // the run title set last (empty when none is shown)
    wxTimer m_StatusTimer;
    int m_StatusTicks = 0;
    wxTimer m_PlaybackTimer;
    wxWeakRef<awxLed> m_Led;
    wxWeakRef<k6230_ControlPanel> m_ControlPanel;
    wxWeakRef<SweepStimSweepControlPanel> m_SweepStimSweepPanel;
    wxWeakRef<wxSpinCtrl> m_InterSweepAverageSpin;
    wxWeakRef<wxSpinCtrl> m_MedianWidthSpin;
    wxWeakRef<IOConnectionSettingsDialog> m_ConnectionDialog;
    SerialIOConnectionSettingsPanel* m_ConnectionSerialPanel = nullptr;
    bool m_OwnsConnectionDialog = false;
    // The panel the worker reports counts to (lives until the panes go, which
    // is after StopSweepDelivery).
    std::atomic<SweepStimSweepControlPanel*> m_SequencerPanel{nullptr};
    bool m_Delivering = true;

    wxString m_InstrumentPort = kNoPortName;
    bool m_InstrumentConnected = false;
    bool m_Continuous = false;
    int32_t m_CountedRunSweeps = 0;
    rzHighTime m_CountedRunEnd;
    RunStimulus m_ContinuousStimulus = RunStimulus::None;
    bool m_DataSaved = true;
    bool m_Playing = false;
};
