/*
 * Keeps the drawable side of the processor's ring up to date: a line per slot in each of two
 * plotters, a gradient strip per slot shared by two surfaces, and the background, trace and cursor
 * lines. The object registers as the processor's display and is then driven by its callbacks;
 * ShowLinesIn, FreeSweepLines and the cursor line getters take the processor's lock themselves.
 * Much of the data is read in place, so slot writes are bracketed by BeginSlotWrite and
 * EndSlotWrite. Some work waits: the second plotter's lines for FillSecondLines, the live cursor
 * lines until they are fetched.
 */
#include "app/mainwindow/SweepDisplayViews.h"

#include "app/mainwindow/SweepViewMath.h"
#include "core/rzMutex.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/PlotLegend.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "voltammetry/SweepProcessor.h"

#include <algorithm>
#include <optional>

namespace {

// The first `count` values of the axis (all of it when it is not longer):
// the 2-D line keeps the *last* x values when x is longer than y.
void SetLineData(ComplexPlottableLine* line, const ComplexArray& axis, const ComplexArray& y)
{
    if (line == nullptr)
        return;
    // With 1000 axis values and 600 y values the slice keeps x 0 to 599; unsliced, the line would
    // pair y with x 400 to 999.
    if (axis.GetCount() > y.GetCount())
        line->SetData(axis.Slice(0, y.GetCount()), y);
    else
        line->SetData(axis, y);
}

// Values that last in the ring are read in place. A mean of sweeps is
// computed from the ring whenever the line reads it, and doubles a float
// does not hold are kept for the screen, as floats: the line's CSV asks the
// processor for the exact values (see MakeLines).
void SetLineData(ComplexPlottableLine* line, const ComplexArray& axis, const SweepLineValues& y,
                 const SweepProcessor& processor)
{
    if (line == nullptr)
        return;
    // The axis itself where it is not longer: not copied for every sweep.
    std::optional<ComplexArray> sliced;
    if (axis.GetCount() > y.count)
        sliced = axis.Slice(0, y.count);
    const ComplexArray& x = sliced ? *sliced : axis;
    // The lambda outlives this call, so it holds the processor's address and copies of the range,
    // not y itself. The processor must therefore stay alive as long as the line does.
    if (y.meanOf > 1) {
        const SweepProcessor* source = &processor;
        line->SetDataComputed(
            x, y.count, [source, from = y.meanFrom, count = y.meanOf](float* out, uint32_t n) {
                source->MeanLineInto(from, count, out, n);
            });
    } else if (y.floats != nullptr) {
        if (y.lasting)
            line->SetDataInPlace(x, y.floats, y.count, y.rounded);
        else
            line->SetData(x, y.floats, y.count);
    } else if (y.lasting) {
        line->SetDataInPlace(x, y.doubles, y.count);
    } else {
        line->SetDataForScreen(x, y.doubles, y.count);
    }
}

ComplexPlottableLine* LineAt(const std::vector<std::unique_ptr<ComplexPlottableLine>>& lines,
                             int slot)
{
    // Gives null for a slot out of range and while no lines exist; the callbacks test for null, so
    // they work before any plotter is shown.
    return slot >= 0 && size_t(slot) < lines.size() ? lines[size_t(slot)].get() : nullptr;
}

} // namespace

SweepDisplayViews::SweepDisplayViews(SweepProcessor& processor, kglGradientColor& gradient)
    : m_Processor(processor),
      m_Gradient(gradient)
{
    m_Trace.Clear();
    m_ForwardLine.Clear();
    m_ReverseLine.Clear();
    // Registered last, as the processor may call back from then on.
    m_Processor.SetDisplay(this);
}

SweepDisplayViews::~SweepDisplayViews()
{
    rzMutexLocker lock(m_Processor.GetLock());
    if (m_Processor.GetDisplay() == this)
        m_Processor.SetDisplay(nullptr);
    ReleaseLines();
}

// --- The plotters' lines -------------------------------------------------------------------

void SweepDisplayViews::ShowLinesIn(DefaultPlotter* first, DefaultPlotter* second,
                                    const LineStyle& style)
{
    rzMutexLocker lock(m_Processor.GetLock());
    // Must run before the plotter pointers change, since it takes the lines out of the plotters
    // they were added to.
    ReleaseLines();
    m_FirstPlotter = first;
    m_SecondPlotter = second;
    m_LineStyle = style;
    MakeLines(m_Processor.GetRing().GetSize());
}

void SweepDisplayViews::FreeSweepLines()
{
    rzMutexLocker lock(m_Processor.GetLock());
    // The plotters and the style are kept, so the next ring resize makes the lines again if both
    // plotters still exist.
    ReleaseLines();
}

