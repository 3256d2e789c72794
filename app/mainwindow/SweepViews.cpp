/*
 * Shows a ring of sweeps as a colour plot, a 3D surface, voltammograms and currents over time, and
 * lets menus, toolbars and cursors act on them. The processor holds the ring and the lock that
 * guards it; the display object holds the lines and surfaces drawn from it. A command changes a
 * processor setting and in most cases reprocesses the ring; changed views are marked in an atomic
 * set of flags, and RepaintViews later draws the marked ones under that lock. The windows are
 * built on the first request for the pane, so code that can run earlier checks for null plots. The
 * canvases keep raw pointers to drawing objects owned here or by the display, so the windows have
 * to be destroyed first.
 */
#include "app/mainwindow/SweepViews.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/SweepViewMath.h"
#include "app/mainwindow/FrameSettings.h"
#include "plotting/gl/GradientColorArray.h"
#include "plotting/gl/kglToolIcons.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/MouseZoomController.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/UserMessages.h"
#include "widgets/kwxMenu.h"
#include "widgets/wxQuadSplitter.h"
#include "widgets/wxWorkingMessage.h"
#include "widgets/wx_rzHighTimeControlPanel.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace {

const kglColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const kglColor kRed(1.0f, 0.0f, 0.0f, 1.0f);
const kglColor kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const kglColor kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const kglColor kDarkRed(0.66f, 0.0f, 0.0f, 1.0f);
const kglColor kDarkGreen(0.0f, 0.66f, 0.0f, 1.0f);
const kglColor kDarkBlue(0.0f, 0.0f, 0.66f, 1.0f);
const kglColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Sets the view's range on one axis (0 x, 1 y), then the scale.
void SetViewRange(kgl_wxGLCanvas* canvas, int axis, double a, double b)
{
    // The whole box is read and written back with one axis changed, so the ranges of the other
    // axes stay as they are.
    kglBox box = canvas->viewport.viewBox;
    box.min[axis] = float(a);
    box.max[axis] = float(b);
    canvas->SetViewBox(box);
}

// An axis end written, shown in its spin control and its label format updated.
void SetAxisRange(kgl_wxAxis* axis, double lower, double upper)
{
    axis->SetRange(lower, upper);
}

} // namespace

// The ring is sized in the last statement because that leads to OnRingResized, which clamps the
// indices, marks repaints and calls m_Listener without a null check. The listener pointer must
// therefore be usable before the constructor body runs.
SweepViews::SweepViews()
    : m_BackgroundMarkers(CursorPair::kAlongX, kDefaultBackgroundStart, kDefaultBackgroundEnd,
                          kglPoint(0.0f, 19000.0f, 0.0f), 19000.0),
      m_BackgroundLabel("Background"),
      m_TimeLine(kglPoint(float(kDefaultCurrentIndex), 20000.0f, 0.0f)),
      m_VoltageLine(kglPoint(0.0f, float(kDefaultVoltageLine), 19990.0f)),
      m_VoltageCursorLine(kglPoint(float(kDefaultVoltageLine), 0.0f, 0.0f)),
      m_CursorsX(CursorPair::kAlongX, 0.4, 0.8, kglPoint(0.0f, 0.0f, 100.0f), -10.0),
      m_CursorsY(CursorPair::kAlongY, 0.0, 5.0, kglPoint(0.0f, 0.0f, 100.0f), -9.0),
      m_CursorsI(CursorPair::kAlongY, 5.0, 10.0, kglPoint(0.0f, 0.0f, 100.0f), -10.0),
      m_CursorsT(CursorPair::kAlongX, 1.0, 2.0, kglPoint(0.0f, 0.0f, 100.0f), -9.0),
      m_InjectMarkers(CursorPair::kAlongX, kDefaultInjectStart, kDefaultInjectEnd,
                      kglPoint(0.0f, 19001.0f, 0.0f), 19001.0),
      m_StimMarkers(CursorPair::kAlongX, 0.0, 1.0, kglPoint(0.0f, 0.0f, 19003.0f), 19002.0,
                    CursorPair::Lines::kFixed),
      m_TimeCurrentMarker(kglPoint(0.0f, 0.0f, 0.0f)),
      m_SweepColours(CreateGradientColorArray(), [](DataStore_base* store) {
          if (store != nullptr)
              DataStoreOps::Free(store);
      })
{
    // The sweep lines take their colours from this scale, handed over as style.colours in
    // CreatePlotNotebook: red at position 0, blue at position 1.
    GradientColorArray::AddColor(m_SweepColours.get(), 0.0f, wxColour(255, 0, 0, 255));
    GradientColorArray::AddColor(m_SweepColours.get(), 1.0f, wxColour(0, 0, 255, 255));
    // The highest current comes first, then the lowest, as in RescaleColourPlot. The range matches
    // the -500 to 1500 that CreateVoltammogramGLView gives its value axis, so colours and axis
    // agree before the first rescale.
    m_ColorGradient = MakeDefaultGradient(1500.0f, -500.0f);
    // The starting texts are the gaps between the pairs' starting positions: 0.8 - 0.4 = 0.4, 5 -
    // 0 = 5.0, 10 - 5 = 5.0 and 2 - 1 = 1.0. A changed default in the initialiser list needs its
    // text changed here too.
    m_CursorsX.AddDistanceLabel("0.4", kglScreenString::kBottom);
    m_CursorsY.AddDistanceLabel("5.0", kglScreenString::kLeft);
    m_CursorsI.AddDistanceLabel("5.0", kglScreenString::kLeft);
    m_CursorsT.AddDistanceLabel("1.0", kglScreenString::kBottom);
    m_VoltageLine.orientation = kglConstantLine::kHorizontal;
    m_FileTrace.Clear();
    // The traces (live, reviewed and exported) and a saved session take the potential
    // the voltage line shows from the first moment, not only once it is moved.
    m_Processor.SetTracePotential(kDefaultVoltageLine);
    // The host is set before the ring is sized, so that the first resize already has these views
    // to report to.
    m_Processor.SetHost(this);
    SetSweepCount(kDefaultRingSize);
}

SweepViews::~SweepViews()
{
    // Detached first, so the processor has no host to call while the windows and drawing objects
    // are being taken down.
    m_Processor.SetHost(nullptr);
    // Windows point at the drawing objects below: they go first.
    if (m_PaneRef)
        delete m_PaneRef.get();
    // Each guard was given the processor's lock and a callback that captures this. Clearing them
    // here drops them while both still exist, whatever the order of the members.
    m_PaintGuards.clear();
}

// --- The ring ------------------------------------------------------------------------------

int SweepViews::SetSweepCount(int n)
{
    // The display makes the slots' strips and lines again, then OnRingResized follows.
    return m_Processor.SetSweepCount(n);
}

// The indices are clamped before the listener hears of the new size, so a listener that reads them
// finds values that fit the new ring. The repaint is just marked here; nothing is drawn during the
// resize.
void SweepViews::OnRingResized(int slots)
{
    ClampIndices(slots);
    RequestRepaint(kAllViews);
    m_Listener->OnRingResized(slots);
}

int SweepViews::GetRingSize()
{
    rzMutexLocker lock(m_Processor.GetLock());
    return m_Processor.GetRing().GetSize();
}

// The ring is emptied under the lock, but the views are redrawn by the next RepaintViews that gets
// the lock, not by this call.
void SweepViews::ClearSweeps()
{
    rzMutexLocker lock(m_Processor.GetLock());
    m_Processor.ClearSweeps();
    RequestRepaint(kAllViews);
}

void SweepViews::FreeSweepLines()
{
    m_Display.FreeSweepLines();
}

ComplexPlottableLine* SweepViews::GetVoltammogramLine(int i) const
{
    return m_Display.GetVoltammogramLine(i);
}

ComplexPlottableLine* SweepViews::GetSecondaryLine(int i) const
{
    return m_Display.GetSecondaryLine(i);
}

// std::clamp needs first <= last, so SweepIndexRange has to return an ordered pair for an empty
// ring as well. With a range of 0 to 9, an index of 14 becomes 9 and one of 4 stays.
// m_BackgroundSlots is not touched here: GetBackgroundMarkerSlots clamps it when it is read.
void SweepViews::ClampIndices(int ringSize)
{
    const SweepViewMath::IndexRange range = SweepViewMath::SweepIndexRange(ringSize);
    m_CurrentIndex = std::clamp(m_CurrentIndex, range.first, range.last);
    m_BackgroundStart = std::clamp(m_BackgroundStart, range.first, range.last);
    m_BackgroundEnd = std::clamp(m_BackgroundEnd, range.first, range.last);
}

