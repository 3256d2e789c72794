#include "core/ComplexFilters.h"

#include "core/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

Complex MeanOf(const Complex& sum, std::size_t count)
{
    const double n = static_cast<double>(count);
    return Complex{sum.re / n, sum.im / n};
}

void CopySamples(const Complex* x, std::size_t count, Complex* y)
{
    if (x != y)
        std::copy(x, x + count, y);
}

} // namespace

bool MovingAverageWidthSupported(std::size_t count, int width)
{
    return width >= 1 && static_cast<std::size_t>(width) + 2 <= count;
}

bool MedianWidthSupported(std::size_t count, int width)
{
    return width >= 1 && static_cast<std::size_t>(width) <= count;
}

void CentredMovingAverage(const Complex* x, std::size_t count, int width, Complex* y)
{
    if (!MovingAverageWidthSupported(count, width)) {
        CopySamples(x, count, y);
        return;
    }
    const std::size_t a = static_cast<std::size_t>(width);
    const std::size_t n = count;

    // Leading edge: windows of 2, 4, 6, ... samples from the start.
    Complex sum{0.0, 0.0};
    std::size_t summed = 0;
    for (std::size_t k = 0; k <= (a - 1) / 2; ++k) {
        while (summed < 2 * k + 2)
            sum += x[summed++];
        y[k] = MeanOf(sum, summed);
    }

    // Middle: one running sum of the last a samples.
    sum = Complex{0.0, 0.0};
    for (std::size_t i = 0; i < a; ++i)
        sum += x[i];
    for (std::size_t i = a; i < n; ++i) {
        sum -= x[i - a];
        sum += x[i];
        y[i - (a + 1) / 2] = MeanOf(sum, a);
    }

    // Trailing edge: windows of 2, 4, 6, ... samples up to the end.
    sum = Complex{0.0, 0.0};
    summed = 0;
    for (std::size_t k = 0; k < (a + 2) / 2; ++k) {
        while (summed < 2 * k + 2) {
            sum += x[n - 1 - summed];
            ++summed;
        }
        y[n - 2 - k] = MeanOf(sum, summed);
    }

    y[n - 1] = x[n - 1];
}

