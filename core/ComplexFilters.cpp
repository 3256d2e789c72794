#include "core/ComplexFilters.h"

#include "core/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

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

// Rows of the lanes, or parts of them, as vectors (the compiler's vector extension:
// the lane loops must not fall back to a branch per lane on noisy data). Each path
// takes the widths its processor holds in one register: a vector type wider than the
// registers is split through memory.
typedef std::int64_t LaneKeys __attribute__((vector_size(kLanes * sizeof(std::int64_t))));
typedef double LaneValues __attribute__((vector_size(kLanes * sizeof(double))));
typedef std::int64_t HalfRowKeys __attribute__((vector_size(kLanes / 2 * sizeof(std::int64_t))));
typedef double HalfRowValues __attribute__((vector_size(kLanes / 2 * sizeof(double))));
typedef double PairOfValues __attribute__((vector_size(2 * sizeof(double))));

// The doubles of as many lanes as Keys holds (Keys may be one key).
template <typename Keys>
struct ValuesOfLanes;
template <>
struct ValuesOfLanes<LaneKeys>
{
    using Type = LaneValues;
};
template <>
struct ValuesOfLanes<HalfRowKeys>
{
    using Type = HalfRowValues;
};
template <>
struct ValuesOfLanes<std::int64_t>
{
    using Type = double;
};

// The helpers below pass whole vectors by value; they are inlined into the
// vector loops, so the note about the calling convention of such functions
// does not apply (to the end of the file: the compiler gives the note there).
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename Lanes, typename Element>
FSCV_LANE_INLINE Lanes LoadLanes(const Element* row)
{
    Lanes lanes;
    std::memcpy(&lanes, row, sizeof lanes);
    return lanes;
}

template <typename Lanes, typename Element>
FSCV_LANE_INLINE void StoreLanes(const Lanes& lanes, Element* row)
{
    std::memcpy(row, &lanes, sizeof lanes);
}

// Maps doubles to signed integers in the same order, so the windows compare with
// single integer comparisons: negative numbers get their magnitude bits flipped,
// every NaN gets kNaNKey.
template <typename Keys>
FSCV_LANE_INLINE void OrderKeysOf(const double* values, std::int64_t* keys)
{
    using Values = typename ValuesOfLanes<Keys>::Type;
    const Values x = LoadLanes<Values>(values);
    const Keys bits = LoadLanes<Keys>(values);
    const Keys key = bits ^ ((bits >> 63) & kMagnitudeBits);
    StoreLanes((x != x) ? (Keys{} + kNaNKey) : key, keys);
}

// The doubles of keys (a quiet NaN for kNaNKey).
template <typename Keys>
FSCV_LANE_INLINE typename ValuesOfLanes<Keys>::Type ValuesOfKeys(const std::int64_t* row)
{
    using Values = typename ValuesOfLanes<Keys>::Type;
    const Keys key = LoadLanes<Keys>(row);
    const Keys bits = key ^ ((key >> 63) & kMagnitudeBits);
    Values value;
    std::memcpy(&value, &bits, sizeof value);
    const Values nan = Values{} + std::numeric_limits<double>::quiet_NaN();
    return (key == kNaNKey) ? nan : value;
}

// One step of every lane's sorted window of w entries (rows 0 .. w-1, row w a
// row above them all): one copy of the leaving entry out, the arriving one in.
// Row j first becomes the entry `kept` that has j places below it without the
// leaving entry (the row itself while it is below that entry, else the row after
// it), and then the entry with j places below it once the arriving one is in:
// the larger of the kept entry before and the smaller of `kept` and the
// arriving one. Equal entries are equal values, so which copy leaves is of no
// consequence. `Lanes` is a vector of some of the lanes (or one lane, an
// Element), which go through the rows part after part.
template <typename Lanes, typename Element>
FSCV_LANE_INLINE void SlideSortedWindows(Element* window, std::size_t w, const Element* leavingRow,
                                         const Element* arrivingRow, Element belowEvery)
{
    constexpr std::size_t width = sizeof(Lanes) / sizeof(Element);
    static_assert(kLanes % width == 0, "a row is a whole number of parts");
    for (std::size_t part = 0; part < kLanes; part += width) {
        const Lanes leaving = LoadLanes<Lanes>(leavingRow + part);
        const Lanes arriving = LoadLanes<Lanes>(arrivingRow + part);
        Lanes before = Lanes{} + belowEvery;
        Lanes row = LoadLanes<Lanes>(window + part);
#pragma GCC unroll 4
        for (std::size_t j = 0; j < w; ++j) {
            Element* at = window + j * kLanes + part;
            const Lanes next = LoadLanes<Lanes>(at + kLanes);
            const Lanes kept = (row < leaving) ? row : next;
            const Lanes smaller = (kept < arriving) ? kept : arriving;
            StoreLanes((before > smaller) ? before : smaller, at);
            before = kept;
            row = next;
        }
    }
}

