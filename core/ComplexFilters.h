#pragma once
// The two smoothing filters of the sweep processing, on plain sample arrays.
//
// Output alignment (kept as the processing has always had it, because stored
// results and the combined median-then-average pipeline depend on it):
//  - the running median of width w writes the median of x[k - w + w/2 .. k - 1 + w/2]
//    at y[k]: for odd w that window is centred one sample early, so the output
//    lags the input by one sample;
//  - the moving average of width a writes the mean of x[k + (a+1)/2 - a + 1 ..
//    k + (a+1)/2] at y[k]: for odd a the output leads the input by one sample.
// Run one after the other with the same odd width, the two shifts cancel.
// Neither filter alone may be "corrected" without the other.
//
// Widths outside the supported limits leave the samples unchanged (y = x):
// the widths come from user settings and an unsupported one must not read
// outside the array.

#include "core/Complex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// 1 <= width and width + 2 <= count.
bool MovingAverageWidthSupported(std::size_t count, int width);
// 1 <= width <= count.
bool MedianWidthSupported(std::size_t count, int width);

// Centred moving average of both parts of x[0..count-1] into y[0..count-1]:
//  leading edge  y[k] = mean of x[0 .. 2k+1]               for k = 0 .. (a-1)/2
//  middle        y[i - (a+1)/2] = mean of x[i-a+1 .. i]    for i = a .. count-1
//  trailing edge y[count-2-k] = mean of x[count-2k-2 .. count-1] for k = 0 .. (a+2)/2-1
//  last          y[count-1] = x[count-1]
// Later steps overwrite earlier ones. The middle uses one running sum (two
// operations per sample whatever the width). x and y must not overlap.
void CentredMovingAverage(const Complex* x, std::size_t count, int width, Complex* y);

// Running medians of kLanes arrays side by side, with the outputs that
// RunningMedian::Filter gives each of them, for callers that have many
// sweeps of one length to filter. The arrays are interleaved: x[i * kLanes + l]
// is sample i of array l. Every lane keeps its window as a sorted table that
// one pass of minimum and maximum operations updates per step (the leaving
// sample out, the arriving one in): no search, no
// rank sums across the window and no data-dependent branch, the lanes in
// vectors as wide as the path in use holds (core/VectorPath.h). Only real values
// are filtered. x and y may be the same array; reuse one object to avoid
// reallocating its tables.
class RunningMedianLanes
{
public:
    static constexpr std::size_t kLanes = 8;

    void Filter(const double* x, std::size_t count, int width, double* y);

private:
    friend class RunningMedian;

    // The medians alone: rows (w+1)/2 .. n-1-w/2 of y, 1 <= w <= n.
    void SlideMedians(const double* x, std::size_t n, std::size_t w, double* y);

    // The windows are kept as order keys of the samples, or as the samples
    // themselves where those compare faster (see core/ComplexFilters.cpp).
    std::vector<std::int64_t> keys_;      // order keys of x, interleaved as x
    std::vector<std::int64_t> keyWindow_; // each lane's window in order, row by row
    std::vector<double> values_;          // a copy of x
    std::vector<double> valueWindow_;     // each lane's window in order, row by row
};

// Running median of the real parts. The steps are cut into eight stretches
// that run side by side as the lanes of RunningMedianLanes (sorted windows,
// updated without data-dependent branches: noisy sweeps would mispredict
// every search of a sorted window); reuse one object to avoid reallocating
// its tables.
//  y[i] = x[i]                                  for i < (w+1)/2
//  y[i - w/2] = (median of x[i-w .. i-1], 0)    for i = w .. count-1
//  y[i] = x[i]                                  for the last w/2 samples
// The median of an even window is the mean of its two middle values. NaN
// samples sort above every number. x and y may be the same array.
class RunningMedian
{
public:
    void Filter(const Complex* x, std::size_t count, int width, Complex* y);

private:
    std::vector<double> stretches_; // the samples of each stretch, interleaved
    RunningMedianLanes lanes_;      // their filter
};

// The value CentredMovingAverage(x, count, width, y) leaves in y[index], for
// kLanes interleaved real arrays (as RunningMedianLanes takes them) into
// out[0 .. kLanes-1], computed with the same operations in the same order, so
// bit for bit, without the other outputs. index < count.
void CentredMovingAverageAtLanes(const double* x, std::size_t count, int width, std::size_t index,
                                 double* out);