// The ring's size is read and the index stored under one hold of the lock, so a resize that takes
// the lock cannot come between them. An index outside the range is moved to the nearest end, not
// refused.
void SweepViews::SetCurrentIndex(int index)
{
    rzMutexLocker lock(m_Processor.GetLock());
    const SweepViewMath::IndexRange range =
        SweepViewMath::SweepIndexRange(m_Processor.GetRing().GetSize());
    m_CurrentIndex = std::clamp(index, range.first, range.last);
}

void SweepViews::ShowOnlySweepLine(int slot)
{
    // Marking the plotters also marks both colour surfaces, because RequestRepaint widens that
    // flag.
    m_Display.ShowOnlyLine(slot);
    RequestRepaint(kPlotters);
}

// --- Repaint -------------------------------------------------------------------------------

void SweepViews::RequestRepaint(unsigned targets)
{
    // The plotters are asked once per sweep: the colour surfaces show the
    // same slots, so they are redrawn with them.
    if (targets & kPlotters)
        targets |= kColourCanvas | kSurfaceCanvas;
    // The flags are ORed in atomically, so this needs no lock, and several requests for the same
    // view before the next RepaintViews lead to one redraw.
    m_PendingRepaint.fetch_or(targets);
}

// Draws what has been marked since the last call, without ever waiting for the lock. False means
// that nothing was marked or that the lock was busy; in the second case the marks are kept, so
// calling again later is enough.
bool SweepViews::RepaintViews()
{
    // Taking and clearing the flags is one atomic step. A request that arrives while the views are
    // being drawn sets its flag anew and is served by the next call.
    const unsigned targets = m_PendingRepaint.exchange(0);
    if (targets == 0)
        return false;
    rzMutex& lock = m_Processor.GetLock();
    if (!lock.TryLock()) {
        // ORed back rather than stored, so requests made since the exchange survive: if flag 1 was
        // taken and flag 2 has been set meanwhile, the set becomes 3.
        m_PendingRepaint.fetch_or(targets);
        return false;
    }
    RenderMarked(targets);
    lock.Unlock();
    return true;
}

// The caller must hold the processor's lock, since the surfaces and lines drawn here are filled
// from the ring. The flags are already cleared by then, so with no notebook the request is
// dropped, not postponed.
void SweepViews::RenderMarked(unsigned targets)
{
    if (m_PlotsNotebookPanel == nullptr)
        return;
    // Both colour surfaces need current bounds before they are rendered, so one update serves
    // whichever of the two is marked.
    if (targets & (kColourCanvas | kSurfaceCanvas))
        m_Processor.UpdateSurfaceBounds();
    const auto render = [](kgl_wxPlotBase* plot) {
        if (plot != nullptr)
            plot->canvas->Render();
    };
    // The curve is filled from the ring before it is rendered, so that it shows the current data.
    // The paint guard on this canvas does the same for paints the window system asks for.
    if (targets & kVoltammogramCanvas) {
        m_Display.FillCursorVoltammogram();
        render(m_VoltammogramGLPlot);
    }
    if (targets & kColourCanvas)
        render(m_IntensityPlot);
    if (targets & kSurfaceCanvas)
        render(m_SurfacePlot);
    if (targets & kTimePlot)
        render(m_CurrentPlot);
    if (targets & kPlotters) {
        for (DefaultPlotter* plotter : {m_VoltammogramPlotter, m_SecondaryPlotter}) {
            // A plotter on a hidden notebook page is skipped. Refresh(false) leaves the background
            // unerased, and Update paints within this call instead of on a later turn of the event
            // loop, so the painting happens while the caller still holds the lock.
            if (plotter->plotter->IsShownOnScreen()) {
                plotter->plotter->Refresh(false);
                plotter->plotter->Update();
            }
        }
    }
}

// Ties a window's paints to the processor's lock. The callback sets the target's flag directly,
// not through RequestRepaint, so kPlotters does not pull in the colour surfaces here. A target of
// 0 marks nothing. The guards are held by pointer, so their addresses stay the same when the
// vector grows.
void SweepViews::GuardPaints(wxWindow* window, unsigned target, std::function<void()> beforePaint)
{
    m_PaintGuards.push_back(std::make_unique<SweepPaintGuard>(
        window, m_Processor.GetLock(), [this, target] { m_PendingRepaint.fetch_or(target); },
        std::move(beforePaint)));
}

// --- SweepViewHost ---------------------------------------------------------------------------

void SweepViews::OnCursorSweepTime(const rzHighTime& time)
{
    m_Listener->OnCursorSweepTime(time);
}

// Sets the time axis of the colour plot and of the current plot to run from 0 to the last sweep's
// time. NaN and infinity are ignored and leave the old range.
void SweepViews::SetTimeRanges(double lastSeconds)
{
    if (m_PlotsNotebookPanel == nullptr || !std::isfinite(lastSeconds))
        return;
    // A zero or negative time would give the view no width, so it becomes 1 second: 0 gives a
    // range of 0 to 1, 12.5 gives 0 to 12.5.
    const double last = lastSeconds > 0.0 ? lastSeconds : 1.0;
    SetViewRange(m_IntensityPlot->canvas, 0, 0.0, last);
    // The axis is updated by hand because the canvas's own notification would reach it on a later
    // turn of the event loop.
    m_IntensityPlot->UpdateTimeAxis();
    SetViewRange(m_CurrentPlot->canvas, 0, 0.0, last);
    m_CurrentPlot->UpdateAxes();
}

void SweepViews::AutoscaleViews()
{
    RescaleColourPlot();
}

void SweepViews::HideWorkingMessage()
{
    if (TheWorkingMessage != nullptr)
        TheWorkingMessage->Hide();
}

void SweepViews::SetListener(SweepViewsListener* listener)
{
    rzMutexLocker lock(m_Processor.GetLock());
    // Null is replaced by the do-nothing listener, which is why the calls through m_Listener have
    // no null check. Assign the pointer here and not elsewhere, or that rule breaks.
    m_Listener = listener != nullptr ? listener : &m_NoListener;
}

// --- Commands ------------------------------------------------------------------------------

bool SweepViews::RescaleColourPlot()
{
    // Fits the colours, the 3D scale and the current axes to the values the colour surface now
    // holds. The lock is held to the end, because bounds, gradient and strips have to belong to
    // the same state of the ring. The order matters: bounds, range, gradient, strips, then the
    // windows.
    rzMutexLocker lock(m_Processor.GetLock());
    kglGradientSurface& colourSurface = m_Display.GetColorSurface();
    kglGradientSurface& surface3d = m_Display.GetSurface3D();
    colourSurface.UpdateBounds();
    SweepViewMath::CurrentRange range{0.0, 0.0};
    // An empty surface has the zero box: nothing to scale to.
    if (colourSurface.GetStripCount() == 0
        || !SweepViewMath::RescaleRange(colourSurface.bounds.min.z, colourSurface.bounds.max.z,
                                        range))
        return false;
    m_ColorGradient = MakeDefaultGradient(float(range.highest), float(range.lowest));
    // The listener is called with the lock held here but after its release in RestoreLiveRanges,
    // so its handler has to work in both cases.
    m_Listener->OnGradientReplaced(m_ColorGradient);
    // The strips are invalidated after the gradient has been replaced; done the other way round, a
    // rebuild could still pick up the old colours.
    colourSurface.InvalidateStrips();
    surface3d.InvalidateStrips();

    // The 3D surface's extents give the three scale factors. They are also kept in m_SurfaceScale,
    // so that KeepLiveRanges can save them and RestoreLiveRanges can put them back.
    surface3d.UpdateBounds();
    const kglBox& b = surface3d.bounds;
    const float extents[3] = {b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z};
    SweepProcessor::ScaleFactorsForBounds(extents, m_SurfaceScale);
    m_SurfaceOffsetGroup.Transform().scale =
        kglScale(float(m_SurfaceScale[0]), float(m_SurfaceScale[1]), float(m_SurfaceScale[2]));
    m_SurfaceOffsetGroup.Transform().Update();

    // The result tells whether the values really differ. A flat surface that RescaleRange accepts
    // still gets its gradient and axes set, yet the method returns false.
    const bool spread = colourSurface.bounds.min.z < colourSurface.bounds.max.z;
    // Without windows the gradient and the 3D scale have been set all the same, so plots built
    // later start with them.
    if (m_PlotsNotebookPanel == nullptr)
        return spread;
    // Both plots show current on their value axis, so both take the colour range. The axis and the
    // canvas hold the range separately and must be given the same numbers.
    for (kgl_wxXYPlot* plot : {m_CurrentPlot, m_VoltammogramGLPlot}) {
        SetAxisRange(plot->valueAxis, range.lowest, range.highest);
        SetViewRange(plot->canvas, 1, range.lowest, range.highest);
    }
    // A plotter's viewport is given by its top and a height measured downwards: a range of -500 to
    // 1500 becomes top 1500 and height 2000. GetViewport's result is changed locally, its
    // per-pixel scale is recomputed, and it takes effect when it is set again.
    const auto verticalRange = [&](DefaultPlotter* plotter) {
        PlotViewport v = plotter->GetViewport();
        v.SetTop(range.highest);
        v.SetHeight(range.highest - range.lowest);
        v.UpdatePerPixel();
        plotter->SetViewport(v);
    };
    verticalRange(m_SecondaryPlotter);
    // The first plotter shows processed values when the background view is on, and then the colour
    // range fits them. Otherwise its curve is not in that range, so it scales itself to its own
    // data.
    if (m_ShowBackgroundView)
        verticalRange(m_VoltammogramPlotter);
    else
        m_VoltammogramPlotter->plotter->AutoScale();
    // The element type is spelled out because the plots are of different classes and a plain
    // braced list could not deduce a common one. Refresh queues the paints, so they run after this
    // method has returned.
    for (kgl_wxPlotBase* plot : std::initializer_list<kgl_wxPlotBase*>{
             m_VoltammogramGLPlot, m_IntensityPlot, m_SurfacePlot, m_CurrentPlot})
        plot->canvas->Refresh(false);
    return spread;
}