namespace {

// Every NaN gets the one key above all numbers, as the filter ranks NaN.
constexpr std::int64_t kNaNKey = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMagnitudeBits = std::numeric_limits<std::int64_t>::max();

constexpr std::size_t kLanes = RunningMedianLanes::kLanes;
constexpr std::int64_t kBelowEveryKey = std::numeric_limits<std::int64_t>::min();

// One row of the lanes as one vector (the compiler's vector extension: the
// lane loops must not fall back to a branch per lane on noisy data).
typedef std::int64_t LaneKeys __attribute__((vector_size(kLanes * sizeof(std::int64_t))));
typedef double LaneValues __attribute__((vector_size(kLanes * sizeof(double))));
// Inlined into each processor's version of the loops that call them.
#define FSCV_LANE_INLINE inline __attribute__((always_inline))

// The helpers below pass whole vectors by value; they are inlined into the
// vector loops, so the note about the calling convention of such functions
// does not apply (to the end of the file: the compiler gives the note there).
#pragma GCC diagnostic ignored "-Wpsabi"

FSCV_LANE_INLINE LaneKeys LoadKeys(const std::int64_t* row)
{
    LaneKeys keys;
    std::memcpy(&keys, row, sizeof keys);
    return keys;
}

FSCV_LANE_INLINE void StoreKeys(const LaneKeys& keys, std::int64_t* row)
{
    std::memcpy(row, &keys, sizeof keys);
}

FSCV_LANE_INLINE LaneKeys SameKeys(std::int64_t key)
{
    return LaneKeys{} + key;
}

// Maps kLanes doubles to signed integers in the same order, so the windows
// compare with single integer comparisons: negative numbers get their
// magnitude bits flipped, every NaN gets kNaNKey.
FSCV_LANE_INLINE void LaneOrderKeys(const double* values, std::int64_t* keys)
{
    LaneValues x;
    std::memcpy(&x, values, sizeof x);
    const LaneKeys bits = (LaneKeys)x;
    const LaneKeys key = bits ^ ((bits >> 63) & kMagnitudeBits);
    StoreKeys((x != x) ? SameKeys(kNaNKey) : key, keys);
}

// The doubles of kLanes keys (a quiet NaN for kNaNKey).
FSCV_LANE_INLINE LaneValues LaneValuesOfKeys(const std::int64_t* row)
{
    const LaneKeys key = LoadKeys(row);
    const LaneKeys bits = key ^ ((key >> 63) & kMagnitudeBits);
    const LaneValues value = (LaneValues)bits;
    const LaneValues nan = LaneValues{} + std::numeric_limits<double>::quiet_NaN();
    return (key == kNaNKey) ? nan : value;
}

// One step of every lane's sorted window of w keys (rows 0 .. w-1, row w a row
// of NaN keys above them): one copy of the leaving key out, the arriving key in.
// Row j first becomes the entry `kept` that has j places below it without the
// leaving key (the row itself while it is below that key, else the row after
// it), and then the entry with j places below it once the arriving key is in:
// the larger of the kept entry before and the smaller of `kept` and the
// arriving key. Equal keys are equal values, so which copy leaves is of no
// consequence.
FSCV_LANE_INLINE void SlideSortedWindows(std::int64_t* window, std::size_t w,
                                         const std::int64_t* leavingKeys,
                                         const std::int64_t* arrivingKeys)
{
    const LaneKeys leaving = LoadKeys(leavingKeys);
    const LaneKeys arriving = LoadKeys(arrivingKeys);
    LaneKeys before = SameKeys(kBelowEveryKey);
    LaneKeys row = LoadKeys(window);
    for (std::size_t j = 0; j < w; ++j) {
        const LaneKeys next = LoadKeys(window + (j + 1) * kLanes);
        const LaneKeys kept = (row < leaving) ? row : next;
        const LaneKeys smaller = (kept < arriving) ? kept : arriving;
        StoreKeys((before > smaller) ? before : smaller, window + j * kLanes);
        before = kept;
        row = next;
    }
}

// The window starts as w NaN keys (the padding) and fills with w steps that
// each take one of them out; from then on the median of x[i-w .. i-1] is read
// from the middle rows before sample i comes in.
template <bool OddWidth>
FSCV_LANE_INLINE void SlideMedianLanesOf(const std::int64_t* keys, std::size_t n, std::size_t w,
                                         double* y, std::int64_t* window)
{
    std::int64_t padding[kLanes];
    std::fill(padding, padding + kLanes, kNaNKey);
    for (std::size_t i = 0; i < w; ++i)
        SlideSortedWindows(window, w, padding, keys + i * kLanes);
    const std::int64_t* upper = window + (w / 2) * kLanes;
    const std::int64_t* lower = upper - kLanes;
    for (std::size_t i = w; i < n; ++i) {
        const LaneValues median = OddWidth
                                    ? LaneValuesOfKeys(upper)
                                    : (LaneValuesOfKeys(lower) + LaneValuesOfKeys(upper)) / 2.0;
        std::memcpy(y + (i - w / 2) * kLanes, &median, sizeof median);
        if (i + 1 < n)
            SlideSortedWindows(window, w, keys + (i - w) * kLanes, keys + i * kLanes);
    }
}

FSCV_VECTOR_CLONES
void OrderKeysOfLanes(const double* x, std::size_t n, std::int64_t* keys)
{
    for (std::size_t i = 0; i < n; ++i)
        LaneOrderKeys(x + i * kLanes, keys + i * kLanes);
}

FSCV_VECTOR_CLONES
void SlideMedianLanes(const std::int64_t* keys, std::size_t n, std::size_t w, double* y,
                      std::int64_t* window)
{
    if (w % 2 == 1)
        SlideMedianLanesOf<true>(keys, n, w, y, window);
    else
        SlideMedianLanesOf<false>(keys, n, w, y, window);
}

void CopyLaneRows(const double* x, std::size_t first, std::size_t end, double* y)
{
    if (x != y)
        std::copy(x + first * kLanes, x + end * kLanes, y + first * kLanes);
}

// The running sum of rows first .. end-1 of x, added one after the other to `sum`.
FSCV_LANE_INLINE void AddLaneRows(const double* x, std::size_t first, std::size_t end, double* sum)
{
    for (std::size_t i = first; i < end; ++i) {
        for (std::size_t l = 0; l < kLanes; ++l)
            sum[l] += x[i * kLanes + l];
    }
}

FSCV_LANE_INLINE void DivideLanes(const double* sum, std::size_t count, double* out)
{
    const double n = static_cast<double>(count);
    for (std::size_t l = 0; l < kLanes; ++l)
        out[l] = sum[l] / n;
}

} // namespace

