#pragma once
// ReviewSide: the main window's review commands. It brings recorded sweeps
// into the sweep ring (".fscv" recordings with their experiment database,
// tab-separated and Tarheel files) and writes the ring out again (tab-separated
// text, Tarheel export); every kind of file opens the same way and differs only
// in how it is read and shown. The rest it routes to its collaborators: the
// playback of a recording and its trace (ReviewPlayback), the session file
// (ReviewSession), the window's picture and print (WindowPictures) and the
// question about unsaved data (UnsavedDataPrompt).
//
// It works on the SweepProcessor the views own and reaches what other parts
// of the window own (plots, toolbars, the instrument, the video pages)
// through ReviewSideHost. Review reads its own file object, never the one a
// recording writes, and no load runs while a recording does.
//
// GUI thread only.

#include "app/mainwindow/ReviewDialogs.h"
#include "app/mainwindow/ReviewPlayback.h"
#include "app/mainwindow/ReviewSession.h"
#include "app/mainwindow/SessionFile.h"
#include "app/mainwindow/UnsavedDataPrompt.h"
#include "app/mainwindow/WindowPictures.h"
#include "core/rzHighTime.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "voltammetry/OfflineReview.h"

#include <wx/image.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class CommandDispatcher;
struct FrameSettingsValues;
class SweepProcessor;
class wxTopLevelWindow;

// What the review needs of the rest of the window. Every operation has a
// harmless default, so a window without some part still reviews.
class ReviewSideHost
{
public:
    virtual ~ReviewSideHost() = default;

    // Acquisition.
    virtual bool IsRecording() const { return false; }
    virtual bool IsInstrumentConnected() const { return false; }
    // The instrument runs (continuously, counted or sweep-stim-sweep).
    virtual bool IsRunActive() const { return false; }
    virtual void DisconnectInstrument() {}
    // Stops a continuous run and its recording (before the window closes).
    virtual void StopAcquisition() {}
    // The ring is about to show a file: sweeps of a live run that still arrive
    // are no longer taken into it.
    virtual void ReleaseLiveRing() {}

    // Experiment parameters of an experiment database.
    virtual void LoadExperimentParameters(ExperimentDatabase& /*database*/) {}
    virtual void SaveExperimentParameters(ExperimentDatabase& /*database*/) {}
    // The reviewed experiment closes: what the user changed of it goes into its database.
    virtual void SaveReviewedParameters(ExperimentDatabase& database)
    {
        SaveExperimentParameters(database);
    }

    // Annotations: a review opened (database may be null) with this time
    // origin over the experiment's range start to end, or the experiment was
    // closed (menus detached, groups hidden).
    virtual void OnExperimentOpened(ExperimentDatabase* /*database*/, const rzHighTime& /*origin*/,
                                    const rzHighTime& /*start*/, const rzHighTime& /*end*/)
    {}
    virtual void OnExperimentClosed() {}
    // Both annotation groups take this time origin (the review time).
    virtual void SetAnnotationTimeOrigin(const rzHighTime& /*origin*/) {}

    // Analysis toolbar: the ring-size spin and the review time control.
    virtual void ShowRingSize(int /*slots*/, bool /*enabled*/) {}
    // The status bar: the sweeps of the file just opened.
    virtual void ShowFileSweepCount(int /*sweeps*/) {}
    virtual void ShowReviewTime(const rzHighTime& /*start*/, const rzHighTime& /*end*/,
                                double /*spanSeconds*/, bool /*enabled*/)
    {}
    virtual void ShowCurrentReviewTime(const rzHighTime& /*time*/) {}
    // The time of the time display's scroll bar; false without one.
    virtual bool GetTimeDisplayTime(rzHighTime* /*time*/) const { return false; }

    // Views.
    // Rebuilds the ring for n slots with the views' per-slot lines; false to
    // let the review resize the processor's ring itself (no views).
    virtual bool ResizeRing(int /*slots*/) { return false; }
    // Colour plot value axis low .. low + 2 (high - low); a time axis of
    // 0 .. spanSeconds unless spanSeconds < 0; both plotters over the potentials.
    virtual void LayoutReviewDisplay(double /*low*/, double /*high*/, double /*spanSeconds*/) {}
    // The voltammogram plot's x axis.
    virtual void SetVoltammogramRange(double /*low*/, double /*turn*/) {}
    // The background markers of the colour plot (slot positions); false to
    // keep the processor's background as it is.
    virtual bool GetBackgroundMarkers(double* /*start*/, double* /*end*/) const { return false; }
    // "Autoscale Current".
    virtual void RescaleColourPlot() {}
    // The file trace changed: show it on the "T vs I" plot (point i =
    // (times[i], currents[i])) and fit the plot to it.
    virtual void OnFileTraceReady(const ComplexArray& /*times*/, const ComplexArray& /*currents*/)
    {}
    // A file's sweeps fill the ring: the time line stands on a slot (its own when
    // negative) and the voltammogram there is drawn.
    virtual void ShowSweepAtTimeLine(int /*slot*/) {}
    // The plots' part of a session: what the views show now, and restoring it.
    virtual void CaptureViewState(SessionState& /*state*/) {}
    virtual void ApplyViewState(const SessionState& /*state*/, int /*itemsRead*/) {}

