#pragma once
// SweepDisplayViews: the drawing objects made from the sweep processor's
// results, as its SweepDisplay: one colour strip per slot and the two colour
// surfaces that draw them (the intensity view and the 3-D view), the
// current-versus-time trace, the forward and reverse lines of the
// voltammogram at the cursor, one 2-D line per slot in each of the two
// voltammogram plotters and the plotters' background line. The windows that
// show these objects are SweepViews'.
//
// It attaches itself to the processor when made (in place of any other
// display) and detaches when it goes.
//
// The strips and the lines read the ring's arrays in place (the samples,
// the processed lines) wherever the processor hands them over as lasting, so
// a ring of thousands of sweeps is held once: the processor writes a slot
// between BeginSlotWrite and EndSlotWrite, which hold the slot's strip and
// lines locked (the locks their readers take). Lines of values that do not
// last (a mean of sweeps) keep a copy.
// The second plotter usually sits on a page that is not shown, so its lines
// take the ring's processed lines only when it is about to paint
// (FillSecondLines). A ring resized to the size it has keeps its lines
// (emptied and styled afresh) instead of making them again.
// The processor calls it with the sweep-data lock held (see SweepDisplay for
// the threads); its own operations below are GUI-thread and take the lock.

#include "core/DataStores.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "voltammetry/SweepDisplay.h"

#include <wx/brush.h>
#include <wx/pen.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

class ComplexPlottableLine;
class kglGradientColor;
class SweepProcessor;

class SweepDisplayViews : public SweepDisplay
{
public:
    // The processor and the gradient (not owned) outlive this object.
    SweepDisplayViews(SweepProcessor& processor, kglGradientColor& gradient);
    ~SweepDisplayViews() override;
    SweepDisplayViews(const SweepDisplayViews&) = delete;
    SweepDisplayViews& operator=(const SweepDisplayViews&) = delete;

    // How the per-slot 2-D lines look: slot i of n takes the colour at i / n.
    struct LineStyle
    {
        const DataStore_base* colours = nullptr; // a GradientColorArray
        bool lines = true;
        bool points = false;
    };
    // The plotters that show one line per slot (both or none), made now and
    // at every resize of the ring, each named "FSCV <slot>" in the legend.
    void ShowLinesIn(DefaultPlotter* first, DefaultPlotter* second, const LineStyle& style);
    // Takes the per-slot lines out of the plotters and releases them (made
    // again at the next resize). Safe to call twice.
    void FreeSweepLines();
    // Lock held, GUI thread, before the second plotter paints: its lines take
    // the slots' processed lines, once after each resize; from then on they
    // follow every change.
    void FillSecondLines();
    bool AreSecondLinesFilled() const { return m_SecondLinesFilled; }
    // Lock held, GUI thread: every per-slot line of both plotters is disabled but the
    // slot's (until the next resize or reprocessing shows the slots again).
    void ShowOnlyLine(int slot);
    // The plotters' background line, made once (the toolkit running).
    ComplexPlottableLine* CreateBackgroundLine();

    // Lock held for the contents; the objects live as long as this one.
    kglGradientSurface& GetColorSurface() { return m_ColorSurface; }
    kglGradientSurface& GetSurface3D() { return m_Surface3D; }
    kglGradientLine& GetStrip(int slot) { return *m_Strips[size_t(slot)]; }
    int GetStripCount() const { return int(m_Strips.size()); }
    kglGradientLine& GetTrace() { return m_Trace; }
    // GUI thread (takes the lock): the cursor voltammogram's lines, filled first.
    kglGradientLine& GetForwardLine();
    kglGradientLine& GetReverseLine();
    // Lock held, GUI thread, before the GL voltammogram view draws: its
    // forward and reverse lines take the voltammogram the live step handed
    // over last. The worker hands one over with every sweep and the view
    // draws a few a second, so they are kept as values until then; other
    // changes of the cursor voltammogram reach the lines at once.
    void FillCursorVoltammogram();
    ComplexPlottableLine* GetBackgroundLine() const { return m_BackgroundLine.get(); }
    int GetLineCount() const { return int(m_FirstLines.size()); }
    ComplexPlottableLine* GetVoltammogramLine(int slot) const;
    ComplexPlottableLine* GetSecondaryLine(int slot) const;