// Saves the ranges in use so that RestoreLiveRanges can bring them back after other data has been
// shown.
void SweepViews::KeepLiveRanges()
{
    // The first snapshot wins. A second call before the restore would otherwise replace the live
    // ranges with those of the data shown in between.
    if (m_LiveRanges)
        return;
    ValueRanges kept;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        kept.gradient = m_ColorGradient;
        std::copy(m_SurfaceScale, m_SurfaceScale + 3, kept.surfaceScale);
    }
    if (m_PlotsNotebookPanel != nullptr) {
        // This plot's whole view box is kept, but just the y range of the current plot, because
        // that plot's x range follows the sweep times through SetTimeRanges.
        kept.voltammogramView = m_VoltammogramGLPlot->canvas->viewport.viewBox;
        const kglBox& current = m_CurrentPlot->canvas->viewport.viewBox;
        kept.currentLowest = current.min.y;
        kept.currentHighest = current.max.y;
        // Index 0 is the first plotter and 1 the second. RestoreLiveRanges walks the same list in
        // the same order, so the two lists have to be changed together.
        int p = 0;
        for (DefaultPlotter* plotter : {m_VoltammogramPlotter, m_SecondaryPlotter}) {
            const PlotViewport v = plotter->GetViewport();
            kept.plotterTop[p] = v.top;
            kept.plotterHeight[p] = v.height;
            ++p;
        }
    }
    m_LiveRanges = std::move(kept);
}

// Puts back what KeepLiveRanges saved and uses the snapshot up: a second call in a row finds none
// and returns false. True is returned even without windows, because the gradient and the 3D scale
// have been restored.
bool SweepViews::RestoreLiveRanges()
{
    if (!m_LiveRanges)
        return false;
    const ValueRanges kept = std::move(*m_LiveRanges);
    // Moving the value out leaves the optional engaged, so it has to be reset; otherwise the next
    // KeepLiveRanges would take it for a valid snapshot and return early.
    m_LiveRanges.reset();
    {
        rzMutexLocker lock(m_Processor.GetLock());
        // As in RescaleColourPlot, the gradient is in place before the strips are invalidated.
        m_ColorGradient = kept.gradient;
        m_Display.GetColorSurface().InvalidateStrips();
        m_Display.GetSurface3D().InvalidateStrips();
        std::copy(kept.surfaceScale, kept.surfaceScale + 3, m_SurfaceScale);
        m_SurfaceOffsetGroup.Transform().scale =
            kglScale(float(m_SurfaceScale[0]), float(m_SurfaceScale[1]), float(m_SurfaceScale[2]));
        m_SurfaceOffsetGroup.Transform().Update();
    }
    m_Listener->OnGradientReplaced(m_ColorGradient);
    if (m_PlotsNotebookPanel == nullptr)
        return true;
    // The axes at once: the canvases' own notifications reach them a turn later.
    m_VoltammogramGLPlot->canvas->SetViewBox(kept.voltammogramView);
    m_VoltammogramGLPlot->UpdateAxes();
    // Just the y axis is restored here; the time range the plot has by now stays.
    SetViewRange(m_CurrentPlot->canvas, 1, kept.currentLowest, kept.currentHighest);
    m_CurrentPlot->UpdateAxes();
    int p = 0;
    for (DefaultPlotter* plotter : {m_VoltammogramPlotter, m_SecondaryPlotter}) {
        PlotViewport v = plotter->GetViewport();
        v.SetTop(kept.plotterTop[p]);
        v.SetHeight(kept.plotterHeight[p]);
        v.UpdatePerPixel();
        plotter->SetViewport(v);
        ++p;
    }
    RequestRepaint(kAllViews);
    return true;
}

// Changes how the 3D surface is drawn and renders it at once, without going through the repaint
// flags. Before the window exists the choice goes to the surface alone.
void SweepViews::SetSurfaceMode(int selection)
{
    m_Display.GetSurface3D().SetPrimitive(SweepViewMath::SurfacePrimitiveForSelection(selection));
    if (m_SurfacePlot != nullptr)
        m_SurfacePlot->canvas->Render();
}

// SetSelection on a wxWidgets combo box sends no event, so the surface is set by its own call and
// the combo merely follows.
void SweepViews::ShowSurfaceMode(int selection)
{
    SetSurfaceMode(selection);
    if (m_SurfaceModeCombo != nullptr)
        m_SurfaceModeCombo->SetSelection(selection);
}

void SweepViews::ResetSurfaceView()
{
    m_BallRotation.ResetView();
    if (m_SurfacePlot != nullptr)
        m_SurfacePlot->canvas->Render();
}

// Sets the switch, tells the processor and brings the check box in line, but reprocesses nothing:
// the curves change when the caller reprocesses, as the check box's command does. SetValue sends
// no event, so the command is not run a second time.
void SweepViews::SetShowBackgroundView(bool on)
{
    m_ShowBackgroundView = on;
    m_Processor.SetShowProcessedInFirstLine(on);
    if (m_RemoveBackgroundCheck != nullptr && m_RemoveBackgroundCheck->GetValue() != on)
        m_RemoveBackgroundCheck->SetValue(on);
}

// The times are used when the markers are shown; hiding them ignores both and leaves the old
// positions. The markers are drawn on the current-versus-time canvas, so that is the view to
// repaint.
void SweepViews::ShowStimMarkers(bool shown, double startSeconds, double endSeconds)
{
    if (shown)
        m_StimMarkers.Place(startSeconds, endSeconds);
    m_StimMarkers.SetShown(shown);
    RequestRepaint(kTimePlot);
}

void SweepViews::ShowFileTrace(const ComplexArray& times, const ComplexArray& currents)
{
    m_FileTrace.Clear();
    // The shorter array sets the number of points, so neither is read past its end: 1000 times
    // with 998 currents give 998 points, and an empty array gives none.
    const uint32_t points = std::min(times.GetCount(), currents.GetCount());
    const Complex* t = times.Data();
    const Complex* current = currents.Data();
    // The time and the current are the real parts of the complex values; the imaginary parts are
    // not used.
    m_FileTrace.AppendPoints(points, [t, current](uint32_t i) {
        return kglGradientLinePoint{t[i].re, current[i].re, 1.0, 1.0};
    });
    FitTimeCurrentPlot(times, currents);
}

