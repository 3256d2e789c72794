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

// A row of the lanes as the baseline holds it: pairs in four registers, so that each
// operation on a row is four independent instructions (named members: the compiler
// keeps them in registers, an array it would keep in memory).
struct LaneRow
{
    PairOfValues p0, p1, p2, p3;
};
static_assert(sizeof(LaneRow) == kLanes * sizeof(double), "a row is four pairs");

template <typename Operation>
FSCV_LANE_INLINE LaneRow PairByPair(const LaneRow& a, const LaneRow& b, Operation operation)
{
    return LaneRow{operation(a.p0, b.p0), operation(a.p1, b.p1), operation(a.p2, b.p2),
                   operation(a.p3, b.p3)};
}

FSCV_LANE_INLINE PairOfValues SmallerPair(PairOfValues a, PairOfValues b)
{
    return a < b ? a : b;
}

FSCV_LANE_INLINE PairOfValues LargerPair(PairOfValues a, PairOfValues b)
{
    return a > b ? a : b;
}

FSCV_LANE_INLINE PairOfValues MeanPair(PairOfValues a, PairOfValues b)
{
    return (a + b) / 2.0;
}

FSCV_LANE_INLINE LaneRow SmallerOf(const LaneRow& a, const LaneRow& b)
{
    return PairByPair(a, b, SmallerPair);
}

FSCV_LANE_INLINE LaneRow LargerOf(const LaneRow& a, const LaneRow& b)
{
    return PairByPair(a, b, LargerPair);
}

FSCV_LANE_INLINE LaneRow MeanOfTwo(const LaneRow& lower, const LaneRow& upper)
{
    return PairByPair(lower, upper, MeanPair);
}

// Pair by pair: a copy of the whole would go through the stack.
FSCV_LANE_INLINE LaneRow LoadRow(const double* row)
{
    return LaneRow{LoadLanes<PairOfValues>(row), LoadLanes<PairOfValues>(row + 2),
                   LoadLanes<PairOfValues>(row + 4), LoadLanes<PairOfValues>(row + 6)};
}

FSCV_LANE_INLINE void StoreRow(const LaneRow& lanes, double* row)
{
    StoreLanes(lanes.p0, row);
    StoreLanes(lanes.p1, row + 2);
    StoreLanes(lanes.p2, row + 4);
    StoreLanes(lanes.p3, row + 6);
}

FSCV_LANE_INLINE LaneRow RowOf(double value)
{
    const PairOfValues pair = PairOfValues{} + value;
    return LaneRow{pair, pair, pair, pair};
}

// A sorted list of the smallest samples of some rows of the lanes (entry j at
// list + j kLanes), `length` entries of at most `keep`, takes in the arriving row and
// is written to `to` (which may be `from`). Gives the new length.
FSCV_LANE_INLINE std::size_t TakeIntoSmallest(const double* from, std::size_t length,
                                              std::size_t keep, const LaneRow& arriving, double* to)
{
    LaneRow before = RowOf(-HUGE_VAL);
    for (std::size_t j = 0; j < length; ++j) {
        const LaneRow entry = LoadRow(from + j * kLanes);
        StoreRow(LargerOf(before, SmallerOf(entry, arriving)), to + j * kLanes);
        before = entry;
    }
    if (length == keep)
        return length;
    StoreRow(LargerOf(before, arriving), to + length * kLanes);
    return length + 1;
}

// The k-th smallest (from 1) of the samples behind two sorted lists (their smallest
// entries, as many as k) of a and b samples: the smallest, over the ways of taking i
// from the first and k - i from the second, of the larger of the last ones taken.
FSCV_LANE_INLINE LaneRow KthOfTwoLists(const double* first, std::size_t a, const double* second,
                                       std::size_t b, std::size_t k)
{
    const std::size_t fewest = k > b ? k - b : 0;
    const std::size_t most = std::min(k, a);
    LaneRow kth = fewest == 0 ? LoadRow(second + (k - 1) * kLanes) : RowOf(HUGE_VAL);
    for (std::size_t i = std::max<std::size_t>(fewest, 1); i <= most; ++i) {
        const LaneRow taken = LoadRow(first + (i - 1) * kLanes);
        kth = SmallerOf(kth,
                        i == k ? taken : LargerOf(taken, LoadRow(second + (k - i - 1) * kLanes)));
    }
    return kth;
}

// Widths up to which the baseline takes the medians block by block; above, its
// lists (w + 1 rows of w/2 + 1 entries) outgrow the fastest caches.
constexpr std::size_t kMostBlockMedianWidth = 32;

