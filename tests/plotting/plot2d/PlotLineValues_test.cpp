// A line's y values kept as floats only where that loses nothing.

#include "plotting/plot2d/PlotLineValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::vector<double> ReadBack(const PlotLineValues& values)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < values.GetCount(); ++i)
        out.push_back(values[i]);
    return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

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
    lateDouble[150] = 0.1; // past the first block that is checked
    struct Case
    {
        const char* what;
        std::vector<double> values;
        bool floats;
    };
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
        values.Assign(other.data(), 3);
        EXPECT_NE(values.HoldsFloats(), c.floats) << c.what;
        values.Assign(c.values.data(), uint32_t(c.values.size()));
        EXPECT_TRUE(SameBits(ReadBack(values), c.values)) << c.what;
    }
}

TEST(PlotLineValues, ValuesLiveInALentRoomWhileTheyFitAndLeaveItWhole)
{
    std::vector<double> block(100, -1.0); // a room of 800 bytes
    const auto* roomFloats = reinterpret_cast<const float*>(block.data());
    const std::vector<double> floats80 = Floats(80);
    const std::vector<double> floats150 = Floats(150); // 600 bytes as floats
    std::vector<double> doubles80 = floats80;
    doubles80[3] = 0.1;
    std::vector<double> doubles150 = floats150;
    doubles150[3] = 0.1; // 1200 bytes

    PlotLineValues values;
    values.Assign(floats80.data(), 80);
    ASSERT_TRUE(values.UseRoom(block.data(), 800));
    EXPECT_TRUE(values.InLentRoom());
    EXPECT_EQ(roomFloats[79], float(floats80[79]));

    values.Assign(floats150.data(), 150);
    EXPECT_EQ(roomFloats[149], float(floats150[149]));
    values.Assign(doubles80.data(), 80);
    EXPECT_TRUE(SameBits(ReadBack(values), doubles80));
    EXPECT_EQ(block[3], 0.1);

    // Too many for the room: kept elsewhere, the room left as it was.
    values.Assign(doubles150.data(), 150);
    EXPECT_TRUE(SameBits(ReadBack(values), doubles150));
    EXPECT_EQ(block[99], -1.0);
    EXPECT_FALSE(values.UseRoom(block.data(), 800));

    values.Assign(doubles80.data(), 80);
    values.LeaveRoom();
    EXPECT_FALSE(values.InLentRoom());
    std::fill(block.begin(), block.end(), -1.0);
    EXPECT_TRUE(SameBits(ReadBack(values), doubles80));

    // Values of their own move into a room given later.
    values.Assign(floats80.data(), 80);
    ASSERT_TRUE(values.UseRoom(block.data(), 800));
    EXPECT_EQ(roomFloats[0], float(floats80[0]));
    EXPECT_TRUE(SameBits(ReadBack(values), floats80));
}
