/*
 * Chooses the printf format of an axis' tick values and computes the ticks' positions, answering
 * unusable ranges with the exponent format or an empty list instead of an error.
 */
#include "plotting/gl/kglTickLabelFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::string TickLabelFormat(double upper, double lower)
{
    const double span = upper - lower;
    const double magnitude = std::max(std::fabs(upper), std::fabs(lower));
    // NaN compares false everywhere: give it the exponent format too.
    if (!(span >= 1e-4) || span >= 1e7 || magnitude >= 1e7)
        return "%0.3e";
    if (span >= 1000.0 || magnitude >= 1000.0)
        return "%0.1f";
    // The cast truncates toward zero, so spans of 0.5 and 5 both give 0 and three decimals, 50
    // gives 1 and two decimals, and 0.05 gives -1 and four.
    const int decade = static_cast<int>(std::log10(span));
    if (span >= 0.01)
        return "%0." + std::to_string(3 - decade) + "f";
    return "%" + std::to_string(decade) + "f";
}

std::vector<double> TickPositions(double lo, double hi, double step, int maxCount)
{
    std::vector<double> ticks;
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi)
        || maxCount <= 0 || hi < lo)
        return ticks;
    // A step below the spacing of doubles at this magnitude cannot separate ticks.
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    if (step <= magnitude * std::numeric_limits<double>::epsilon())
        return ticks;
    // The hundredth of slack absorbs division error: a quotient of 3.0000001 still yields 3, where
    // a bare ceil would skip to 4 and lose the tick at lo.
    const double first = std::ceil(lo / step - 0.01);
    for (int k = 0; k < maxCount; ++k) {
        const double value = (first + k) * step;
        if (value > hi + 0.01 * step)
            break;
        ticks.push_back(value);
    }
    return ticks;
}