// The samples of a part of a window row (a plain function, not a lambda: that would
// be built for the baseline and pass the vector another way).
template <typename Lanes>
FSCV_LANE_INLINE auto ValuesAt(const std::int64_t* keys)
{
    return ValuesOfKeys<Lanes>(keys);
}

template <typename Lanes>
FSCV_LANE_INLINE Lanes ValuesAt(const double* values)
{
    return LoadLanes<Lanes>(values);
}

// The window starts as w entries above every sample (the padding) and fills with w
// steps that each take one of them out; from then on the median of x[i-w .. i-1] is
// read from the middle rows before sample i comes in. The entries are order keys
// (Element std::int64_t) or the samples themselves.
template <typename Lanes, typename Element, bool OddWidth>
FSCV_LANE_INLINE void SlideMedianRows(const Element* x, std::size_t n, std::size_t w, double* y,
                                      Element* window, Element padding, Element belowEvery)
{
    std::fill(window, window + (w + 1) * kLanes, padding);
    Element paddingRow[kLanes];
    std::fill(paddingRow, paddingRow + kLanes, padding);
    for (std::size_t i = 0; i < w; ++i)
        SlideSortedWindows<Lanes>(window, w, paddingRow, x + i * kLanes, belowEvery);
    constexpr std::size_t width = sizeof(Lanes) / sizeof(Element);
    const Element* upper = window + (w / 2) * kLanes;
    const Element* lower = upper - kLanes;
    for (std::size_t i = w; i < n; ++i) {
        for (std::size_t part = 0; part < kLanes; part += width) {
            StoreLanes(OddWidth
                           ? ValuesAt<Lanes>(upper + part)
                           : (ValuesAt<Lanes>(lower + part) + ValuesAt<Lanes>(upper + part)) / 2.0,
                       y + (i - w / 2) * kLanes + part);
        }
        if (i + 1 < n)
            SlideSortedWindows<Lanes>(window, w, x + (i - w) * kLanes, x + i * kLanes, belowEvery);
    }
}

template <typename Lanes, typename Element>
FSCV_LANE_INLINE void SlideMedians(const Element* x, std::size_t n, std::size_t w, double* y,
                                   Element* window, Element padding, Element belowEvery)
{
    if (w % 2 == 1)
        SlideMedianRows<Lanes, Element, true>(x, n, w, y, window, padding, belowEvery);
    else
        SlideMedianRows<Lanes, Element, false>(x, n, w, y, window, padding, belowEvery);
}

template <typename Keys>
FSCV_LANE_INLINE void OrderKeysOfRows(const double* x, std::size_t n, std::int64_t* keys)
{
    constexpr std::size_t width = sizeof(Keys) / sizeof(std::int64_t);
    for (std::size_t i = 0; i < n * kLanes; i += width)
        OrderKeysOf<Keys>(x + i, keys + i);
}

template <typename Keys>
FSCV_LANE_INLINE void SlideMedianKeys(const double* x, std::size_t n, std::size_t w, double* y,
                                      std::int64_t* keys, std::int64_t* window)
{
    OrderKeysOfRows<Keys>(x, n, keys);
    SlideMedians<Keys>(keys, n, w, y, window, kNaNKey, kBelowEveryKey);
}

