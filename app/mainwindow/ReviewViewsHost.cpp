/*
 * Moves the review's display state between the sweep views and a SessionState, and passes review
 * events, such as an opened experiment or a new current time, on to the plots and panels that show
 * them. CaptureViewState reads the views through BoxOf, ValuesOf and ViewOf. ApplyViewState writes
 * them back through ApplyBox, ApplyView and the cursor pairs, limited by how many session items
 * were read. The class holds nothing but a reference to the SweepViews, which must therefore
 * outlive it. Plots, plotters and the time panel may be null; they are then skipped or recorded
 * with default values.
 */
#include "app/mainwindow/ReviewViewsHost.h"

#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "widgets/wx_rzHighTimeControlPanel.h"
#include "widgets/wx_rzHighTimeScrollbar.h"

#include <wx/combobox.h>

#include <algorithm>
#include <cmath>

namespace {

std::array<double, 2> ValuesOf(const CursorPair& pair)
{
    return {pair.GetFirst(), pair.GetSecond()};
}

// Null stands for a missing plot as well as for one without a canvas, so callers need a single
// test. The pointer leads into the canvas and must not be kept longer than the canvas lives.
kglViewport* ViewportOf(kgl_wxPlotBase* plot)
{
    return (plot != nullptr && plot->canvas != nullptr) ? &plot->canvas->GetViewport() : nullptr;
}

SessionViewBox BoxOf(kgl_wxPlotBase* plot)
{
    // Without a viewport this default-constructed box is what gets returned, so a capture still
    // has a value to store for a missing plot.
    SessionViewBox box;
    if (kglViewport* viewport = ViewportOf(plot)) {
        const kglBox& view = viewport->viewBox;
        box.minimum = {view.min.x, view.min.y, view.min.z};
        box.maximum = {view.max.x, view.max.y, view.max.z};
    }
    return box;
}

bool Finite(const SessionViewBox& box)
{
    // One NaN or infinity among the six coordinates rejects the whole box, because ApplyBox writes
    // all six together.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(box.minimum[size_t(i)]) || !std::isfinite(box.maximum[size_t(i)]))
            return false;
    }
    return true;
}

// A damaged box would make the plot unusable: it is left as it is.
void ApplyBox(kgl_wxPlotBase* plot, const SessionViewBox& box, bool rescale)
{
    kglViewport* viewport = ViewportOf(plot);
    if (viewport == nullptr || !Finite(box))
        return;
    viewport->viewBox = kglBox(box.minimum[0], box.minimum[1], box.minimum[2], box.maximum[0],
                               box.maximum[1], box.maximum[2]);
    // Of the boxes ApplyViewState restores, only the intensity plot's asks for a new scale; the
    // others are set and redrawn without it.
    if (rescale)
        viewport->UpdateScale();
    viewport->RefreshCanvas();
    // The plot's axes follow the canvas's notification.
    plot->canvas->PostChanged();
}

SessionPlotterView ViewOf(DefaultPlotter* plotter, const std::vector<ComplexPlottableLine*>& lines,
                          int ringSize)
{
    SessionPlotterView view;
    if (plotter != nullptr) {
        const PlotViewport viewport = plotter->GetViewport();
        view.top = viewport.top;
        view.left = viewport.left;
        view.height = viewport.height;
        view.width = viewport.width;
    }
    // The list gets one flag per ring slot whatever the number of lines, and slots without a line
    // count as enabled. With ringSize 5 and three lines of which the second is switched off, the
    // result is 1, 0, 1, 1, 1. ringSize must not be negative, since it is cast to an unsigned
    // size.
    view.lineEnabled.assign(size_t(ringSize), 1);
    for (int i = 0; i < ringSize && i < int(lines.size()); ++i)
        view.lineEnabled[size_t(i)] =
            (lines[size_t(i)] != nullptr && !lines[size_t(i)]->IsEnabled()) ? 0 : 1;
    return view;
}

