/*
 * Keeps the real parts of x and y values and turns them into runs of pixels, bounds or a CSV file.
 * The setters store values under the data mutex, then set m_dirty and call NoteChange. Draw and
 * DrawQuickly go through EnsurePixels, which rebuilds the kept pixels only when the data, view,
 * cull area or need for point marks has changed. Lines share equal x values through a weak pointer
 * with its own mutex, taken while the data mutex is held. The kept pixels lie outside the data
 * mutex, so drawing and ReleaseDrawingCache belong on one thread. The grid draws from the viewport
 * alone.
 */
#include "plotting/plot2d/ComplexPlottableLine.h"

#include "plotting/plot2d/PlotLineGeometry.h"
#include "plotting/plot2d/PlotRaster.h"
#include "plotting/plot2d/PlotScaling.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "storage/files/ReplacingFileWriter.h"
#include "widgets/UserMessages.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

// Real part of element i, read in place when the elements lie in order.
class RealReader
{
public:
    // Holds a reference and a raw pointer into the array, so the array must outlive the reader and
    // keep its storage while it is read. Indexes are not checked here.
    explicit RealReader(const ComplexArray& a) : m_array(a), m_data(a.Data()) {}
    double operator[](uint32_t i) const { return m_data ? m_data[i].re : m_array.Get(i).re; }

private:
    const ComplexArray& m_array;
    const Complex* m_data;
};

using plot_line_values_detail::SameBits;

// True when values equals the real parts of a from `from` on, bit for bit.
bool HoldsRealParts(const std::vector<double>& values, const ComplexArray& a, uint32_t from,
                    uint32_t n)
{
    // The size test comes first: it rejects most changed axes cheaply and keeps values[i] within
    // range. Comparing bits lets a NaN match the same NaN, which == would refuse, so an axis with
    // gaps can be recognised too.
    if (values.size() != n)
        return false;
    const RealReader re(a);
    for (uint32_t i = 0; i < n; ++i)
        if (!SameBits(values[i], re[from + i]))
            return false;
    return true;
}

// Lines of one window mostly plot against one potential axis: the x values
// stored last are offered to the next line given the same values.
std::mutex g_sharedXMutex;
// Weak, so this pointer does not keep an axis alive: the values go when the last line holding them
// lets go. Guarded by g_sharedXMutex.
std::weak_ptr<const std::vector<double>> g_sharedX;

// Xs() returns a reference, so a line without x values needs an empty vector that outlives the
// call.
const std::vector<double> kNoValues;

template <class T>
bool FiniteRange(const T* a, size_t n, double& lo, double& hi)
{
    // Starting from an inverted range makes "nothing finite" show up as lo > hi: the result is
    // then false and both outputs are left infinite, so callers must replace them. For 3, NaN, -1
    // the result is lo = -1, hi = 3.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (size_t i = 0; i < n; ++i) {
        const double v = double(a[i]);
        if (!std::isfinite(v))
            continue;
        if (v < lo)
            lo = v;
        // Not an else: the first finite value has to set both ends.
        if (v > hi)
            hi = v;
    }
    return lo <= hi;
}