    // --- SweepDisplay --------------------------------------------------------------------
    void OnRingResized(int slots, uint32_t samples) override;
    void BeginSlotWrite(int slot) override;
    void EndSlotWrite(int slot) override;
    void OnSlotLinesChanged(int slot, const ComplexArray& axis, const SweepLineValues& first,
                            const SweepLine& second) override;
    void OnMeanSourcesChanging(int slot) override;
    void OnSlotProcessed(int slot, double seconds, const ComplexArray& axis,
                         const SweepLine& processed) override;
    void OnSlotShown(int slot, bool shown) override;
    void OnBackgroundChanged(const ComplexArray& axis, const ComplexArray& background) override;
    void OnTraceChanged(const std::vector<double>& seconds,
                        const std::vector<double>& currents) override;
    void OnTracePointEdited(TraceEdit edit, uint32_t index, const std::vector<double>& seconds,
                            const std::vector<double>& currents) override;
    void OnCursorVoltammogramChanged(const ComplexArray& axis, const SweepLine& values,
                                     uint32_t count, uint32_t half) override;
    void OnLiveCursorVoltammogram(const ComplexArray& axis, const SweepLine& values, uint32_t count,
                                  uint32_t half) override;
    void OnSurfaceStripsStale(int slot) override;
    void OnAllSurfaceStripsStale() override;
    void OnSurfaceBoundsStale() override;

private:
    using Lines = std::vector<std::unique_ptr<ComplexPlottableLine>>;
    // Lock held: one empty strip per slot.
    void ResetStrips(int slots);
    void RebuildSurfaces();
    // The axis' values as the strips share them (floats), made again only
    // when the processor makes its axis again.
    const std::shared_ptr<const std::vector<float>>& StripPotentials(const ComplexArray& axis);
    void ReleaseLines();
    void MakeLines(int slots);
    void StyleLine(ComplexPlottableLine& line, int slot, int slots);
    // Empties and styles the lines afresh; false when their count is not `slots`.
    bool ReuseLines(int slots);

    SweepProcessor& m_Processor;
    kglGradientColor& m_Gradient;
    std::vector<std::unique_ptr<kglGradientLine>> m_Strips; // one per slot
    kglGradientSurface m_ColorSurface;
    kglGradientSurface m_Surface3D;
    kglGradientLine m_Trace;
    kglGradientLine m_ForwardLine;
    kglGradientLine m_ReverseLine;
    std::shared_ptr<const std::vector<float>> m_StripPotentials;
    uint64_t m_StripAxisGeneration = ~0ull;

    wxWeakRef<DefaultPlotter> m_FirstPlotter;
    wxWeakRef<DefaultPlotter> m_SecondPlotter;
    LineStyle m_LineStyle;
    wxPen m_LinePen; // the pen and brush styled last
    wxBrush m_LineBrush;
    Lines m_FirstLines;  // the first plotter's, one per slot
    Lines m_SecondLines; // the second plotter's
    bool m_SecondLinesFilled = false;
    // What each BeginSlotWrite not yet ended locked, the last on top.
    struct HeldSlot
    {
        kglGradientLine* strip = nullptr;
        ComplexPlottableLine* lines[2] = {nullptr, nullptr};
    };
    std::vector<HeldSlot> m_HeldSlots;
    std::unique_ptr<ComplexPlottableLine> m_BackgroundLine;
    // The cursor voltammogram handed over and not drawn yet: point k =
    // (m_CursorX[k], m_CursorY[k]), the forward sweep below m_CursorHalf.
    std::vector<double> m_CursorX; // the whole axis of that generation
    uint64_t m_CursorAxisGeneration = ~0ull;
    std::vector<double> m_CursorY;
    uint32_t m_CursorHalf = 0;
    bool m_CursorPending = false;
};