    // Print pane; false to keep the last values.
    virtual bool GetPrintSettings(bool* /*autoFit*/, double* /*heightMm*/,
                                  double* /*widthMm*/) const
    {
        return false;
    }

    // Video pages.
    virtual std::string GetVideoFileName() const { return std::string(); }
    virtual bool OpenVideoFile(const std::string& /*path*/) { return false; }
};

class ReviewSide
{
public:
    static constexpr const char* kCaption = ReviewDialogs::kCaption;
    using PrintRequest = WindowPictures::PrintRequest;
    using FileRequest = ReviewDialogs::FileRequest;
    using FileChooser = ReviewDialogs::FileChooser;
    using ProgressFactory = ReviewDialogs::ProgressFactory;

    ReviewSide(wxTopLevelWindow* frame, SweepProcessor& processor, ReviewSideHost* host);
    ~ReviewSide();
    ReviewSide(const ReviewSide&) = delete;
    ReviewSide& operator=(const ReviewSide&) = delete;

    void RegisterCommands(CommandDispatcher& dispatcher);
    // "Check Save" and the print settings ("FSCV_6230_CHECK_SAVE",
    // "FSCV_6230_PRINT_AUTO", "FSCV_6230_PRINT_HEIGHT", "FSCV_6230_PRINT_WIDTH").
    void LoadSettings(const FrameSettingsValues& settings);
    void SaveSettings(FrameSettingsValues& settings);

    // --- Data files (an empty path asks for one) ---------------------------------
    void OpenDataFile();
    bool LoadFscvFile(const std::string& path);
    bool LoadTsvFile(const std::string& path);
    bool LoadTarheelFile(const std::string& path);
    bool SaveDataAsTsv(const std::string& path = std::string());
    bool ExportTarheel(const std::string& path = std::string());
    bool OpenBackgroundFile(const std::string& path = std::string());
    void CloseExperiment();
    // A live run's sweeps replace the reviewed ones: the reviewed file and its
    // experiment are closed and the title no longer names it. False when no file
    // was reviewed.
    bool LetGoOfReviewedFile();

    // --- Offline reprocessing and exports -------------------------------------------
    bool GenerateTimeCurrentPlot() { return m_Playback.GenerateTimeCurrentPlot(); }
    bool SaveTimeCurrentToTsv(const std::string& path = std::string())
    {
        return m_Playback.SaveTimeCurrentToTsv(path);
    }
    bool SaveVoltammogramToTsv(const std::string& path = std::string())
    {
        return m_Playback.SaveVoltammogramToTsv(path);
    }
    bool SaveTimePlotToTsv(const std::string& path = std::string())
    {
        return m_Playback.SaveTimePlotToTsv(path);
    }
    // The ring was resized: its sweeps come again from the open file (and
    // are reprocessed, rescaling the views when asked). False, nothing
    // done, without an open file.
    bool LoadSweepsFromFile(bool autoscale = false)
    {
        return m_Playback.LoadSweepsFromFile(autoscale);
    }
    // The review time moved: reload the ring from the file at that time.
    void OnTimeDisplayScroll(const rzHighTime& time) { m_Playback.OnTimeDisplayScroll(time); }
    OfflineReview& GetOfflineReview() { return m_Playback.GetOfflineReview(); }

    // --- Session ----------------------------------------------------------------------
    bool SaveSession(const std::string& path = std::string())
    {
        return m_Session.SaveSession(path);
    }
    bool LoadSession(const std::string& path = std::string())
    {
        return m_Session.LoadSession(path);
    }

    // --- Window -----------------------------------------------------------------------
    wxImage CaptureWindowImage() { return m_Pictures.CaptureWindowImage(); }
    bool SaveScreenImage(const std::string& path = std::string())
    {
        return m_Pictures.SaveScreenImage(path);
    }
    PrintRequest MakePrintRequest() { return m_Pictures.MakePrintRequest(); }
    void PrintPlots() { m_Pictures.PrintPlots(); }
    // Before a run: asks about unsaved data (Yes saves as tab-separated text).
    void PromptSaveUnsavedData() { m_Prompt.PromptBeforeRun(); }
    // The close handler's part: false when the user cancelled (only when the
    // close can be vetoed). Saves the experiment and closes it otherwise.
    bool HandleClose(bool canVeto) { return m_Prompt.HandleClose(canVeto); }
    void RescaleColourPlot();

