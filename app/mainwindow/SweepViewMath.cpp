/*
 * Turns voltages, slot numbers, times and currents into the ranges, colours and slots the sweep
 * views use. The functions keep no state and do not call one another. Empty rings, flat ranges and
 * values that are not finite lead to fallbacks, widened ranges or a refusal.
 */
#include "app/mainwindow/SweepViewMath.h"

#include "plotting/gl/GradientColorArray.h"

#include <algorithm>
#include <cmath>

namespace SweepViewMath {

PlotViewport VoltammogramViewport(double lowVoltage, double highVoltage)
{
    PlotViewport v;
    v.top = 10.0;
    v.height = 20.0;
    v.bottom = -10.0;
    // Voltages of -0.4 and 1.3, in either order, give left -0.5, width 3.6 and right 3.1.
    v.left = std::min(lowVoltage, highVoltage) - 0.1;
    v.width = 2.0 * std::fabs(highVoltage - lowVoltage) + 0.2;
    v.right = v.left + v.width;
    v.pixTop = 0;
    v.pixLeft = 0;
    v.pixWidth = 100;
    v.pixHeight = 100;
    v.pixBottom = 100;
    v.pixRight = 100;
    v.xPerPixel = v.width * 0.01;
    // Negative because pixel rows count downwards while values grow upwards: 20 units over 100
    // pixels.
    v.yPerPixel = -0.2;
    v.keepRight = false;
    v.keepBottom = false;
    return v;
}

wxColour SweepLineColour(const DataStore_base* sweepColours, int index, int count)
{
    // The last slot stays below 1: slot 3 of 4 takes 0.75.
    const float position = count > 0 ? float(double(index) / double(count)) : 0.0f;
    return GradientColorArray::GetColor(sweepColours, position);
}

IndexRange SweepIndexRange(int ringSize)
{
    return IndexRange{0, std::max(ringSize - 1, 0)};
}

int SurfacePrimitiveForSelection(int selection)
{
    switch (selection) {
    case 1:
        return 1; // GL_LINES
    case 2:
        return 7; // GL_QUADS
    default:
        return 0; // GL_POINTS
    }
}

bool RescaleRange(double lowest, double highest, CurrentRange& range)
{
    // A refusal leaves the caller's range untouched.
    if (!std::isfinite(lowest) || !std::isfinite(highest) || lowest > highest)
        return false;
    range = CurrentRange{lowest, highest};
    if (lowest == highest) {
        range.lowest -= 10.0;
        range.highest += 10.0;
    }
    return true;
}

TraceView TimeCurrentView(const ComplexArray& times, const ComplexArray& currents, double margin)
{
    TraceView view{0.0, 10.0, -1.0, 1.0};
    bool any = false;
    const uint32_t points = std::min(times.GetCount(), currents.GetCount());
    for (uint32_t i = 0; i < points; ++i) {
        const double t = times.Get(i).re;
        const double current = currents.Get(i).re;
        if (!std::isfinite(t) || !std::isfinite(current))
            continue;
        // The first usable point replaces the default view; merging with it would keep 0 to 10 s
        // in the result.
        if (!any) {
            view = TraceView{t, t, current, current};
            any = true;
            continue;
        }
        view.firstSeconds = std::min(view.firstSeconds, t);
        view.lastSeconds = std::max(view.lastSeconds, t);
        view.lowest = std::min(view.lowest, current);
        view.highest = std::max(view.highest, current);
    }
    if (!any)
        return view;
    if (view.firstSeconds == view.lastSeconds) {
        view.firstSeconds -= 0.5;
        view.lastSeconds += 0.5;
    }
    if (view.lowest == view.highest) {
        view.lowest -= 0.5;
        view.highest += 0.5;
    }
    // With margin 1.1, currents from 0 to 10 get 0.5 to spare on each side, so -0.5 to 10.5. A
    // margin of 1 or less adds nothing.
    const double spare = (margin - 1.0) * 0.5 * (view.highest - view.lowest);
    if (std::isfinite(spare) && spare > 0.0) {
        view.lowest -= spare;
        view.highest += spare;
    }
    return view;
}

int SlotAtMarker(const SweepRing& ring, double seconds)
{
    if (ring.GetSize() == 0 || !std::isfinite(seconds))
        return 0;
    // Well below a float's rounding of any time in a ring, far below a sweep period.
    const double tolerance = std::max(1e-9, std::fabs(seconds) * 1e-6);
    // At 100 s the tolerance is 0.0001 s, so a marker rounded to 99.99999 still finds the slot
    // captured at 100.
    return ring.FindSlotAtSeconds(seconds + tolerance);
}

} // namespace SweepViewMath
