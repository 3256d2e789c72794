// The smoothing filters against references written straight from their
// definitions (one sort or one sum per output sample), edges included, on every
// vector path the processor runs, and the paths against one another bit for bit.
#include "core/ComplexFilters.h"

#include "tests/support/VectorPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Samples = std::vector<Complex>;

Samples Reals(std::initializer_list<double> values)
{
    Samples out;
    for (double v : values)
        out.push_back(Complex{v, 0.0});
    return out;
}

// The same seed gives the same samples within one build, so a failure can be repeated. Without the
// imaginary part only one number is drawn per sample, so the real parts also differ from those of
// a run with it.
Samples Noisy(std::size_t n, unsigned seed, bool withImaginary = true)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> noise(-5.0, 5.0);
    Samples out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Complex{std::sin(0.05 * i) * 20.0 + noise(generator),
                         withImaginary ? noise(generator) : 0.0};
    return out;
}

// Both ends are included, so last must lie inside x and must not be below first: the count last -
// first + 1 is unsigned.
Complex MeanOfRange(const Samples& x, std::size_t first, std::size_t last)
{
    Complex sum{0.0, 0.0};
    for (std::size_t i = first; i <= last; ++i)
        sum += x[i];
    const double n = static_cast<double>(last - first + 1);
    return Complex{sum.re / n, sum.im / n};
}

// The moving average exactly as its steps read, each mean summed afresh.
Samples ReferenceMovingAverage(const Samples& x, int width)
{
    const std::size_t n = x.size();
    // The widest width averaged is n - 2. The tail loop below depends on this: its largest k is a
    // / 2, so it reaches back at most a + 2 samples and n - 2 * k - 2 cannot wrap below zero.
    if (width < 1 || static_cast<std::size_t>(width) + 2 > n)
        return x;
    const std::size_t a = static_cast<std::size_t>(width);
    Samples y(n, Complex{0.0, 0.0});
    // The leading windows all start at x[0] and grow by two samples: y[0] averages x[0..1], y[1]
    // averages x[0..3]. The last one ends no later than x[a], which the width check keeps inside
    // x.
    for (std::size_t k = 0; k <= (a - 1) / 2; ++k)
        y[k] = MeanOfRange(x, 0, 2 * k + 1);
    // Full windows x[i-a+1..i]. For odd a the mean is stored one place before the window's centre:
    // with a = 3 the mean of x[1..3] goes to y[1]. This loop overwrites the leading means where
    // the two ranges meet, so it has to run after them.
    for (std::size_t i = a; i < n; ++i)
        y[i - (a + 1) / 2] = MeanOfRange(x, i - a + 1, i);
    // The trailing windows all end at the last sample and shrink towards it. They overwrite
    // full-window means, so this loop must come last: for six samples and a = 3, y[3] ends as the
    // mean of x[2..5], not of x[3..5].
    for (std::size_t k = 0; k < (a + 2) / 2; ++k)
        y[n - 2 - k] = MeanOfRange(x, n - 2 * k - 2, n - 1);
    y[n - 1] = x[n - 1];
    return y;
}