    // --- State ------------------------------------------------------------------------
    const std::string& GetDataFileName() const { return m_DataFileName; }
    bool IsDataSaved() const { return m_Prompt.IsDataSaved(); }
    // A recording marks its data saved (or not, when no file is written); a
    // new run's sweeps mark them unsaved.
    void SetDataSaved(bool saved) { m_Prompt.SetDataSaved(saved); }
    bool GetCheckSave() const { return m_Prompt.GetCheckSave(); }
    void SetCheckSave(bool on) { m_Prompt.SetCheckSave(on); }
    rzHighTime GetStartTime() const { return m_Playback.GetStartTime(); }
    double GetTurnVoltage() const { return m_TurnVoltage; }
    ExperimentDatabase& GetExperimentDatabase() { return *m_ExperimentDb; }
    // A data file reviewed without an experiment database gets one (its name plus
    // ".db3", as a recording has) at its first annotation. Why it cannot: no file is
    // open, it is a kind that keeps none (Tarheel), its folder cannot be written; empty
    // when it can.
    wxString WhyNoCompanionDatabase() const;
    // Makes and opens it (whole, or no file is left), or opens one that appeared
    // meanwhile; null with the reason otherwise.
    ExperimentDatabase* MakeCompanionDatabase(wxString* error);
    FSCV_BinaryFile& GetReviewFile() { return *m_ReviewFile; }
    // The views show a file's sweeps (not live ones, nor none).
    bool IsReviewingFile() const { return !m_DataFileName.empty() || m_ReviewFile->IsOpen(); }
    void SetPrintSettings(bool autoFit, double heightMm, double widthMm)
    {
        m_Pictures.SetPrintSettings(autoFit, heightMm, widthMm);
    }
    bool GetPrintAuto() const { return m_Pictures.GetPrintAuto(); }
    double GetPrintHeight() const { return m_Pictures.GetPrintHeight(); }
    double GetPrintWidth() const { return m_Pictures.GetPrintWidth(); }
    // Long work shows a wxProgressDialog; tests may give their own display.
    void SetProgressFactory(ProgressFactory factory)
    {
        m_Dialogs.SetProgressFactory(std::move(factory));
    }
    // File names come from file dialogs; tests may answer them themselves.
    void SetFileChooser(FileChooser chooser) { m_Dialogs.SetFileChooser(std::move(chooser)); }

    static constexpr double kMinPrintMillimetres = WindowPictures::kMinPrintMillimetres;

    // The slots a recording of `records` sweeps opens into: the ring as it is, unless it
    // has fewer than the inter-sweep average needs to draw anything over time (two
    // averaged sweeps: average + 1); it then takes the window's usual size, or what the
    // average needs when that is more, never more than the file holds or the ring's limit.
    static int ReviewRingSlots(int ringSize, uint32_t records, int average);

private:
    // What one kind of data file does between the opening and closing every load
    // shares; its loader reads the file whole before anything shown changes.
    class DataFileLoader;
    class FscvLoader;
    class TsvLoader;
    class TarheelLoader;

    // Refuses while recording, asks for the file, reads it beside the one shown and
    // only then lets it take that one's place (leaving a connected instrument first
    // when `leavesInstrument`).
    bool LoadDataFile(DataFileLoader& loader, const std::string& chosen, bool leavesInstrument);
    // The data file's companion database, opened into `database` (left closed when
    // there is none); false when one is there and cannot be opened.
    bool OpenCompanionDatabase(const std::string& dataPath, ExperimentDatabase& database);
    void SetBackgroundFromSelection();
    void ShowFixedRingSize();
    void ApplyColumns(const std::vector<ComplexArray>& columns);

    SweepProcessor& m_Processor;
    ReviewSideHost m_NullHost;
    ReviewSideHost* m_Host;
    ReviewDialogs m_Dialogs;

    std::string m_DataFileName;
    // The file's review reads its companion database (".fscv" and ".tsv" files).
    bool m_ReadsCompanion = false;
    // A file to open and its database are opened beside these and take their place only
    // once they opened whole, so a file that cannot be opened costs nothing shown.
    std::unique_ptr<FSCV_BinaryFile> m_ReviewFile = std::make_unique<FSCV_BinaryFile>();
    std::unique_ptr<ExperimentDatabase> m_ExperimentDb = std::make_unique<ExperimentDatabase>();
    rzHighTime m_ExperimentStart;
    rzHighTime m_ExperimentEnd;
    double m_TurnVoltage = 0.0;

    // Declared after the file it plays, so it lets go of it first.
    ReviewPlayback m_Playback;
    ReviewSession m_Session;
    WindowPictures m_Pictures;
    UnsavedDataPrompt m_Prompt;
};