// The viewport and the line flags are restored independently: a view with a non-finite number or a
// height or width of zero or less is refused, yet its line flags still take effect.
void ApplyView(DefaultPlotter* plotter, const std::vector<ComplexPlottableLine*>& lines,
               const SessionPlotterView& view)
{
    if (plotter != nullptr && std::isfinite(view.top) && std::isfinite(view.left)
        && std::isfinite(view.height) && std::isfinite(view.width) && view.height > 0
        && view.width > 0) {
        // Starting from the plotter's present viewport keeps the fields a session does not store.
        // This is a local copy, so nothing changes on the plotter until SetViewport.
        PlotViewport viewport = plotter->GetViewport();
        viewport.SetTop(view.top);
        viewport.SetLeft(view.left);
        viewport.SetHeight(view.height);
        viewport.SetWidth(view.width);
        // LayoutReviewDisplay sets keepRight on these same plotters, and the copy taken above
        // would carry it into the restored view.
        viewport.keepRight = false;
        viewport.keepBottom = false;
        plotter->SetViewport(viewport);
    }
    // The shorter list sets the limit. Lines beyond the stored flags keep their present state, and
    // surplus flags are ignored.
    for (size_t i = 0; i < lines.size() && i < view.lineEnabled.size(); ++i) {
        if (lines[i] != nullptr)
            lines[i]->SetEnabled(view.lineEnabled[i] != 0);
    }
}

// Index i here is line i of the views, which is what lets ViewOf and ApplyView pair it with
// lineEnabled[i]. Null entries are kept so that the numbering does not shift. The list is built
// anew for each use and therefore follows the current line count.
std::vector<ComplexPlottableLine*> Lines(SweepViews& views, bool secondary)
{
    std::vector<ComplexPlottableLine*> lines;
    for (int i = 0; i < views.GetLineCount(); ++i)
        lines.push_back(secondary ? views.GetSecondaryLine(i) : views.GetVoltammogramLine(i));
    return lines;
}

// The drawing-mode choice of the 3-D page from a primitive code (0 points,
// 1 lines, 7 quads); any other code draws points.
int SurfaceModeOf(int primitive)
{
    return primitive == 1 ? 1 : (primitive == 7 ? 2 : 0);
}

} // namespace

bool ReviewViewsHost::ResizeRing(int slots)
{
    // A file's sweeps take the ring: live work gets its ranges back after the review.
    m_Views.KeepLiveRanges();
    m_Views.SetSweepCount(slots);
    return true;
}

// Both pointers are written without a check, so the caller must pass valid ones.
bool ReviewViewsHost::GetBackgroundMarkers(double* start, double* end) const
{
    const SweepViews::BackgroundSlots slots = m_Views.GetBackgroundMarkerSlots();
    *start = slots.start;
    *end = slots.end;
    return true;
}

void ReviewViewsHost::RescaleColourPlot()
{
    m_Views.RescaleColourPlot();
}

void ReviewViewsHost::OnExperimentOpened(ExperimentDatabase*, const rzHighTime& origin,
                                         const rzHighTime&, const rzHighTime&)
{
    for (kglExperimentAnnotationGroup* group :
         {&m_Views.GetIntensityAnnotations(), &m_Views.GetCurrentAnnotations()}) {
        // The origin is set before the group is shown, so annotations do not appear placed by the
        // previous experiment's origin.
        group->SetTimeOrigin(origin);
        group->Show();
    }
}

void ReviewViewsHost::OnExperimentClosed()
{
    m_Views.GetIntensityAnnotations().Hide();
    m_Views.GetCurrentAnnotations().Hide();
    if (wx_rzHighTimeControlPanel* panel = m_Views.GetTimeControlPanel())
        panel->Enable(false);
}

void ReviewViewsHost::SetAnnotationTimeOrigin(const rzHighTime& origin)
{
    m_Views.GetIntensityAnnotations().SetTimeOrigin(origin);
    m_Views.GetCurrentAnnotations().SetTimeOrigin(origin);
}

// The start doubles as the reference time, and one span serves for both paging and stepping. This
// is also where a panel disabled by OnExperimentClosed can be enabled again.
void ReviewViewsHost::ShowReviewTime(const rzHighTime& start, const rzHighTime& end,
                                     double spanSeconds, bool enabled)
{
    wx_rzHighTimeControlPanel* panel = m_Views.GetTimeControlPanel();
    if (panel == nullptr)
        return;
    panel->SetReferenceTime(start);
    panel->Enable(enabled);
    panel->SetStartTime(start);
    panel->SetEndTime(end);
    panel->SetPageSpan(spanSeconds);
    panel->SetStepSpan(spanSeconds);
}

void ReviewViewsHost::ShowCurrentReviewTime(const rzHighTime& time)
{
    if (wx_rzHighTimeControlPanel* panel = m_Views.GetTimeControlPanel())
        panel->SetCurrentTime(time);
}

// On false, *time is left untouched, so the caller must test the result before using it.
bool ReviewViewsHost::GetTimeDisplayTime(rzHighTime* time) const
{
    wx_rzHighTimeControlPanel* panel = m_Views.GetTimeControlPanel();
    if (panel == nullptr || panel->GetScrollbar() == nullptr)
        return false;
    *time = panel->GetScrollbar()->GetTime();
    return true;
}

