#pragma once
// The viewport arithmetic of the mouse zoom tools: what a finished left-button
// gesture (press to release) or one step of a pan does to a viewport. Pure
// functions, callable from any thread.

#include "plotting/plot2d/PlotViewport.h"

namespace PlotZoomTool {
enum : int
{
    None = 31485,
    Box = 31486,
    ZoomIn = 31487,
    ZoomOut = 31488,
    ZoomOutX = 31489,
    ZoomOutY = 31490,
    BandX = 31491,
    BandY = 31492,
    AutoScaleX = 31493,
    AutoScaleY = 31494,
    AutoScale = 31495,
    Pan = 31496,
};
// Tools whose gesture drags the view or a band until the release.
inline bool Drags(int tool)
{
    return tool == Pan || tool == Box || tool == BandX || tool == BandY;
}
} // namespace PlotZoomTool

struct PlotPixel
{
    int x = 0;
    int y = 0;
};

// The viewport after a gesture of the tool pressed at press and released at
// release (window pixels). A band released beyond the plot area across the
// band sets *cancelled and returns v unchanged. An axis whose new extent
// would be zero, too small to resolve at its position, or not finite keeps
// its old range (repeated zooming cannot collapse or overflow the view).
PlotViewport ApplyZoomGesture(int tool, const PlotViewport& v, PlotPixel press, PlotPixel release,
                              bool* cancelled);

// One pan step: the view moves by the data distance from `from` to `to`
// (dragging to the right shows smaller x). Both extents are kept, also when
// the edges were pinned (the pins are cleared).
PlotViewport PanViewport(const PlotViewport& v, PlotPixel from, PlotPixel to);
