#pragma once
// What a plotted line draws for a run of points: line segments between
// neighbouring finite points, and a small circle on each finite point next to
// a gap. Any non-finite coordinate (NaN or infinity) is a gap. Pure, callable
// from any thread.

#include "plotting/plot2d/PlotViewport.h"
#include "plotting/plot2d/PlotZoomMath.h"

#include <cstddef>
#include <vector>

struct PlotLineGeometry
{
    struct Segment
    {
        PlotPixel from; // the newer point
        PlotPixel to;   // the one before it
    };
    std::vector<Segment> segments;
    std::vector<PlotPixel> circles; // centres; drawn in the 4 x 4 square around them
};

// xs[i], ys[i] for i < n. Point 0 is joined to itself (a one-pixel segment)
// and each later point to the one before it, unless either is a gap.
PlotLineGeometry BuildLineGeometry(const double* xs, const double* ys, size_t n,
                                   const PlotViewport& v);

// The pixels a drawing can show (a device context's area), widened by how
// far a pen's stroke reaches past the points it joins: a poly-line whose
// points all lie beyond one edge of it shows nothing, and drawing it (or
// not) leaves the picture as it is.
struct PlotCullArea
{
    int left = 0;
    int top = 0;
    int right = 0;  // last column
    int bottom = 0; // last row

    // The area of width x height pixels for a pen of the given width: joins
    // and caps reach at most 5 widths (a mitre at the usual limit of 10).
    static PlotCullArea For(int width, int height, int penWidth);
    // An area that hides nothing.
    static PlotCullArea Everything();
    // A drawing whose points lie in the box from (x0, y0) to (x1, y1).
    bool HidesBox(int x0, int y0, int x1, int y1) const
    {
        return x1 < left || x0 > right || y1 < top || y0 > bottom;
    }
    // A mark of up to `radius` pixels around the point.
    bool HidesMark(int x, int y, int radius) const
    {
        return x + radius < left || x - radius > right || y + radius < top || y - radius > bottom;
    }
    bool operator==(const PlotCullArea& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