void RunningMedianLanes::Filter(const double* x, std::size_t count, int width, double* y)
{
    if (!MedianWidthSupported(count, width)) {
        CopyLaneRows(x, 0, count, y);
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t n = count;
    // Every key is taken before anything is written: x and y may be one array.
    keys_.resize(n * kLanes);
    OrderKeysOfLanes(x, n, keys_.data());
    CopyLaneRows(x, 0, (w + 1) / 2, y);
    window_.assign((w + 1) * kLanes, kNaNKey);
    SlideMedianLanes(keys_.data(), n, w, y, window_.data());
    CopyLaneRows(x, n - w / 2, n, y);
}

FSCV_VECTOR_CLONES
void CentredMovingAverageAtLanes(const double* x, std::size_t count, int width, std::size_t index,
                                 double* out)
{
    const double* row = x + index * kLanes;
    if (!MovingAverageWidthSupported(count, width) || index + 1 == count) {
        std::copy(row, row + kLanes, out);
        return;
    }
    const std::size_t a = static_cast<std::size_t>(width);
    const std::size_t n = count;
    double sum[kLanes] = {};
    // The steps of CentredMovingAverage that write y[index], the last one counting.
    const std::size_t fromTheEnd = n - 2 - index;
    if (fromTheEnd < (a + 2) / 2) {
        // Trailing edge: x[n-1] down to x[index - fromTheEnd], from the end.
        for (std::size_t i = n; i-- > n - 2 * fromTheEnd - 2;) {
            for (std::size_t l = 0; l < kLanes; ++l)
                sum[l] += x[i * kLanes + l];
        }
        DivideLanes(sum, 2 * fromTheEnd + 2, out);
    } else if (index >= a - (a + 1) / 2) {
        // Middle: the running sum of the first a samples, moved on to the
        // window that ends at sample index + (a+1)/2.
        AddLaneRows(x, 0, a, sum);
        const std::size_t last = index + (a + 1) / 2;
        for (std::size_t i = a; i <= last; ++i) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                sum[l] -= x[(i - a) * kLanes + l];
                sum[l] += x[i * kLanes + l];
            }
        }
        DivideLanes(sum, a, out);
    } else {
        // Leading edge: x[0] to x[2 index + 1].
        AddLaneRows(x, 0, 2 * index + 2, sum);
        DivideLanes(sum, 2 * index + 2, out);
    }
}

// Stretch l of the steps i = w .. n-1 starts at step w + l * length; its
// lane holds x[l * length ..] (its first window and the samples that follow),
// so the lane filter gives its medians; past the end the lanes repeat the
// last sample and those medians are dropped.
void RunningMedian::Filter(const Complex* x, std::size_t count, int width, Complex* y)
{
    if (!MedianWidthSupported(count, width)) {
        CopySamples(x, count, y);
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t n = count;
    const std::size_t steps = n - w;
    const std::size_t length = (steps + kLanes - 1) / kLanes;
    const std::size_t rows = length + w;
    // Every sample is taken before anything is written: x and y may be one array.
    stretches_.resize(rows * kLanes);
    for (std::size_t l = 0; l < kLanes; ++l) {
        for (std::size_t t = 0; t < rows; ++t)
            stretches_[t * kLanes + l] = x[std::min(l * length + t, n - 1)].re;
    }
    keys_.resize(rows * kLanes);
    OrderKeysOfLanes(stretches_.data(), rows, keys_.data());
    window_.assign((w + 1) * kLanes, kNaNKey);
    // The medians of each lane land in its rows (w+1)/2 .. (w+1)/2 + length - 1.
    SlideMedianLanes(keys_.data(), rows, w, stretches_.data(), window_.data());

    for (std::size_t i = 0; i < (w + 1) / 2; ++i)
        y[i] = x[i];
    for (std::size_t i = n - w / 2; i < n; ++i)
        y[i] = x[i];
    for (std::size_t l = 0; l < kLanes; ++l) {
        const std::size_t first = l * length;
        const std::size_t end = std::min(first + length, steps);
        for (std::size_t j = first; j < end; ++j)
            y[j + (w + 1) / 2] = Complex{stretches_[(j - first + (w + 1) / 2) * kLanes + l], 0.0};
    }
}
