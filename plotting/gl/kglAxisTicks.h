#pragma once
// Where an axis strip draws its ticks: the NiceTicks multiples from the
// rounded lower end up to (not including) the rounded upper end, each with its
// pixel position along the strip. Pure function, callable from any thread.

#include <vector>

struct kglAxisTick
{
    double value;
    int pixel;          // x from the left of a horizontal strip, y from the top of a vertical one
    long long multiple; // value / step
};

// length: the pixels the range spans (left to right on a horizontal strip,
// the upper end at 0 on a vertical one).
// Empty when the ends are equal, infinite or reversed. Each pixel is the one
// GL lights for a grid line at that value, so marks meet their lines at every
// strip length. Positions are clamped to +-1e6, so an extreme zoom cannot overflow.
std::vector<kglAxisTick> kglAxisTickMarks(double lower, double upper, int length, bool horizontal);