// Fits the file trace's page to the data. It is also called with empty arrays while the page is
// being built, so TimeCurrentView has to give a usable range for no points.
void SweepViews::FitTimeCurrentPlot(const ComplexArray& times, const ComplexArray& currents)
{
    if (m_TimeCurrentPlot == nullptr)
        return;
    kgl_wxGLCanvas* canvas = m_TimeCurrentPlot->canvas;
    const SweepViewMath::TraceView view =
        SweepViewMath::TimeCurrentView(times, currents, canvas->viewport.margins.y);
    // Starting from the present box keeps its z range, since just x and y are replaced.
    kglBox box = canvas->viewport.viewBox;
    box.min.x = float(view.firstSeconds);
    box.max.x = float(view.lastSeconds);
    box.min.y = float(view.lowest);
    box.max.y = float(view.highest);
    canvas->SetViewBox(box);
    // At once: the canvas's own notification reaches the axes only on a
    // later turn of the event loop.
    ShowTimeCurrentView();
    canvas->Refresh(false);
}

void SweepViews::ShowTimeCurrentView()
{
    if (m_TimeCurrentPlot == nullptr)
        return;
    m_TimeCurrentPlot->UpdateTimeAxis();
    m_TimeCurrentPlot->UpdateValueAxis();
}

void SweepViews::ReprocessWithRescale()
{
    m_Processor.ReprocessAllSweeps(true);
}

void SweepViews::ShowMedianFilterState()
{
    // The menu item and the analysis toolbar's tool both show the switch.
    auto* frame = m_PlotsNotebookPanel != nullptr
                    ? dynamic_cast<wxFrame*>(wxGetTopLevelParent(m_PlotsNotebookPanel))
                    : nullptr;
    // There is no frame to update before the notebook exists, or when its top-level window is not
    // a wxFrame.
    if (frame == nullptr)
        return;
    // The state comes from the processor and not from the control that was clicked, so the menu
    // item and the tool both end up showing what is really in force.
    const bool on = m_Processor.GetMedianFilter();
    // A frame may have no menu bar, and the bar may lack the item. Check is valid for checkable
    // items alone, hence the second test.
    if (wxMenuBar* menuBar = frame->GetMenuBar()) {
        if (wxMenuItem* item = menuBar->FindItem(ID_MedianFilter);
            item != nullptr && item->IsCheckable())
            item->Check(on);
    }
    // Toolbars are looked for among the frame's direct children, and each one that has the tool is
    // updated. ToggleTool sends no command event, so this cannot flip the filter again.
    for (wxWindow* child : frame->GetChildren()) {
        auto* toolbar = dynamic_cast<wxToolBar*>(child);
        if (toolbar != nullptr && toolbar->FindById(ID_MedianFilter) != nullptr)
            toolbar->ToggleTool(ID_MedianFilter, on);
    }
}

// Returns the chosen start and end slots, and as a side effect moves the drawn markers onto the
// times of those sweeps. The size, the slots' validity and their times are read under one lock, so
// they describe the same ring.
SweepViews::BackgroundSlots SweepViews::GetBackgroundMarkerSlots()
{
    rzMutexLocker lock(m_Processor.GetLock());
    const SweepRing& ring = m_Processor.GetRing();
    const SweepViewMath::IndexRange range = SweepViewMath::SweepIndexRange(ring.GetSize());
    // The stored slots can be larger than a ring that has since shrunk. If its range ends at 31,
    // stored slots 40 and 60 both become 31; the two then coincide, a case the Set Background
    // command has to report.
    const BackgroundSlots slots{std::clamp(m_BackgroundSlots.start, range.first, range.last),
                                std::clamp(m_BackgroundSlots.end, range.first, range.last)};
    // A slot within the range need not pass the ring's own check. The markers then stay where they
    // are, but the slots are still returned and the caller must cope with them.
    if (ring.IsValidSlot(slots.start) && ring.IsValidSlot(slots.end))
        PlaceBackgroundMarkers(ring.SecondsFromStart(slots.start),
                               ring.SecondsFromStart(slots.end));
    return slots;
}

// --- Markers and cursors -----------------------------------------------------------------

void SweepViews::PlaceTimeLine(double seconds)
{
    m_TimeLine.position.x = float(seconds);
}

void SweepViews::MoveTimeLine(double seconds)
{
    m_TimeLine.SetValue(seconds, seconds);
}

void SweepViews::PlaceVoltageLine(double potential)
{
    // This line was made horizontal in the constructor because the colour plot has its potentials
    // on the y axis, so the potential goes into y.
    m_VoltageLine.position.y = float(potential);
}

void SweepViews::MoveVoltageLine(double potential)
{
    m_VoltageLine.SetValue(potential, potential);
}

void SweepViews::PlaceVoltageCursor(double potential)
{
    // The voltammogram has its potentials on the x axis, so here the potential goes into x, unlike
    // the colour plot's voltage line.
    m_VoltageCursorLine.position.x = float(potential);
}

void SweepViews::SetColourPlotLinesShown(bool shown)
{
    m_TimeLine.SetVisible(shown);
    m_VoltageLine.SetVisible(shown);
}

// The two times may come in either order: the label goes to the later one, so a start of 12 s and
// an end of 8 s put it at 12 s.
void SweepViews::PlaceBackgroundMarkers(double startSeconds, double endSeconds)
{
    m_BackgroundMarkers.Place(startSeconds, endSeconds);
    // The label is none of the colour plot's drawn objects; it still follows the markers.
    m_BackgroundLabel.Transform().translation =
        kglTranslation(float(std::max(startSeconds, endSeconds)), 0.0f, 5000.0f);
    m_BackgroundLabel.Transform().Update();
}

// The plotters are null until the notebook is built, and a zoom command that arrives earlier is
// ignored.
void SweepViews::RunPlotterTool(DefaultPlotter* plotter, int toolId)
{
    if (plotter != nullptr)
        plotter->RunCommand(toolId);
}

// The handlers capture this, so these views must live as long as the dispatcher can call them.
// Most handlers store a setting in the processor and then reprocess; one that leaves the second
// step out would show old data under the new setting.
void SweepViews::RegisterCommands(CommandDispatcher& dispatcher)
{
    dispatcher.Route(ID_ZeroBackground, [this](wxCommandEvent&) { m_Processor.ZeroBackground(); });
    dispatcher.Route(ID_RemoveBackground, [this](wxCommandEvent& e) {
        m_Processor.SetRemoveBackground(e.IsChecked());
        ReprocessWithRescale();
    });
    dispatcher.Route(ID_SetBackground, [this](wxCommandEvent&) {
        // Reading the slots also moves the markers onto them, so the user sees which sweeps were
        // really used.
        const BackgroundSlots slots = GetBackgroundMarkerSlots();
        if (!m_Processor.SetBackgroundFromSelection(slots.start, slots.end)) {
            // No reprocessing follows on this path, so the colour plot is marked here to show the
            // markers just moved. The message gives one slot number because start and end are the
            // same.
            RequestRepaint(SweepViewHost::kColourCanvas);
            ShowUserMessage(
                wxString::Format("No background was taken: Background Start and Background End "
                                 "stand on the same sweep (%d). The background is the mean of "
                                 "the sweeps from Start up to End; put them on different sweeps.",
                                 slots.start),
                "Set Background", wxOK | wxICON_WARNING, m_PlotsNotebookPanel);
            return;
        }
        ReprocessWithRescale();
    });
    // The menu item and the tool send the same id, so the handler flips the processor's own switch
    // rather than trusting the checked state in the event.
    dispatcher.Route(ID_MedianFilter, [this](wxCommandEvent&) {
        m_Processor.SetMedianFilter(!m_Processor.GetMedianFilter());
        ShowMedianFilterState();
        ReprocessWithRescale();
    });
    dispatcher.Route(ID_InterSweepAverageSpin, [this](wxCommandEvent& e) {
        m_Processor.SetAverageCount(e.GetInt());
        ReprocessWithRescale();
        // A larger average can leave the plots over time without points, so the note is worked out
        // again after each change.
        ShowEmptyTimePlotsNote();
    });
    dispatcher.Route(ID_PerSweepMedianSpin, [this](wxCommandEvent& e) {
        m_Processor.SetMedianWidth(e.GetInt());
        // The new width is stored in either case, but it has an effect on the data just when the
        // filter is on, so a costly reprocess is saved otherwise.
        if (m_Processor.GetMedianFilter())
            ReprocessWithRescale();
    });
    dispatcher.Route(ID_SurfaceModeCombo,
                     [this](wxCommandEvent& e) { SetSurfaceMode(e.GetInt()); });
    dispatcher.Route(ID_SurfaceResetView, [this](wxCommandEvent&) { ResetSurfaceView(); });
    dispatcher.Route(ID_AutoscaleCurrent, [this](wxCommandEvent&) { RescaleColourPlot(); });
    dispatcher.Route(ID_RemoveBackgroundCheck, [this](wxCommandEvent& e) {
        SetShowBackgroundView(e.IsChecked());
        ReprocessWithRescale();
    });
    dispatcher.Route(ID_SweepCountSpin, [this](wxCommandEvent& e) {
        // Filling, processing and drawing a ring of thousands of sweeps
        // takes a while: the cursor says so until the views have drawn it.
        wxBusyCursor busy;
        // The ring is resized first, since both the reload and the reprocessing work on the new
        // number of slots.
        SetSweepCount(e.GetInt());
        // A ring reloaded from its file has been reprocessed already.
        if (!m_Listener->ReloadRing())
            ReprocessWithRescale();
        // Drawn here, inside the busy cursor's scope, instead of at the next regular repaint. If
        // the lock is busy the views stay marked for later.
        RepaintViews();
        ShowEmptyTimePlotsNote();
    });
    // The plotters' zoom tools; the second plotter's ids sit 27 above the first's.
    dispatcher.RouteRange(ID_VoltammogramNoZoom, ID_VoltammogramPan, [this](wxCommandEvent& e) {
        RunPlotterTool(m_VoltammogramPlotter, e.GetId());
    });
    dispatcher.RouteRange(ID_SecondaryNoZoom, ID_SecondaryPan, [this](wxCommandEvent& e) {
        // Taking the offset off turns the second plotter's id into the matching one of the first
        // plotter, so both are run with the same set of command ids.
        RunPlotterTool(m_SecondaryPlotter, e.GetId() - MouseZoomController::kToolBarIdOffset);
    });
}

