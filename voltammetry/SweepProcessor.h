#pragma once
// SweepProcessor: turns the sweeps of the ring into what the views show. It
// owns the sweep ring, the sweep-data lock, the potential axes, the
// background, the processing switches and the values taken from the ring (the
// current-versus-time trace, the slot of the voltammogram at the time
// cursor). The main window owns one processor, attaches a SweepDisplay that
// draws the results and implements SweepViewHost for what only a window can
// do (repaints, plot ranges, the video view).
//
// Pipeline of one sweep (ProcessSweep): subtract the background, optionally
// smooth with a running median followed by a centred moving average of the
// same width (their one-sample shifts cancel for odd widths), all in
// doubles, then fill the slot's processed line (floats, what the views draw)
// and hand the slot's two lines and its colour strip's values to the display.
// The exports take the exact doubles, computed again (ExactProcessedLineOf).
//
// Threads and the sweep-data lock (GetLock(), recursive):
//   - Worker thread of the instrument connection (through LiveSweepIntake):
//     ProcessSweep, UpdateTimePlot, RefreshTimePlot, PutCursorOnSlot,
//     ShowVoltammogramAtCursor, InvalidateSurfaceStrips, ClearSlotLines,
//     SetTimeCursor, all with the lock held.
//   - GUI thread: every other operation. Operations that change the ring, the
//     background or the settings take the lock themselves.
//   - Never take a data stream's lock while holding this lock (the worker
//     takes them in the other order).
//   - Host and display calls are made with the lock held (on either thread);
//     they must not block and must not touch windows off the GUI thread (see
//     SweepViewHost and SweepDisplay).

#include "core/ComplexArray.h"
#include "core/ComplexFilters.h"
#include "core/rzHighTime.h"
#include "core/rzMutex.h"
#include "voltammetry/SweepDisplay.h"
#include "voltammetry/SweepGaps.h"
#include "voltammetry/SweepRing.h"
#include "voltammetry/SweepValues.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the processor needs of the window that shows its results. Every
// operation has an empty default.
class SweepViewHost
{
public:
    enum RepaintTarget : unsigned
    {
        kVoltammogramCanvas = 1,
        kColourCanvas = 2,
        kSurfaceCanvas = 4,
        kPlotters = 8,
        kTimePlot = 16,
        kAllViews = 31,
    };

    virtual ~SweepViewHost() = default;
    // Any thread, lock held: mark the views for the status timer's repaint
    // (set a flag; never draw here).
    virtual void RequestRepaint(unsigned /*targets*/) {}
    // Any thread, lock held: the voltammogram at the cursor now shows the
    // sweep of this time. The window moves its video view there when the
    // instrument is not connected, posting to the GUI thread.
    virtual void OnCursorSweepTime(const rzHighTime& /*time*/) {}
    // GUI thread, lock held (ReprocessAllSweeps): the colour plot and the
    // time plot span 0 .. lastSeconds.
    virtual void SetTimeRanges(double /*lastSeconds*/) {}
    // GUI thread, lock held: rescale the colour plot to its data and renew
    // the 3-D view's scale factors (see ScaleFactorsForBounds).
    virtual void AutoscaleViews() {}
    // GUI thread, lock held: the long processing has ended.
    virtual void HideWorkingMessage() {}
    // GUI thread, lock held: SetSweepCount rebuilt the ring with `slots`
    // slots, whoever asked for it (the ring-size spin, a run, a stimulation
    // run, a file or a session): the window's slot indices and their
    // controls follow the new size.
    virtual void OnRingResized(int /*slots*/) {}
};

class SweepProcessor
{
public:
    static constexpr int kDefaultMedianWidth = 15; // "FSCV_MedianFilter"
    static constexpr int kDefaultAverageCount = 5; // "FSCV_NumAverage"
    static constexpr int kMinSamplesPerSweep = 2;
    // The window's "Open Background" file selector (command 75).
    static constexpr const char* kBackgroundSelectorTitle = "Select Background File";
    static constexpr const char* kBackgroundDefaultFile = "backgrounds.tsv";
    static constexpr const char* kBackgroundExtension = "*.tsv";
    static constexpr const char* kBackgroundFilter = "Tab Seperated Files (*.tsv) | *.tsv";

    SweepProcessor();
    ~SweepProcessor();
    SweepProcessor(const SweepProcessor&) = delete;
    SweepProcessor& operator=(const SweepProcessor&) = delete;

