// A line's y values kept as floats only where that loses nothing.

#include "plotting/plot2d/PlotLineValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Visit passes a pointer to whichever type is stored, so the lambda is generic. Widening a float
// to double is exact, so the result shows the stored values without further loss.
std::vector<double> ReadBack(const PlotLineValues& values)
{
    return values.Visit([](const auto* ys, uint32_t n) { return std::vector<double>(ys, ys + n); });
}

// Compares bytes because == would call two NaNs different and -0.0 equal to 0.0. Empty vectors are
// settled before memcmp, as their data pointers may be null.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Rounding through float makes each double one that a float holds exactly.
std::vector<double> Floats(uint32_t n)
{
    std::vector<double> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = double(float(std::sin(i * 0.37) * 1e3));
    return v;
}

} // namespace

TEST(PlotLineValues, GivesBackEveryValueBitForBitKeepingFloatsOnlyWhenTheyAreFloats)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> lateDouble = Floats(200);
    // 0.1 has no exact float, so this single value must turn the whole line to doubles.
    lateDouble[150] = 0.1; // past the first block that is checked
    struct Case
    {
        const char* what;
        std::vector<double> values;
        bool floats;
    };
    // A float would turn 1e-50 into 0 and 1e300 into infinity, so both need doubles, while NaN,
    // -0.0 and the infinities survive as floats. No values at all count as floats.
    for (const Case& c : {Case{"float samples", Floats(1000), true},
                          Case{"specials", {std::nan(""), -0.0, inf, -inf, 0.5}, true},
                          Case{"one double late on", lateDouble, false},
                          Case{"below float's least", {1e-50, 1.0}, false},
                          Case{"beyond float's range", {1e300}, false}, Case{"none", {}, true}}) {
        PlotLineValues values;
        values.Assign(c.values.data(), uint32_t(c.values.size()));
        EXPECT_EQ(values.HoldsFloats(), c.floats) << c.what;
        EXPECT_TRUE(SameBits(ReadBack(values), c.values)) << c.what;
        // And again after values of the other kind.
        const std::vector<double> other = c.floats ? std::vector<double>{0.1, 0.2, 0.3} : Floats(3);
        // Going to the other kind of storage and back shows that the reads follow the latest
        // Assign and not values left in the earlier kind.
        values.Assign(other.data(), 3);
        EXPECT_NE(values.HoldsFloats(), c.floats) << c.what;
        values.Assign(c.values.data(), uint32_t(c.values.size()));
        EXPECT_TRUE(SameBits(ReadBack(values), c.values)) << c.what;
    }
}

// Values read in place are those where they lie, floats or doubles; values
// copied or rounded later are the line's own; computed ones are computed
// when read.
TEST(PlotLineValues, ValuesAreReadInPlaceCopiedOrRoundedAsGiven)
{
    const std::vector<double> doubles = {0.1, -2.5, 3e-300};
    std::vector<float> floats = {1.5f, -0.25f, 7.0f, 9.5f};

    PlotLineValues values;
    values.Assign(doubles.data(), 3);
    values.ReadInPlace(floats.data(), 4);
    EXPECT_TRUE(values.IsInPlace());
    EXPECT_TRUE(values.HoldsFloats());
    // Changed in the caller's array after ReadInPlace: the next read must give -3 and not 7, which
    // proves nothing was copied.
    floats[2] = -3.0f;
    EXPECT_TRUE(SameBits(ReadBack(values), {1.5, -0.25, -3.0, 9.5}));

    values.ReadInPlace(doubles.data(), 3);
    EXPECT_FALSE(values.HoldsFloats());
    EXPECT_TRUE(SameBits(ReadBack(values), doubles));
    // A null pointer gives an empty line even though the count passed is 5.
    values.ReadInPlace(static_cast<const double*>(nullptr), 5);
    EXPECT_EQ(values.GetCount(), 0u);

    values.Assign(doubles.data(), 3);
    EXPECT_FALSE(values.IsInPlace());
    floats.assign(4, 0.0f);
    EXPECT_TRUE(SameBits(ReadBack(values), doubles));

    // Rounded for a screen: floats, until exact values are given again.
    values.AssignRounded(doubles.data(), 3);
    EXPECT_TRUE(values.IsRounded());
    EXPECT_TRUE(values.HoldsFloats());
    // 0.1 becomes the nearest float, -2.5 is exact, and 3e-300 is too small for a float and
    // becomes 0.
    EXPECT_TRUE(SameBits(ReadBack(values), {double(0.1f), -2.5, 0.0}));
    values.Assign(doubles.data(), 3);
    EXPECT_FALSE(values.IsRounded());
    EXPECT_TRUE(SameBits(ReadBack(values), doubles));

    // Computed from what the owner keeps whenever they are read, until kept.
    std::vector<double> source = doubles;
    // The lambda refers to source, which must therefore outlive the reads made before
    // KeepComputed.
    values.AssignComputed(3, [&source](float* out, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = float(source[i]);
    });
    EXPECT_TRUE(values.IsComputed());
    EXPECT_TRUE(values.IsRounded());
    EXPECT_FALSE(values.IsInPlace());
    // Set after AssignComputed but before the first read: seeing 4.0 shows that the function runs
    // at the read and not when it is handed over.
    source[1] = 4.0;
    EXPECT_TRUE(SameBits(ReadBack(values), {double(0.1f), 4.0, 0.0}));
    // Stores the values computed from source as it is now, so the 8.0 written next no longer shows
    // and the read still gives 4.0.
    values.KeepComputed();
    EXPECT_FALSE(values.IsComputed());
    source[1] = 8.0;
    EXPECT_TRUE(SameBits(ReadBack(values), {double(0.1f), 4.0, 0.0}));
    // Left unread on purpose: Assign must drop a pending function as well as stored values.
    values.AssignComputed(3, [](float* out, uint32_t n) { std::fill(out, out + n, 1.0f); });
    values.Assign(doubles.data(), 3);
    EXPECT_FALSE(values.IsComputed());
    EXPECT_TRUE(SameBits(ReadBack(values), doubles));
}
