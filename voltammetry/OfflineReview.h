#pragma once
// OfflineReview: works on a recorded ".fscv" file instead of live sweeps. It
// loads a window of records into the sweep ring for review, computes the
// current-versus-time trace over the whole file ("T vs I") and exports traces
// and voltammograms as tab-separated time-series files.
//
// The window shows the dialogs (file names, the progress dialog, messages) and
// implements OfflineReviewHost and ReviewProgress; this class holds the
// numbers. Review reads its own file object, never the one being recorded.
//
// Thread safety: GUI thread only. The ring is read and written under the
// processor's sweep-data lock, so a review never meets a live sweep half-way.

#include "core/ComplexArray.h"
#include "core/rzHighTime.h"

#include <wx/string.h>

#include <functional>
#include <string>

class FSCV_BinaryFile;
class SweepProcessor;

class OfflineReviewHost
{
public:
    virtual ~OfflineReviewHost() = default;
    // Both annotation groups take this time origin: that of slot 0, the record
    // at (or last before) the review time, from which the plots count.
    virtual void OnReviewTimeOrigin(const rzHighTime& /*origin*/) {}
    // The ring holds the file's sweeps from the review time on (the surfaces'
    // bounds are renewed): put the "T vs I" cursor at the file's start, redraw.
    virtual void OnSweepsLoaded(const rzHighTime& /*fileStart*/) {}
    // The file trace is complete (or cancelled): show it (GetTraceTimes,
    // GetTraceCurrents) and fit the "T vs I" plot to it.
    virtual void OnFileTraceReady() {}
};

// A progress display that may be cancelled (a null one never is).
class ReviewProgress
{
public:
    virtual ~ReviewProgress() = default;
    // False when the user cancelled.
    virtual bool Update(int value, int maximum, const wxString& text) = 0;
};

class OfflineReview
{
public:
    // The texts of the window's dialogs around these operations.
    static constexpr const char* kSaveDialogTitle = "Where to save data?";
    static constexpr const char* kSaveDefaultFile = "data.tsv";
    static constexpr const char* kSaveExtension = "*.tsv";
    static constexpr const char* kSaveFilter = "Tab Seperated Files (*.tsv) | *.tsv";
    static constexpr const char* kProgressTitle = "Processing";
    static constexpr const char* kProgressMessage = "Processing";
    static constexpr const char* kNoFileMessage = "Open a file first.";
    static constexpr const char* kNoTraceMessage =
        "There is no T vs I trace to save: generate it first (\"Generate Time vs. Current "
        "Plot\").";
    static constexpr const char* kMessageCaption = "Message";

    explicit OfflineReview(SweepProcessor& processor);
    OfflineReview(const OfflineReview&) = delete;
    OfflineReview& operator=(const OfflineReview&) = delete;

    void SetHost(OfflineReviewHost* host) { m_Host = host; }
    // The reviewed file (not owned, may be null).
    void SetFile(FSCV_BinaryFile* file) { m_File = file; }
    FSCV_BinaryFile* GetFile() const { return m_File; }
    bool HasOpenFile() const;
    void SetReviewTime(const rzHighTime& time) { m_ReviewTime = time; }
    rzHighTime GetReviewTime() const { return m_ReviewTime; }
    rzHighTime GetFileStartTime() const { return m_FileStart; }
    rzHighTime GetFileEndTime() const { return m_FileEnd; }

    // Slot 0 takes the record at (or last before) the review time, the next
    // slots the records after it while they can be read; the rest are
    // emptied. Then the ring is reprocessed (autoscaling the views when
    // asked), after `beforeReprocess` when given (e.g. a new background from
    // the loaded slots, so the ring is processed once). Returns the slots
    // filled (0 and nothing done without an open file).
    int LoadSweepsFromFile(bool autoscale = false,
                           const std::function<void()>& beforeReprocess = {});

    // The trace over the whole file: point v is the mean of records v - A + 1
    // .. v (A the inter-sweep average count), smoothed like a live sweep,
    // taken at the trace potential, for v = A .. count - A - 1; a point whose
    // records hold a value that is not a number is left out. False with the
    // message for the user ("Open a file first.", a record that cannot be
    // read); a cancelled progress keeps the points computed so far (true).
    bool GenerateTimeCurrentPlot(ReviewProgress* progress, wxString* message);
    const ComplexArray& GetTraceTimes() const { return m_TraceTimes; }
    const ComplexArray& GetTraceCurrents() const { return m_TraceCurrents; }
    // Restores a trace kept elsewhere (a session): point i is (times[i],
    // currents[i]) for the length of the shorter array.
    void SetFileTrace(const ComplexArray& times, const ComplexArray& currents);

    // The exports (tab-separated time-series files), each put in place only
    // when complete. False with the reason when nothing could be written;
    // false with no reason when the progress was cancelled (the file of that
    // name, if any, stays as it was).
    // "Current": one row per point of the file trace, at file start + t;
    // refused (kNoTraceMessage, nothing written) while the trace is empty.
    bool SaveTimeCurrentToTsv(const std::string& path, ReviewProgress* progress,
                              std::string* error);
    // "Voltage", "Current": the processed sweep of the slot at the time cursor
    // against the triangle potential axis, every row at that sweep's time.
    bool SaveVoltammogramToTsv(const std::string& path, ReviewProgress* progress,
                               std::string* error);
    // "Current": the points of the time plot, the trace value of every slot
    // drawn, each at its slot's time (blank and hidden slots are left out).
    bool SaveTimePlotToTsv(const std::string& path, ReviewProgress* progress, std::string* error);

    // The index of the first value above the potential on the unfolded axis
    // of a waveform (low + k x 2 (high - low) / n, from its first value and
    // its largest); 0 when none is.
    static uint32_t TraceIndexForWaveform(const ComplexArray& waveform, double potential);

private:
    void AddTracePoint(double seconds, double current);

    SweepProcessor& m_Processor;
    OfflineReviewHost* m_Host = nullptr;
    FSCV_BinaryFile* m_File = nullptr;
    rzHighTime m_ReviewTime;
    rzHighTime m_FileStart;
    rzHighTime m_FileEnd;
    ComplexArray m_TraceTimes;
    ComplexArray m_TraceCurrents;
};
