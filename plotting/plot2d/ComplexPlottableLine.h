#pragma once
// ComplexPlottableLine: a polyline through points whose x and y are the real
// parts of two complex arrays, with a legend submenu that saves the points as
// CSV. PlottableGrid: dotted grid lines at the axis labels' tick positions.
//
// Thread safety: SetData may run on the acquisition worker thread while the
// GUI thread draws; SetData, Draw, GetBounds, WriteCsv and the data getters
// hold the line's data mutex (GetDataLock) while they touch the arrays, y
// values read in place included. Everything else (display flags, menu, file
// selector) is GUI thread only.

#include "core/ComplexArray.h"
#include "core/rzMutex.h"
#include "plotting/plot2d/PlotLineGeometry.h"
#include "plotting/plot2d/PlotLineValues.h"
#include "plotting/plot2d/PlotPixelPack.h"
#include "plotting/plot2d/PlottableObject.h"

#include <wx/menu.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ComplexPlottableLine : public PlottableObject
{
public:
    enum MenuId
    {
        ID_SAVE_CSV = 4,
        ID_TOGGLE_POINTS = 5,
        ID_TOGGLE_LINES = 6
    };

    ComplexPlottableLine();
    ~ComplexPlottableLine() override;
    ComplexPlottableLine(const ComplexPlottableLine&) = delete;
    ComplexPlottableLine& operator=(const ComplexPlottableLine&) = delete;

    // Copies the real parts of both arrays; an x array longer than the y array
    // keeps only its last (y count) values. Lines given the same x values
    // share one copy of them. Marks the line dirty; the repaint itself is the
    // caller's request (safe from a worker thread).
    void SetData(const ComplexArray& x, const ComplexArray& y);
    // The same with `count` real y values (null for none).
    void SetData(const ComplexArray& x, const double* y, uint32_t count);
    void SetData(const ComplexArray& x, const float* y, uint32_t count);
    // The same, the y values read where they are (not copied): the caller
    // keeps them there, and changes them only while it holds GetDataLock(),
    // until it gives the line other values. For owners of thousands of lines
    // drawn from arrays they keep anyway. Rounded values are floats of exact
    // values the CSV takes from SetExactYValues.
    void SetDataInPlace(const ComplexArray& x, const float* y, uint32_t count,
                        bool rounded = false);
    void SetDataInPlace(const ComplexArray& x, const double* y, uint32_t count);
    // Held while the y values are read (recursive).
    rzMutex& GetDataLock() { return m_dataMutex; }
    // The same as SetData, the y values kept as floats (rounded: a screen
    // cannot tell them apart) for the drawing, bounds and GetYValues; the CSV
    // takes the exact values from `exactYValues` (see SetExactYValues).
    void SetDataForScreen(const ComplexArray& x, const double* y, uint32_t count);
    // The same, the count y values computed (as floats) by `compute`
    // whenever the line reads them, under the data lock: a line its owner
    // derives from values it keeps holds none of its own. Its CSV takes the
    // exact values (SetExactYValues) as for a line kept for the screen.
    void SetDataComputed(const ComplexArray& x, uint32_t count, PlotLineValues::Compute compute);
    // Computed y values are computed once more and kept from now on (what
    // they are computed from is about to change); other values stay as they are.
    void KeepComputedYValues();
    bool ComputesYValues();
    // What WriteCsv saves as y while the values kept are rounded; called
    // without the data lock (it may take its owner's locks) on the GUI thread.
    void SetExactYValues(std::function<std::vector<double>()> exactYValues);

    void ShowLines(bool show);
    void ShowPoints(bool show);
    bool AreLinesShown() const { return m_showLines; }
    bool ArePointsShown() const { return m_showPoints; }

    // Lines between neighbouring finite points (when lines are shown), a small
    // circle on each finite point next to a gap and, when points are shown, on
    // every finite point. The pixels are kept between paints and made again
    // only after new data or a change of view; each run of finite points is one
    // poly-line call. Segments and marks beyond dc's edges are left out (the
    // picture stays the same).
    void Draw(wxDC& dc, const PlotViewport& viewport) override;
    // The same pixels joined one pixel wide, without smoothing, and the
    // circles as small squares, for a one-pixel solid pen (the drag frames).
    bool DrawQuickly(PlotRaster& raster, const PlotViewport& viewport) override;
    // The point count while lines are shown (taken under the data mutex).
    uint64_t GetStrokeLoad() override;
    // Smallest and largest finite real parts of x (left, right) and y
    // (bottom, top); zero for an array without any.
    PlotBounds GetBounds() override;
    // False while no point has a finite x and y (nothing is drawn then).
    bool HasBounds() override;
    void OnLegendMenu(wxCommandEvent& event) override;
    // Made on first use: a window holds thousands of lines, few of them ever
    // offered in a menu.
    wxMenu* GetLegendMenu() const override;
    // Drops the pixels kept for drawing (the owner calls it while the line is hidden).
    void ReleaseDrawingCache() override;

    // Asks for a file name ("data.csv") and saves the points there.
    void SaveCsv();
    // Writes the points to path; tells the user when the file cannot be opened.
    bool SaveCsvTo(const wxString& path);
    // One "%e, %e\n" line per x value (real parts of x and y, C locale);
    // false when the file cannot be opened or written.
    bool WriteCsv(const wxString& path);

    // Copies of the real parts, taken under the data mutex.
    std::vector<double> GetXValues();
    std::vector<double> GetYValues();
    // Whether the y values are kept as floats (they are floats exactly).
    bool KeepsYValuesAsFloats();
    // Whether the y values are read in place.
    bool ReadsYValuesInPlace();
    // The form the pixels kept for drawing take.
    PlotPixelPack::Form GetPixelForm() const { return m_pixels.pixels.GetForm(); }
    // Whether both lines hold the one same copy of their x values (for tests).
    bool SharesXValuesWith(const ComplexPlottableLine& other) const;
    // Draws every segment by its own call from freshly computed pixels: the
    // way lines used to be drawn, kept for the benchmark's comparison.
    bool drawEachSegment = false;
    // The segments the last Draw stroked (those of runs drawn as poly-lines).
    uint32_t GetStrokedSegmentCount() const { return m_strokedSegments; }

private:
    using Values = std::vector<double>;
    // The pixels the line draws: the joined points run after run, where
    // each run starts, the gap circles and (only while points are shown)
    // every finite point.
    struct PixelRuns
    {
        PlotPixelPack pixels;
        std::vector<uint32_t> starts;
        std::vector<wxPoint> gapCircles;
        std::vector<wxPoint> finitePoints;
        void Clear();
        uint32_t RunEnd(size_t run) const;
    };
    void ComputePixels(PixelRuns& out, const PlotViewport& viewport, const PlotCullArea& area);
    template <class Y>
    void ComputePixelsOf(const Y* ys, size_t n, std::vector<wxPoint>& pixels, PixelRuns& out,
                         const PlotViewport& viewport, const PlotCullArea& area);
    PlotCullArea CullAreaFor(wxDC& dc) const;
    // The whole line's pixels for the area and the viewport, made again when
    // either changed.
    void EnsurePixels(const PlotCullArea& area, const PlotViewport& viewport);
    void DrawSegmentBySegment(wxDC& dc, const PlotViewport& viewport);
    enum class Keep
    {
        Copy,
        InPlace,
        InPlaceRounded,
        Rounded
    };
    template <class Y>
    void SetDataOf(const ComplexArray& x, const Y* y, uint32_t count, Keep keep);
    void StoreX(const ComplexArray& x, uint32_t from, uint32_t n);
    // Stores x for n y values and gives back y room far beyond n; the data lock is held.
    void StoreXAndFitY(const ComplexArray& x, uint32_t n);
    const Values& Xs() const;
    // The y values as doubles; the data lock is held.
    std::vector<double> YValuesUnlocked() const;
    // The finite y range and whether a point has a finite x and y.
    struct YExtent
    {
        bool range = false;
        double bottom = 0.0;
        double top = 0.0;
        bool finitePoint = false;
    };
    // The data lock is held.
    const YExtent& YExtentUnlocked();
    void DrawRuns(wxDC& dc, const std::vector<wxPoint>& pixels);

    rzMutex m_dataMutex;
    // Real parts only: nothing here reads an imaginary part.
    std::shared_ptr<const Values> m_xs;
    PlotLineValues m_ys;
    std::function<std::vector<double>()> m_exactYValues;
    bool m_showLines = true;
    bool m_showPoints = false;
    // The line's pixels while m_pixelsValid (for m_pixelView and m_pixelArea).
    PixelRuns m_pixels;
    uint32_t m_strokedSegments = 0;
    PlotViewport m_pixelView;
    PlotCullArea m_pixelArea;
    bool m_pixelsValid = false;
    bool m_pixelsWithPoints = false;
    YExtent m_yExtent; // while the change count is m_yExtentOfChange
    uint64_t m_yExtentOfChange = ~uint64_t(0);
};

class PlottableGrid : public PlottableObject
{
public:
    PlottableGrid();
    void Draw(wxDC& dc, const PlotViewport& viewport) override;
};