// The axis is made twice as long as the distance from low to high. With low -0.4 and high 1.3 the
// distance is 1.7, so top is -0.4 + 3.4 = 3.0. The intensity plot uses this range vertically, the
// two line plotters horizontally.
void ReviewViewsHost::LayoutReviewDisplay(double low, double high, double spanSeconds)
{
    const double top = low + 2.0 * (high - low);
    if (kglViewport* colour = ViewportOf(m_Views.GetIntensityPlot())) {
        colour->SetYRange(low, top);
        // A negative span means that no new duration is given, and the plot keeps its present X
        // range.
        if (spanSeconds >= 0.0)
            colour->SetXRange(0.0, spanSeconds);
        colour->UpdateScale();
        colour->RefreshCanvas();
    }
    for (DefaultPlotter* plotter :
         {m_Views.GetVoltammogramPlotter(), m_Views.GetSecondaryPlotter()}) {
        if (plotter == nullptr)
            continue;
        PlotViewport viewport = plotter->GetViewport();
        viewport.SetLeft(low);
        viewport.keepRight = true;
        viewport.SetRight(top);
        plotter->SetViewport(viewport);
    }
}

// Changes the X range alone; the Y range stays as the user or a session left it.
void ReviewViewsHost::SetVoltammogramRange(double low, double turn)
{
    if (kglViewport* viewport = ViewportOf(m_Views.GetVoltammogramGLPlot())) {
        viewport->SetXRange(low, turn);
        viewport->UpdateScale();
        viewport->RefreshCanvas();
    }
}

void ReviewViewsHost::OnFileTraceReady(const ComplexArray& times, const ComplexArray& currents)
{
    m_Views.ShowFileTrace(times, currents);
}

// s.ringSize is read here, not written, and must be set beforehand because it sizes the line flags
// of both plotters. s.voltageLine is not written here either, although ApplyViewState reads it.
void ReviewViewsHost::CaptureViewState(SessionState& s)
{
    const kglGradientColor& gradient = m_Views.GetColorGradient();
    // Without clearing, a second capture into the same state would append its stops to the old
    // ones.
    s.gradient.clear();
    for (uint32_t i = 0; i < gradient.GetStopCount(); ++i) {
        const kgl_gradient_color_t stop = gradient.stops.Get(i);
        s.gradient.push_back({stop.position, stop.red, stop.green, stop.blue, stop.alpha});
    }
    // The marker values and the marker line positions are stored separately. ApplyViewState moves
    // the lines from the second pair and does not read the first.
    s.backgroundStartMarker = float(m_Views.GetBackgroundStart());
    s.backgroundEndMarker = float(m_Views.GetBackgroundEnd());
    s.backgroundStartLine = float(m_Views.GetBackgroundMarkers().GetFirst());
    s.backgroundEndLine = float(m_Views.GetBackgroundMarkers().GetSecond());
    s.colourBox = BoxOf(m_Views.GetIntensityPlot());
    s.timeLine = float(m_Views.GetTimeLineSeconds());
    s.currentIndex = m_Views.GetCurrentIndex();
    s.voltammogramBox = BoxOf(m_Views.GetVoltammogramGLPlot());
    s.voltammogramY = ValuesOf(m_Views.GetVoltammogramCursorsY());
    s.voltammogramX = ValuesOf(m_Views.GetVoltammogramCursorsX());
    s.currentBox = BoxOf(m_Views.GetCurrentPlot());
    s.currentT = ValuesOf(m_Views.GetCurrentCursorsT());
    s.currentI = ValuesOf(m_Views.GetCurrentCursorsI());
    s.plotter = ViewOf(m_Views.GetVoltammogramPlotter(), Lines(m_Views, false), s.ringSize);
    s.secondaryPlotter = ViewOf(m_Views.GetSecondaryPlotter(), Lines(m_Views, true), s.ringSize);
    s.surfaceBox = BoxOf(m_Views.GetSurfacePlot());
    const kglTransform& rotation = m_Views.GetSurfaceRotationGroup().Transform();
    // The rotation is stored as its full matrix of 16 values. ApplyViewState copies the whole of
    // s.rotation back, so its length has to stay equal to the matrix's.
    std::copy(rotation.matrix, rotation.matrix + 16, s.rotation.begin());
    s.surfacePrimitive = int32_t(m_Views.GetSurface3D().stripPrimitive);
    const kglScale& scale = m_Views.GetSurface3D().Transform().scale;
    s.surfaceScale = {scale.x, scale.y, scale.z};
    s.traceBox = BoxOf(m_Views.GetTimeCurrentPlot());
}