// Numbers in data files are written in the C locale, whatever the user's.
class CNumericLocale
{
public:
    // uselocale changes the calling thread only, so other threads keep formatting in the user's
    // locale. When newlocale fails, m_c is null and the thread's locale stays as it was.
    CNumericLocale() : m_c(newlocale(LC_NUMERIC_MASK, "C", nullptr))
    {
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumericLocale()
    {
        if (m_c) {
            // The previous locale goes back first: a locale must not be freed while the thread
            // still uses it.
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    // A copy would restore and free the same locale twice.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_c;
    locale_t m_previous = nullptr;
};

// Scratch pixels of the GUI thread's drawing: a line keeps its own packed.
std::vector<wxPoint>& ScratchPixels()
{
    // One buffer per thread, which keeps its capacity from line to line. Its contents last only
    // until the next use on that thread, so a caller fills it and finishes with it before another
    // line is computed or drawn.
    thread_local std::vector<wxPoint> pixels;
    return pixels;
}

} // namespace

ComplexPlottableLine::ComplexPlottableLine()
{
    m_penSwatch = true;
    m_brushSwatch = true;
    m_pen = *wxBLACK_PEN;
    m_brush = *wxBLACK_BRUSH;
    m_colour = *wxBLACK;
    m_autoscale = true;
}

ComplexPlottableLine::~ComplexPlottableLine()
{
    // The line owns its menu; deleting null does nothing when no menu was ever asked for.
    delete m_legendMenu;
    m_legendMenu = nullptr;
}

wxMenu* ComplexPlottableLine::GetLegendMenu() const
{
    if (m_legendMenu == nullptr) {
        auto* menu = new wxMenu();
        menu->Append(ID_SAVE_CSV, "Save CSV", "Save currently displayed values as CSV");
        // The labels name the action a click will take, from the flags at this moment. Later
        // changes reach the menu through ShowLines and ShowPoints, which relabel it only once it
        // exists.
        menu->Append(ID_TOGGLE_LINES, m_showLines ? "Hide Lines" : "Show Lines",
                     "Show connecting lines of the points.");
        menu->Append(ID_TOGGLE_POINTS, m_showPoints ? "Hide Points" : "Show Points",
                     "Show points that make up the line.");
        const_cast<ComplexPlottableLine*>(this)->m_legendMenu = menu;
    }
    return m_legendMenu;
}

const ComplexPlottableLine::Values& ComplexPlottableLine::Xs() const
{
    return m_xs ? *m_xs : kNoValues;
}

bool ComplexPlottableLine::SharesXValuesWith(const ComplexPlottableLine& other) const
{
    // Two lines without x values both hold null, which does not count as sharing.
    return m_xs != nullptr && m_xs == other.m_xs;
}

// Tries the cheapest way first: keep the line's own copy if it is equal, else adopt the shared
// one, else make a new copy and offer it to later lines. Reads elements from to from + n - 1 of x,
// which must exist. The caller holds the data lock.
void ComplexPlottableLine::StoreX(const ComplexArray& x, uint32_t from, uint32_t n)
{
    // Keeping the pointer for equal values also keeps the sharing alive when the same axis is
    // given again with new y values.
    if (m_xs && HoldsRealParts(*m_xs, x, from, n))
        return;
    // An emptied line holds no x values: made the shared copy, an empty one would
    // have the next line given the axis make a copy of its own.
    if (n == 0) {
        m_xs.reset();
        return;
    }
    // Held while the copy is made as well, so two threads given the same new axis end up with one
    // copy between them.
    std::lock_guard<std::mutex> lock(g_sharedXMutex);
    // The strong reference keeps the values from being freed during the comparison, should their
    // last line drop them meanwhile.
    std::shared_ptr<const Values> shared = g_sharedX.lock();
    if (shared && HoldsRealParts(*shared, x, from, n)) {
        m_xs = std::move(shared);
        return;
    }
    // A new block rather than writing into *m_xs, which other lines may still be reading under
    // their own data locks.
    auto values = std::make_shared<Values>(n);
    const RealReader re(x);
    for (uint32_t i = 0; i < n; ++i)
        (*values)[i] = re[from + i];
    m_xs = values;
    g_sharedX = m_xs;
}

void ComplexPlottableLine::StoreXAndFitY(const ComplexArray& x, uint32_t n)
{
    // With 10 x values and n = 4, elements 6 to 9 are kept. With fewer x values than y values all
    // of them are kept, and the drawing takes the smaller of the two counts.
    const uint32_t nx = x.GetCount();
    if (nx > n)
        StoreX(x, nx - n, n);
    else
        StoreX(x, 0, nx);
}

void ComplexPlottableLine::SetData(const ComplexArray& x, const ComplexArray& y)
{
    rzMutexLocker lock(m_dataMutex);
    const uint32_t n = y.GetCount();
    StoreXAndFitY(x, n);
    const RealReader re(y);
    m_ys.Assign(n, [&re](uint32_t i) { return re[i]; });
    m_dirty = true;
    NoteChange();
}

template <class Y>
void ComplexPlottableLine::SetDataOf(const ComplexArray& x, const Y* y, uint32_t count, Keep keep)
{
    rzMutexLocker lock(m_dataMutex);
    // A null y counts as no values whatever count says; StoreX then drops the x values too.
    const uint32_t n = y == nullptr ? 0 : count;
    StoreXAndFitY(x, n);
    if (keep == Keep::InPlace || keep == Keep::InPlaceRounded) {
        // Only floats can be marked as rounded in place, so the overload with that flag must not
        // be compiled for doubles.
        if constexpr (std::is_same_v<Y, float>)
            m_ys.ReadInPlace(y, n, keep == Keep::InPlaceRounded);
        else
            m_ys.ReadInPlace(y, n);
    } else if constexpr (std::is_same_v<Y, double>) {
        // Rounding applies to doubles only; floats given with any copying mode take the branch
        // below.
        if (keep == Keep::Rounded)
            m_ys.AssignRounded(y, n);
        else
            m_ys.Assign(y, n);
    } else {
        // Widening a float to double is exact, so no value changes here.
        m_ys.Assign(n, [y](uint32_t i) { return double(y[i]); });
    }
    m_dirty = true;
    NoteChange();
}

void ComplexPlottableLine::SetData(const ComplexArray& x, const double* y, uint32_t count)
{
    SetDataOf(x, y, count, Keep::Copy);
}

void ComplexPlottableLine::SetData(const ComplexArray& x, const float* y, uint32_t count)
{
    SetDataOf(x, y, count, Keep::Copy);
}

void ComplexPlottableLine::SetDataInPlace(const ComplexArray& x, const float* y, uint32_t count,
                                          bool rounded)
{
    SetDataOf(x, y, count, rounded ? Keep::InPlaceRounded : Keep::InPlace);
}

void ComplexPlottableLine::SetDataInPlace(const ComplexArray& x, const double* y, uint32_t count)
{
    SetDataOf(x, y, count, Keep::InPlace);
}

void ComplexPlottableLine::SetDataForScreen(const ComplexArray& x, const double* y, uint32_t count)
{
    SetDataOf(x, y, count, Keep::Rounded);
}

void ComplexPlottableLine::SetDataComputed(const ComplexArray& x, uint32_t count,
                                           PlotLineValues::Compute compute)
{
    rzMutexLocker lock(m_dataMutex);
    // Tested before compute is moved from: an empty function means a line without points.
    const uint32_t n = compute ? count : 0;
    StoreXAndFitY(x, n);
    m_ys.AssignComputed(n, std::move(compute));
    m_dirty = true;
    NoteChange();
}

void ComplexPlottableLine::SetExactYValues(std::function<std::vector<double>()> exactYValues)
{
    // New data does not clear this function, so it has to answer for the values the line holds at
    // the time of saving, not those it held when it was set.
    m_exactYValues = std::move(exactYValues);
}

void ComplexPlottableLine::ShowLines(bool show)
{
    // The runs are computed whether or not lines are shown, so this switch needs no new pixels.
    m_showLines = show;
    NoteChange();
    if (m_legendMenu)
        m_legendMenu->SetLabel(ID_TOGGLE_LINES, show ? "Hide Lines" : "Show Lines");
}

void ComplexPlottableLine::ShowPoints(bool show)
{
    // Switching points on makes EnsurePixels rebuild if the kept pixels lack them; switching them
    // off leaves the extra marks in place, unused.
    m_showPoints = show;
    NoteChange();
    if (m_legendMenu)
        m_legendMenu->SetLabel(ID_TOGGLE_POINTS, show ? "Hide Points" : "Show Points");
}

void ComplexPlottableLine::PixelRuns::Clear()
{
    pixels.Clear();
    starts.clear();
    gapCircles.clear();
    finitePoints.clear();
}

uint32_t ComplexPlottableLine::PixelRuns::RunEnd(size_t run) const
{
    // The end is exclusive. With starts 0 and 5 and 9 pixels in all, run 0 ends at 5 and the last
    // run at 9.
    return run + 1 < starts.size() ? starts[run + 1] : uint32_t(pixels.GetCount());
}

void ComplexPlottableLine::ReleaseDrawingCache()
{
    // Assigning a fresh object gives up the vectors' storage, which Clear would keep for the next
    // rebuild.
    m_pixels = PixelRuns();
    m_pixelsValid = false;
}

void ComplexPlottableLine::ComputePixels(PixelRuns& out, const PlotViewport& v,
                                         const PlotCullArea& area)
{
    out.Clear();
    std::vector<wxPoint>& pixels = ScratchPixels();
    pixels.clear();
    {
        // Cleared under the data mutex, which SetData holds while it sets it: new
        // data arriving during the rebuild marks the pixels stale again.
        rzMutexLocker lock(m_dataMutex);
        m_dirty = false;
        const size_t n = std::min(Xs().size(), size_t(m_ys.GetCount()));
        // ComputePixelsOf reads point 0 before its loop, so it must not be called without points.
        if (n > 0)
            m_ys.Visit(
                [&](const auto* ys, uint32_t) { ComputePixelsOf(ys, n, pixels, out, v, area); });
    }
    // The scratch pixels belong to this thread, so packing needs no data lock and does not hold up
    // a worker's SetData.
    out.pixels.Pack(pixels);
}

template <class Y>
void ComplexPlottableLine::ComputePixelsOf(const Y* ys, size_t n, std::vector<wxPoint>& pixels,
                                           PixelRuns& out, const PlotViewport& v,
                                           const PlotCullArea& area)
{
    const Values& xs = Xs();
    // One more than n because point 0 is joined to itself and so appears twice.
    pixels.reserve(n + 1);
    // What BuildLineGeometry gives, without its vectors: a segment joins each
    // finite point to the finite one before it (point 0 to itself), a circle
    // marks each finite point next to a gap. Only what can show is kept: a
    // run (one poly-line) lying wholly beyond one edge of the drawing goes,
    // and so do marks beyond it. A run is kept whole or not at all: the
    // renderer's pixels along a poly-line depend on all of it.
    auto finite = [&](size_t i) { return std::isfinite(xs[i]) && std::isfinite(double(ys[i])); };
    auto pixel = [&](size_t i) { return wxPoint(v.XToPixel(xs[i]), v.YToPixel(double(ys[i]))); };
    // The marks reach 2 pixels from their centre, and the pen's width is added on top: 3 for a
    // one-pixel pen.
    const int markReach = 2 + std::max(m_pen.IsOk() ? m_pen.GetWidth() : 1, 1);
    auto markShows = [&](const wxPoint& p) { return !area.HidesMark(p.x, p.y, markReach); };
    wxPoint low, high; // the open run's box
    bool inRun = false;
    auto closeRun = [&] {
        // The open run is the last one in both vectors, so dropping it means cutting back to its
        // start: with starts 0 and 40 and 55 pixels, 40 pixels and one run remain.
        if (inRun && area.HidesBox(low.x, low.y, high.x, high.y)) {
            pixels.resize(out.starts.back());
            out.starts.pop_back();
        }
        inRun = false;
    };
    bool previousFinite = finite(0);
    wxPoint previous = pixel(0);
    // For five points with only point 2 not finite, the first run holds points 0, 0, 1 and the
    // second points 3, 4, so starts is 0, 3; points 1 and 3 get gap circles. A finite point with
    // gaps on both sides gets no run, but its circle is entered twice.
    for (size_t i = 0; i < n; ++i) {
        const bool currentFinite = finite(i);
        const wxPoint current = pixel(i);
        if (!previousFinite || !currentFinite) {
            if (previousFinite && markShows(previous))
                out.gapCircles.push_back(previous);
            if (currentFinite && markShows(current))
                out.gapCircles.push_back(current);
            closeRun();
        } else {
            // A run opens only at the second of two finite neighbours, so the point before has to
            // be added first; every run thus holds at least two pixels.
            if (!inRun) {
                out.starts.push_back(uint32_t(pixels.size()));
                pixels.push_back(previous);
                low = high = previous;
                inRun = true;
            }
            pixels.push_back(current);
            low.x = std::min(low.x, current.x);
            low.y = std::min(low.y, current.y);
            high.x = std::max(high.x, current.x);
            high.y = std::max(high.y, current.y);
        }
        if (currentFinite && m_showPoints && markShows(current))
            out.finitePoints.push_back(current);
        previousFinite = currentFinite;
        previous = current;
    }
    // The last run has no gap after it to close it, and it may be hidden as well.
    closeRun();
}

PlotCullArea ComplexPlottableLine::CullAreaFor(wxDC& dc) const
{
    // A dashed line split into runs would start its dashes again after each
    // piece left out: it is drawn whole. So is a line drawn where logical
    // pixels are not the device's (a scaled or moved printing context).
    if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_SOLID)
        return PlotCullArea::Everything();
    // Mapping 0 finds a shift and mapping 1 a scale: an origin moved by 10 turns 0 into 10, a
    // scale of 2 turns 1 into 2.
    if (dc.LogicalToDeviceX(0) != 0 || dc.LogicalToDeviceX(1) != 1 || dc.LogicalToDeviceY(0) != 0
        || dc.LogicalToDeviceY(1) != 1)
        return PlotCullArea::Everything();
    const wxSize size = dc.GetSize();
    return PlotCullArea::For(size.x, size.y, m_pen.IsOk() ? m_pen.GetWidth() : 1);
}

void ComplexPlottableLine::EnsurePixels(const PlotCullArea& area, const PlotViewport& v)
{
    // Marks kept but no longer wanted do not force a rebuild; missing ones do. Draw and
    // DrawQuickly share this one set of pixels, so switching between them costs a rebuild only if
    // their areas or views differ.
    if (m_pixelsValid && !m_dirty && m_pixelView.SameView(v)
        && (!m_showPoints || m_pixelsWithPoints) && m_pixelArea == area)
        return;
    ComputePixels(m_pixels, v, area);
    m_pixelView = v;
    m_pixelArea = area;
    m_pixelsWithPoints = m_showPoints;
    m_pixelsValid = true;
}

void ComplexPlottableLine::DrawRuns(wxDC& dc, const std::vector<wxPoint>& pixels)
{
    for (size_t r = 0; r < m_pixels.starts.size(); ++r) {
        const uint32_t begin = m_pixels.starts[r];
        const uint32_t end = m_pixels.RunEnd(r);
        if (end - begin >= 2) {
            dc.DrawLines(int(end - begin), pixels.data() + begin);
            m_strokedSegments += end - begin - 1;
        }
    }
}

void ComplexPlottableLine::Draw(wxDC& dc, const PlotViewport& v)
{
    // This path neither uses nor changes the kept pixels, and the stroked segment count stays that
    // of the last normal Draw.
    if (drawEachSegment) {
        DrawSegmentBySegment(dc, v);
        return;
    }
    m_strokedSegments = 0;
    EnsurePixels(CullAreaFor(dc), v);
    dc.SetPen(m_pen);
    dc.SetBrush(m_brush);
    // The pixels are whole already: smoothing a thousand-point poly-line costs
    // the vector renderer many times what the plain pixels do.
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    const wxAntialiasMode smoothing =
        graphics != nullptr ? graphics->GetAntialiasMode() : wxANTIALIAS_DEFAULT;
    if (graphics != nullptr)
        graphics->SetAntialiasMode(wxANTIALIAS_NONE);
    if (m_showLines) {
        // Unpacked at each paint: if EnsurePixels had nothing to do, the scratch buffer may still
        // hold another line's pixels.
        std::vector<wxPoint>& pixels = ScratchPixels();
        m_pixels.pixels.Unpack(pixels);
        DrawRuns(dc, pixels);
    }
    // Restored before the circles, so they and whatever is drawn later on this context keep their
    // usual smoothing.
    if (graphics != nullptr)
        graphics->SetAntialiasMode(smoothing);
    // Drawn even while lines are hidden. The box is centred on the point: for (10, 20) it starts
    // at (8, 18) and is 4 wide and high.
    for (const wxPoint& c : m_pixels.gapCircles)
        dc.DrawEllipse(c.x - 2, c.y - 2, 4, 4);
    if (m_showPoints)
        for (const wxPoint& p : m_pixels.finitePoints)
            dc.DrawEllipse(p.x - 2, p.y - 2, 4, 4);
}

bool ComplexPlottableLine::DrawQuickly(PlotRaster& raster, const PlotViewport& v)
{
    // Refuses before touching the raster or the kept pixels, so a false result leaves nothing half
    // drawn.
    if (drawEachSegment || !m_pen.IsOk() || m_pen.GetWidth() > 1
        || m_pen.GetStyle() != wxPENSTYLE_SOLID)
        return false;
    EnsurePixels(PlotCullArea::For(raster.GetWidth(), raster.GetHeight(), 1), v);
    const wxColour colour = m_pen.GetColour();
    if (m_showLines) {
        std::vector<wxPoint>& pixels = ScratchPixels();
        m_pixels.pixels.Unpack(pixels);
        for (size_t r = 0; r < m_pixels.starts.size(); ++r) {
            const uint32_t begin = m_pixels.starts[r];
            raster.DrawPolyline(pixels.data() + begin, m_pixels.RunEnd(r) - begin, colour);
        }
    }
    const wxColour fill = m_brush.IsOk() ? m_brush.GetColour() : colour;
    for (const wxPoint& c : m_pixels.gapCircles)
        raster.DrawMark(c, colour, fill);
    if (m_showPoints)
        for (const wxPoint& p : m_pixels.finitePoints)
            raster.DrawMark(p, colour, fill);
    return true;
}

uint64_t ComplexPlottableLine::GetStrokeLoad()
{
    if (!m_showLines)
        return 0;
    rzMutexLocker lock(m_dataMutex);
    return std::min(uint64_t(Xs().size()), uint64_t(m_ys.GetCount()));
}

void ComplexPlottableLine::DrawSegmentBySegment(wxDC& dc, const PlotViewport& v)
{
    dc.SetPen(m_pen);
    dc.SetBrush(m_brush);
    PlotLineGeometry geometry;
    {
        // The lock covers only the computing; the geometry holds its own pixels, so the slow
        // drawing below does not keep a worker waiting in SetData.
        rzMutexLocker lock(m_dataMutex);
        const Values& xs = Xs();
        const size_t n = std::min(xs.size(), size_t(m_ys.GetCount()));
        if (n == 0)
            return;
        const std::vector<double> ys = YValuesUnlocked();
        geometry = BuildLineGeometry(xs.data(), ys.data(), n, v);
    }
    for (const PlotLineGeometry::Segment& s : geometry.segments)
        dc.DrawLine(s.from.x, s.from.y, s.to.x, s.to.y);
    for (const PlotPixel& c : geometry.circles)
        dc.DrawEllipse(c.x - 2, c.y - 2, 4, 4);
}

PlotBounds ComplexPlottableLine::GetBounds()
{
    rzMutexLocker lock(m_dataMutex);
    PlotBounds b;
    // Each axis is measured on its own: an x value counts even if its y is NaN. Without a finite
    // value the infinities FiniteRange leaves are replaced by zero.
    if (!FiniteRange(Xs().data(), Xs().size(), b.left, b.right))
        b.left = b.right = 0.0;
    const YExtent& y = YExtentUnlocked();
    b.bottom = y.range ? y.bottom : 0.0;
    b.top = y.range ? y.top : 0.0;
    m_bounds = b;
    return b;
}

bool ComplexPlottableLine::HasBounds()
{
    rzMutexLocker lock(m_dataMutex);
    // Stricter than the ranges of GetBounds: x = 1, NaN with y = NaN, 2 has a finite range on both
    // axes, yet no point that can be drawn, so this is false.
    return YExtentUnlocked().finitePoint;
}

const ComplexPlottableLine::YExtent& ComplexPlottableLine::YExtentUnlocked()
{
    // Values computed when read are computed once for both questions an
    // autoscale asks of each of thousands of lines.
    const uint64_t change = GetChangeCount();
    // Only computed values reuse the last result. Others are scanned at each call, so y values
    // read in place are seen as their owner last left them.
    if (m_ys.IsComputed() && m_yExtentOfChange == change)
        return m_yExtent;
    const Values& xs = Xs();
    const size_t n = std::min(xs.size(), size_t(m_ys.GetCount()));
    m_ys.Visit([&](const auto* ys, uint32_t count) {
        // The range takes in all y values, also those beyond the last x value; the finite point
        // test below stops at the shorter array.
        m_yExtent.range = FiniteRange(ys, count, m_yExtent.bottom, m_yExtent.top);
        m_yExtent.finitePoint = false;
        for (size_t i = 0; i < n && !m_yExtent.finitePoint; ++i)
            m_yExtent.finitePoint = std::isfinite(xs[i]) && std::isfinite(double(ys[i]));
    });
    m_yExtentOfChange = change;
    return m_yExtent;
}

void ComplexPlottableLine::OnLegendMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_SAVE_CSV:
        SaveCsv();
        break;
    case ID_TOGGLE_POINTS:
        ShowPoints(!m_showPoints);
        if (m_owner)
            m_owner->Update();
        break;
    case ID_TOGGLE_LINES:
        ShowLines(!m_showLines);
        if (m_owner)
            m_owner->Update();
        break;
    default:
        break;
    }
}