// The medians of SlideMedians<PairOfValues> with about a third of its minimum and
// maximum operations: the rows are cut into blocks of w, and the window that starts
// t rows into a block is the block's last w - t rows and the next block's first t
// rows, whose smallest w/2 + 1 samples are kept as sorted lists: the block's suffix
// grows as t goes down; the next block's prefixes are built beforehand, one list per
// t. Only samples are chosen, so the medians are the same values. `lists` holds
// (w + 1) (w/2 + 1) rows.
FSCV_LANE_INLINE void SlideBlockMedians(const double* x, std::size_t n, std::size_t w, double* y,
                                        double* lists)
{
    const std::size_t keep = w / 2 + 1;
    const std::size_t listSize = keep * kLanes;
    double* suffix = lists + w * listSize;
    const auto row = [x](std::size_t i) { return LoadRow(x + i * kLanes); };
    for (std::size_t start = 0; start + w < n; start += w) {
        const std::size_t last = std::min(w - 1, n - 1 - w - start);
        std::size_t length = 0;
        for (std::size_t t = 1; t <= last; ++t)
            length = TakeIntoSmallest(lists + (t - 1) * listSize, length, keep,
                                      row(start + w + t - 1), lists + t * listSize);
        std::size_t suffixLength = 0;
        for (std::size_t t = w; t-- > 0;) {
            suffixLength = TakeIntoSmallest(suffix, suffixLength, keep, row(start + t), suffix);
            if (t > last)
                continue;
            const double* prefix = lists + t * listSize;
            const std::size_t prefixLength = std::min(t, keep);
            const LaneRow upper = KthOfTwoLists(suffix, suffixLength, prefix, prefixLength, keep);
            StoreRow(w % 2 == 1 ? upper
                                : MeanOfTwo(KthOfTwoLists(suffix, suffixLength, prefix,
                                                          prefixLength, keep - 1),
                                            upper),
                     y + (start + t + (w + 1) / 2) * kLanes);
        }
    }
}

// The medians of the rows of x (n rows of kLanes samples) over w rows, into rows
// (w+1)/2 .. n-1-w/2 of y. The AVX-512 path compares order keys a whole row at a
// time, the AVX2 path half a row; without either, comparing 64-bit integers takes many
// instructions, so the baseline compares the samples themselves as doubles (two at a
// time, with minimum and maximum instructions, block by block up to a width), and one
// lane at a time as keys only when NaN or a negative zero are among them. The blocks
// take a third of the operations of a sliding window, so the AVX2 path takes them too
// where the samples compare as doubles. As doubles, the padding is an infinity: a
// sample equal to it is the same value, so which of them leaves makes no difference.
template <VectorPath Path>
FSCV_VECTOR_BODY void SlideMedianLanesOn(const double* x, std::size_t n, std::size_t w, double* y,
                                         std::int64_t* keys, std::int64_t* keyWindow,
                                         double* values, double* valueWindow)
{
    if constexpr (Path == VectorPath::Baseline) {
        if (CopyIfOrderedAsDoubles(x, n, values)) {
            if (w <= kMostBlockMedianWidth)
                SlideBlockMedians(values, n, w, y, valueWindow);
            else
                SlideMedians<PairOfValues>(values, n, w, y, valueWindow, HUGE_VAL, -HUGE_VAL);
            return;
        }
    }
    if constexpr (Path == VectorPath::Avx2) {
        if (w <= kMostBlockMedianWidth && CopyIfOrderedAsDoubles(x, n, values)) {
            SlideBlockMedians(values, n, w, y, valueWindow);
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
    // Room for the lists of the blocks (w + 1 of w/2 + 1 rows) or the sliding window.
    valueWindow_.resize((w + 1) * kLanes * (w <= kMostBlockMedianWidth ? w / 2 + 1 : 1));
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
    // Row by row (the writes in order); the last lane ends first.
    const std::size_t allInside = std::min(rows, n - std::min(n, (kLanes - 1) * length));
    for (std::size_t t = 0; t < allInside; ++t) {
        double* row = stretches_.data() + t * kLanes;
        for (std::size_t l = 0; l < kLanes; ++l)
            row[l] = x[l * length + t].re;
    }
    for (std::size_t t = allInside; t < rows; ++t) {
        double* row = stretches_.data() + t * kLanes;
        for (std::size_t l = 0; l < kLanes; ++l)
            row[l] = l * length + t < n ? x[l * length + t].re : x[n - 1].re;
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
