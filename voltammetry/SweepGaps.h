#pragma once
// SweepGaps: the points of a processed sweep that cannot be computed when some of its
// samples are not numbers. Those samples are left out, and, when the sweep is smoothed,
// every output of the running median and then the moving average (core/ComplexFilters.h)
// whose window takes one of them in; every other point is computed as in a sweep of
// numbers only. The samples are taken out (made 0) before the filters run, so that
// they spread into nothing, and the points left out are marked NaN afterwards: the
// views draw nothing there.

#include "core/Complex.h"

#include <cstdint>
#include <vector>

class SweepGaps
{
public:
    // Notes the samples of x that are not numbers, makes them 0, and works out the
    // points the filters of `width` (smooth) or none leave out. False, with x as it
    // was, when every sample is a number.
    bool TakeOut(Complex* x, uint32_t count, bool smooth, int width);
    // Marks the points left out in the processed sweep (count as given to TakeOut).
    void MarkLeftOut(Complex* processed, uint32_t count) const;
    bool IsLeftOut(uint32_t k) const { return k < leftOut_.size() && leftOut_[k] != 0; }

private:
    // The outputs of the running median that read a sample taken out.
    void ReachOfTheMedian(uint32_t count, int width);

    std::vector<uint32_t> takenOut_; // indices of the samples that are not numbers
    std::vector<char> leftOut_;
    std::vector<int> before_; // samples taken out before each index
    std::vector<Complex> reach_, averaged_;
};
