/*
 * Pins down the rules of a growable array of complex numbers and of the Fourier transform that
 * works on it. Indexing a writable array grows it, while a const one gives zero past its end, so
 * whether an array is const matters throughout these tests. Most cases are written as lists of
 * real parts, built and read back by two helpers; a third compares both parts within a tolerance.
 * Several operations may write into one of their own operands, and those cases are tested beside
 * the ordinary ones. The transform tests pass one configuration through successive calls of
 * different lengths.
 */
#include "core/ComplexArray.h"
#include "core/ComplexFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

ComplexArray RealArray(std::initializer_list<double> values)
{
    ComplexArray array;
    for (double v : values)
        array.AppendReal(v);
    return array;
}

// The const reference picks the reading index operator, so looking at an array cannot grow it.
// Imaginary parts are dropped, and callers that compare the result with EXPECT_EQ need values that
// doubles hold exactly, such as whole numbers and halves.
std::vector<double> RealsOf(const ComplexArray& array)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        out.push_back(array[i].re);
    return out;
}

// The tolerance is absolute and applies to each part on its own.
void ExpectElement(const Complex& expected, const Complex& actual, double tolerance = 1e-12)
{
    EXPECT_NEAR(expected.re, actual.re, tolerance);
    EXPECT_NEAR(expected.im, actual.im, tolerance);
}

} // namespace

TEST(ComplexArrayAccess, WritingPastTheEndGrowsWithZeroElements)
{
    ComplexArray array;
    array[0] = Complex{1.0, 2.0};
    EXPECT_EQ(1u, array.GetCount());
    // Index 0 exists already; indices 1 to 4 each lie just past the end and add one element.
    for (uint32_t i = 0; i < 5; ++i)
        array[i].re = i;
    EXPECT_EQ(5u, array.GetCount());

    // Stale slots left by a longer content must not reappear when growing again.
    ComplexArray reused;
    for (int i = 0; i < 20; ++i)
        reused.AppendReal(99.0);
    reused.Clear();
    reused[5] = Complex{7.0, 0.0};
    ASSERT_EQ(6u, reused.GetCount());
    for (uint32_t i = 0; i < 5; ++i)
        ExpectElement(Complex{0.0, 0.0}, reused[i]);
}

TEST(ComplexArrayAccess, ReadingPastTheEndGivesZeroWithoutGrowing)
{
    // Must be const: on a writable array the same index would append zeros up to element 7.
    const ComplexArray array = RealArray({1, 2});
    ExpectElement(Complex{0.0, 0.0}, array[7]);
    ExpectElement(Complex{0.0, 0.0}, array.Get(2));
    EXPECT_EQ(2u, array.GetCount());
}

TEST(ComplexArrayCopy, IsDeepAndKeepsTheOrderOfAWrappedRing)
{
    ComplexArray source;
    for (int i = 0; i < 100; ++i)
        source.AppendReal(i);
    // Popping advances the head, so later appends can reuse the room at the front. 60 to 99
    // remain, and the next 50 values make it 60 to 149, which is 90 elements.
    for (int i = 0; i < 60; ++i)
        DataStoreOps::PopFront(source.Record(), nullptr);
    for (int i = 100; i < 150; ++i)
        source.AppendReal(i);
    ASSERT_NE(0u, source.Record()->head); // the ring wraps

    ComplexArray copy(source);
    ComplexArray assigned;
    assigned = source;
    ASSERT_EQ(90u, copy.GetCount());
    for (uint32_t i = 0; i < 90; ++i) {
        EXPECT_EQ(60.0 + i, copy[i].re);
        EXPECT_EQ(60.0 + i, assigned[i].re);
    }
    // If the copy shared its storage with the source, this write would show up in the source's
    // first element.
    copy[0].re = -1.0;
    EXPECT_EQ(60.0, source.Get(0).re);

    ComplexArray moved(std::move(copy));
    EXPECT_EQ(-1.0, moved[0].re);
    const auto& sameArray = assigned;
    assigned = sameArray; // self-assignment keeps the content
    EXPECT_EQ(90u, assigned.GetCount());
}