// Explains why the plots over time are empty, or returns an empty string when they are not. A time
// point needs more sweeps than are averaged, so 8 slots with an average of 8 are still one short.
wxString SweepViews::EmptyTimePlotsNote(int slots, uint32_t sweeps, int average)
{
    // An average below 1 counts as 1, that is, no averaging.
    average = std::max(average, 1);
    if (slots > average)
        return wxString();
    // With fewer than two sweeps no smaller average would help, so no setting is suggested.
    if (sweeps < 2)
        return "Plots over time empty: they need two sweeps, the file holds one.";
    // With 5 slots, at least 5 sweeps and an average of 8, the text says that 9 sweeps are needed,
    // 5 are shown, and 4 or less would do: min(5, sweeps) - 1 = 4. The outer max keeps the advice
    // from going below 1.
    return wxString::Format("Plots over time empty: Inter-Sweep Average %d needs %d sweeps, %d "
                            "shown. Set it to %d or less (Filter Settings).",
                            average, average + 1, slots,
                            std::max(1, std::min(slots, int(sweeps)) - 1));
}

// The slot count stands for the sweep count too, so the advice is worked out from the slots alone.
// GetRingSize takes and releases the lock itself.
void SweepViews::ShowEmptyTimePlotsNote()
{
    const int slots = GetRingSize();
    ShowStatusNote(m_Notebook,
                   EmptyTimePlotsNote(slots, uint32_t(slots), m_Processor.GetAverageCount()));
}

// --- Settings ------------------------------------------------------------------------------

void SweepViews::LoadSettings(const FrameSettingsValues& settings)
{
    m_Processor.SetAverageCount(int(settings.averageCount));
    // The width is limited while still unsigned. Converted first, a stored 4000000000 would become
    // a negative int and slip under the limit.
    m_Processor.SetMedianWidth(
        int(std::min<uint32_t>(settings.medianWidth, SweepProcessor::kMaxMedianWidth)));
}

// The values are read back from the processor, so a median width that was limited on loading is
// saved as limited.
void SweepViews::SaveSettings(FrameSettingsValues& settings) const
{
    settings.averageCount = m_Processor.GetAverageCount();
    settings.medianWidth = uint32_t(m_Processor.GetMedianWidth());
}

// --- Building ------------------------------------------------------------------------------

void SweepViews::RegisterPanes(PaneLayout& layout)
{
    // Nothing is built here: the layout gets a callback and supplies the parent when it wants the
    // pane. The callback captures this, so the views must outlive its use.
    layout.RegisterContent("PlotsNoteBook",
                           [this](wxWindow* parent) { return CreatePlotsNotebookPane(parent); });
}

// The notebook is built once. Later calls return the same panel and ignore the parent they are
// given.
wxWindow* SweepViews::CreatePlotsNotebookPane(wxWindow* parent)
{
    if (m_PlotsNotebookPanel == nullptr)
        CreatePlotNotebook(parent);
    return m_PlotsNotebookPanel;
}

// Makes the object report to the top-level window under the given id. The notebook panel must
// exist first, as the window is found through it. wxRegisterId keeps wxNewId from handing out the
// same id later.
void SweepViews::SetNotifyTarget(kglRenderableObject& object, int id)
{
    object.id = id;
    object.notifyHandler = wxGetTopLevelParent(m_PlotsNotebookPanel);
    wxRegisterId(id);
}

// Both lines get an id and report to the frame; the band between them gets a colour alone.
void SweepViews::SetUpPair(CursorPair& pair, const kglColor& lines, const kglColor& band,
                           int firstId, int secondId)
{
    pair.First().SetColor(lines);
    pair.Second().SetColor(lines);
    SetNotifyTarget(pair.First(), firstId);
    SetNotifyTarget(pair.Second(), secondId);
    pair.Band().SetColor(band);
}

void SweepViews::SetUpLabel(kglScreenString& label, const kglColor& colour,
                            const kglTranslation& at, kgl_wxGLCanvas* canvas)
{
    label.SetColor(colour);
    label.Transform().translation = at;
    label.Transform().Update();
    // The label keeps a pointer to the viewport inside the canvas, so it is good just as long as
    // that canvas exists.
    label.viewport = &canvas->viewport;
}

// Builds the windows from the outside in: the notebook and splitter come first because the Create
// methods use them as parents. The plotters must exist before they are given lines, and the
// canvases before they are guarded.
void SweepViews::CreatePlotNotebook(wxWindow* parent)
{
    m_PlotsNotebookPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    // The destructor deletes the panel just when this reference still holds it, so it is set along
    // with the raw pointer.
    m_PaneRef = m_PlotsNotebookPanel;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_Notebook =
        new kwxAuiPopoutNotebook(m_PlotsNotebookPanel, kwxAuiPopoutNotebook::ID_NOTEBOOK,
                                 wxDefaultPosition, wxDefaultSize, 0, "kwxAuiPopoutNotebook");
    m_QuadSplitter = new wxQuadSplitter(m_Notebook, "wxQuadSplitter");
    m_TimeControlPanel =
        new wx_rzHighTimeControlPanel(m_PlotsNotebookPanel, ID_TimeControlPanel, wxDefaultPosition,
                                      wxDefaultSize, wxTAB_TRAVERSAL, "rz_high_time_display_panel");
    m_TimeControlPanel->CreateControls();
    m_TimeControlPanel->Hide();

    CreateVoltammogramPlotters();
    CreateIntensityView();
    CreateCurrentTimeView();
    CreateVoltammogramGLView();
    CreateSurface3DView();
    CreateTimeCurrentPage();

    // The other two quarters were filled by CreateVoltammogramPlotters and CreateIntensityView.
    m_QuadSplitter->SetWindow(wxQuadSplitter::BOTTOM_LEFT, m_CurrentPanel);
    m_QuadSplitter->SetWindow(wxQuadSplitter::TOP_RIGHT, m_VoltammogramGLPlot);
    m_QuadSplitter->m_OuterSplitter->SetSashPosition(400);

    m_Notebook->CreatePopoutPanel(m_QuadSplitter, "Intensity", 0);
    m_Notebook->CreatePopoutPanel(m_VoltammogramsPage, "Voltammograms", 0);
    m_Notebook->CreatePopoutPanel(m_SurfacePlot, "3D", 0);
    m_Notebook->CreatePopoutPanel(m_TimeCurrentPlot, "T vs I", 0);
    m_Notebook->m_Notebook->SetSelection(0);

    sizer->Add(m_Notebook, 1, wxEXPAND, 0);
    sizer->Add(m_TimeControlPanel, 0, wxEXPAND, 0);
    m_PlotsNotebookPanel->SetSizer(sizer);

    // The ring built at construction gets its lines now.
    {
        // The lines are made to match the ring, so the lock is held while both plotters get
        // theirs.
        rzMutexLocker lock(m_Processor.GetLock());
        SweepDisplayViews::LineStyle style;
        style.colours = m_SweepColours.get();
        style.lines = m_ShowLines;
        style.points = m_ShowPoints;
        m_Display.ShowLinesIn(m_VoltammogramPlotter, m_SecondaryPlotter, style);
    }

    GuardPaints(m_VoltammogramPlotter->plotter, kPlotters);
    // The "Voltammograms" page's lines are filled when it is first shown.
    GuardPaints(m_SecondaryPlotter->plotter, kPlotters, [this] { m_Display.FillSecondLines(); });
    GuardPaints(m_IntensityPlot->canvas, kColourCanvas);
    GuardPaints(m_SurfacePlot->canvas, kSurfaceCanvas);
    GuardPaints(m_VoltammogramGLPlot->canvas, kVoltammogramCanvas,
                [this] { m_Display.FillCursorVoltammogram(); });
    GuardPaints(m_CurrentPlot->canvas, kTimePlot);
    // No repaint flag stands for this canvas, hence the target of 0. Its trace comes from a file,
    // and FitTimeCurrentPlot refreshes it directly.
    GuardPaints(m_TimeCurrentPlot->canvas, 0);
}