ComplexPlottableLine* SweepDisplayViews::CreateBackgroundLine()
{
    // Made once and kept until this object goes: ReleaseLines does not touch it. It has no data
    // until the next OnBackgroundChanged.
    if (m_BackgroundLine == nullptr)
        m_BackgroundLine = std::make_unique<ComplexPlottableLine>();
    return m_BackgroundLine.get();
}

ComplexPlottableLine* SweepDisplayViews::GetVoltammogramLine(int slot) const
{
    return LineAt(m_FirstLines, slot);
}

ComplexPlottableLine* SweepDisplayViews::GetSecondaryLine(int slot) const
{
    return LineAt(m_SecondLines, slot);
}

void SweepDisplayViews::ReleaseLines()
{
    // A plotter already destroyed (its window went first) needs nothing taken out.
    const auto takeOut = [](DefaultPlotter* plotter, Lines& lines) {
        if (plotter != nullptr && !lines.empty()) {
            std::vector<PlottableObject*> objects;
            objects.reserve(lines.size());
            for (auto& line : lines)
                objects.push_back(line.get());
            // The plotter and the legend were given plain pointers, so both must let go before
            // clear destroys the lines. One call takes the whole batch.
            plotter->plotter->RemoveObjects(objects);
            plotter->legend->RemoveItems(objects);
        }
        lines.clear();
    };
    takeOut(m_FirstPlotter.get(), m_FirstLines);
    takeOut(m_SecondPlotter.get(), m_SecondLines);
}

void SweepDisplayViews::StyleLine(ComplexPlottableLine& line, int slot, int slots)
{
    const wxColour colour = SweepViewMath::SweepLineColour(m_LineStyle.colours, slot, slots);
    line.ShowLines(m_LineStyle.lines);
    line.ShowPoints(m_LineStyle.points);
    // Neighbouring slots mostly take one colour, and a slot's lines in both
    // plotters always do: they share one pen and one brush.
    if (!m_LinePen.IsOk() || m_LinePen.GetColour() != colour) {
        m_LinePen = wxPen(colour, 1, wxPENSTYLE_SOLID);
        m_LineBrush = wxBrush(colour, wxBRUSHSTYLE_SOLID);
    }
    line.SetPen(m_LinePen);
    line.SetBrush(m_LineBrush);
    // The ring holds the visibility, so new and reused lines both come up as the slot was left.
    if (m_Processor.GetRing().Slot(slot).shown)
        line.Enable();
    else
        line.Disable();
}

void SweepDisplayViews::MakeLines(int slots)
{
    m_SecondLinesFilled = false;
    DefaultPlotter* plotters[2] = {m_FirstPlotter.get(), m_SecondPlotter.get()};
    // Both plotters are needed: with one missing, no lines are made and LineAt gives null for the
    // slots. Callers must have released the old lines, as the new ones are appended.
    if (plotters[0] == nullptr || plotters[1] == nullptr)
        return;
    m_FirstLines.reserve(size_t(slots));
    m_SecondLines.reserve(size_t(slots));
    std::vector<wxString> names;
    names.reserve(size_t(slots));
    std::vector<PlottableObject*> objects[2];
    for (int i = 0; i < slots; ++i) {
        wxString name("FSCV ");
        name << i;
        names.push_back(name);
        for (int p = 0; p < 2; ++p) {
            auto line = std::make_unique<ComplexPlottableLine>();
            StyleLine(*line, i, slots);
            SweepProcessor* processor = &m_Processor;
            if (p == 0)
                line->SetExactYValues([processor, i] { return processor->ShownFirstLineOf(i); });
            else
                line->SetExactYValues(
                    [processor, i] { return processor->ExactProcessedLineOf(i); });
            objects[p].push_back(line.get());
            (p == 0 ? m_FirstLines : m_SecondLines).push_back(std::move(line));
        }
    }
    for (int p = 0; p < 2; ++p) {
        plotters[p]->plotter->AddObjects(objects[p]);
        plotters[p]->AddLegendEntries(objects[p], names);
    }
    // The first lines take what the ring holds now; the second ones stay empty until
    // FillSecondLines.
    const ComplexArray& axis = m_Processor.GetUnfoldedAxis();
    for (int i = 0; i < slots; ++i)
        SetLineData(m_FirstLines[size_t(i)].get(), axis, m_Processor.FirstLineOf(i), m_Processor);
}