// The running median by sorting every window.
Samples ReferenceMedian(const Samples& x, int width)
{
    const std::size_t n = x.size();
    // A width equal to n passes this check, but the loop below then never runs, so the result is a
    // plain copy as well.
    if (width < 1 || static_cast<std::size_t>(width) > n)
        return x;
    const std::size_t w = static_cast<std::size_t>(width);
    // Starting from a copy leaves the edges as they were, imaginary parts included; the positions
    // the loop fills get an imaginary part of zero.
    Samples y = x;
    std::vector<double> window(w);
    // The window is x[i-w..i-1], without x[i], so the last w samples never form one. For n = 5 and
    // w = 3 the loop fills y[2] from x[0..2] and y[3] from x[1..3], one place after each window's
    // centre.
    for (std::size_t i = w; i < n; ++i) {
        // The window is refilled from x each time because the sort below reorders it. The sort
        // needs its own comparison: with NaN present a plain < is no strict weak ordering, which
        // std::sort requires.
        for (std::size_t j = 0; j < w; ++j)
            window[j] = x[i - w + j].re;
        // NaN ranks above every number.
        std::sort(window.begin(), window.end(),
                  [](double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
        // An odd width selects a sample unchanged, while an even one computes a mean, so a NaN as
        // the upper of the two middle values makes the result NaN.
        const double m = (w % 2 == 1) ? window[w / 2] : (window[w / 2 - 1] + window[w / 2]) / 2.0;
        y[i - w / 2] = Complex{m, 0.0};
    }
    return y;
}

// The output is filled with -999 beforehand, so that a position the filter fails to write shows up
// as a mismatch instead of passing as a plausible zero.
Samples MovingAverageOf(const Samples& x, int width)
{
    Samples y(x.size(), Complex{-999.0, -999.0});
    CentredMovingAverage(x.data(), x.size(), width, y.data());
    return y;
}

Samples MedianOf(const Samples& x, int width)
{
    Samples y(x.size(), Complex{-999.0, -999.0});
    RunningMedian median;
    median.Filter(x.data(), x.size(), width, y.data());
    return y;
}

// A size mismatch returns from this helper before the loop can index past the shorter array; the
// calling test goes on. The tolerance allows for means whose terms were added in another order.
void ExpectNear(const Samples& expected, const Samples& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].re, actual[i].re, 1e-9) << "at " << i;
        EXPECT_NEAR(expected[i].im, actual[i].im, 1e-9) << "at " << i;
    }
}

void ExpectReals(std::initializer_list<double> expected, const Samples& actual)
{
    ExpectNear(Reals(expected), actual);
}

// The fixtures add nothing to their base. They only give each group of TEST_P its own suite name,
// so that the groups can be told apart and filtered in a test run.
class RunningMedianOnEveryPath : public VectorPathTest
{};
class RunningMedianLanesOnEveryPath : public VectorPathTest
{};
class CentredMovingAverageAtLanesOnEveryPath : public VectorPathTest
{};
class SmoothingPipelineOnEveryPath : public VectorPathTest
{};

} // namespace

// A TEST_P suite runs only once it has been instantiated with parameters, so a new fixture above
// needs its own line here too.
FSCV_ON_EVERY_VECTOR_PATH(RunningMedianOnEveryPath);
FSCV_ON_EVERY_VECTOR_PATH(RunningMedianLanesOnEveryPath);
FSCV_ON_EVERY_VECTOR_PATH(CentredMovingAverageAtLanesOnEveryPath);
FSCV_ON_EVERY_VECTOR_PATH(SmoothingPipelineOnEveryPath);

TEST(CentredMovingAverage, WidthThreeOfOneToSixKeepsItsEdgeWindows)
{
    // The full windows give 3, 4 and 5 at indices 1 to 3. The trailing window 3, 4, 5, 6 then
    // replaces the 5 with 4.5, 5 and 6 give 5.5, and the last sample is copied.
    ExpectReals({1.5, 3, 4, 4.5, 5.5, 6}, MovingAverageOf(Reals({1, 2, 3, 4, 5, 6}), 3));
}

TEST(CentredMovingAverage, MatchesTheStepByStepDefinitionForEveryWidthAndLength)
{
    for (std::size_t n : {3u, 4u, 5u, 6u, 7u, 10u, 17u, 64u}) {
        const Samples x = Noisy(n, static_cast<unsigned>(n));
        // The loop ends at n - 2, the widest width that is averaged, so every pass compares real
        // means and not copies. Three samples leave width 1 alone.
        for (int width = 1; width + 2 <= static_cast<int>(n); ++width) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " width=" << width);
            ExpectNear(ReferenceMovingAverage(x, width), MovingAverageOf(x, width));
        }
    }
}

TEST(CentredMovingAverage, UnsupportedWidthsLeaveTheSamplesUnchanged)
{
    const Samples x = Reals({4, 8, 15, 16, 23});
    // With five samples 3 is the widest width averaged; 4 is the first to be refused, since 4 + 2
    // > 5.
    for (int width : {-3, 0, 4, 5, 6, 1000})
        ExpectNear(x, MovingAverageOf(x, width));
    // data() of an empty vector may be null, so with a count of 0 the call has to return without
    // touching either pointer.
    Samples empty;
    CentredMovingAverage(empty.data(), 0, 3, empty.data());
}

