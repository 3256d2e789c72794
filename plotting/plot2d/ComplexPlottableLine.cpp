#include "plotting/plot2d/ComplexPlottableLine.h"

#include "plotting/plot2d/PlotLineGeometry.h"
#include "plotting/plot2d/PlotScaling.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "widgets/UserMessages.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>

namespace {

constexpr uint32_t kInitialRoom = 2010;

std::vector<double> RealParts(const ComplexArray& a, uint32_t n)
{
    std::vector<double> values(n);
    for (uint32_t i = 0; i < n; ++i)
        values[i] = a.Get(i).re;
    return values;
}

// Smallest and largest finite real part; false without one.
bool FiniteRange(const ComplexArray& a, double& lo, double& hi)
{
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    const uint32_t n = a.GetCount();
    for (uint32_t i = 0; i < n; ++i) {
        const double v = a.Get(i).re;
        if (!std::isfinite(v))
            continue;
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    return lo <= hi;
}

// Numbers in data files are written in the C locale, whatever the user's.
class CNumericLocale
{
public:
    CNumericLocale() : m_c(newlocale(LC_NUMERIC_MASK, "C", nullptr))
    {
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumericLocale()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_c;
    locale_t m_previous = nullptr;
};

} // namespace

ComplexPlottableLine::ComplexPlottableLine()
{
    m_penSwatch = true;
    m_brushSwatch = true;
    m_pen = *wxBLACK_PEN;
    m_brush = *wxBLACK_BRUSH;
    m_colour = *wxBLACK;
    m_autoscale = true;
    m_x.Reserve(kInitialRoom);
    m_y.Reserve(kInitialRoom);
    m_legendMenu = new wxMenu();
    m_legendMenu->Append(ID_SAVE_CSV, "Save CSV", "Save currently displayed values as CSV");
    m_legendMenu->Append(ID_TOGGLE_LINES, "Hide Lines", "Show connecting lines of the points.");
    m_legendMenu->Append(ID_TOGGLE_POINTS, "Show Points", "Show points that make up the line.");
}

ComplexPlottableLine::~ComplexPlottableLine()
{
    delete m_legendMenu;
    m_legendMenu = nullptr;
}

void ComplexPlottableLine::SetData(const ComplexArray& x, const ComplexArray& y)
{
    rzMutexLocker lock(m_dataMutex);
    m_x = x;
    m_y = y;
    const uint32_t n = m_y.GetCount();
    const uint32_t nx = m_x.GetCount();
    if (nx > n) {
        m_x = m_x.Slice(nx - n, nx);
    } else {
        m_x.Reserve(n + 10);
        m_y.Reserve(n + 10);
    }
    m_dirty = true;
    NoteChange();
}

void ComplexPlottableLine::ShowLines(bool show)
{
    m_showLines = show;
    NoteChange();
    m_legendMenu->SetLabel(ID_TOGGLE_LINES, show ? "Hide Lines" : "Show Lines");
}

void ComplexPlottableLine::ShowPoints(bool show)
{
    m_showPoints = show;
    NoteChange();
    m_legendMenu->SetLabel(ID_TOGGLE_POINTS, show ? "Hide Points" : "Show Points");
}

void ComplexPlottableLine::RebuildPixels(const PlotViewport& v)
{
    m_runs.clear();
    m_gapCircles.clear();
    m_finitePoints.clear();
    // Cleared under the data mutex, which SetData holds while it sets it: new
    // data arriving during the rebuild marks the cache stale again.
    rzMutexLocker lock(m_dataMutex);
    m_dirty = false;
    m_pixelView = v;
    m_pixelsValid = true;
    const uint32_t n = std::min(m_x.GetCount(), m_y.GetCount());
    const std::vector<double> xs = RealParts(m_x, n);
    const std::vector<double> ys = RealParts(m_y, n);
    const PlotLineGeometry geometry = BuildLineGeometry(xs.data(), ys.data(), n, v);
    for (const PlotPixel& c : geometry.circles)
        m_gapCircles.emplace_back(c.x, c.y);
    // Segments come in point order, each joining a point to the one before
    // it; a segment that does not continue the last run starts a new one.
    for (const PlotLineGeometry::Segment& s : geometry.segments) {
        const wxPoint older(s.to.x, s.to.y), newer(s.from.x, s.from.y);
        if (m_runs.empty() || m_runs.back().back() != older)
            m_runs.push_back({older});
        m_runs.back().push_back(newer);
    }
    for (uint32_t i = 0; i < n; ++i)
        if (std::isfinite(xs[i]) && std::isfinite(ys[i]))
            m_finitePoints.emplace_back(v.XToPixel(xs[i]), v.YToPixel(ys[i]));
}

void ComplexPlottableLine::Draw(wxDC& dc, const PlotViewport& v)
{
    if (drawEachSegment) {
        DrawSegmentBySegment(dc, v);
        return;
    }
    if (!m_pixelsValid || m_dirty || !m_pixelView.SameView(v))
        RebuildPixels(v);
    dc.SetPen(m_pen);
    dc.SetBrush(m_brush);
    // The pixels are whole already: smoothing a thousand-point poly-line costs
    // the vector renderer many times what the plain pixels do.
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    const wxAntialiasMode smoothing =
        graphics != nullptr ? graphics->GetAntialiasMode() : wxANTIALIAS_DEFAULT;
    if (graphics != nullptr)
        graphics->SetAntialiasMode(wxANTIALIAS_NONE);
    if (m_showLines)
        for (const std::vector<wxPoint>& run : m_runs)
            if (run.size() >= 2)
                dc.DrawLines(int(run.size()), run.data());
    if (graphics != nullptr)
        graphics->SetAntialiasMode(smoothing);
    for (const wxPoint& c : m_gapCircles)
        dc.DrawEllipse(c.x - 2, c.y - 2, 4, 4);
    if (m_showPoints)
        for (const wxPoint& p : m_finitePoints)
            dc.DrawEllipse(p.x - 2, p.y - 2, 4, 4);
}

void ComplexPlottableLine::DrawSegmentBySegment(wxDC& dc, const PlotViewport& v)
{
    dc.SetPen(m_pen);
    dc.SetBrush(m_brush);
    PlotLineGeometry geometry;
    {
        rzMutexLocker lock(m_dataMutex);
        const uint32_t n = std::min(m_x.GetCount(), m_y.GetCount());
        if (n == 0)
            return;
        const std::vector<double> xs = RealParts(m_x, n);
        const std::vector<double> ys = RealParts(m_y, n);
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
    if (!FiniteRange(m_x, b.left, b.right))
        b.left = b.right = 0.0;
    if (!FiniteRange(m_y, b.bottom, b.top))
        b.bottom = b.top = 0.0;
    m_bounds = b;
    return b;
}

bool ComplexPlottableLine::HasBounds()
{
    rzMutexLocker lock(m_dataMutex);
    const uint32_t n = std::min(m_x.GetCount(), m_y.GetCount());
    for (uint32_t i = 0; i < n; ++i)
        if (std::isfinite(m_x.Get(i).re) && std::isfinite(m_y.Get(i).re))
            return true;
    return false;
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
    const wxString path = wxFileSelector("Save Data CSV", wxEmptyString, "data.csv", "*.csv",
                                         "*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (path.empty())
        return;
    SaveCsvTo(path);
}

bool ComplexPlottableLine::SaveCsvTo(const wxString& path)
{
    if (WriteCsv(path))
        return true;
    ShowUserMessage("Error opening file", "Message", wxOK | wxCENTRE);
    return false;
}

bool ComplexPlottableLine::WriteCsv(const wxString& path)
{
    FILE* file = std::fopen(path.fn_str(), "w");
    if (!file)
        return false;
    bool ok = true;
    {
        CNumericLocale cLocale;
        rzMutexLocker lock(m_dataMutex);
        const uint32_t n = m_x.GetCount();
        for (uint32_t i = 0; i < n && ok; ++i)
            ok = std::fprintf(file, "%e, %e\n", m_x.Get(i).re, m_y.Get(i).re) > 0;
    }
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

std::vector<double> ComplexPlottableLine::GetXValues()
{
    rzMutexLocker lock(m_dataMutex);
    return RealParts(m_x, m_x.GetCount());
}

std::vector<double> ComplexPlottableLine::GetYValues()
{
    rzMutexLocker lock(m_dataMutex);
    return RealParts(m_y, m_y.GetCount());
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