bool SweepDisplayViews::ReuseLines(int slots)
{
    // A ring of 100 slots replaced by another of 100 keeps its lines in plotter and legend; at 200
    // the caller makes them anew. Empty sets are refused too, so that lines appear once there are
    // plotters.
    if (m_FirstLines.empty() || m_FirstLines.size() != size_t(slots)
        || m_SecondLines.size() != size_t(slots))
        return false;
    m_SecondLinesFilled = false;
    const ComplexArray none;
    for (Lines* lines : {&m_FirstLines, &m_SecondLines}) {
        for (int i = 0; i < slots; ++i) {
            ComplexPlottableLine& line = *(*lines)[size_t(i)];
            // A line set in place may still point at values of the old ring, so it is emptied
            // before it is used again.
            line.SetData(none, none);
            StyleLine(line, i, slots);
        }
    }
    return true;
}

void SweepDisplayViews::FillSecondLines()
{
    if (m_SecondLinesFilled)
        return;
    // From here on OnSlotLinesChanged keeps these lines current; MakeLines and ReuseLines clear
    // the flag, as their lines start empty.
    m_SecondLinesFilled = true;
    const SweepRing& ring = m_Processor.GetRing();
    const ComplexArray& axis = m_Processor.GetUnfoldedAxis();
    for (size_t i = 0; i < m_SecondLines.size() && int(i) < ring.GetSize(); ++i)
        SetLineData(m_SecondLines[i].get(), axis,
                    SweepLineValues::Processed(ring.Slot(int(i)).secondLine), m_Processor);
}

// Changes the 2-D lines alone: the ring's shown flags and the strips stay as they are. A slot that
// matches none, such as -1, hides them all.
void SweepDisplayViews::ShowOnlyLine(int slot)
{
    for (Lines* lines : {&m_FirstLines, &m_SecondLines}) {
        for (size_t i = 0; i < lines->size(); ++i) {
            ComplexPlottableLine& line = *(*lines)[i];
            if (int(i) == slot)
                line.Enable();
            else
                line.Disable();
        }
    }
}

// --- Strips and surfaces -------------------------------------------------------------------

void SweepDisplayViews::ResetStrips(int slots)
{
    // Strips that stay are emptied; each reads its slot's processed line in place.
    m_Strips.resize(size_t(slots));
    // Places added by the resize hold null and get a strip. Shrinking has destroyed the surplus
    // strips, whose addresses the surfaces were given, so RebuildSurfaces must follow.
    for (auto& strip : m_Strips) {
        if (strip == nullptr) {
            strip = std::make_unique<kglGradientLine>();
        } else {
            strip->Clear();
            strip->SetVisible(true);
        }
        strip->gradient = &m_Gradient;
        strip->Invalidate();
    }
}

void SweepDisplayViews::RebuildSurfaces()
{
    for (kglGradientSurface* surface : {&m_ColorSurface, &m_Surface3D}) {
        surface->Clear();
        for (auto& strip : m_Strips)
            surface->AppendLine(strip.get());
        surface->UpdateBounds();
    }
}

// --- SweepDisplay --------------------------------------------------------------------------

void SweepDisplayViews::OnRingResized(int slots, uint32_t /*samples*/)
{
    // The order matters: the strips first, then the surfaces that join them, then the stale marks
    // on the joined strips.
    ResetStrips(slots);
    RebuildSurfaces();
    OnAllSurfaceStripsStale();
    if (!ReuseLines(slots)) {
        ReleaseLines();
        MakeLines(slots);
    }
}

// Leaves the locks held on return, to keep readers of the slot's values out while it is rewritten;
// an EndSlotWrite must follow.
void SweepDisplayViews::BeginSlotWrite(int slot)
{
    // Always taken in this order: strip, first line, second line.
    HeldSlot held;
    if (slot >= 0 && slot < GetStripCount())
        held.strip = m_Strips[size_t(slot)].get();
    held.lines[0] = LineAt(m_FirstLines, slot);
    held.lines[1] = LineAt(m_SecondLines, slot);
    if (held.strip != nullptr)
        held.strip->points.Lock();
    for (ComplexPlottableLine* line : held.lines)
        if (line != nullptr)
            line->GetDataLock().Lock();
    // Pushed even when nothing was locked, so that begin and end calls stay paired.
    m_HeldSlots.push_back(held);
}

void SweepDisplayViews::EndSlotWrite(int /*slot*/)
{
    if (m_HeldSlots.empty())
        return;
    // Uses the pointers saved at the start, not the slot number, and takes the latest entry:
    // nested writes must end in reverse order. The locks too are released in the reverse of the
    // order they were taken.
    const HeldSlot held = m_HeldSlots.back();
    m_HeldSlots.pop_back();
    for (ComplexPlottableLine* line : {held.lines[1], held.lines[0]})
        if (line != nullptr)
            line->GetDataLock().Unlock();
    if (held.strip != nullptr)
        held.strip->points.Unlock();
}