    rzMutex& GetLock() { return m_SweepDataMutex; }
    // The ring; callers hold the lock while they use it.
    SweepRing& GetRing() { return m_Ring; }
    const SweepRing& GetRing() const { return m_Ring; }
    // Any time (takes the lock): the worker calls the host with the lock held.
    void SetHost(SweepViewHost* host);
    // Any time (takes the lock; not owned, may be null): the display is told
    // the ring's size and shown with every slot's lines and strip, the
    // background and the trace at once. Detach (null) before it goes.
    void SetDisplay(SweepDisplay* display);
    SweepDisplay* GetDisplay() const { return m_Display; }
    // Lock held: while it lives the slot's samples and processed line may be
    // written (see SweepDisplay::BeginSlotWrite). Nests.
    class SlotWrite
    {
    public:
        SlotWrite(SweepProcessor& processor, int slot);
        ~SlotWrite();
        SlotWrite(const SlotWrite&) = delete;
        SlotWrite& operator=(const SlotWrite&) = delete;

    private:
        SweepDisplay* m_Display;
        int m_Slot;
    };

    // --- Set-up (GUI thread; each takes the lock) ---------------------------------
    // Stores the low and high voltage used by the next SetSamplesPerSweep.
    void SetVoltages(double low, double high);
    double GetLowVoltage() const { return m_LowVoltage; }
    double GetHighVoltage() const { return m_HighVoltage; }
    // Stores n, rebuilds both potential axes and refills every slot and the
    // working arrays with n zeros. False (nothing changed) for n < 2.
    bool SetSamplesPerSweep(int n);
    int GetSamplesPerSweep() const { return m_SamplesPerSweep; }
    void SetSweepPeriod(double seconds);
    double GetSweepPeriod() const { return m_SweepPeriod; }
    // Rebuilds the ring for n slots (clamped to 1 .. SweepRing::kMaxSlots),
    // each with the samples per sweep in zeros and empty shown lines, stamps
    // the slots from now and tells the display, then the host. Slots below
    // both sizes are reused with their memory. Returns the slot count.
    int SetSweepCount(int n);
    // Empties every slot and its lines; the write index becomes 0.
    void ClearSweeps();
    // slot i's time = start + i sweep periods.
    void UpdateSweepTimes(const rzHighTime& start);

    // --- Switches (GUI thread; each takes the lock) --------------------------------
    // The caller reprocesses after a change (see the menu rules of the window).
    void SetRemoveBackground(bool on);
    bool GetRemoveBackground() const { return m_RemoveBackground; }
    void SetMedianFilter(bool on);
    bool GetMedianFilter() const { return m_MedianFilter; }
    // Clamped to kMinMedianWidth .. kMaxMedianWidth (values from preferences).
    void SetMedianWidth(int width);
    int GetMedianWidth() const { return m_MedianWidth; }
    // Clamped to at least 1; ReprocessAllSweeps also caps it at the ring size.
    void SetAverageCount(int count);
    int GetAverageCount() const { return m_AverageCount; }
    // "Remove Background?": the first line shows the processed sweep instead
    // of the sweep it was processed from.
    void SetShowProcessedInFirstLine(bool on);
    bool GetShowProcessedInFirstLine() const { return m_ShowProcessedInFirstLine; }
    static constexpr int kMinMedianWidth = 1;
    static constexpr int kMaxMedianWidth = 100;

    // --- Background (GUI thread; each takes the lock) ------------------------------
    // A copy of the background.
    ComplexArray GetBackground();
    void SetBackground(const ComplexArray& background);
    // "Zero Background": nothing is reprocessed.
    void ZeroBackground();
    // Replaces the background by the mean of the sweeps of a tab-separated
    // file, then ReprocessAllSweeps(true). An empty name does nothing (false,
    // no error). A file that cannot be read or holds no sweep keeps the old
    // background and gives false with the reason in `error`.
    bool LoadBackgroundFile(const std::string& name, std::string* error = nullptr);
    // The background becomes the mean of slots a .. b - 1, a and b the
    // markers truncated (and swapped when b < a; a marker at or past the last
    // slot moves as the window always did). False, background unchanged, when
    // the range holds no slot. The caller reprocesses.
    bool SetBackgroundFromSelection(double startMarker, double endMarker);
    int GetLastBackgroundStart() const { return m_LastBackgroundStart; }
    int GetLastBackgroundEnd() const { return m_LastBackgroundEnd; }