TEST(ComplexArrayCombine, ShorterOperandIsZeroExtended)
{
    ComplexArray sweep = RealArray({1, 2, 3});
    ComplexArray background;
    ComplexArray out;
    // The shorter operand is extended in place, which is why neither can be const: the empty
    // background comes back as three zeros.
    CombineComplexArrays(sweep, background, out, ComplexSubtract);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), RealsOf(out));
    EXPECT_EQ((std::vector<double>{0, 0, 0}), RealsOf(background)); // the caller's array changes

    ComplexArray longer = RealArray({10, 20, 30, 40});
    ComplexArray shorter = RealArray({1, 2});
    // The operand is lengthened to 1, 2, 0, 0 before the sums overwrite it, giving 1 + 10, 2 + 20,
    // 0 + 30 and 0 + 40.
    CombineComplexArrays(shorter, longer, shorter, ComplexAdd); // out may be an operand
    EXPECT_EQ((std::vector<double>{11, 22, 30, 40}), RealsOf(shorter));
}

TEST(ComplexArrayCombine, DifferenceLeavesBothOperandsAsTheyWere)
{
    const ComplexArray sweep = RealArray({5, 6});
    const ComplexArray background = RealArray({1, 1, 1, 1});
    // Unlike CombineComplexArrays, the operator takes const operands. Past the sweep's two
    // elements the result is 0 - 1.
    EXPECT_EQ((std::vector<double>{4, 5, -1, -1}), RealsOf(sweep - background));
    EXPECT_EQ((std::vector<double>{5, 6}), RealsOf(sweep - ComplexArray()));
    EXPECT_EQ(2u, sweep.GetCount());
    EXPECT_EQ(4u, background.GetCount());
}

TEST(ComplexArrayShape, SlicesReversalAndAppending)
{
    const ComplexArray array = RealArray({0, 1, 2, 3, 4});
    // The end index is exclusive: 1 to 4 gives elements 1, 2 and 3. A start at the count, or equal
    // to the end, gives an empty array.
    EXPECT_EQ((std::vector<double>{1, 2, 3}), RealsOf(array.Slice(1, 4)));
    EXPECT_EQ((std::vector<double>{3, 4}), RealsOf(array.GetSlice(3, 100))); // cut at the count
    EXPECT_EQ(0u, array.Slice(5, 9).GetCount());
    EXPECT_EQ(0u, array.Slice(3, 3).GetCount());
    EXPECT_EQ((std::vector<double>{4, 3, 2, 1, 0}), RealsOf(array.Reversed()));
    EXPECT_EQ(0u, ComplexArray().Reversed().GetCount());

    ComplexArray grown = RealArray({7});
    grown.AppendArray(array);
    // The length to append has to be fixed before growing, or the loop would chase its own end;
    // six elements become twelve.
    grown.AppendArray(grown); // appending itself doubles it
    EXPECT_EQ((std::vector<double>{7, 0, 1, 2, 3, 4, 7, 0, 1, 2, 3, 4}), RealsOf(grown));
}

TEST(ComplexArrayShape, RampsGrowTheArrayAndTakeStepBeforeFirstInFillLinear)
{
    ComplexArray ramp;
    // Arguments are start index, count, first value and step. Elements 0 and 1 are filled with
    // zeros, and element 4 is the first value plus two steps: 1 + 2 * 0.5 and -1 + 2 * 2.
    ramp.FillRamp(2, 3, Complex{1.0, -1.0}, Complex{0.5, 2.0});
    ASSERT_EQ(5u, ramp.GetCount());
    ExpectElement(Complex{0.0, 0.0}, ramp[0]);
    ExpectElement(Complex{1.0, -1.0}, ramp[2]);
    ExpectElement(Complex{2.0, 3.0}, ramp[4]);

    ComplexArray axis;
    // Here the step 0.25 precedes the first value -0.4, so element 3 is -0.4 + 3 * 0.25 = 0.35.
    // Swapping the two would compile without complaint.
    axis.FillLinear(0, 4, 0.25, -0.4);
    EXPECT_EQ(4u, axis.GetCount());
    ExpectElement(Complex{-0.4, 0.0}, axis[0]);
    ExpectElement(Complex{0.35, 0.0}, axis[3]);
}

