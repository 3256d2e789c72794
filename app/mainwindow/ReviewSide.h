#pragma once
// ReviewSide: the main window's review commands. It brings recorded sweeps
// into the sweep ring (".fscv" recordings with their experiment database,
// tab-separated and Tarheel files), writes the ring out again (tab-separated
// text, Tarheel export), reprocesses a recording into the time-versus-current
// trace and exports traces and voltammograms (over OfflineReview), saves and
// restores the review state in a session file, saves and prints a picture of
// the window and asks about unsaved data before a run or on closing.
//
// It works on the SweepProcessor the views own and reaches what other parts
// of the window own (plots, toolbars, the instrument, the video pages)
// through ReviewSideHost. Review reads its own file object, never the one a
// recording writes, and no load runs while a recording does.
//
// GUI thread only.

#include "app/mainwindow/SessionFile.h"
#include "core/rzHighTime.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/files/ExperimentRecords.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/FSCV_TSV_File.h"
#include "storage/files/FSCV_TarheelFile.h"
#include "voltammetry/OfflineReview.h"

#include <wx/image.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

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
    virtual void DisconnectInstrument() {}
    // Stops a continuous run and its recording (before the window closes).
    virtual void StopAcquisition() {}

    // Experiment parameters of an experiment database.
    virtual void LoadExperimentParameters(ExperimentDatabase& /*database*/) {}
    virtual void SaveExperimentParameters(ExperimentDatabase& /*database*/) {}

    // Annotations: a review opened (database may be null) with this time
    // origin, or the experiment was closed (menus detached, groups hidden).
    virtual void OnExperimentOpened(ExperimentDatabase* /*database*/, const rzHighTime& /*origin*/)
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
    // The ring holds the file's sweeps from the review time on: put the
    // "T vs I" cursor at the file's start and redraw.
    virtual void OnReviewSweepsLoaded(const rzHighTime& /*fileStart*/) {}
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
    virtual void SelectVideoDevice(int /*index*/) {}
};

class ReviewSide : private OfflineReviewHost
{
public:
    // Caption of the review's messages.
    static constexpr const char* kCaption = "Message";

    // How a print is sized: fitted to the page width, or at a size in mm.
    struct PrintRequest
    {
        int mode = 1;
        int heightMm = 0;
        int widthMm = 0;
    };
    // What a file dialog asks.
    struct FileRequest
    {
        wxString title;
        wxString defaultFile;
        wxString filter;
        bool save = false;
        bool overwritePrompt = false;
        bool changeDirectory = false;
    };
    // The chosen path, empty when cancelled.
    using FileChooser = std::function<std::string(const FileRequest&)>;
    using ProgressFactory = std::function<std::unique_ptr<ReviewProgress>(
        const wxString& title, const wxString& message, int maximum)>;

    ReviewSide(wxTopLevelWindow* frame, SweepProcessor& processor, ReviewSideHost* host);
    ~ReviewSide() override;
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
    bool GenerateTimeCurrentPlot();
    bool SaveTimeCurrentToTsv(const std::string& path = std::string());
    bool SaveVoltammogramToTsv(const std::string& path = std::string());
    bool SaveTimePlotToTsv(const std::string& path = std::string());
    // The ring was resized: its sweeps come again from the open file (and
    // are reprocessed, rescaling the views when asked). False, nothing
    // done, without an open file.
    bool LoadSweepsFromFile(bool autoscale = false);
    // The review time moved: reload the ring from the file at that time.
    void OnTimeDisplayScroll(const rzHighTime& time);
    OfflineReview& GetOfflineReview() { return m_Review; }

    // --- Session ----------------------------------------------------------------------
    bool SaveSession(const std::string& path = std::string());
    bool LoadSession(const std::string& path = std::string());

    // --- Window -----------------------------------------------------------------------
    wxImage CaptureWindowImage();
    bool SaveScreenImage(const std::string& path = std::string());
    PrintRequest MakePrintRequest();
    void PrintPlots();
    // Before a run: asks about unsaved data (Yes saves as tab-separated text).
    void PromptSaveUnsavedData();
    // The close handler's part: false when the user cancelled (only when the
    // close can be vetoed). Saves the experiment and closes it otherwise.
    bool HandleClose(bool canVeto);
    void RescaleColourPlot();
    void OnVideoDeviceSelected(int index);

