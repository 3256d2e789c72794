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
