/*
 * Keeps a viewport's edges, extents and per-pixel factors in step and converts data values to
 * pixels. The setters end in UpdatePerPixel, so a conversion after one of them uses current
 * factors. SetBottom and SetRight pin their edge; SetHeight and SetWidth release it.
 */
#include "plotting/plot2d/PlotViewport.h"

#include <cmath>

void PlotViewport::UpdatePerPixel()
{
    xPerPixel = pixWidth != 0 ? width / pixWidth : 1.0;
    yPerPixel = pixHeight != 0 ? -(height / pixHeight) : -1.0;
}

void PlotViewport::SetTop(double t)
{
    top = t;
    // With bottom 0 and height 10, SetTop(12) makes the height 12 when the bottom is pinned;
    // otherwise the height stays 10 and the bottom moves to 2.
    if (keepBottom) {
        height = t - bottom;
    } else {
        bottom = t - height;
        pixBottom = pixTop + pixHeight;
        keepBottom = false;
    }
    UpdatePerPixel();
}

void PlotViewport::SetLeft(double l)
{
    left = l;
    if (keepRight) {
        width = right - l;
    } else {
        right = l + width;
        pixRight = pixLeft + pixWidth;
        keepRight = false;
    }
    UpdatePerPixel();
}

void PlotViewport::SetHeight(double h)
{
    height = h;
    bottom = top - h;
    pixBottom = pixTop + pixHeight;
    keepBottom = false;
    UpdatePerPixel();
}

void PlotViewport::SetWidth(double w)
{
    width = w;
    right = left + w;
    pixRight = pixLeft + pixWidth;
    keepRight = false;
    UpdatePerPixel();
}

void PlotViewport::SetBottom(double b)
{
    bottom = b;
    keepBottom = true;
    height = top - b;
    UpdatePerPixel();
}

void PlotViewport::SetRight(double r)
{
    right = r;
    keepRight = true;
    width = r - left;
    UpdatePerPixel();
}

void PlotViewport::SetPixelArea(const PlotViewport& other)
{
    pixTop = other.pixTop;
    pixLeft = other.pixLeft;
    pixHeight = other.pixHeight;
    pixWidth = other.pixWidth;
    pixBottom = pixTop + pixHeight;
    pixRight = pixLeft + pixWidth;
    UpdatePerPixel();
}

int32_t PlotViewport::ToPixel(double value)
{
    // NaN fails both range comparisons below, and casting it to an integer is undefined, so it is
    // handled first.
    if (std::isnan(value))
        return 0;
    if (value > kPixelLimit)
        return static_cast<int32_t>(kPixelLimit);
    if (value < -kPixelLimit)
        return static_cast<int32_t>(-kPixelLimit);
    return static_cast<int32_t>(value);
}

int32_t PlotViewport::XToPixel(double x) const
{
    // A zero width gives a zero factor: the division then yields inf or NaN,
    // both of which ToPixel holds in range.
    return ToPixel((x - left) / xPerPixel) + pixLeft;
}

int32_t PlotViewport::YToPixel(double y) const
{
    return ToPixel((y - top) / yPerPixel) + pixTop;
}

bool PlotViewport::SameView(const PlotViewport& o) const
{
    // Pins and the derived right and bottom edges take no part in the comparison.
    return PlotViewKey(*this) == PlotViewKey(o);
}