// Copies x to `values` and tells whether the samples compare as doubles in the
// order of their keys: no NaN and no negative zero among them.
FSCV_LANE_INLINE bool CopyIfOrderedAsDoubles(const double* x, std::size_t n, double* values)
{
    typedef std::int64_t PairOfKeys __attribute__((vector_size(2 * sizeof(std::int64_t))));
    PairOfKeys misfits{};
    for (std::size_t i = 0; i < n * kLanes; i += 2) {
        const PairOfValues value = LoadLanes<PairOfValues>(x + i);
        const PairOfKeys bits = LoadLanes<PairOfKeys>(x + i);
        // The bits of a zero are 0 but for a negative one: no 64-bit comparison,
        // which the baseline has not.
        misfits |= (value != value) | ((value == 0.0) & bits);
        StoreLanes(value, values + i);
    }
    return (misfits[0] | misfits[1]) == 0;
}

// The medians of the rows of x (n rows of kLanes samples) over w rows, into rows
// (w+1)/2 .. n-1-w/2 of y. The AVX-512 path compares order keys a whole row at a
// time, the AVX2 path half a row; without either, comparing 64-bit integers takes many
// instructions, so the baseline compares the samples themselves as doubles (two at a
// time, with minimum and maximum instructions), and one lane at a time as keys only
// when NaN or a negative zero are among them. As doubles, the padding is an infinity:
// a sample equal to it is the same value, so which of them leaves makes no difference.
template <VectorPath Path>
FSCV_VECTOR_BODY void SlideMedianLanesOn(const double* x, std::size_t n, std::size_t w, double* y,
                                         std::int64_t* keys, std::int64_t* keyWindow,
                                         double* values, double* valueWindow)
{
    if constexpr (Path == VectorPath::Baseline) {
        if (CopyIfOrderedAsDoubles(x, n, values)) {
            SlideMedians<PairOfValues>(values, n, w, y, valueWindow, HUGE_VAL, -HUGE_VAL);
            return;
        }
    }
    if constexpr (Path == VectorPath::Avx512)
        SlideMedianKeys<LaneKeys>(x, n, w, y, keys, keyWindow);
    else if constexpr (Path == VectorPath::Avx2)
        SlideMedianKeys<HalfRowKeys>(x, n, w, y, keys, keyWindow);
    else
        SlideMedianKeys<std::int64_t>(x, n, w, y, keys, keyWindow);
}

FSCV_VECTOR_PATHS(void, SlideMedianLanes,
                  (const double* x, std::size_t n, std::size_t w, double* y, std::int64_t* keys,
                   std::int64_t* keyWindow, double* values, double* valueWindow),
                  (x, n, w, y, keys, keyWindow, values, valueWindow))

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
    // Every sample is taken before anything is written: x and y may be one array.
    SlideMedians(x, n, w, y);
    CopyLaneRows(x, 0, (w + 1) / 2, y);
    CopyLaneRows(x, n - w / 2, n, y);
}

void RunningMedianLanes::SlideMedians(const double* x, std::size_t n, std::size_t w, double* y)
{
    keys_.resize(n * kLanes);
    values_.resize(n * kLanes);
    keyWindow_.resize((w + 1) * kLanes);
    valueWindow_.resize((w + 1) * kLanes);
    SlideMedianLanes(x, n, w, y, keys_.data(), keyWindow_.data(), values_.data(),
                     valueWindow_.data());
}

namespace {

template <VectorPath Path>
FSCV_VECTOR_BODY void CentredMovingAverageAtLanesOn(const double* x, std::size_t count, int width,
                                                    std::size_t index, double* out)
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

} // namespace

FSCV_VECTOR_PATHS(void, CentredMovingAverageAtLanes,
                  (const double* x, std::size_t count, int width, std::size_t index, double* out),
                  (x, count, width, index, out))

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
        const Complex* from = x + l * length;
        const std::size_t inside = std::min(rows, n - std::min(n, l * length));
        double* lane = stretches_.data() + l;
        for (std::size_t t = 0; t < inside; ++t)
            lane[t * kLanes] = from[t].re;
        for (std::size_t t = inside; t < rows; ++t)
            lane[t * kLanes] = x[n - 1].re;
    }
    // The medians of each lane land in its rows (w+1)/2 .. (w+1)/2 + length - 1.
    lanes_.SlideMedians(stretches_.data(), rows, w, stretches_.data());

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