    // --- State ------------------------------------------------------------------------
    const std::string& GetDataFileName() const { return m_DataFileName; }
    bool IsDataSaved() const { return m_DataSaved; }
    // A recording marks its data saved (or not, when no file is written); a
    // new run's sweeps mark them unsaved.
    void SetDataSaved(bool saved) { m_DataSaved = saved; }
    bool GetCheckSave() const { return m_CheckSave; }
    void SetCheckSave(bool on) { m_CheckSave = on; }
    rzHighTime GetStartTime() const { return m_StartTime; }
    rzHighTime GetExperimentStart() const { return m_ExperimentStart; }
    rzHighTime GetExperimentEnd() const { return m_ExperimentEnd; }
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
    void SetPrintSettings(bool autoFit, double heightMm, double widthMm);
    bool GetPrintAuto() const { return m_PrintAuto; }
    double GetPrintHeight() const { return m_PrintHeight; }
    double GetPrintWidth() const { return m_PrintWidth; }
    // Long work shows a wxProgressDialog; tests may give their own display.
    void SetProgressFactory(ProgressFactory factory) { m_ProgressFactory = std::move(factory); }
    // File names come from file dialogs; tests may answer them themselves.
    void SetFileChooser(FileChooser chooser) { m_FileChooser = std::move(chooser); }

    static constexpr double kMinPrintMillimetres = 10.0;

private:
    // OfflineReviewHost.
    void OnReviewTimeOrigin(const rzHighTime& origin) override;
    void OnSweepsLoaded(const rzHighTime& fileStart) override;
    void OnFileTraceReady() override;

    std::string AskForFile(const wxString& title, const wxString& defaultFile,
                           const wxString& filter, bool save, bool overwritePrompt,
                           bool changeDirectory = false);
    void ShowMessage(const wxString& text);
    bool RefuseWhileRecording();
    void SetTitle(const wxString& title);
    // The data file's companion database, opened into `database` (left closed when
    // there is none); false when one is there and cannot be opened.
    bool OpenCompanionDatabase(const std::string& dataPath, ExperimentDatabase& database);
    void SetBackgroundFromSelection();
    void ResizeRing(int slots);
    void ShowFixedRingSize();
    void ApplyColumns(const std::vector<ComplexArray>& columns);
    std::unique_ptr<ReviewProgress> MakeProgress(const wxString& title, const wxString& message,
                                                 int maximum);
    bool RunExport(const std::string& path,
                   bool (OfflineReview::*write)(const std::string&, ReviewProgress*, std::string*));
    void CaptureState(SessionState& state, const std::string& folder);
    void ApplyState(const SessionState& state, int itemsRead, const std::string& folder);

    wxTopLevelWindow* m_Frame;
    SweepProcessor& m_Processor;
    ReviewSideHost m_NullHost;
    ReviewSideHost* m_Host;
    OfflineReview m_Review;
    ProgressFactory m_ProgressFactory;
    FileChooser m_FileChooser;

    std::string m_DataFileName;
    // The file's review reads its companion database (".fscv" and ".tsv" files).
    bool m_ReadsCompanion = false;
    // A file to open and its database are opened beside these and take their place only
    // once they opened whole, so a file that cannot be opened costs nothing shown.
    std::unique_ptr<FSCV_BinaryFile> m_ReviewFile = std::make_unique<FSCV_BinaryFile>();
    std::unique_ptr<ExperimentDatabase> m_ExperimentDb = std::make_unique<ExperimentDatabase>();
    FSCV_TSV_File m_TsvFile;
    FSCV_TarheelFile m_TarheelFile;
    ExperimentInformationRecord m_ExperimentInfo;
    rzHighTime m_ExperimentStart;
    rzHighTime m_ExperimentEnd;
    rzHighTime m_StartTime;
    double m_TurnVoltage = 0.0;

    bool m_DataSaved = true;
    bool m_CheckSave = true;
    bool m_PrintAuto = true;
    double m_PrintHeight = kMinPrintMillimetres;
    double m_PrintWidth = kMinPrintMillimetres;
};