TEST_P(RunningMedianOnEveryPath, WidthThreeOfFiveSamples)
{
    // The windows 5, 1, 4 and 1, 4, 2 give 4 at index 2 and 2 at index 3; the other samples are
    // copied.
    ExpectReals({5, 1, 4, 2, 3}, MedianOf(Reals({5, 1, 4, 2, 3}), 3));
}

TEST_P(RunningMedianOnEveryPath, SmallCasesAtTheLimits)
{
    // The arrays behind these lists live as long as the cases array, because it is initialised
    // directly from braces. A Case copied out of this scope would hold dangling lists.
    struct Case
    {
        std::initializer_list<double> in;
        int width;
        std::initializer_list<double> out;
    };
    // In the width 4 case the window 1, 9, 2, 8 has the middle values 2 and 8, giving 5 at index
    // 2; then 9, 2, 8, 3 has 3 and 8, giving 5.5 at index 3.
    const Case cases[] = {
        // width 1: every sample moves one place later
        {{5, 1, 4, 2, 3}, 1, {5, 5, 1, 4, 2}},
        // even width: the mean of the two middle values of x[k-1], x[k]
        {{5, 1, 4, 2, 3}, 2, {5, 3, 2.5, 3, 3}},
        {{1, 9, 2, 8, 3, 7}, 4, {1, 9, 5, 5.5, 3, 7}},
        // width = count: no window completes, the samples are copied
        {{5, 1, 4}, 3, {5, 1, 4}},
        // width beyond the count and width 0: unchanged
        {{5, 1, 4}, 4, {5, 1, 4}},
        {{5, 1, 4}, 0, {5, 1, 4}},
        {{7}, 1, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width=" << c.width);
        ExpectReals(c.out, MedianOf(Reals(c.in), c.width));
    }
}

TEST_P(RunningMedianOnEveryPath, EqualsSortingEveryWindowExactly)
{
    // Exact equality: the same values are selected and averaged the same way.
    RunningMedian median; // reused across calls, as the processing does
    for (std::size_t n : {1u, 2u, 15u, 16u, 31u, 1000u}) {
        Samples x = Noisy(n, 7u + static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; i += 3)
            x[i].re = std::round(x[i].re); // repeated values in the window
        // Widths beyond n are kept in on purpose: there both sides must return the samples
        // unchanged.
        for (int width : {1, 2, 3, 4, 5, 14, 15, 16, 31, 64, 65}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " width=" << width);
            const Samples expected = ReferenceMedian(x, width);
            Samples y(n);
            median.Filter(x.data(), n, width, y.data());
            for (std::size_t i = 0; i < n; ++i) {
                // ASSERT_EQ compares with ==, so 0.0 and -0.0 count as equal here. The lane tests
                // further down compare bits.
                ASSERT_EQ(expected[i].re, y[i].re) << "at " << i;
                ASSERT_EQ(expected[i].im, y[i].im) << "at " << i;
            }
        }
    }
}

TEST_P(RunningMedianOnEveryPath, EqualsSortingEveryWindowWithNaNInfinitiesZerosAndWideWindows)
{
    RunningMedian median;
    std::mt19937 pick(11);
    const double specials[] = {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL,
                               0.0,          -0.0,          -1e300,   5e-324};
    for (std::size_t n : {3u, 64u, 1000u}) {
        Samples x = Noisy(n, 40u + static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; ++i) {
            x[i].re -= 50.0; // negative and positive values
            // About one sample in seven is replaced. A second number is drawn only for those, so
            // the order of the draws is part of the test data.
            if (pick() % 7 == 0)
                x[i].re = specials[pick() % 8];
        }
        for (int width : {1, 2, 3, 6, 15, 33, 64, 99, 100}) {
            if (static_cast<std::size_t>(width) > n)
                continue;
            SCOPED_TRACE(testing::Message() << "n=" << n << " width=" << width);
            const Samples expected = ReferenceMedian(x, width);
            Samples y(n);
            median.Filter(x.data(), n, width, y.data());
            for (std::size_t i = 0; i < n; ++i) {
                // NaN is unequal to itself, so it needs its own check. Its sign and payload are
                // not compared here.
                if (std::isnan(expected[i].re)) {
                    ASSERT_TRUE(std::isnan(y[i].re)) << "at " << i;
                } else {
                    ASSERT_EQ(expected[i].re, y[i].re) << "at " << i;
                }
                ASSERT_EQ(expected[i].im, y[i].im) << "at " << i;
            }
        }
    }
}