void SweepDisplayViews::OnSlotLinesChanged(int slot, const ComplexArray& axis,
                                           const SweepLineValues& first, const SweepLine& second)
{
    SetLineData(LineAt(m_FirstLines, slot), axis, first, m_Processor);
    // Before the first fill there is nothing to update: FillSecondLines will read this slot from
    // the ring.
    if (m_SecondLinesFilled)
        SetLineData(LineAt(m_SecondLines, slot), axis, SweepLineValues::Processed(second),
                    m_Processor);
}

void SweepDisplayViews::OnMeanSourcesChanging(int slot)
{
    // A mean line computes from the ring when read, so it must fix its present values before the
    // sweeps under it change.
    if (ComplexPlottableLine* line = LineAt(m_FirstLines, slot))
        line->KeepComputedYValues();
}

void SweepDisplayViews::OnSlotProcessed(int slot, double seconds, const ComplexArray& axis,
                                        const SweepLine& processed)
{
    if (slot < 0 || slot >= GetStripCount())
        return;
    kglGradientLine& strip = GetStrip(slot);
    // Cleared before the count is tested, so a slot without values shows nothing instead of its
    // old sweep.
    strip.Clear();
    const uint32_t count = std::min(processed.GetCount(), axis.GetCount());
    if (count == 0)
        return;
    strip.AppendColumn(seconds, StripPotentials(axis), processed.Data(), count);
}

const std::shared_ptr<const std::vector<float>>&
SweepDisplayViews::StripPotentials(const ComplexArray& axis)
{
    // The processor's unfolded axis changes only when it is made again.
    const bool unfolded = &axis == &m_Processor.GetUnfoldedAxis();
    const uint64_t generation = m_Processor.GetAxisGeneration();
    // An axis other than the processor's unfolded one is converted afresh at each call, as the
    // generation tells nothing about it.
    if (!unfolded || generation != m_StripAxisGeneration || m_StripPotentials == nullptr
        || m_StripPotentials->size() != axis.GetCount()) {
        // Made anew, never changed: strips filled before keep theirs. The
        // same values stay one array, however often they are handed in.
        const Complex* potentials = axis.Data();
        std::vector<float> made(axis.GetCount());
        for (uint32_t k = 0; k < axis.GetCount(); ++k)
            made[k] = float(potentials[k].re);
        if (m_StripPotentials == nullptr || *m_StripPotentials != made)
            m_StripPotentials = std::make_shared<const std::vector<float>>(std::move(made));
        // Another axis stores a generation meant to match none, so the next call with the unfolded
        // axis converts again.
        m_StripAxisGeneration = unfolded ? generation : ~0ull;
    }
    return m_StripPotentials;
}

void SweepDisplayViews::OnSlotShown(int slot, bool shown)
{
    if (slot >= 0 && slot < GetStripCount())
        GetStrip(slot).SetVisible(shown);
    for (ComplexPlottableLine* line : {LineAt(m_FirstLines, slot), LineAt(m_SecondLines, slot)}) {
        if (line == nullptr)
            continue;
        if (shown)
            line->Enable();
        else
            line->Disable();
    }
}

void SweepDisplayViews::OnBackgroundChanged(const ComplexArray& axis,
                                            const ComplexArray& background)
{
    SetLineData(m_BackgroundLine.get(), axis, background);
}

void SweepDisplayViews::OnTraceChanged(const std::vector<double>& seconds,
                                       const std::vector<double>& currents)
{
    m_Trace.Clear();
    const uint32_t count = uint32_t(std::min(seconds.size(), currents.size()));
    m_Trace.AppendPoints(count, [&seconds, &currents](uint32_t i) {
        return kglGradientLinePoint{seconds[i], currents[i], 1.0, 1.0};
    });
}

void SweepDisplayViews::OnTracePointEdited(TraceEdit edit, uint32_t index,
                                           const std::vector<double>& seconds,
                                           const std::vector<double>& currents)
{
    // The line is edited in place where its bounds can follow, else made again.
    bool edited = false;
    if (edit == TraceEdit::kRemoved) {
        // A removal is not checked against the arrays, which already lack the point: taking the
        // last of 10 leaves 9 values, and index 9 is still right for the line.
        edited = m_Trace.TryRemovePoint(index);
    } else if (index < seconds.size() && index < currents.size()) {
        const kglGradientLinePoint point{seconds[index], currents[index], 1.0, 1.0};
        edited = edit == TraceEdit::kReplaced ? m_Trace.TryReplacePoint(index, point)
                                              : m_Trace.TryInsertPoint(index, point);
    }
    if (!edited)
        OnTraceChanged(seconds, currents);
}