TEST(ComplexArrayArithmetic, ElementWiseOperations)
{
    const ComplexArray array = []() {
        ComplexArray a;
        a.Append(Complex{3.0, 4.0});
        a.Append(Complex{0.0, 0.0});
        a.Append(Complex{-2.0, 1.0});
        return a;
    }();
    ExpectElement(Complex{6.0, 8.0}, (array * 2.0)[0]);
    ExpectElement(Complex{1.5, 2.0}, (array / 2.0)[0]);
    ComplexArray divided = array;
    divided /= 4.0;
    ExpectElement(Complex{-0.5, 0.25}, divided[2]);
    ExpectElement(Complex{4.0, 2.0}, array.AddConstant(Complex{1.0, -2.0})[0]);
    // The fixed offset comes off the real part only; the imaginary 4 stays.
    ExpectElement(Complex{3.0 - 1.314, 4.0}, array.SubtractRealOffset()[0]);

    const ComplexArray magnitude = array.Magnitude();
    ExpectElement(Complex{5.0, 0.0}, magnitude[0]);
    ExpectElement(Complex{std::sqrt(5.0), 0.0}, magnitude[2]);
    const ComplexArray power = array.PowerDb();
    // Decibels are taken from the squared magnitude, 3 * 3 + 4 * 4 = 25, hence the factor 10 and
    // not 20.
    ExpectElement(Complex{10.0 * std::log10(25.0), 0.0}, power[0]);
    EXPECT_TRUE(std::isinf(power[1].re) && power[1].re < 0.0) << "silence is -inf dB";
}

TEST(ComplexArrayStatistics, SumMeanMinAndMax)
{
    ComplexArray array;
    array.Append(Complex{1.0, 5.0});
    array.Append(Complex{5.0, 0.0});
    array.Append(Complex{5.0, 9.0});
    array.Append(Complex{-2.0, 3.0});
    array.Append(Complex{-2.0, 4.0});
    ExpectElement(Complex{7.0, 21.0}, array.Sum());
    ExpectElement(Complex{1.4, 4.2}, array.Mean());
    // Only real parts are compared. Elements 1 and 2 tie at 5, and the imaginary part 0 shows that
    // the earlier one won although the later one has 9; Min settles its tie at -2 the same way.
    ExpectElement(Complex{5.0, 0.0}, array.Max()); // the first of equal maxima
    ExpectElement(Complex{-2.0, 3.0}, array.Min());

    const ComplexArray empty;
    ExpectElement(Complex{0.0, 0.0}, empty.Sum());
    ExpectElement(Complex{0.0, 0.0}, empty.Mean());
    // With nothing to compare, Min and Max give the opposite ends of the double range in both
    // parts, so a caller must check the count before using them as limits.
    const double largest = std::numeric_limits<double>::max();
    const double lowest = std::numeric_limits<double>::lowest();
    EXPECT_EQ(largest, empty.Min().re);
    EXPECT_EQ(largest, empty.Min().im);
    EXPECT_EQ(lowest, empty.Max().re);
    EXPECT_EQ(lowest, empty.Max().im);

    // Comparisons with NaN are false, so a search that took element 0 as its starting value would
    // stay stuck on NaN. The leading NaN checks for that.
    ComplexArray withNaN = RealArray({std::nan(""), 2, std::nan(""), -1});
    EXPECT_EQ(-1.0, withNaN.Min().re);
    EXPECT_EQ(2.0, withNaN.Max().re);
}

