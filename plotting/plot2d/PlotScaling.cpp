/*
 * Turns the data extents of many objects into one range, fits a viewport to it and lists the tick
 * values of an axis. CombinePlotBounds produces the bounds that FitViewport takes; PlotTickValues
 * stands apart but rounds with the same NiceTicks, so ticks and rounded ranges agree.
 */
#include "plotting/plot2d/PlotScaling.h"

#include "core/NiceTicks.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFinite(const PlotBounds& b)
{
    return std::isfinite(b.top) && std::isfinite(b.left) && std::isfinite(b.bottom)
        && std::isfinite(b.right);
}

} // namespace

bool CombinePlotBounds(const std::vector<PlotBounds>& candidates, const PlotScaleSettings& settings,
                       PlotBounds& result)
{
    bool any = false;
    PlotBounds b;
    for (const PlotBounds& c : candidates) {
        if (!IsFinite(c))
            continue;
        if (!any) {
            // The first finite candidate seeds the union; starting from zeros would pull the range
            // towards the origin.
            b = c;
            any = true;
            continue;
        }
        b.top = std::max(b.top, c.top);
        b.left = std::min(b.left, c.left);
        b.bottom = std::min(b.bottom, c.bottom);
        b.right = std::max(b.right, c.right);
    }
    if (!any)
        return false;

    // A single value has no span to scale: y = 5 becomes 4.5 to 5.5.
    if (b.top == b.bottom) {
        b.top += 0.5;
        b.bottom -= 0.5;
    }
    if (b.right == b.left) {
        b.right += 0.5;
        b.left -= 0.5;
    }
    // Spans are taken before an edge moves, so both sides get the same margin: 0 to 10 with a
    // margin of 0.1 becomes -1 to 11.
    const double ySpan = b.top - b.bottom;
    const double xSpan = b.right - b.left;
    b.top += ySpan * settings.yMargin;
    b.bottom -= ySpan * settings.yMargin;
    b.left -= settings.xMargin * xSpan;
    b.right += settings.xMargin * xSpan;

    double step = 0.0;
    int32_t exponent = 0;
    if (settings.niceX)
        NiceTicks(b.right, b.left, step, exponent);
    if (settings.niceY)
        NiceTicks(b.top, b.bottom, step, exponent);
    result = b;
    return true;
}

PlotViewport FitViewport(PlotViewport v, const PlotBounds& b, bool fitX, bool fitY)
{
    if (fitY) {
        v.top = b.top;
        v.height = b.top - b.bottom;
        v.bottom = v.top - v.height;
        v.pixBottom = v.pixTop + v.pixHeight;
        v.keepBottom = false;
    }
    if (fitX) {
        v.left = b.left;
        v.width = b.right - b.left;
        v.right = v.left + v.width;
        v.pixRight = v.pixLeft + v.pixWidth;
        v.keepRight = false;
    }
    v.UpdatePerPixel();
    return v;
}

std::vector<double> PlotTickValues(double upper, double lower, int maxCount)
{
    std::vector<double> ticks;
    double step = 0.0;
    int32_t exponent = 0;
    NiceTicks(upper, lower, step, exponent);
    // Written as a negation so that a NaN step is caught too.
    if (!(step > 0.0) || !std::isfinite(step))
        return ticks;
    // A step below the spacing of doubles at this magnitude would repeat values.
    if (lower + step == lower)
        return ticks;
    for (int k = 0; k < maxCount; ++k) {
        const double t = lower + k * step;
        // The upper end itself is left out: 0 to 10 in steps of 2 gives 0, 2, 4, 6, 8.
        if (!(t < upper))
            break;
        ticks.push_back(t);
    }
    return ticks;
}