void SweepDisplayViews::OnLiveCursorVoltammogram(const ComplexArray& axis, const SweepLine& values,
                                                 uint32_t count, uint32_t half)
{
    // Kept as plain values until the view draws (FillCursorVoltammogram); the
    // axis (the processor's triangle axis) only when it was made again.
    count = std::min({count, axis.GetCount(), values.GetCount()});
    const uint64_t generation = m_Processor.GetAxisGeneration();
    if (&axis != &m_Processor.GetTriangleAxis() || generation != m_CursorAxisGeneration
        || m_CursorX.size() < count) {
        const Complex* x = axis.Data();
        m_CursorX.resize(axis.GetCount());
        for (uint32_t k = 0; k < axis.GetCount(); ++k)
            m_CursorX[k] = x[k].re;
        m_CursorAxisGeneration = &axis == &m_Processor.GetTriangleAxis() ? generation : ~0ull;
    }
    // Copied, because the sweep's values may be overwritten before a view draws.
    m_CursorY.assign(values.Data(), values.Data() + count);
    // Keeps count - half from wrapping below zero: a half of 500 with 400 values becomes 400, and
    // the reverse line gets none.
    m_CursorHalf = std::min(half, count);
    // Several sweeps between two draws cost one fill, and the last one wins.
    m_CursorPending = true;
}

void SweepDisplayViews::OnCursorVoltammogramChanged(const ComplexArray& axis,
                                                    const SweepLine& values, uint32_t count,
                                                    uint32_t half)
{
    // Playback, a moved cursor, a reprocessed ring: the lines follow at once,
    // so whatever draws them next (a screenshot too) has them.
    OnLiveCursorVoltammogram(axis, values, count, half);
    FillCursorVoltammogram();
}

void SweepDisplayViews::FillCursorVoltammogram()
{
    if (!m_CursorPending)
        return;
    m_CursorPending = false;
    m_ForwardLine.Clear();
    m_ReverseLine.Clear();
    const double* x = m_CursorX.data();
    const double* y = m_CursorY.data();
    const uint32_t count = uint32_t(m_CursorY.size());
    const uint32_t half = m_CursorHalf;
    m_ForwardLine.AppendPoints(half, [x, y](uint32_t k) {
        return kglGradientLinePoint{x[k], y[k], 1.0, 1.0};
    });
    m_ReverseLine.AppendPoints(count - half, [x, y, half](uint32_t k) {
        return kglGradientLinePoint{x[half + k], y[half + k], 1.0, 1.0};
    });
}

kglGradientLine& SweepDisplayViews::GetForwardLine()
{
    rzMutexLocker lock(m_Processor.GetLock());
    // Whichever getter comes first fills both lines; the other then finds nothing pending, unless
    // a new sweep came in between.
    FillCursorVoltammogram();
    return m_ForwardLine;
}

kglGradientLine& SweepDisplayViews::GetReverseLine()
{
    rzMutexLocker lock(m_Processor.GetLock());
    FillCursorVoltammogram();
    return m_ReverseLine;
}

void SweepDisplayViews::OnSurfaceStripsStale(int slot)
{
    for (kglGradientSurface* surface : {&m_ColorSurface, &m_Surface3D}) {
        // Strip k joins the lines of slots k and k + 1.
        for (int strip = slot - 1; strip <= slot; ++strip) {
            // Slot 5 touches strips 4 and 5. Slot 0 has no strip before it and the last slot none
            // after it, which the two bounds leave out.
            if (strip >= 0 && uint32_t(strip) < surface->GetStripCount())
                surface->GetStrip(uint32_t(strip))->Invalidate();
        }
    }
}

void SweepDisplayViews::OnAllSurfaceStripsStale()
{
    for (kglGradientSurface* surface : {&m_ColorSurface, &m_Surface3D}) {
        for (uint32_t strip = 0; strip < surface->GetStripCount(); ++strip)
            surface->GetStrip(strip)->Invalidate();
    }
}

void SweepDisplayViews::OnSurfaceBoundsStale()
{
    // Both surfaces are built from the same strips, so their bounds must follow together; this
    // marks no strip stale.
    m_ColorSurface.UpdateBounds();
    m_Surface3D.UpdateBounds();
}