TEST(ComplexArrayResample, LinearInterpolationAndItsLimits)
{
    struct Case
    {
        std::initializer_list<double> in;
        uint32_t n;
        std::vector<double> out;
    };
    // Output points run evenly from the first element to the last, both included, at steps of
    // (count - 1) / (n - 1). Five elements to three points gives step 2, hence elements 0, 2 and
    // 4. That step is undefined for n = 1, which needs a rule of its own. A single element is
    // repeated, and an empty input gives zeros.
    const Case cases[] = {
        {{0, 10}, 3, {0, 5, 10}},  {{0, 10, 20, 30, 40}, 3, {0, 20, 40}},
        {{0, 3}, 4, {0, 1, 2, 3}}, {{4, 5, 6}, 3, {4, 5, 6}},
        {{4, 5, 6}, 1, {6}}, // one point: the last element
        {{8}, 3, {8, 8, 8}},       {{}, 2, {0, 0}},
        {{1, 2}, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> actual = RealsOf(RealArray(c.in).Resample(c.n));
        ASSERT_EQ(c.out.size(), actual.size()) << "n=" << c.n;
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(c.out[i], actual[i], 1e-12) << "n=" << c.n << " at " << i;
    }
    // Many points never overshoot the count through rounding.
    ComplexArray ramp;
    // Holds 0 to 6. The last of 1000 points is computed near position 999 * (6 / 999), and must
    // still give element 6 when rounding puts it slightly beyond.
    ramp.FillLinear(0, 7, 1.0, 0.0);
    const ComplexArray fine = ramp.Resample(1000);
    ASSERT_EQ(1000u, fine.GetCount());
    EXPECT_NEAR(6.0, fine[999].re, 1e-12);
}

TEST(ComplexArrayFilters, ArrayFiltersFollowTheSampleFilters)
{
    const ComplexArray ramp = RealArray({1, 2, 3, 4, 5, 6});
    EXPECT_EQ((std::vector<double>{1.5, 3, 4, 4.5, 5.5, 6}), RealsOf(ramp.MovingAverage(3)));
    const ComplexArray samples = RealArray({5, 1, 4, 2, 3});
    EXPECT_EQ((std::vector<double>{5, 1, 4, 2, 3}), RealsOf(samples.MedianFilter(3)));

    // Unsupported widths and empty arrays give copies.
    EXPECT_EQ(RealsOf(samples), RealsOf(samples.MedianFilter(0)));
    EXPECT_EQ(RealsOf(samples), RealsOf(samples.MedianFilter(6)));
    EXPECT_EQ(RealsOf(samples), RealsOf(samples.MovingAverage(4)));
    EXPECT_EQ(0u, ComplexArray().MedianFilter(15).GetCount());
    EXPECT_EQ(0u, ComplexArray().MovingAverage(5).GetCount());

    // Working arrays are reused, also in place for the median.
    ComplexArray working = RealArray({9, 9, 1, 9, 9, 9, 9});
    RunningMedian scratch;
    // The input is overwritten while the window moves over it, so the samples still needed have to
    // be kept apart from the array. The lone 1 is outvoted by the nines around it.
    working.MedianFilterInto(working, 3, scratch);
    EXPECT_EQ((std::vector<double>{9, 9, 9, 9, 9, 9, 9}), RealsOf(working));
    // Longer than the ramp on purpose of the check below: a reused output must shrink to the
    // input's six elements.
    ComplexArray averaged = RealArray({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    ramp.MovingAverageInto(averaged, 3);
    EXPECT_EQ(6u, averaged.GetCount());
}

TEST(ComplexFFTTransform, KnownSignals)
{
    const uint32_t n = 16;
    ComplexFFTConfiguration configuration;

    ComplexArray impulse;
    // Writing the last element first sizes the array to 16 zeros in one step.
    impulse[n - 1] = Complex{0.0, 0.0};
    impulse[0] = Complex{1.0, 0.0};
    ComplexArray spectrum;
    ASSERT_TRUE(ComplexFFT(impulse, spectrum, configuration));
    ASSERT_EQ(n, spectrum.GetCount());
    // The forward transform divides by the length, so a unit impulse gives 1/16 in each bin.
    for (uint32_t k = 0; k < n; ++k)
        ExpectElement(Complex{1.0 / n, 0.0}, spectrum[k], 1e-7);

    // A cosine of bin 3 puts half its amplitude in bins 3 and n - 3.
    ComplexArray cosine;
    for (uint32_t j = 0; j < n; ++j)
        cosine.AppendReal(2.0 * std::cos(2.0 * M_PI * 3.0 * j / n) + 0.5);
    ASSERT_TRUE(ComplexFFT(cosine, spectrum, configuration));
    for (uint32_t k = 0; k < n; ++k) {
        // Amplitude 2 splits into 1 in bin 3 and 1 in bin 13; the constant 0.5 appears unhalved in
        // bin 0.
        const double expected = (k == 3 || k == n - 3) ? 1.0 : (k == 0 ? 0.5 : 0.0);
        ExpectElement(Complex{expected, 0.0}, spectrum[k], 1e-6);
    }

    // A complex exponential of bin 2 lands in bin 2 only; length 12 (not a
    // power of two) re-prepares the configuration; out may be in.
    ComplexArray tone;
    // The positive exponent fixes the sign convention: with the opposite one the peak would land
    // in bin 10, which the cosine, being symmetric, cannot reveal.
    for (uint32_t j = 0; j < 12; ++j)
        tone.Append(
            Complex{std::cos(2.0 * M_PI * 2.0 * j / 12), std::sin(2.0 * M_PI * 2.0 * j / 12)});
    ASSERT_TRUE(ComplexFFT(tone, tone, configuration));
    EXPECT_EQ(12u, configuration.GetLength());
    ASSERT_EQ(12u, tone.GetCount());
    for (uint32_t k = 0; k < 12; ++k)
        ExpectElement(Complex{k == 2 ? 1.0 : 0.0, 0.0}, tone[k], 1e-6);
}

TEST(ComplexFFTTransform, EmptyInputFailsAndEmptiesTheOutput)
{
    // Starts with two elements so that a failed call which left old results behind would be
    // noticed.
    ComplexArray out = RealArray({1, 2});
    EXPECT_FALSE(ComplexFFT(ComplexArray(), out));
    EXPECT_EQ(0u, out.GetCount());
}
