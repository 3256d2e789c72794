#include "plotting/gl/kglAxisTicks.h"

#include "core/NiceTicks.h"
#include "plotting/gl/kglTickLabelFormat.h"

#include <algorithm>
#include <cstdint>

namespace {

int ClampedPixel(double position)
{
    return int(std::clamp(position, -1e6, 1e6));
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
        marks.push_back({value, ClampedPixel(pixel)});
    }
    return marks;
}