TEST_P(RunningMedianOnEveryPath, FiltersInPlace)
{
    const Samples x = Noisy(200, 3);
    // In place, a result lands on a sample that later windows still need. With width 5, y[3] comes
    // from x[0..4], yet the next window x[1..5] must still see the original x[3].
    for (int width : {1, 2, 5, 15}) {
        Samples inPlace = x;
        RunningMedian().Filter(inPlace.data(), inPlace.size(), width, inPlace.data());
        const Samples expected = ReferenceMedian(x, width);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(expected[i].re, inPlace[i].re) << "width " << width << " at " << i;
    }
}

TEST_P(RunningMedianOnEveryPath, NaNSamplesDoNotCorruptTheWindow)
{
    Samples x = Reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    x[4].re = std::nan("");
    const Samples y = MedianOf(x, 3);
    // y[k] is the median of x[k-2..k]. Windows holding the NaN rank it above
    // every number; once it has left, the medians are the plain ones again.
    EXPECT_EQ(4.0, y[4].re); // 3, 4, NaN
    EXPECT_EQ(6.0, y[5].re); // 4, NaN, 6
    EXPECT_EQ(7.0, y[6].re); // NaN, 6, 7
    // x[j] holds j + 1, so the median of x[k-2..k] is x[k-1], which is k. The last index is left
    // out because its sample is copied, not filtered.
    for (std::size_t k = 7; k + 1 < x.size(); ++k)
        EXPECT_EQ(static_cast<double>(k), y[k].re) << "at " << k;
}

TEST_P(SmoothingPipelineOnEveryPath, MedianThenAverageOfOddWidthIsAlignedWithTheInput)
{
    // A single step at sample 50: the median lags one sample, the average leads
    // one, so the smoothed step stays centred on sample 50.
    Samples x(100, Complex{0.0, 0.0});
    for (std::size_t i = 50; i < x.size(); ++i)
        x[i].re = 10.0;
    const Samples smoothed = MovingAverageOf(MedianOf(x, 5), 5);
    // With width 5 the median at k covers x[k-3..k+1], so its step comes at 51. The average at k
    // covers medians k-1..k+3: at 49 two of the five are 10, giving 4, and at 50 three are, giving
    // 6.
    EXPECT_DOUBLE_EQ(0.0, smoothed[47].re);
    EXPECT_DOUBLE_EQ(4.0, smoothed[49].re);
    EXPECT_DOUBLE_EQ(6.0, smoothed[50].re);
    EXPECT_DOUBLE_EQ(10.0, smoothed[52].re);
}

namespace {

constexpr std::size_t kLanes = RunningMedianLanes::kLanes;

// kLanes different arrays of n samples, interleaved as the lane filters take
// them; every third sample rounded so that windows hold equal values.
std::vector<double> InterleavedLanes(std::size_t n, unsigned seed)
{
    std::vector<double> x(n * kLanes);
    // Sample i of lane l is stored at i * kLanes + l. Each lane has its own seed, so a filter that
    // mixes up lanes gives wrong values, and the rounded positions shift from lane to lane.
    for (std::size_t l = 0; l < kLanes; ++l) {
        const Samples lane = Noisy(n, seed + static_cast<unsigned>(l), false);
        for (std::size_t i = 0; i < n; ++i)
            x[i * kLanes + l] = (i % 3 == l % 3) ? std::round(lane[i].re) : lane[i].re;
    }
    return x;
}

Samples Lane(const std::vector<double>& x, std::size_t l)
{
    Samples out(x.size() / kLanes);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Complex{x[i * kLanes + l], 0.0};
    return out;
}

// Stricter than == for zeros, since 0.0 and -0.0 differ, but it lets a NaN match another with the
// same bits.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_P(RunningMedianLanesOnEveryPath, EveryLaneEqualsSortingItsWindowsAndTheSingleFilter)
{
    RunningMedianLanes lanes; // reused across lengths and widths
    RunningMedian single;
    for (std::size_t n : {1u, 2u, 3u, 15u, 16u, 40u, 372u}) {
        const std::vector<double> x = InterleavedLanes(n, 100u + static_cast<unsigned>(n));
        for (int width : {-1, 0, 1, 2, 3, 4, 7, 14, 15, 16, 39, 40, 41, 100}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " width=" << width);
            std::vector<double> y(x.size(), -999.0);
            lanes.Filter(x.data(), n, width, y.data());
            // The in-place run gets its own copy, because x is still needed below as the source of
            // each lane's reference.
            std::vector<double> inPlace = x;
            lanes.Filter(inPlace.data(), n, width, inPlace.data());
            for (std::size_t l = 0; l < kLanes; ++l) {
                const Samples lane = Lane(x, l);
                const Samples expected = ReferenceMedian(lane, width);
                Samples viaSingle(n);
                single.Filter(lane.data(), n, width, viaSingle.data());
                for (std::size_t i = 0; i < n; ++i) {
                    // The sorted reference is matched by value only. The single filter and the
                    // in-place run must agree to the bit, the sign of a zero included.
                    ASSERT_EQ(expected[i].re, y[i * kLanes + l]) << "lane " << l << " at " << i;
                    ASSERT_TRUE(SameBits(viaSingle[i].re, y[i * kLanes + l]))
                        << "lane " << l << " at " << i;
                    ASSERT_TRUE(SameBits(y[i * kLanes + l], inPlace[i * kLanes + l]))
                        << "lane " << l << " at " << i;
                }
            }
        }
    }
}