// Gives either plotter the same axes, labels and lines. The sweep line and the background line
// must have been created before, and both plotters share these two objects without owning them.
void SweepViews::SetUpPlotter(DefaultPlotter* plotter)
{
    plotter->SetViewport(SweepViewMath::VoltammogramViewport(m_Processor.GetLowVoltage(),
                                                             m_Processor.GetHighVoltage()));
    plotter->SetXAxisLabel("Bias (V)");
    plotter->SetYAxisLabel("Current (nA)");
    plotter->plotter->xMargin = 0.1;
    plotter->ShowLegend(true, wxLEFT);
    plotter->menuEnabled = false;
    ComplexPlottableLine* background = m_Display.GetBackgroundLine();
    for (ComplexPlottableLine* line : {m_SweepLine.get(), background})
        plotter->plotter->AddObject(line);
    plotter->AddLegendEntry(m_SweepLine.get(), "Voltage?");
    plotter->AddLegendEntry(background, "Background");
}

void SweepViews::CreateVoltammogramPlotters()
{
    m_SweepLine = std::make_unique<ComplexPlottableLine>();
    ComplexPlottableLine* background = m_Display.CreateBackgroundLine();
    const wxColour green(0, 200, 0);
    m_SweepLine->ShowLines(true);
    m_SweepLine->ShowPoints(false);
    m_SweepLine->SetPen(wxPen(green, 1, wxPENSTYLE_SOLID));
    m_SweepLine->SetBrush(wxBrush(green, wxBRUSHSTYLE_SOLID));
    background->ShowLines(true);
    background->ShowPoints(false);
    background->SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    background->SetBrush(wxBrush(*wxBLACK, wxBRUSHSTYLE_SOLID));

    m_VoltammogramPanel = new wxPanel(m_QuadSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_VoltammogramPlotter = new DefaultPlotter(m_VoltammogramPanel, "DefaultPlotter");
    SetUpPlotter(m_VoltammogramPlotter);
    m_VoltammogramToolBar = new wxToolBar(m_VoltammogramPanel, wxID_ANY, wxDefaultPosition,
                                          wxDefaultSize, wxTB_HORIZONTAL | wxNO_BORDER, "toolbar");
    m_RemoveBackgroundCheck =
        new wxCheckBox(m_VoltammogramToolBar, ID_RemoveBackgroundCheck, "Remove Background?",
                       wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    // The switch may have been set before the check box existed, so the box starts from the stored
    // value.
    m_RemoveBackgroundCheck->SetValue(m_ShowBackgroundView);
    m_VoltammogramToolBar->AddControl(m_RemoveBackgroundCheck);
    m_VoltammogramToolBar->SetToolBitmapSize(wxSize(16, 16));
    m_VoltammogramToolBar->Realize();
    panelSizer->Add(m_VoltammogramToolBar, 0, wxALL, 0);
    panelSizer->Add(m_VoltammogramPlotter, 1, wxEXPAND | wxALL, 3);
    m_VoltammogramPanel->SetSizer(panelSizer);
    m_QuadSplitter->SetWindow(wxQuadSplitter::BOTTOM_RIGHT, m_VoltammogramPanel);

    m_VoltammogramsPage = new wxPanel(m_Notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    m_SecondaryToolBar = new wxToolBar(m_VoltammogramsPage, wxID_ANY, wxDefaultPosition,
                                       wxDefaultSize, wxTB_HORIZONTAL | wxNO_BORDER, "toolbar");
    MouseZoomController::PopulateToolBar(m_SecondaryToolBar);
    m_SecondaryToolBar->SetToolBitmapSize(wxSize(16, 16));
    m_SecondaryToolBar->Realize();
    m_SecondaryPlotter = new DefaultPlotter(m_VoltammogramsPage, "DefaultPlotter");
    SetUpPlotter(m_SecondaryPlotter);
    pageSizer->Add(m_SecondaryToolBar, 0, wxALL, 0);
    pageSizer->Add(m_SecondaryPlotter, 1, wxEXPAND | wxALL, 3);
    m_VoltammogramsPage->SetSizer(pageSizer);
}

void SweepViews::CreateIntensityView()
{
    m_IntensityPanel = new wxPanel(m_QuadSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_QuadSplitter->SetWindow(wxQuadSplitter::TOP_LEFT, m_IntensityPanel);
    m_IntensityPlot = new kgl_wxTimePlot(m_IntensityPanel, ID_IntensityPlot, "kgl_wxTimePlot");
    kgl_wxGLCanvas* canvas = m_IntensityPlot->canvas;
    canvas->SetContextMenu(nullptr);
    m_IntensityPlot->timeAxis->ShowTimeStamp();
    m_IntensityPlot->SetPlotValueAxisTitle("Voltage");
    m_IntensityPlot->SetPlotValueAxisUnits("V");
    canvas->SetClearColor(kWhite);
    canvas->Refresh(false);
    canvas->AddRenderable(&m_Display.GetColorSurface());
    canvas->viewport.margins.y = 1.0f;
    m_IntensityPlot->gridLines.Hide();

    // The lines are given their ids here, after the panel exists, because SetNotifyTarget looks
    // for the frame through it.
    SetUpPair(m_BackgroundMarkers, kBlack, kglColor(0.75f, 0.75f, 0.75f, 0.66f),
              ID_BackgroundStartLine, ID_BackgroundEndLine);
    // The slot indices themselves serve as positions for now; GetBackgroundMarkerSlots puts the
    // sweeps' times in their place.
    m_BackgroundMarkers.Place(m_BackgroundStart, m_BackgroundEnd);
    m_BackgroundLabel.SetColor(kglColor(0.0f, 0.0f, 0.0f, 0.75f));
    m_BackgroundLabel.SetText("Background");
    // These steps multiply and add to the label's present transform, so they may run just once: a
    // second pass would take the x factor from 0.1 to 0.01 and turn the text by another 90
    // degrees.
    m_BackgroundLabel.Transform().scale.x *= 0.1f;
    m_BackgroundLabel.Transform().scale.y *= 0.05f;
    m_BackgroundLabel.Transform().thirdRotation.angle += 90.0f;
    m_TimeLine.SetColor(kBlack);
    m_TimeLine.lineWidth = 3.0;
    m_TimeLine.position.x = float(m_CurrentIndex);
    SetNotifyTarget(m_TimeLine, ID_TimeLine);
    m_VoltageLine.SetColor(kRed);
    m_VoltageLine.lineWidth = 3.0;
    SetNotifyTarget(m_VoltageLine, ID_VoltageLine);

    kgl_wxMouseToolBar* toolbar = m_IntensityPlot->toolbar;
    for (int tool = 3; tool <= 11; ++tool)
        toolbar->RemoveAndKeep(tool);
    toolbar->list2DTools = false;
    toolbar->Remove3DTools();
    toolbar->Realize();
    for (int tool : {kgl_wxPlotBase::kAutoScaleWidthId, kgl_wxPlotBase::kAutoScaleHeightId,
                     kgl_wxPlotBase::kAutoScaleId})
        toolbar->DeleteTool(tool);
    toolbar->Realize();

    for (kglRenderableObject* marker : std::initializer_list<kglRenderableObject*>{
             &m_BackgroundMarkers.First(), &m_BackgroundMarkers.Second(), &m_TimeLine,
             &m_BackgroundMarkers.Band(), &m_VoltageLine})
        canvas->AddRenderable(marker);

    // The view box counts seconds from the reference time, so 0 to 10 in the box and the reference
    // plus 10 seconds on the axis are the same range. The y range of -0.4 to 3.2 likewise has to
    // match the value axis.
    const rzHighTime reference = m_IntensityPlot->m_ReferenceTime;
    m_IntensityPlot->timeAxis->SetReferenceTime(reference);
    m_IntensityPlot->timeAxis->SetTimes(reference, reference + rzHighTime::FromSeconds(10.0));
    kglBox box = canvas->viewport.viewBox;
    box.min.x = 0.0f;
    box.max.x = 10.0f;
    box.min.y = -0.4f;
    box.max.y = 3.2f;
    // The box is written straight into the viewport instead of through SetViewBox, so the scale
    // has to be updated by hand.
    canvas->viewport.viewBox = box;
    canvas->viewport.UpdateScale();
    SetAxisRange(m_IntensityPlot->valueAxis, -0.4, 3.2);

    m_IntensityMenu = std::make_unique<kwxBlankMenu>();
    m_IntensityMenu->Append(ID_AddAnnotationColorPlot, "Add Annotation", "Adds an annotation");
    // The canvas gets a raw pointer and the menu stays owned here, so it must outlive the canvas's
    // use of it.
    canvas->SetContextMenu(m_IntensityMenu.get());

    m_IntensityAnnotations.Transform().translation = kglTranslation(0.0f, 0.0f, 19001.0f);
    m_IntensityAnnotations.Transform().Update();
    m_IntensityAnnotations.SetViewport(&canvas->viewport);
    m_IntensityAnnotations.SetColor(kBlack);
    canvas->AddRenderable(&m_IntensityAnnotations);

    sizer->Add(m_IntensityPlot, 1, wxEXPAND | wxALL, 1);
    m_IntensityPanel->SetSizer(sizer);
}

void SweepViews::CreateSurface3DView()
{
    m_SurfacePlot = new kgl_wxTimePlot(m_Notebook, wxID_ANY, "kgl_wxTimePlot");
    kgl_wxGLCanvas* canvas = m_SurfacePlot->canvas;
    canvas->SetContextMenu(nullptr);
    canvas->SetAspectRatio(1.0, 1.0);
    canvas->ApplyAspectRatio();
    kgl_wxMouseToolBar* toolbar = m_SurfacePlot->toolbar;
    for (int tool = 3; tool <= 11; ++tool)
        toolbar->RemoveAndKeep(tool);
    toolbar->list2DTools = false;
    toolbar->Remove3DTools();
    toolbar->Realize();
    for (int tool : {kgl_wxPlotBase::kAutoScaleWidthId, kgl_wxPlotBase::kAutoScaleHeightId,
                     kgl_wxPlotBase::kAutoScaleId})
        toolbar->DeleteTool(tool);
    m_SurfacePlot->timeAxis->Hide();
    m_SurfacePlot->valueAxis->Hide();
    m_SurfacePlot->Layout();
    canvas->SetClearColor(kglColor(0.0f, 0.0f, 0.0f, 1.0f));
    canvas->Refresh(false);

    kglViewport& viewport = canvas->viewport;
    viewport.viewBox.min.x = -1.0f;
    viewport.viewBox.max.x = 1.0f;
    viewport.viewBox.Normalize();
    viewport.UpdateScale();
    viewport.viewBox.min.y = -1.0f;
    viewport.viewBox.max.y = 1.0f;
    viewport.viewBox.Normalize();
    viewport.UpdateScale();
    viewport.ResetDepthRange();

    // Two nested groups keep two movements apart: the mouse writes to the outer rotation group,
    // while rescaling writes to the inner offset group. Neither overwrites the other, so a rescale
    // keeps the angle the user has turned to.
    canvas->AddRenderable(&m_SurfaceRotationGroup);
    m_Display.GetSurface3D().SetPrimitive(0);
    m_SurfaceOffsetGroup.AddChild(&m_Display.GetSurface3D());
    // Moves a surface that spans 0 to 1 on each axis to -0.5 to 0.5, so the outer group turns it
    // about its middle and not about a corner.
    m_SurfaceOffsetGroup.Transform().translation = kglTranslation(-0.5f, -0.5f, -0.5f);
    m_SurfaceOffsetGroup.Transform().Update();
    m_SurfaceRotationGroup.AddChild(&m_SurfaceOffsetGroup);

    // The ball handler works directly on the rotation group's transform and on this viewport, so
    // both must stay in place as long as the canvas uses the handler.
    m_BallRotation.driven = &m_SurfaceRotationGroup.Transform();
    m_BallRotation.SetViewport(&viewport);
    canvas->SetMouseHandler(&m_BallRotation);

    m_SurfaceModeCombo =
        new wxComboBox(toolbar, ID_SurfaceModeCombo, "Points", wxDefaultPosition, wxDefaultSize, 0,
                       nullptr, 0, wxDefaultValidator, "comboBox");
    // The order of the entries is their meaning: the position, 0 for Points, 1 for Lines and 2 for
    // Surface, is what SetSurfaceMode passes on as the selection.
    m_SurfaceModeCombo->Append("Points");
    m_SurfaceModeCombo->Append("Lines");
    m_SurfaceModeCombo->Append("Surface");
    toolbar->AddTool(ID_SurfaceResetView, "Reset", kglResetViewIcon(), wxString());
    toolbar->AddControl(m_SurfaceModeCombo);
    toolbar->Realize();
    m_SurfacePlot->gridLines.Hide();
}

// Replaces the plot's standard tools with a set made for traces: seven radio tools for the time
// plot, four without the zoom box and the X zooms for the others.
void SweepViews::AddTraceTools(kgl_wxPlotBase* plot, int saveDataId, bool timePlot)
{
    kgl_wxMouseToolBar* toolbar = plot->toolbar;
    for (int tool = 3; tool <= 11; ++tool)
        toolbar->RemoveAndKeep(tool);
    toolbar->list2DTools = false;
    // Save and Print are deleted here and added again below, which places them after the trace
    // tools. The casts give the braced list a single element type.
    for (int tool :
         {int(kgl_wxPlotBase::kAutoScaleWidthId), int(kgl_wxPlotBase::kAutoScaleHeightId),
          int(kgl_wxPlotBase::kAutoScaleId), kgl_wxMouseToolBar::kPickerIndex,
          int(kgl_wxPlotBase::kPrintId), int(kgl_wxPlotBase::kSaveId)})
        toolbar->DeleteTool(tool);
    struct Tool
    {
        // An offset added to the toolbar's id, not a position in the bar: Pan has 11 but comes
        // second.
        int index;
        const char* label;
        const char* help;
        wxBitmap icon;
    };
    const Tool picker{2, "Picking Tool", "Picking tools, varies", kglPickerIcon()};
    const Tool pan{11, "Pan Tool", "Grab and move.", kglPanIcon()};
    const Tool box{4, "Zoom Box", "Zoom in on a zoom box", kglZoomBoxIcon()};
    const Tool inX{9, "Zoom In X", "Zoom in on the X-Axis", kglZoomIcon('X', true)};
    const Tool outX{7, "Zoom Out X", "Zoom out on the X-Axis", kglZoomIcon('X', false)};
    const Tool inY{10, "Zoom In Y", "Zoom in on the Y-Axis", kglZoomIcon('Y', true)};
    const Tool outY{8, "Zoom Out Y", "Zoom out on the Y-Axis", kglZoomIcon('Y', false)};
    std::vector<Tool> tools = timePlot ? std::vector<Tool>{picker, pan, box, inX, outX, inY, outY}
                                       : std::vector<Tool>{picker, pan, inY, outY};
    // Adjacent radio tools form one group in which a single tool is pressed; the separator that
    // follows ends the group.
    for (const Tool& tool : tools)
        toolbar->AddRadioTool(toolbar->GetId() + tool.index, tool.label, tool.icon, wxNullBitmap,
                              tool.help);
    toolbar->AddSeparator();
    if (!timePlot)
        toolbar->AddSeparator();
    toolbar->AddTool(kgl_wxPlotBase::kSaveId, "Save", kglSaveIcon(), "Save to JPEG");
    toolbar->AddTool(kgl_wxPlotBase::kPrintId, "Print", kglPrintIcon(), "Print");
    toolbar->AddTool(saveDataId, "Save", kglSaveDataIcon(), "Save data to file");
    toolbar->Realize();
    // The picker starts as the pressed tool. This comes after Realize, when the tools are in
    // place.
    toolbar->ToggleTool(toolbar->GetId() + kgl_wxMouseToolBar::kPickerIndex, true);
}

void SweepViews::CreateVoltammogramGLView()
{
    m_VoltammogramGLPlot = new kgl_wxXYPlot(m_QuadSplitter, ID_VoltammogramGLPlot, "kgl_wxXYPlot");
    AddTraceTools(m_VoltammogramGLPlot, ID_SaveVoltammogramToTsv, false);
    kgl_wxGLCanvas* canvas = m_VoltammogramGLPlot->canvas;
    canvas->SetContextMenu(nullptr);
    m_VoltammogramGLPlot->SetPlotAxisTitle("Voltage");
    m_VoltammogramGLPlot->SetPlotAxisUnits("V");
    SetAxisRange(m_VoltammogramGLPlot->xAxis, -0.4, 1.4);
    m_VoltammogramGLPlot->SetPlotValueAxisTitle("Current");
    m_VoltammogramGLPlot->SetPlotValueAxisUnits("nA");
    SetAxisRange(m_VoltammogramGLPlot->valueAxis, -500.0, 1500.0);
    // Axis and view box are set separately and must agree: -0.4 to 1.4 in x and -500 to 1500 in y.
    canvas->viewport.viewBox.min.x = -0.4f;
    canvas->viewport.viewBox.max.x = 1.4f;
    canvas->viewport.UpdateScale();
    canvas->viewport.viewBox.min.y = -500.0f;
    canvas->viewport.viewBox.max.y = 1500.0f;
    canvas->viewport.UpdateScale();
    canvas->SetReadouts(true, true);

    // The two lines belong to the display, which fills them for the current sweep; the canvas
    // merely draws them.
    kglGradientLine& forward = m_Display.GetForwardLine();
    kglGradientLine& reverse = m_Display.GetReverseLine();
    canvas->AddRenderable(&forward);
    canvas->AddRenderable(&reverse);
    canvas->SetClearColor(kWhite);
    canvas->Refresh(false);
    forward.SetColor(kBlack);
    reverse.SetColor(kDarkGreen);
    for (kglGradientLine* trace : {&forward, &reverse}) {
        trace->drawPoints = false;
        trace->Invalidate();
        trace->lineWidth = 3.0;
    }

    m_VoltageCursorLine.SetColor(kRed);
    m_VoltageCursorLine.lineWidth = 3.0;
    SetNotifyTarget(m_VoltageCursorLine, ID_VoltageCursorLine);
    SetUpPair(m_CursorsX, kRed, kglColor(1.0f, 0.0f, 0.0f, 0.15f), ID_CursorX1Line,
              ID_CursorX2Line);
    SetUpPair(m_CursorsY, kGreen, kglColor(0.0f, 1.0f, 0.0f, 0.15f), ID_CursorY1Line,
              ID_CursorY2Line);
    // Each label starts at its pair's second cursor, 0.8 in x and 5 in y, the positions given in
    // the constructor.
    SetUpLabel(*m_CursorsX.Label(), kDarkRed, kglTranslation(0.8f, 0.0f, 0.0f), canvas);
    SetUpLabel(*m_CursorsY.Label(), kDarkGreen, kglTranslation(0.0f, 5.0f, 0.0f), canvas);

    for (kglRenderableObject* object : std::initializer_list<kglRenderableObject*>{
             &m_CursorsX.First(), &m_CursorsX.Second(), &m_CursorsX.Band(), &m_CursorsY.First(),
             &m_CursorsY.Second(), &m_CursorsY.Band(), m_CursorsX.Label(), m_CursorsY.Label(),
             &m_VoltageCursorLine})
        canvas->AddRenderable(object);
}

void SweepViews::CreateCurrentTimeView()
{
    m_CurrentPanel = new wxPanel(m_Notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_CurrentPlot = new kgl_wxXYPlot(m_CurrentPanel, wxID_ANY, "kgl_wxXYPlot");
    kgl_wxGLCanvas* canvas = m_CurrentPlot->canvas;
    canvas->SetContextMenu(nullptr);
    AddTraceTools(m_CurrentPlot, ID_SaveTimePlotToTsv, false);

    SetUpPair(m_CursorsI, kGreen, kglColor(0.0f, 1.0f, 0.0f, 0.15f), ID_CursorI1Line,
              ID_CursorI2Line);
    SetUpLabel(*m_CursorsI.Label(), kDarkGreen, kglTranslation(0.0f, 10.0f, 0.0f), canvas);
    SetUpPair(m_CursorsT, kBlue, kglColor(0.0f, 0.0f, 1.0f, 0.15f), ID_CursorT1Line,
              ID_CursorT2Line);
    SetUpLabel(*m_CursorsT.Label(), kDarkBlue, kglTranslation(10.0f, 0.0f, 0.0f), canvas);

    kglGradientLine& trace = m_Display.GetTrace();
    trace.SetColor(kRed);
    m_CurrentTraceB.SetColor(kRed);
    SetUpPair(m_InjectMarkers, kBlack, kglColor(0.55f, 0.0f, 0.0f, 0.66f), ID_InjectStartLine,
              ID_InjectEndLine);
    // These lines get colours but no id or handler, unlike the pairs set up above: the pair was
    // made fixed in the constructor, and ShowStimMarkers places it.
    m_StimMarkers.First().SetColor(kBlack);
    m_StimMarkers.Second().SetColor(kBlack);
    m_StimMarkers.Band().SetColor(kglColor(0.65f, 0.65f, 0.0f, 0.66f));
    // Both pairs are on the canvas from the start but hidden, so showing them later needs no
    // change to the list of drawn objects.
    m_InjectMarkers.SetShown(false);
    m_StimMarkers.SetShown(false);

    for (kglRenderableObject* object : std::initializer_list<kglRenderableObject*>{
             &trace, &m_CurrentTraceB, &m_CursorsI.First(), &m_CursorsI.Second(),
             &m_CursorsT.First(), &m_CursorsT.Second(), &m_CursorsI.Band(), &m_CursorsT.Band(),
             m_CursorsI.Label(), m_CursorsT.Label(), &m_InjectMarkers.First(),
             &m_InjectMarkers.Second(), &m_InjectMarkers.Band(), &m_StimMarkers.First(),
             &m_StimMarkers.Second(), &m_StimMarkers.Band()})
        canvas->AddRenderable(object);

    m_CurrentMenu = std::make_unique<kwxBlankMenu>();
    m_CurrentMenu->Append(ID_AddAnnotationTimePlot, "Add Annotation", "Adds an annotation");
    canvas->SetContextMenu(m_CurrentMenu.get());

    m_CurrentAnnotations.Transform().translation = kglTranslation(0.0f, 0.0f, 1010.0f);
    m_CurrentAnnotations.Transform().Update();
    m_CurrentAnnotations.SetViewport(&canvas->viewport);
    m_CurrentAnnotations.SetColor(kBlack);
    canvas->AddRenderable(&m_CurrentAnnotations);

    m_CurrentPlot->SetPlotAxisTitle("Time");
    m_CurrentPlot->SetPlotAxisUnits("s");
    // The quarter pane is narrow: its times need the strip's whole width.
    m_CurrentPlot->xAxis->SetControlsBelowLabels(true);
    m_CurrentPlot->SetPlotValueAxisTitle("Current");
    m_CurrentPlot->SetPlotValueAxisUnits("na");

    sizer->Add(m_CurrentPlot, 1, wxEXPAND | wxALL, 3);
    m_CurrentPanel->SetSizer(sizer);
}

void SweepViews::CreateTimeCurrentPage()
{
    m_TimeCurrentPlot = new kgl_wxTimePlot(m_Notebook, wxID_ANY, "kgl_wxTimePlot");
    AddTraceTools(m_TimeCurrentPlot, ID_SaveTvsIToTsv, true);
    // The trace is a current over time, as on the current-versus-time plot.
    m_TimeCurrentPlot->SetPlotValueAxisTitle("Current");
    m_TimeCurrentPlot->SetPlotValueAxisUnits("nA");
    m_TimeCurrentMarker.SetColor(kRed);
    m_TimeCurrentPlot->canvas->AddRenderable(&m_TimeCurrentMarker);
    m_TimeCurrentPlot->canvas->AddRenderable(&m_FileTrace);
    // With no data yet, empty arrays give the page its starting range on both axes. This must
    // follow the creation of the plot, because FitTimeCurrentPlot returns at once without one.
    FitTimeCurrentPlot(ComplexArray(), ComplexArray());
}
