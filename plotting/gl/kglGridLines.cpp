/*
 * Draws the grid afresh from the view box on each call, keeping no line positions between frames.
 * Draw stores the box and hands each shown axis to DrawAxis, which gets its positions from
 * GridPositions and sends one GL line for each across the other axis. A setting that yields no
 * usable step gives an empty list, so that axis is simply left out.
 */
#include "plotting/gl/kglGridLines.h"

#include "core/NiceTicks.h"
#include "plotting/gl/kglViewport.h"

#include <cmath>

kglGridLines::kglGridLines() : kglRenderableObject("kglGridLines")
{
    drawLayer = kGridLayer;
    autoscale = false;
}

std::vector<double> kglGridLines::GridPositions(const kglGridAxisStyle& style, double lo, double hi,
                                                double unitsPerPixel)
{
    double step = unitsPerPixel;
    switch (style.spacingMode) {
    case kglGridAxisStyle::kPixelCount:
        step = style.pixelCount * unitsPerPixel;
        break;
    case kglGridAxisStyle::kFixedStep:
        step = style.fixedStep;
        break;
    case kglGridAxisStyle::kDivisions:
        // Zero divisions become a zero step, which the check below turns into no lines.
        step = style.divisions == 0 ? 0.0 : (hi - lo) / style.divisions;
        break;
    case kglGridAxisStyle::kNiceTicks: {
        int32_t exponent = 0;
        NiceTicks(lo, hi, step, exponent);
        break;
    }
    default:
        return {};
    }
    std::vector<double> positions;
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi))
        return positions;
    // Estimated before the loop, so a tiny step costs nothing; the negated test also rejects NaN.
    const double lines = (hi + step - lo) / step;
    if (!(lines <= double(kMaxLinesPerAxis)))
        return positions;
    // Each position from its index: repeated addition drifts, and a step below
    // the spacing of doubles at lo would never advance.
    for (size_t k = 0;; ++k) {
        const double x = lo + double(k) * step;
        // Running to hi + step puts one line at or past the upper edge: 0 to 1 by 0.4 gives 0,
        // 0.4, 0.8 and 1.2.
        if (!(x < hi + step) || positions.size() >= kMaxLinesPerAxis)
            break;
        positions.push_back(x);
    }
    return positions;
}

void kglGridLines::DrawAxis(const kglGridAxisStyle& style, int axis)
{
    kglColor lineColour = style.colour;
    lineColour.Apply();
    glLineWidth(GLfloat(style.lineWidth));
    if (style.stippleOn) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(style.stippleFactor, style.stipplePattern);
    } else {
        glDisable(GL_LINE_STIPPLE);
        glLineStipple(1, 0xFFFF);
    }
    const int across = 1 - axis;
    const double unitsPerPixel = axis == 0 ? viewport->unitsPerPixelX : viewport->unitsPerPixelY;
    const std::vector<double> positions =
        GridPositions(style, gridViewBox.min[axis], gridViewBox.max[axis], unitsPerPixel);
    const double from = gridViewBox.min[across], to = gridViewBox.max[across];
    glBegin(GL_LINES);
    for (double p : positions) {
        if (axis == 0) {
            glVertex2d(p, from);
            glVertex2d(p, to);
        } else {
            glVertex2d(from, p);
            glVertex2d(to, p);
        }
    }
    glEnd();
    // Stippling is GL state shared with whatever is drawn next, so it is put back to solid.
    glLineStipple(1, 0xFFFF);
    glDisable(GL_LINE_STIPPLE);
}

void kglGridLines::Draw(const kglBox& view, int /*mode*/)
{
    if (viewport == nullptr)
        return;
    gridViewBox = view;
    if (xGrid.shown)
        DrawAxis(xGrid, 0);
    if (yGrid.shown)
        DrawAxis(yGrid, 1);
}