    // --- Processing ---------------------------------------------------------------
    // Lock held (either thread): one sweep into the slot's lines and strip, and
    // the slot shown. A sweep that holds a value that is not a number (or meets
    // one in the background) is not drawn: the slot shows nothing.
    void ProcessSweep(int slot, const SweepSamples& samples);
    void ProcessSweep(int slot, const SweepValues& samples);
    // The same for a sweep given as complex values (their real parts).
    void ProcessSweep(int slot, const ComplexArray& samples);
    // GUI thread, takes the lock: the whole ring with the inter-sweep average
    // A, forward: slot i shows the mean of the sweeps of slots i .. i + A - 1
    // for i = 0 .. N - A (nothing when one of them holds no sweep); the last
    // A - 1 slots, whose means the ring cannot fill, are hidden, and the views
    // span the slots drawn (ShownSpanSeconds).
    void ReprocessAllSweeps(bool autoscale);
    // Lock held: seconds from slot 0 to the last slot the inter-sweep average
    // draws (N - A).
    double ShownSpanSeconds() const;
    // Lock held: rebuilds the current-versus-time trace at the trace potential.
    void RefreshTimePlot();
    // Lock held: the trace as RefreshTimePlot would make it, point by point
    // for the few slots processed or emptied since it was last brought up to
    // date (the live step: the slot written and the one emptied for the next
    // sweep), else rebuilt.
    void UpdateTimePlot();
    // Lock held: the trace is emptied until the next RefreshTimePlot.
    void ClearTrace();
    // Lock held: the forward and reverse lines from the slot at the cursor.
    void ShowVoltammogramAtCursor();
    // Lock held: the time cursor on the slot's time and the voltammogram at
    // the cursor from that slot, without searching the ring (the live step:
    // the slot just written; the same as SetTimeCursor and
    // ShowVoltammogramAtCursor while the slot times ascend).
    void PutCursorOnSlot(int slot);
    // Lock held: the display remakes the surface pieces drawn from the slot.
    void InvalidateSurfaceStrips(int slot);
    // Lock held: the display remakes every surface piece.
    void InvalidateAllSurfaceStrips();
    // GUI thread: the display's surfaces recompute their bounds.
    void UpdateSurfaceBounds();
    // Lock held: the slot's two lines are emptied (it is overwritten next).
    void ClearSlotLines(int slot);
    // Lock held (the worker): the slot's samples are written next. The
    // display keeps the first lines that show means of them as they are.
    void PrepareSamplesWrite(int slot);
    // Without the lock: out[k] = the mean of the samples of `count` slots
    // from `from` on, rounded to a float, for k < n (not a number past the
    // mean's end; nothing but that for slots outside the ring). Those samples
    // are written only after PrepareSamplesWrite (on the worker) or on the
    // GUI thread, which is where the display reads its lines.
    void MeanLineInto(int from, int count, float* out, uint32_t n) const;

    // --- Cursor and trace ------------------------------------------------------------
    // Seconds from slot 0 (lock held, or the GUI thread taking the lock).
    void SetTimeCursor(double seconds);
    double GetTimeCursor() const { return m_TimeCursor.load(); }
    void SetTracePotential(double volts);
    double GetTracePotential() const { return m_TracePotential; }
    // Lock held: the index of the first unfolded-axis value above the
    // potential; 0 when none is.
    uint32_t TraceIndex() const;
    // The slot the voltammogram at the cursor shows (-1 before any).
    int GetCursorSlot() const { return m_CursorSlot; }
    // Lock held: what the slot's first line shows: nothing for a slot
    // without a processed sweep, else its processed line, its samples (the
    // sweep it was processed from) or the mean of the slots the last
    // reprocessing averaged into it (meanOf > 1, without values).
    SweepLineValues FirstLineOf(int slot) const;
    // Takes the lock: the values the slot's first line shows, exactly: as
    // FirstLineOf, the mean of the slots the last reprocessing averaged into
    // it, or its exact processed line.
    std::vector<double> ShownFirstLineOf(int slot);
    // Takes the lock: the slot's processed line as it was computed, before
    // it was kept as floats: computed again from the slot's samples (or
    // their mean) with the settings in use. A line processed otherwise (with
    // other settings, from sweeps since replaced, from values handed over)
    // gives its floats. Empty for a slot without one. For what is saved to
    // files.
    std::vector<double> ExactProcessedLineOf(int slot);

    // --- Results (read with the lock held) ---------------------------------------------
    const ComplexArray& GetUnfoldedAxis() const { return m_UnfoldedAxis; }
    const ComplexArray& GetTriangleAxis() const { return m_TriangleAxis; }
    // Moves on whenever the potential axes are made again.
    uint64_t GetAxisGeneration() const { return m_AxisGeneration; }
    // The trace: point i at GetTraceSeconds()[i] seconds from slot 0.
    const std::vector<double>& GetTraceSeconds() const { return m_TraceSeconds; }
    const std::vector<double>& GetTraceCurrents() const { return m_TraceCurrents; }
    // Sweeps processed with a background of another length (whose extra or
    // missing samples were ignored or taken as 0).
    uint64_t GetBackgroundLengthMismatches() const { return m_BackgroundMismatches.load(); }

