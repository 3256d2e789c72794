#include "plotting/gl/kglAxisTicks.h"

#include "core/NiceTicks.h"
#include "plotting/gl/kglTickLabelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Subpixel precision of the rasteriser's vertex positions (8 bits on Mesa).
constexpr double kSubpixels = 256.0;

// The pixel column (horizontal) or row from the top (vertical) where GL draws
// a one-pixel line at this position. The position is first snapped to the
// subpixel grid as GL snaps its vertices, so float noise in the view box
// cannot move it across a pixel boundary. A line on a boundary lights the
// pixel below it in GL's window coordinates: the column to its left, the row
// under it (the row from the top that starts there).
int LinePixel(double position, bool horizontal)
{
    const double snapped = std::round(std::clamp(position, -1e6, 1e6) * kSubpixels) / kSubpixels;
    return horizontal ? int(std::ceil(snapped)) - 1 : int(std::floor(snapped));
}

} // namespace

std::vector<kglAxisTick> kglAxisTickMarks(double lower, double upper, int length, bool horizontal)
{
    std::vector<kglAxisTick> marks;
    double first = upper, second = lower, step = 0.0;
    int32_t exponent = 0;
    NiceTicks(first, second, step, exponent);
    if (!(step > 0.0))
        return marks;
    const double span = upper - lower;
    for (double value : TickPositions(second, first, step)) {
        // The rounded upper end itself gets no tick (values are exact multiples).
        if (value >= first - 0.5 * step)
            break;
        // The same mapping as the canvas's grid lines, so marks and lines meet.
        const double pixel =
            horizontal ? (value - lower) * length / span : (upper - value) * length / span;
        marks.push_back({value, LinePixel(pixel, horizontal), std::llround(value / step)});
    }
    return marks;
}
