#include "core/NiceTicks.h"

#include <cmath>

namespace {

// Fraction of a step within which an end counts as lying on a multiple.
constexpr double kSnapTolerance = 0.995;

} // namespace

void NiceTicks(double& first, double& second, double& step, int32_t& exponent)
{
    if (first == second || !std::isfinite(first) || !std::isfinite(second))
        return;
    double span = std::fabs(first - second);
    // Ends near the double limits give an infinite span: the decade loop below
    // would never end.
    if (!std::isfinite(span))
        return;

    int32_t decade = 0;
    while (span > 1.0) {
        span /= 10.0;
        ++decade;
    }
    while (span < 1.0) {
        span *= 10.0;
        --decade;
    }

    // The power is taken in single precision, as the axes always have.
    const float power =
        static_cast<float>(std::pow(10.0, static_cast<double>(static_cast<float>(decade))));
    const double tick = 0.5 * static_cast<double>(power);
    // A span below the float range makes the power 0: no usable step.
    if (!(tick > 0.0) || !std::isfinite(tick))
        return;

    double q = first / tick;
    double n = std::ceil(q);
    if (n - q > kSnapTolerance)
        n = std::floor(q);
    first = n * tick;

    q = second / tick;
    n = std::floor(q);
    if (q - n > kSnapTolerance)
        n = std::ceil(q);
    second = n * tick;

    step = tick;
    exponent = decade;
}
