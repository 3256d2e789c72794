#pragma once
// SweepDisplay: what the views make of the processor's results. The
// processor keeps plain arrays (the ring, the axes, the background, the trace
// values) and tells its display what changed; the display owns the drawing
// objects (colour strips and surfaces, the trace, the cursor voltammogram,
// the 2-D lines) and fills them from the arrays it is handed.
//
// Every call is made by SweepProcessor with its sweep-data lock held, so the
// arrays handed over stay as they are for the length of the call (copy what
// must outlive it). Calls marked "either thread" also come from the worker of
// the instrument connection: they must not block and must not touch windows;
// the others come from the GUI thread. Every operation has an empty default.

#include "core/ComplexArray.h"
#include "voltammetry/SweepLine.h"

#include <cstdint>
#include <vector>

// A line's y values as the processor keeps them: floats or doubles (the
// other pointer null). Lasting values lie in the ring and stay there until
// the slot's lines change again, the ring is resized or the sweep length
// changes, and are written only between the slot's BeginSlotWrite and
// EndSlotWrite: the display may read them in place. Others are a working
// array that changes after the call: what is kept is copied.
//
// A line that shows the mean of the samples of several slots (meanOf > 1)
// may instead be computed whenever it is read, with
// SweepProcessor::MeanLineInto(meanFrom, meanOf, ...): the processor tells
// the display (OnMeanSourcesChanging) before those samples change, and its
// pointers may then be null.
// Rounded values are floats of a processed line, whose exact values
// SweepProcessor::ExactProcessedLineOf computes.
struct SweepLineValues
{
    const float* floats = nullptr;
    const double* doubles = nullptr;
    uint32_t count = 0;
    bool lasting = false;
    bool rounded = false;
    int meanFrom = 0;
    int meanOf = 1;

    // A slot's processed line in the ring: lasting, rounded.
    static SweepLineValues Processed(const SweepLine& line)
    {
        return SweepLineValues{line.Data(), nullptr, line.GetCount(), true, true};
    }
};

class SweepDisplay
{
public:
    virtual ~SweepDisplay() = default;

    // GUI thread: the ring now has `slots` slots of `samples` samples, all
    // empty and shown (also once when the display is attached).
    virtual void OnRingResized(int /*slots*/, uint32_t /*samples*/) {}
    // GUI thread: the slots now hold sweeps of `samples` samples; their
    // lines and strips are shown again from the ring next.
    virtual void OnSweepLengthChanged(uint32_t /*samples*/) {}
    // Either thread: from here to EndSlotWrite the slot's samples and
    // processed line are written and its lines and strip change; a display
    // that reads them in place holds its readers of that slot off meanwhile.
    // Pairs nest. Must not wait for the GUI thread.
    virtual void BeginSlotWrite(int /*slot*/) {}
    virtual void EndSlotWrite(int /*slot*/) {}
    // Either thread: the slot's two lines now hold these y values against
    // the start of `axis` (the unfolded potential axis); both may be empty.
    // `second` is the slot's processed line in the ring (lasting).
    virtual void OnSlotLinesChanged(int /*slot*/, const ComplexArray& /*axis*/,
                                    const SweepLineValues& /*first*/, const SweepLine& /*second*/)
    {}
    // Either thread: the samples of a slot whose first line is the mean of
    // sweeps are about to change: a line computed from them keeps what it
    // shows now. Must not wait for the GUI thread.
    virtual void OnMeanSourcesChanging(int /*slot*/) {}
    // Either thread: the slot was processed; its colour strip holds point k =
    // (seconds, axis[k], processed[k]) for k below both counts (`processed`
    // is the slot's processed line in the ring, lasting). Surface
    // pieces drawn from the strip follow it without OnSurfaceStripsStale.
    virtual void OnSlotProcessed(int /*slot*/, double /*seconds*/, const ComplexArray& /*axis*/,
                                 const SweepLine& /*processed*/)
    {}
    // GUI thread: the slot is shown, or hidden (a slot the inter-sweep
    // average cannot fill).
    virtual void OnSlotShown(int /*slot*/, bool /*shown*/) {}
    // GUI thread: the background in use, against the start of `axis`.
    virtual void OnBackgroundChanged(const ComplexArray& /*axis*/,
                                     const ComplexArray& /*background*/)
    {}
    // Either thread: the current-versus-time trace, point i = (seconds[i],
    // currents[i]); both have the same length.
    virtual void OnTraceChanged(const std::vector<double>& /*seconds*/,
                                const std::vector<double>& /*currents*/)
    {}
    // How one point of the trace changed.
    enum class TraceEdit
    {
        kReplaced, // point `index` holds other values
        kInserted, // a point came in at `index`
        kRemoved,  // point `index` went
    };
    // Either thread: the trace changed by one point; `seconds` and `currents`
    // are the whole trace afterwards. The default hands that to OnTraceChanged.
    virtual void OnTracePointEdited(TraceEdit /*edit*/, uint32_t /*index*/,
                                    const std::vector<double>& seconds,
                                    const std::vector<double>& currents)
    {
        OnTraceChanged(seconds, currents);
    }
    // Either thread: the voltammogram at the cursor, point k = (axis[k],
    // values[k]) for k < count (the triangle potential axis): k < half is
    // the forward sweep, the rest the reverse sweep.
    virtual void OnCursorVoltammogramChanged(const ComplexArray& /*axis*/,
                                             const SweepLine& /*values*/, uint32_t /*count*/,
                                             uint32_t /*half*/)
    {}
    // Worker (the live step): the same for the sweep just processed; another
    // follows with the next sweep, so the display may keep the values until it
    // draws. The default is OnCursorVoltammogramChanged.
    virtual void OnLiveCursorVoltammogram(const ComplexArray& axis, const SweepLine& values,
                                          uint32_t count, uint32_t half)
    {
        OnCursorVoltammogramChanged(axis, values, count, half);
    }
    // Either thread: the surface pieces drawn from this slot's strip (those
    // joining it to its neighbours) are to be made again.
    virtual void OnSurfaceStripsStale(int /*slot*/) {}
    // Either thread: every surface piece is to be made again.
    virtual void OnAllSurfaceStripsStale() {}
    // GUI thread: the surfaces are to recompute their bounds.
    virtual void OnSurfaceBoundsStale() {}
};
