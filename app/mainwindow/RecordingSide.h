#pragma once
// RecordingSide: the main window's recording. A recording writes every sweep the
// live intake takes into a new ".fscv" data file and keeps its companion
// experiment database (the data path plus ".db3"): the information row and the
// row of the recorded channel (written at the start so that a crash keeps them,
// replaced with the end time at stop), the run's instrument parameters and the
// annotations of lost sweeps.
//
// Files on disk stay readable at every moment: the data file is made under a
// temporary name and takes its own with the run's header and reference sweep
// in it, when the recording starts; each sweep is then appended as a whole
// record by the intake (a killed process leaves at most one partial record,
// which the reader drops), and the database commits every write. Both files
// get the permissions the umask leaves. When the disk fills,
// the intake stops writing at the first sweep that does not fit and the
// recording is finished as "Stop" finishes it, with a message; the database
// keeps its journal allocated meanwhile so that the end time still goes in.
//
// GUI thread only. The intake appends on the instrument connection's worker
// under the processor's sweep-data lock; starting and stopping take that lock
// around the changes the worker sees.

#include "storage/database/ExperimentDatabase.h"
#include "storage/files/ExperimentRecords.h"
#include "storage/files/FSCV_BinaryFile.h"

#include <wx/string.h>

class GapAnnotationQueue;
class LiveSweepIntake;
class SweepProcessor;
class k6230;
class wxWindow;

// What a recording asks of the rest of the window. GUI thread only; the defaults show
// nothing, write nothing beyond the instrument's parameters and record no video.
class RecordingSideHost
{
public:
    virtual ~RecordingSideHost() = default;
    // The window title of a recording ("FSCV - <path>").
    virtual void ShowRecordingTitle(const wxString& /*title*/) {}
    // The run's parameters beyond the instrument's (the sweep-stimulation-sweep counts,
    // the panes' values) into the fresh database. The information record is written
    // after this, so whatever is filled in here goes with it.
    virtual void WriteRunParameters(ExperimentDatabase& /*database*/,
                                    ExperimentInformationRecord& /*information*/)
    {}
    // The video recorded beside a recording (the video pages): "Capture Video" is
    // checked; start it into the file (false: it could not start); stop it (also
    // when none was started).
    virtual bool IsVideoChosen() const { return false; }
    virtual bool StartVideo(const wxString& /*path*/) { return false; }
    virtual void StopVideo() {}
};

class RecordingSide
{
public:
    static constexpr const char* kDataDialogTitle = "FSCV - Continuous - Save Data";
    static constexpr const char* kDataDefaultFile = "data.fscv";
    static constexpr const char* kDataFilter = "Trivane Binary (*.fscv) | *.fscv";
    static constexpr const char* kDatabaseSuffix = ".db3";
    static constexpr const char* kVideoDialogTitle = "FSCV - Continuous - Save Video";
    static constexpr const char* kVideoDefaultFile = "video.vfs";
    static constexpr const char* kVideoFilter = "KMJPG Video (*.vfs) | *.vfs";
    // The annotations of a stimulating run's window.
    static constexpr const char* kStimStartAnnotation = "Stim Start";
    static constexpr const char* kStimEndAnnotation = "Stim End";

    RecordingSide(k6230& instrument, SweepProcessor& processor, LiveSweepIntake& intake,
                  GapAnnotationQueue& gaps);
    // Stops a recording still running, so both files are complete.
    ~RecordingSide();
    RecordingSide(const RecordingSide&) = delete;
    RecordingSide& operator=(const RecordingSide&) = delete;

    // The window over which the dialogs and messages are shown (may be null).
    void SetParent(wxWindow* parent) { m_Parent = parent; }
    // Null goes back to the empty host.
    void SetHost(RecordingSideHost* host) { m_Host = host != nullptr ? host : &m_NoHost; }

    // Asks for the data file (and, with video chosen, the video file) and opens
    // the files, then starts writing sweeps and the video. False (nothing
    // recorded) when cancelled or when the data file cannot be created or
    // written (with a message; a file left empty is removed with its
    // database); a cancelled video dialog records data without video, and so
    // does a video that cannot start (with a message).
    bool StartRecording();
    // As StartRecording with the paths chosen already (no dialog, no question);
    // an empty video path records no video.
    bool StartRecordingTo(const wxString& path, const wxString& videoPath = wxString());
    // No sweep is written after this returns; the files are closed complete and
    // the video recording is stopped. When the intake had stopped writing
    // because a sweep could not be written (a full disk), the result is the
    // message for the user: the file and how many sweeps it holds. Empty after
    // a recording that ended normally, or when none was running.
    wxString StopRecording();
    // Ends a recording whose run never started: one that holds no sweep is removed with
    // its database; one that does is finished as StopRecording finishes it. The sweeps
    // kept.
    uint32_t AbandonRecording();
    // The video dialog; empty when cancelled.
    wxString AskVideoPath();
    const wxString& GetVideoPath() const { return m_VideoPath; }
    bool IsRecording() const { return m_Recording; }

    // The file dialog and, for a path whose data file or database exists, the
    // question whether to replace it. An empty result: cancelled.
    wxString AskRecordingPath();
    bool OpenRecordingFiles(const wxString& path);

    // A stimulating run started during the recording with its band at these
    // seconds from its first slot: the database keeps the stimulation the
    // instrument now delivers and the band in seconds from the file's first
    // record (where review puts time 0), and annotates the band's start and end
    // at their times, so that every run's window is kept. Nothing without an
    // open database.
    void NoteStimulation(double startSeconds, double endSeconds);

    // GUI thread: writes the queued annotations of lost sweeps into the open
    // database (dropped when no recording is open).
    void WritePendingGaps();

    ExperimentDatabase& GetDatabase() { return m_Database; }
    FSCV_BinaryFile& GetDataFile() { return m_DataFile; }
    ExperimentInformationRecord& GetExperimentInformation() { return m_Information; }
    const wxString& GetPath() const { return m_Path; }

private:
    void WriteRunParameters();
    void WriteStimParameters();
    bool WriteHeaderFromInstrument();
    // Closes and removes the files of a recording that could not start.
    void DiscardRecordingFiles();
    static void LogStopFailure(const wxString& message);
    void WriteChannelInformation(const wxString& path);
    void ShowMessage(const wxString& text) const;

    k6230& m_Instrument;
    SweepProcessor& m_Processor;
    LiveSweepIntake& m_Intake;
    GapAnnotationQueue& m_Gaps;
    wxWindow* m_Parent = nullptr;
    RecordingSideHost m_NoHost;
    RecordingSideHost* m_Host = &m_NoHost;
    wxString m_VideoPath; // empty when no video is recorded

    FSCV_BinaryFile m_DataFile;
    ExperimentDatabase m_Database;
    ExperimentInformationRecord m_Information;
    ExperimentChannelInformation m_Channel;
    wxString m_Path;
    bool m_Recording = false;
};