// Session items count as read in order, so a block runs when itemsRead has reached its number.
// With itemsRead 20, the gradient, background lines, intensity box, voltage line and time line are
// restored, while everything from item 21 on keeps its present state.
void ReviewViewsHost::ApplyViewState(const SessionState& s, int itemsRead)
{
    const auto has = [itemsRead](int item) { return itemsRead >= item; };
    // A session without stops leaves the present gradient in place instead of emptying it.
    if (has(16) && !s.gradient.empty()) {
        kglGradientColor gradient;
        for (const SessionGradientStop& stop : s.gradient)
            gradient.AddStop(stop.position, kglColor(stop.red, stop.green, stop.blue, stop.alpha));
        // The stops are collected and sorted in a temporary gradient, so the one in use is
        // replaced in a single step and does not depend on the stored order.
        gradient.SortStops();
        CopyFrom(m_Views.GetColorGradient().stops, gradient.stops);
        // The surfaces' colours come from the gradient.
        m_Views.GetProcessor().InvalidateAllSurfaceStrips();
        m_Views.RequestRepaint(SweepViewHost::kColourCanvas | SweepViewHost::kSurfaceCanvas);
    }
    if (has(13))
        m_Views.GetBackgroundMarkers().Move(s.backgroundStartLine, s.backgroundEndLine);
    if (has(17))
        ApplyBox(m_Views.GetIntensityPlot(), s.colourBox, true);
    if (has(18))
        m_Views.MoveVoltageLine(s.voltageLine);
    // The line position and the sweep index share one item, so they are restored together or not
    // at all.
    if (has(20)) {
        m_Views.MoveTimeLine(s.timeLine);
        m_Views.SetCurrentIndex(s.currentIndex);
    }
    if (has(21))
        ApplyBox(m_Views.GetVoltammogramGLPlot(), s.voltammogramBox, false);
    const auto setPair = [](CursorPair& pair, const std::array<double, 2>& v) {
        pair.Move(v[0], v[1]);
    };
    if (has(22))
        setPair(m_Views.GetVoltammogramCursorsY(), s.voltammogramY);
    if (has(23))
        setPair(m_Views.GetVoltammogramCursorsX(), s.voltammogramX);
    if (has(24))
        ApplyBox(m_Views.GetCurrentPlot(), s.currentBox, false);
    if (has(25))
        setPair(m_Views.GetCurrentCursorsT(), s.currentT);
    if (has(26))
        setPair(m_Views.GetCurrentCursorsI(), s.currentI);
    if (has(27))
        ApplyView(m_Views.GetVoltammogramPlotter(), Lines(m_Views, false), s.plotter);
    if (has(28))
        ApplyView(m_Views.GetSecondaryPlotter(), Lines(m_Views, true), s.secondaryPlotter);
    if (has(29))
        ApplyBox(m_Views.GetSurfacePlot(), s.surfaceBox, false);
    // Only the three primitives of the drawing-mode choice reach the surface.
    if (has(30) && std::all_of(s.rotation.begin(), s.rotation.end(), [](float v) {
            return std::isfinite(v);
        })) {
        // As the rotation tool turns it: the matrix itself, not its parts.
        kglTransform& rotation = m_Views.GetSurfaceRotationGroup().Transform();
        std::copy(s.rotation.begin(), s.rotation.end(), rotation.matrix);
        // Marks the matrix just written as current, so that it is used as it stands.
        rotation.matrixValid = true;
    }
    if (has(31)) {
        // The session stores the drawing primitive, while ShowSurfaceMode takes the position of
        // the choice: a stored 7 becomes mode 2.
        const int mode = SurfaceModeOf(s.surfacePrimitive);
        m_Views.ShowSurfaceMode(mode);
    }
    if (has(32) && std::all_of(s.surfaceScale.begin(), s.surfaceScale.end(), [](float v) {
            return std::isfinite(v);
        })) {
        kglTransform& transform = m_Views.GetSurface3D().Transform();
        transform.scale.x = s.surfaceScale[0];
        transform.scale.y = s.surfaceScale[1];
        transform.scale.z = s.surfaceScale[2];
        // The scale is one of the transform's parts, unlike the matrix written for the rotation,
        // so Update has to follow. It runs once, after all three axes are in place.
        transform.Update();
    }
    // The page is shown even if ApplyBox refused the stored box; the plot then appears with the
    // box it had.
    if (has(35)) {
        ApplyBox(m_Views.GetTimeCurrentPlot(), s.traceBox, false);
        m_Views.ShowTimeCurrentView();
    }
}
