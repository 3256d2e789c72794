#include "voltammetry/SweepGaps.h"

#include "core/ComplexFilters.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool SweepGaps::TakeOut(Complex* x, uint32_t count, bool smooth, int width)
{
    takenOut_.clear();
    for (uint32_t k = 0; k < count; ++k) {
        if (!std::isfinite(x[k].re))
            takenOut_.push_back(k);
    }
    if (takenOut_.empty())
        return false;
    for (uint32_t k : takenOut_)
        x[k] = Complex{0.0, 0.0};
    leftOut_.assign(count, 0);
    for (uint32_t k : takenOut_)
        leftOut_[k] = 1;
    if (!smooth)
        return true;
    ReachOfTheMedian(count, width);
    // The moving average of the median's reach is not 0 exactly where its window
    // takes in a point of that reach: its sums are of small whole numbers.
    averaged_.resize(count);
    CentredMovingAverage(reach_.data(), count, width, averaged_.data());
    for (uint32_t k = 0; k < count; ++k) {
        if (averaged_[k].re != 0.0)
            leftOut_[k] = 1;
    }
    return true;
}

void SweepGaps::ReachOfTheMedian(uint32_t count, int width)
{
    reach_.assign(count, Complex{0.0, 0.0});
    for (uint32_t k : takenOut_)
        reach_[k].re = 1.0;
    if (!MedianWidthSupported(count, width))
        return; // the median leaves the samples as they are
    // y[k] is the median of x[k - w + w/2 .. k - 1 + w/2] for (w+1)/2 <= k < n - w/2,
    // else x[k].
    const uint32_t w = uint32_t(width);
    before_.assign(count + 1, 0);
    for (uint32_t k = 0; k < count; ++k)
        before_[k + 1] = before_[k] + (reach_[k].re != 0.0 ? 1 : 0);
    for (uint32_t k = (w + 1) / 2; k + w / 2 < count; ++k) {
        const uint32_t first = k + w / 2 - w;
        reach_[k].re = before_[k + w / 2] - before_[first] > 0 ? 1.0 : 0.0;
    }
}

void SweepGaps::MarkLeftOut(Complex* processed, uint32_t count) const
{
    const uint32_t n = std::min<uint32_t>(count, uint32_t(leftOut_.size()));
    for (uint32_t k = 0; k < n; ++k) {
        if (leftOut_[k] != 0)
            processed[k].re = std::numeric_limits<double>::quiet_NaN();
    }
}
