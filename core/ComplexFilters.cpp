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

// Maps doubles to signed integers in the same order, so the window compares with
// single integer comparisons: negative numbers get their magnitude bits flipped.
inline std::int64_t OrderKey(double value)
{
    if (std::isnan(value))
        return kNaNKey;
    std::int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits ^ ((bits >> 63) & kMagnitudeBits);
}

inline double ValueOfKey(std::int64_t key)
{
    if (key == kNaNKey)
        return std::numeric_limits<double>::quiet_NaN();
    const std::int64_t bits = key ^ ((key >> 63) & kMagnitudeBits);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Slides the window from x[w-1] to the end. The window is kept in arrival
// order (slot k holds the sample that arrived k slots after the oldest, modulo
// w) with each sample's rank: how many window samples come before it in the
// order of key, then arrival. Ranks are then unique, the median is the sample of
// rank w/2 (and w/2 - 1 for an even width), and one step only compares every
// slot with the leaving and the arriving key: no searches and no shifts, so the
// per-slot loop runs as whole vectors with no data-dependent branch.
// `keys` are the order keys of x; `slotKeys` and `ranks` hold the window, padded
// up to `span` slots with NaN keys whose ranks stay below zero.
template <bool OddWidth>
inline void SlideMedianWindowOf(const std::int64_t* keys, std::size_t n, std::size_t w,
                                std::size_t span, Complex* y, std::int64_t* __restrict slotKeys,
                                std::int64_t* __restrict ranks)
{
    const std::int64_t upperMiddle = static_cast<std::int64_t>(w / 2);
    const std::int64_t lowerMiddle = upperMiddle - 1;
    // The arriving sample's rank is known only after a pass over the slots; it
    // is blended into its slot during the next pass (no scalar store into the
    // vectors just written).
    std::int64_t pendingSlot = -1;
    std::int64_t pendingRank = 0;
    std::int64_t slot = 0;
    const std::int64_t width = static_cast<std::int64_t>(w);
    for (std::size_t i = w; i < n; ++i) {
        const std::int64_t arriving = keys[i];
        const std::int64_t leaving = keys[i - w];
        std::int64_t upperKey = 0;
        std::int64_t lowerKey = 0;
        std::int64_t slotsAfterArriving = 0;
        for (std::size_t k = 0; k < span; ++k) {
            const std::int64_t at = static_cast<std::int64_t>(k);
            const std::int64_t key = slotKeys[k];
            std::int64_t rank = (at == pendingSlot) ? pendingRank : ranks[k];
            upperKey += (rank == upperMiddle) ? key : 0;
            if (!OddWidth)
                lowerKey += (rank == lowerMiddle) ? key : 0;
            // The arriving sample comes after every equal key (it is the newest),
            // the leaving one before every equal key (it is the oldest).
            const std::int64_t arrivingBefore = arriving < key;
            slotsAfterArriving += arrivingBefore;
            rank += arrivingBefore - static_cast<std::int64_t>(leaving <= key);
            ranks[k] = rank;
            slotKeys[k] = (at == slot) ? arriving : key;
        }
        // The padding slots hold the NaN key: above every number, equal to NaN.
        const std::int64_t paddingAfter =
            (arriving == kNaNKey) ? 0 : static_cast<std::int64_t>(span) - width;
        pendingRank = width - (slotsAfterArriving - paddingAfter)
                    - static_cast<std::int64_t>(leaving <= arriving);
        pendingSlot = slot;
        slot = (slot + 1 == width) ? 0 : slot + 1;

        const double median =
            OddWidth ? ValueOfKey(upperKey) : (ValueOfKey(lowerKey) + ValueOfKey(upperKey)) / 2.0;
        y[i - w / 2] = Complex{median, 0.0};
    }
}

FSCV_VECTOR_CLONES
void SlideMedianWindow(const std::int64_t* keys, std::size_t n, std::size_t w, std::size_t span,
                       Complex* y, std::int64_t* slotKeys, std::int64_t* ranks)
{
    if (w % 2 == 1)
        SlideMedianWindowOf<true>(keys, n, w, span, y, slotKeys, ranks);
    else
        SlideMedianWindowOf<false>(keys, n, w, span, y, slotKeys, ranks);
}

} // namespace

// The window's table length rounded up to whole 256-bit vectors.
std::size_t RunningMedian::Span(std::size_t width)
{
    return (width + 3) / 4 * 4;
}

void RunningMedian::Filter(const Complex* x, std::size_t count, int width, Complex* y)
{
    if (!MedianWidthSupported(count, width)) {
        CopySamples(x, count, y);
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t n = count;

    // Every key is taken before anything is written: x and y may be one array.
    keys_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        keys_[i] = OrderKey(x[i].re);
    for (std::size_t i = 0; i < (w + 1) / 2; ++i)
        y[i] = x[i];

    Start(w);
    SlideMedianWindow(keys_.data(), n, w, Span(w), y, slotKeys_.data(), ranks_.data());

    for (std::size_t i = n - w / 2; i < n; ++i)
        y[i] = x[i];
}

// The first window, x[0 .. w-1], in slots 0 .. w-1 with ranks by key, then arrival.
// Padding slots get a rank far below zero that the steps only lower.
void RunningMedian::Start(std::size_t width)
{
    const std::size_t span = Span(width);
    slotKeys_.assign(span, kNaNKey);
    ranks_.assign(span, std::numeric_limits<std::int64_t>::min() / 2);
    order_.resize(width);
    for (std::size_t k = 0; k < width; ++k) {
        slotKeys_[k] = keys_[k];
        order_[k] = k;
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::size_t a, std::size_t b) { return slotKeys_[a] < slotKeys_[b]; });
    for (std::size_t r = 0; r < width; ++r)
        ranks_[order_[r]] = static_cast<std::int64_t>(r);
}