TEST_P(RunningMedianLanesOnEveryPath, NaNInfinitiesAndSignedZerosGiveTheSingleFiltersBits)
{
    const double specials[] = {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL,
                               0.0,          -0.0,          -1e300,   5e-324};
    std::mt19937 pick(5);
    std::vector<double> x = InterleavedLanes(200, 9);
    for (double& value : x) {
        value -= 10.0;
        if (pick() % 6 == 0)
            value = specials[pick() % 8];
    }
    RunningMedianLanes lanes;
    RunningMedian single;
    for (int width : {1, 2, 5, 6, 15, 64}) {
        std::vector<double> y(x.size());
        lanes.Filter(x.data(), 200, width, y.data());
        for (std::size_t l = 0; l < kLanes; ++l) {
            const Samples lane = Lane(x, l);
            Samples expected(lane.size());
            single.Filter(lane.data(), lane.size(), width, expected.data());
            // Comparing bits also covers NaN results: their sign and payload must be those of the
            // single filter.
            for (std::size_t i = 0; i < lane.size(); ++i)
                ASSERT_TRUE(SameBits(expected[i].re, y[i * kLanes + l]))
                    << "width " << width << " lane " << l << " at " << i << ": " << expected[i].re
                    << " against " << y[i * kLanes + l];
        }
    }
}

TEST_P(CentredMovingAverageAtLanesOnEveryPath, EveryIndexEqualsTheWholeAverageBitForBit)
{
    for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 9u, 17u, 64u}) {
        std::vector<double> x = InterleavedLanes(n, 300u + static_cast<unsigned>(n));
        // Adding -0.0 to 0.0 gives 0.0, so a sample that is copied and one that went through a sum
        // differ in the sign bit, which SameBits sees.
        x[0] = -0.0; // lane 0 starts on a negative zero
        // For 64 samples 62 is the widest width averaged and 63 the first refused, so both sides
        // of the limit are compared.
        for (int width : {-2, 0, 1, 2, 3, 4, 5, 7, 15, 62, 63}) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                const Samples expected = MovingAverageOf(Lane(x, l), width);
                for (std::size_t index = 0; index < n; ++index) {
                    double out[kLanes];
                    CentredMovingAverageAtLanes(x.data(), n, width, index, out);
                    ASSERT_TRUE(SameBits(expected[index].re, out[l]))
                        << "n " << n << " width " << width << " lane " << l << " index " << index
                        << ": " << expected[index].re << " against " << out[l];
                }
            }
        }
    }
}

