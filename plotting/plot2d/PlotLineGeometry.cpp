/*
 * Turns points into pixel segments and circles, and works out the pixel area outside which drawing
 * can be skipped. The builder walks the points once, carrying the previous point's raw values
 * beside its pixel, because gaps are judged on the raw values.
 */
#include "plotting/plot2d/PlotLineGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

PlotLineGeometry BuildLineGeometry(const double* xs, const double* ys, size_t n,
                                   const PlotViewport& v)
{
    PlotLineGeometry g;
    if (n == 0 || !xs || !ys)
        return g;
    auto finite = [](double x, double y) { return std::isfinite(x) && std::isfinite(y); };
    auto pixel = [&v](double x, double y) { return PlotPixel{v.XToPixel(x), v.YToPixel(y)}; };

    double a = xs[0], b = ys[0];
    PlotPixel previous = pixel(a, b);
    for (size_t i = 0; i < n; ++i) {
        const double x = xs[i], y = ys[i];
        const PlotPixel current = pixel(x, y);
        const bool previousFinite = finite(a, b);
        const bool currentFinite = finite(x, y);
        if (!previousFinite || !currentFinite) {
            // For finite, NaN, finite: point 0 first gives a segment to itself, then step 1
            // circles point 0 and step 2 circles point 2. A finite point between two gaps is
            // circled twice.
            if (previousFinite)
                g.circles.push_back(previous);
            if (currentFinite)
                g.circles.push_back(current);
        } else {
            g.segments.push_back({current, previous});
        }
        a = x;
        b = y;
        previous = current;
    }
    return g;
}

PlotCullArea PlotCullArea::For(int width, int height, int penWidth)
{
    // A pen width of 0 counts as 1, so the reach is 7; width 3 gives 17.
    const int reach = 5 * std::max(penWidth, 1) + 2;
    PlotCullArea area;
    area.left = -reach;
    area.top = -reach;
    area.right = width - 1 + reach;
    area.bottom = height - 1 + reach;
    return area;
}

PlotCullArea PlotCullArea::Everything()
{
    PlotCullArea area;
    area.left = area.top = std::numeric_limits<int>::min();
    area.right = area.bottom = std::numeric_limits<int>::max();
    return area;
}