void ComplexPlottableLine::SaveCsv()
{
    // The result is empty when the user cancels, and nothing is written then.
    const wxString path = wxFileSelector("Save Data CSV", wxEmptyString, "data.csv", "*.csv",
                                         "*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (path.empty())
        return;
    SaveCsvTo(path);
}

bool ComplexPlottableLine::SaveCsvTo(const wxString& path)
{
    if (WriteCsv(path)) {
        ShowStatusNote(m_owner, wxString::Format("Saved the values of %s to %s", GetName(), path));
        return true;
    }
    ShowUserMessage("Error opening file", "Message", wxOK | wxCENTRE);
    return false;
}

bool ComplexPlottableLine::WriteCsv(const wxString& path)
{
    bool rounded = false;
    {
        rzMutexLocker lock(m_dataMutex);
        // Without a function for the exact values, the rounded ones are saved as they are.
        rounded = m_ys.IsRounded() && m_exactYValues;
    }
    // Taken before the data lock, as its owner takes its own locks first.
    std::vector<double> ys = rounded ? m_exactYValues() : std::vector<double>();
    std::string text;
    {
        CNumericLocale cLocale;
        rzMutexLocker lock(m_dataMutex);
        // Read under the same lock as the x values below, so both come from the same data.
        if (!rounded)
            ys = YValuesUnlocked();
        // One line per x value; a y value past the end reads as zero.
        const Values& xs = Xs();
        // Room to spare: the longest finite "%e" text, such as -1.797693e+308, has 14 characters,
        // so a line takes at most 31 and the closing zero. For x = 0.5 without a y value it reads
        // "5.000000e-01, 0.000000e+00".
        char line[64];
        for (size_t i = 0; i < xs.size(); ++i) {
            const double y = i < ys.size() ? ys[i] : 0.0;
            const int n = std::snprintf(line, sizeof line, "%e, %e\n", xs[i], y);
            // A negative result from snprintf adds nothing to the text.
            text.append(line, size_t(std::max(n, 0)));
        }
    }
    // The old file stays until the new one is whole.
    return fscv::files::ReplaceFileWith(std::string(path.fn_str()), text.data(), text.size());
}

std::vector<double> ComplexPlottableLine::GetXValues()
{
    rzMutexLocker lock(m_dataMutex);
    return Xs();
}

std::vector<double> ComplexPlottableLine::GetYValues()
{
    rzMutexLocker lock(m_dataMutex);
    return YValuesUnlocked();
}

std::vector<double> ComplexPlottableLine::YValuesUnlocked() const
{
    return m_ys.Visit([](const auto* ys, uint32_t n) { return std::vector<double>(ys, ys + n); });
}

bool ComplexPlottableLine::ComputesYValues()
{
    rzMutexLocker lock(m_dataMutex);
    return m_ys.IsComputed();
}

void ComplexPlottableLine::KeepComputedYValues()
{
    rzMutexLocker lock(m_dataMutex);
    // The values themselves stay the same, so neither m_dirty nor the change count moves and the
    // kept pixels remain valid.
    m_ys.KeepComputed();
}

bool ComplexPlottableLine::KeepsYValuesAsFloats()
{
    rzMutexLocker lock(m_dataMutex);
    return m_ys.HoldsFloats();
}

bool ComplexPlottableLine::ReadsYValuesInPlace()
{
    rzMutexLocker lock(m_dataMutex);
    return m_ys.IsInPlace();
}

PlottableGrid::PlottableGrid()
{
    m_pen = wxPen(*wxWHITE, 1, wxPENSTYLE_SHORT_DASH);
    m_autoscale = false;
}

void PlottableGrid::Draw(wxDC& dc, const PlotViewport& v)
{
    dc.SetPen(m_pen);
    for (double t : PlotTickValues(v.right, v.left)) {
        const int px = v.XToPixel(t);
        // A line past the area's last column or row would cross an axis strip.
        if (px < v.pixLeft || px >= v.pixLeft + v.pixWidth)
            continue;
        dc.DrawLine(px, v.pixTop, px, v.pixTop + v.pixHeight);
    }
    for (double t : PlotTickValues(v.top, v.bottom)) {
        const int py = v.YToPixel(t);
        if (py < v.pixTop || py >= v.pixTop + v.pixHeight)
            continue;
        dc.DrawLine(v.pixLeft, py, v.pixLeft + v.pixWidth, py);
    }
}