namespace {

// Noisy lanes with rounded repeats; `specials` of them replaced by one of the values
// each path must order as the others do.
std::vector<double> LanesWith(std::size_t n, unsigned seed, std::initializer_list<double> specials)
{
    std::vector<double> x = InterleavedLanes(n, seed);
    std::mt19937 pick(seed);
    const std::vector<double> chosen(specials);
    for (double& value : x) {
        value -= 10.0;
        // The check for an empty list comes first: it avoids a remainder by zero below, and plain
        // noise then uses no draws.
        if (!chosen.empty() && pick() % 5 == 0)
            value = chosen[pick() % chosen.size()];
    }
    return x;
}

// Everything the filters give for x, as the processing chains them: the lane
// medians and the average at each index of them, the single median of lane 0 and the
// whole average of that.
struct Outputs
{
    // First the n * kLanes interleaved lane medians, then the n medians of lane 0 from the single
    // filter.
    std::vector<double> medians;
    // For each sample the whole average of lane 0's single median, followed by kLanes averages
    // taken at that index.
    std::vector<double> averages;
};

Outputs AllOutputs(const std::vector<double>& x, std::size_t n, int width)
{
    Outputs out;
    out.medians.resize(x.size());
    RunningMedianLanes().Filter(x.data(), n, width, out.medians.data());
    const Samples lane = Lane(x, 0);
    Samples median(n);
    RunningMedian().Filter(lane.data(), n, width, median.data());
    const Samples smoothed = MovingAverageOf(median, width);
    // The loop appends to medians while the lane average reads from its start. That works because
    // the interleaved part stays unchanged and data() is fetched anew after each push_back, which
    // may move the storage.
    for (std::size_t i = 0; i < n; ++i) {
        out.medians.push_back(median[i].re);
        out.averages.push_back(smoothed[i].re);
        double at[kLanes];
        CentredMovingAverageAtLanes(out.medians.data(), n, width, i, at);
        out.averages.insert(out.averages.end(), at, at + kLanes);
    }
    return out;
}

// Bit for bit, but which of two NaN a sum gives is the processor's choice of operand
// (the edges of the medians keep the samples' NaN of either sign).
void ExpectSameOutputs(const std::vector<double>& expected, const std::vector<double>& actual,
                       bool anyNaNIsTheSame)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (anyNaNIsTheSame && std::isnan(expected[i]) && std::isnan(actual[i]))
            continue;
        // To trace a failure: in averages, output i belongs to sample i / (kLanes + 1), and
        // remainder 0 is the single filter's value.
        ASSERT_TRUE(SameBits(expected[i], actual[i]))
            << "output " << i << ": " << expected[i] << " against " << actual[i];
    }
}

} // namespace

TEST(VectorPaths, FiltersGiveTheBaselinesBitsOnEveryPath)
{
    const double nan = std::nan("");
    struct Case
    {
        const char* what;
        std::initializer_list<double> specials;
    };
    // Zeros of both signs alone: equal as doubles, apart in the filter's order.
    const Case cases[] = {
        {"noise", {}},
        {"zeros of both signs", {0.0, -0.0}},
        {"NaN", {nan, -nan}},
        {"NaN, infinities, zeros, extremes", {nan, -nan, HUGE_VAL, -HUGE_VAL, 0.0, -0.0, 5e-324}},
    };
    // The path in use is shared state that outlives this test, so it is saved here and put back at
    // the end. A failed ASSERT returns only from ExpectSameOutputs and does not skip that.
    const VectorPath before = VectorPathInUse();
    for (const Case& c : cases) {
        for (std::size_t n : {1u, 16u, 1000u}) {
            const std::vector<double> x = LanesWith(n, 70u + static_cast<unsigned>(n), c.specials);
            for (int width : {1, 2, 3, 4, 5, 14, 15, 16, 31, 64}) {
                SCOPED_TRACE(testing::Message() << c.what << ", n=" << n << ", width=" << width);
                // The baseline is selected again for each width, since the loop over the paths
                // below changes the selection.
                UseVectorPath(VectorPath::Baseline);
                const Outputs expected = AllOutputs(x, n, width);
                ForEachVectorPath([&](VectorPath) {
                    const Outputs actual = AllOutputs(x, n, width);
                    // Medians must match even in their NaN bits; only the averages, which add
                    // values, may differ in which NaN they give.
                    ExpectSameOutputs(expected.medians, actual.medians, false);
                    ExpectSameOutputs(expected.averages, actual.averages, true);
                });
            }
        }
    }
    UseVectorPath(before);
}
