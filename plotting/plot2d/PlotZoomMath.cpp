/*
 * Computes the viewport that results from a zoom gesture or a pan step. ApplyZoomGesture works on
 * a copy of the original, changes it through the viewport's setters according to the tool, and
 * puts back an axis whose new extent is unusable. The setters react to pinned edges, so the order
 * of calls matters where an edge is moved before its extent is set.
 */
#include "plotting/plot2d/PlotZoomMath.h"

#include <algorithm>
#include <cmath>

namespace {

int Clamp(int a, int lo, int hi)
{
    return a < lo ? lo : (a > hi ? hi : a);
}

// An extent the pixel mapping can still resolve around its centre.
bool UsableExtent(double extent, double centre)
{
    if (!std::isfinite(extent) || !std::isfinite(centre))
        return false;
    // The smallest extent grows with the distance from zero: around a centre of 1000 it is 1e-9.
    // The absolute value lets inverted axes with a negative extent pass.
    return std::fabs(extent) >= std::max(1e-300, std::fabs(centre) * 1e-12);
}

void KeepXOf(PlotViewport& v, const PlotViewport& old)
{
    // The edge, its pixel and its pin are copied as well, since the setters may have changed them;
    // the caller recomputes the per-pixel factors.
    v.left = old.left;
    v.width = old.width;
    v.right = old.right;
    v.pixRight = old.pixRight;
    v.keepRight = old.keepRight;
}

void KeepYOf(PlotViewport& v, const PlotViewport& old)
{
    v.top = old.top;
    v.height = old.height;
    v.bottom = old.bottom;
    v.pixBottom = old.pixBottom;
    v.keepBottom = old.keepBottom;
}

void ZoomBetweenColumns(PlotViewport& v, int x0, int x1, bool widthFirst)
{
    const int cx0 = Clamp(x0, v.pixLeft, v.pixRight);
    const int cx1 = Clamp(x1, v.pixLeft, v.pixRight);
    if (cx0 == cx1)
        return;
    // Both ends are converted before a setter runs, because PixelToX depends on the left edge and
    // factor that the setters change.
    const double l = v.PixelToX(cx0);
    const double r = v.PixelToX(cx1);
    // SetWidth clears the pin, so a later SetLeft keeps the new width. In the other order a pinned
    // SetLeft changes the width, and SetWidth then overwrites it.
    if (widthFirst) {
        v.SetWidth(r - l);
        v.SetLeft(l);
    } else {
        v.SetLeft(l);
        v.SetWidth(r - l);
    }
}

void ZoomBetweenRows(PlotViewport& v, int y0, int y1)
{
    const int cy0 = Clamp(y0, v.pixTop, v.pixBottom);
    const int cy1 = Clamp(y1, v.pixTop, v.pixBottom);
    if (cy0 == cy1)
        return;
    const double t = v.PixelToY(cy0);
    const double b = v.PixelToY(cy1);
    v.SetTop(t);
    v.SetHeight(t - b);
}

} // namespace

PlotViewport ApplyZoomGesture(int tool, const PlotViewport& original, PlotPixel p, PlotPixel c,
                              bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    // Sorting the ends makes the drag direction irrelevant.
    const int x0 = std::min(p.x, c.x), x1 = std::max(p.x, c.x);
    const int y0 = std::min(p.y, c.y), y1 = std::max(p.y, c.y);
    PlotViewport v = original;
    // The pressed point is converted in the original view, before an edge moves.
    const double ux = v.PixelToX(p.x);
    const double uy = v.PixelToY(p.y);

    switch (tool) {
    case PlotZoomTool::Box:
        ZoomBetweenColumns(v, x0, x1, true);
        ZoomBetweenRows(v, y0, y1);
        break;
    case PlotZoomTool::ZoomIn: {
        // Without pinned edges the pressed point becomes the centre: pressing at x = 60 with a
        // width of 100 gives left 35 and width 50.
        const double h = v.height, w = v.width;
        v.SetTop(uy + 0.25 * h);
        v.SetLeft(ux - 0.25 * w);
        v.SetWidth(0.5 * v.width);
        v.SetHeight(0.5 * v.height);
        break;
    }
    case PlotZoomTool::ZoomOut:
        // Twice the extent around the pressed point: x = 60 with a width of 100 gives -40 to 160
        // when no edge is pinned.
        v.SetTop(uy + v.height);
        v.SetLeft(ux - v.width);
        v.SetWidth(2 * v.width);
        v.SetHeight(2 * v.height);
        break;
    case PlotZoomTool::ZoomOutX:
        v.SetLeft(ux - v.width);
        v.SetWidth(2 * v.width);
        break;
    case PlotZoomTool::ZoomOutY:
        v.SetTop(uy + v.height);
        v.SetHeight(2 * v.height);
        break;
    case PlotZoomTool::BandX:
        if (y0 < v.pixTop || y1 > v.pixBottom) {
            if (cancelled)
                *cancelled = true;
            return original;
        }
        ZoomBetweenColumns(v, x0, x1, false);
        break;
    case PlotZoomTool::BandY:
        if (x0 < v.pixLeft || x1 > v.pixRight) {
            if (cancelled)
                *cancelled = true;
            return original;
        }
        ZoomBetweenRows(v, y0, y1);
        break;
    default:
        break;
    }

    // The axes are tested separately, so a rejected x range does not undo a valid y zoom.
    if (!UsableExtent(v.width, v.left + 0.5 * v.width))
        KeepXOf(v, original);
    if (!UsableExtent(v.height, v.top - 0.5 * v.height))
        KeepYOf(v, original);
    v.UpdatePerPixel();
    return v;
}

PlotViewport PanViewport(const PlotViewport& original, PlotPixel from, PlotPixel to)
{
    PlotViewport v = original;
    // Saved because SetLeft and SetTop change the extent of a pinned axis; SetWidth and SetHeight
    // then restore it.
    const double w = v.width, h = v.height;
    // At 0.5 units a pixel, dragging from column 100 to 120 moves the left edge by -10.
    v.SetLeft(v.PixelToX(from.x) - v.PixelToX(to.x) + v.left);
    v.SetWidth(w);
    v.SetTop(v.PixelToY(from.y) - v.PixelToY(to.y) + v.top);
    v.SetHeight(h);
    return v;
}
