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

TEST(PlotLineValues, FloatsMoveIntoALentRoomWhileTheyFitAndOutAgain)
{
    std::vector<float> room(100, -1.0f);
    const std::vector<double> few = Floats(80);
    const std::vector<double> many = Floats(150);
    PlotLineValues values;
    values.Assign(few.data(), 80);
    ASSERT_TRUE(values.UseRoom(room.data(), 100));
    EXPECT_TRUE(values.InLentRoom());
    EXPECT_EQ(room[79], float(few[79]));
    EXPECT_EQ(room[80], -1.0f);

    // Too many for the room: kept elsewhere, the room untouched.
    values.Assign(many.data(), 150);
    EXPECT_TRUE(SameBits(ReadBack(values), many));
    EXPECT_EQ(room[99], -1.0f);
    EXPECT_FALSE(values.UseRoom(room.data(), 100));

    // Doubles never go into the room.
    std::vector<double> doubles = few;
    doubles[3] = 0.1;
    values.Assign(doubles.data(), 80);
    EXPECT_TRUE(SameBits(ReadBack(values), doubles));
    EXPECT_EQ(room[3], float(few[3]));

    values.Assign(few.data(), 80);
    EXPECT_EQ(room[3], float(few[3]));
    values.LeaveRoom();
    EXPECT_FALSE(values.InLentRoom());
    std::fill(room.begin(), room.end(), -1.0f);
    EXPECT_TRUE(SameBits(ReadBack(values), few));
}
