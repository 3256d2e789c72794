/*
 * Keeps axis-aligned boxes, grows them to enclose other boxes or points, and sends their corners
 * to OpenGL; it also defines the named colours.
 */
#include "plotting/gl/kglType.h"

#include <algorithm>
#include <utility>

void kglBox::Normalize()
{
    for (int axis = 0; axis < 3; ++axis)
        if (max[axis] < min[axis])
            std::swap(min[axis], max[axis]);
}

void kglBox::Include(const kglBox& other)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Both corners of other are compared on each side, so they may come in either order. This
        // box's own corners are taken as they stand.
        min[axis] = std::min({min[axis], other.min[axis], other.max[axis]});
        max[axis] = std::max({max[axis], other.min[axis], other.max[axis]});
    }
}

void kglBox::IncludePoint(const kglPoint& p)
{
    // The two tests below assume min is not above max. A NaN coordinate fails both and leaves its
    // axis unchanged.
    Normalize();
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < min[axis])
            min[axis] = p[axis];
        if (p[axis] > max[axis])
            max[axis] = p[axis];
    }
}

void kglBox::Apply() const
{
    if (style < 0 || style > 2)
        return;
    // Corner order: z fastest, then x, then y.
    const kglPoint* corners[2] = {&min, &max};
    for (int iy = 0; iy < 2; ++iy)
        for (int ix = 0; ix < 2; ++ix)
            for (int iz = 0; iz < 2; ++iz) {
                // Eight vertices come out, starting (min x, min y, min z), (min x, min y, max z),
                // (max x, min y, min z); w follows the corner that supplies z. They take effect
                // only between the caller's glBegin and glEnd.
                const GLfloat vertex[4] = {corners[ix]->x, corners[iy]->y, corners[iz]->z,
                                           corners[iz]->w};
                glVertex4fv(vertex);
            }
}

namespace kglColors {
const kglColor Cyan(0.0f, 1.0f, 1.0f);
const kglColor Magenta(1.0f, 0.0f, 1.0f);
const kglColor Yellow(1.0f, 1.0f, 0.0f);
const kglColor Blue(0.0f, 0.0f, 1.0f);
const kglColor DarkBlue(0.0f, 0.0f, 0.66f);
const kglColor DarkRed(0.66f, 0.0f, 0.0f);
const kglColor DarkGreen(0.0f, 0.66f, 0.0f);
const kglColor Red(1.0f, 0.0f, 0.0f);
const kglColor Black(0.0f, 0.0f, 0.0f);
const kglColor Green(0.0f, 1.0f, 0.0f);
const kglColor White(1.0f, 1.0f, 1.0f);
} // namespace kglColors