    // The 3-D view's scale factors: 1 / extent per axis of the bounds; an axis
    // whose extent is zero or not finite keeps its previous factor.
    static void ScaleFactorsForBounds(const float extents[3], double factors[3]);

private:
    // A sweep's values as handed over: floats, else doubles; lasting when
    // they are the slot's own samples in the ring.
    using GivenSweep = SweepLineValues;
    static GivenSweep GivenOf(const SweepSamples& samples);
    static GivenSweep GivenOf(const SweepValues& values);
    // Lock held: the sweep into the slot; `first` is what the first line
    // shows of it (null: the given values).
    void ProcessGiven(int slot, const GivenSweep& given, const SweepLineValues* first);
    // Lock held: the mean of `count` slots from the slot on into the slot.
    void ProcessMean(int slot, int count);
    // Lock held: every slot's lines and strip shown from the ring.
    void ShowRingInDisplay();
    // Lock held: out = the mean of the samples of `count` slots from `first` on.
    void MeanOfSlots(int first, int count, SweepValues& out) const;
    void RequestRepaint(unsigned targets);
    void ShowSlot(int slot, bool shown);
    // A slot without a sweep to show: its lines and strip are emptied.
    void BlankSlot(int slot);
    static bool HasTracePoint(const SweepLine& line, uint32_t b);
    void ShowSlotLines(int index, const SweepLineValues& first);
    void ShowTrace();
    // Lock held: the voltammogram at the cursor from slot c (live: the live step's).
    void ShowVoltammogramOf(int c, bool live);
    // The background's length in use for a sweep of n samples (0: none),
    // counting a length that differs.
    uint32_t BackgroundCountFor(uint32_t n);
    uint32_t BackgroundCount(uint32_t n) const;
    // out[0 .. count - 1] = the samples less the first `common` values of the
    // background; false when a value is not a number.
    template <typename Out>
    bool SubtractInto(const GivenSweep& given, uint32_t common, Out* out) const;
    // m_Working = the same, its values that are not numbers left out and,
    // with the median filter on, smoothed.
    void FilterIntoWorking(const GivenSweep& given, uint32_t common);
    // Lock held: the slot's point of the trace may have changed.
    void NoteTraceSlot(int slot);
    // Lock held: the trace no longer follows the ring slot by slot (times,
    // sizes or the trace potential changed): the next update rebuilds it.
    void NoteTraceStale();
    // Lock held: the slot's point put into, replaced in or taken out of the trace.
    void UpdateTracePoint(int slot);
    // Lock held: when the two slots noted are one whose point went and one
    // whose point came in at the same place in the trace (the live step after
    // a wrap: the slot emptied for the next sweep and the one written), the
    // point is replaced there; false, nothing done, otherwise.
    bool MoveTracePoint();

    mutable rzMutex m_SweepDataMutex;
    SweepRing m_Ring;
    SweepViewHost* m_Host = nullptr;
    SweepDisplay* m_Display = nullptr;

    int m_SamplesPerSweep = 0;
    double m_LowVoltage = -0.4;
    double m_HighVoltage = 1.1;
    double m_SweepPeriod = 0.1;
    ComplexArray m_UnfoldedAxis;
    ComplexArray m_TriangleAxis;
    uint64_t m_AxisGeneration = 0;
    ComplexArray m_Background;
    const SweepLine m_NoValues{};

    bool m_RemoveBackground = true;
    bool m_MedianFilter = true;
    int m_MedianWidth = kDefaultMedianWidth;
    int m_AverageCount = kDefaultAverageCount;
    bool m_ShowProcessedInFirstLine = false;
    int m_LastBackgroundStart = 0;
    int m_LastBackgroundEnd = 0;
    // The most slots a slot's first line is the mean of.
    int m_WidestMean = 1;

    // Working arrays, reused for every sweep.
    ComplexArray m_Working;
    ComplexArray m_Smoothed;
    SweepValues m_Average;
    SweepValues m_Given; // a sweep handed over as complex values
    RunningMedian m_Median;
    SweepGaps m_Gaps; // the points of the sweep in hand left out

    std::vector<double> m_TraceSeconds;
    std::vector<double> m_TraceCurrents;
    // The slot of each trace point, ascending.
    std::vector<int> m_TraceSlots;
    // The trace is what RefreshTimePlot would make of the ring, but for the
    // slots listed (each point updated on its own by UpdateTimePlot).
    bool m_TraceFollowsRing = false;
    std::vector<int> m_TraceChangedSlots;
    static constexpr size_t kMaxTracePointUpdates = 8;
    // The first unfolded-axis index above the trace potential, when known.
    mutable int64_t m_TraceIndex = -1;
    double m_TracePotential = 0.0;
    std::atomic<double> m_TimeCursor{0.0};
    int m_CursorSlot = -1;
    std::atomic<uint64_t> m_BackgroundMismatches{0};
};
