#pragma once
// Autoscaling arithmetic of the plotter window and the tick values shared by
// its axis labels and grid. Pure functions, callable from any thread.

#include "plotting/plot2d/PlotViewport.h"

#include <vector>

struct PlotScaleSettings
{
    double xMargin = 0.0; // fraction of the x extent added on each side
    double yMargin = 0.0;
    bool niceX = false; // round the x range outward to tick multiples
    bool niceY = true;
};

// The union of the candidates' bounds, widened to 1 around a single value,
// with the margins added and the ends rounded outward to NiceTicks multiples
// when asked. Candidates holding a non-finite value are left out. False (and
// result untouched) when no candidate remains.
bool CombinePlotBounds(const std::vector<PlotBounds>& candidates, const PlotScaleSettings& settings,
                       PlotBounds& result);

// v fitted to b on the chosen axes: extents from b, edges recomputed, the
// pins of the fitted axes cleared, per-pixel factors recomputed.
PlotViewport FitViewport(PlotViewport v, const PlotBounds& b, bool fitX, bool fitY);

// The tick values from NiceTicks(upper, lower): the rounded lower end, then
// every further step while below the rounded upper end. Empty when NiceTicks
// leaves the range alone (equal or non-finite ends) or the step cannot move
// at the range's magnitude; at most maxCount values. Each value is
// lower + k x step, so rounding does not accumulate.
std::vector<double> PlotTickValues(double upper, double lower, int maxCount = 1000);
