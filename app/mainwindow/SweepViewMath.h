#pragma once
// Small rules of the main window's sweep views, kept out of the windows so
// that tests call them directly: the voltammogram plotters' start-up view,
// the colour of each per-sweep line, the range of the sweep-index controls,
// the 3-D surface's primitive per mode, the current range of "Autoscale
// Current", the view of the "T vs I" page and the per-sweep median filter.

#include "core/ComplexArray.h"
#include "core/DataStores.h"
#include "plotting/plot2d/PlotViewport.h"
#include "voltammetry/SweepRing.h"

#include <wx/colour.h>

namespace SweepViewMath {

// Both voltammogram plotters at start: -10 .. 10 nA over the unfolded sweep
// (2 x the span) with 0.1 V to spare on each side; low and high may be swapped.
PlotViewport VoltammogramViewport(double lowVoltage, double highVoltage);

// Line i of n: the sweep colours at i / n (slot 0 red, moving towards blue).
wxColour SweepLineColour(const DataStore_base* sweepColours, int index, int count);

// Sweep-index controls (time line, background markers) address slots
// 0 .. n - 1; a ring of n <= 0 slots gives 0 .. 0.
struct IndexRange
{
    int first;
    int last;
};
IndexRange SweepIndexRange(int ringSize);

// The ring slot a time marker stands at (seconds from slot 0's capture time):
// the last slot not later than it. A marker keeps its position as a float, so
// one placed at a slot's time may lie a rounding step before it and still
// names that slot. 0 for an empty ring or a position that is not a number.
int SlotAtMarker(const SweepRing& ring, double seconds);

// The 3-D page's mode combo: 0 "Points", 1 "Lines", 2 "Surface" (quads);
// anything else keeps points.
int SurfacePrimitiveForSelection(int selection);

// The current range "Autoscale Current" gives the colour gradient and the
// current axes: a flat range (or one of a single value) widened by 10 on each
// side; false when the surface holds no finite range (views left alone).
struct CurrentRange
{
    double lowest;
    double highest;
};
bool RescaleRange(double lowest, double highest, CurrentRange& range);

// The "T vs I" page's view of its trace, point i = (times[i], currents[i]) for
// the length of the shorter array, points that are not numbers left out: the
// points' times, and their currents with (margin - 1) / 2 of their range to
// spare above and below (the plots' autoscale margin); a single time or
// current is widened by half a unit each way. Without points: 0 to 10 s (as
// the colour plot starts) and -1 to 1.
struct TraceView
{
    double firstSeconds;
    double lastSeconds;
    double lowest;
    double highest;
};
TraceView TimeCurrentView(const ComplexArray& times, const ComplexArray& currents, double margin);

} // namespace SweepViewMath
