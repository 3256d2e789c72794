#include "core/RoomValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<double> Values(const RoomValues& v)
{
    return std::vector<double>(v.Data(), v.Data() + v.GetCount());
}

const double kStale = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Values made zero read zero in a room that holds what another array left,
// and a room fresh from the system (said to hold zeros) is not written to
// where they are made zero.
TEST(RoomValues, ZerosComeFromTheRoomOnlyWhereItHoldsThem)
{
    struct Case
    {
        std::string what;
        double roomHolds;
        bool zeroed;
    };
    for (const Case& c : {Case{"a used room", kStale, false}, Case{"a fresh room", 0.0, true}}) {
        std::vector<double> room(8, c.roomHolds);
        RoomValues values;
        const double first[] = {1.5, -2.0};
        values.Assign(first, 2);
        ASSERT_TRUE(values.UseRoom(room.data(), 8, c.zeroed)) << c.what;
        EXPECT_TRUE(values.InLentRoom());
        EXPECT_EQ(values.Data(), room.data());
        values.Resize(6);
        EXPECT_EQ(Values(values), (std::vector<double>{1.5, -2.0, 0, 0, 0, 0})) << c.what;
        // Zeros written again where values were dropped and made zero anew.
        values.Data()[3] = 7.0;
        values.Resize(2);
        values.Resize(5);
        EXPECT_EQ(Values(values), (std::vector<double>{1.5, -2.0, 0, 0, 0})) << c.what;
        EXPECT_EQ(std::isnan(room[6]), std::isnan(c.roomHolds)) << c.what << ": untouched";
    }
    // What a fresh room holds is taken as it is: it is not zeroed again.
    std::vector<double> fresh(4, 3.0);
    RoomValues values;
    ASSERT_TRUE(values.UseRoom(fresh.data(), 4, true));
    values.Resize(4);
    EXPECT_EQ(fresh, std::vector<double>(4, 3.0));
}

// Values that outgrow their room move to memory of their own, and the room
// is left alone; a room they do not fit is refused. Copies own their memory,
// moves keep the room.
TEST(RoomValues, ValuesLeaveARoomTheyOutgrowAndCopiesOwnTheirs)
{
    std::vector<double> room(4, 0.0);
    RoomValues values;
    const double six[] = {1, 2, 3, 4, 5, 6};
    values.Assign(six, 3);
    std::vector<double> tiny(2);
    EXPECT_FALSE(values.UseRoom(tiny.data(), 2, true));
    ASSERT_TRUE(values.UseRoom(room.data(), 4, true));

    values.Assign(six, 6);
    EXPECT_FALSE(values.InLentRoom());
    EXPECT_EQ(Values(values), std::vector<double>(six, six + 6));
    EXPECT_EQ(room, (std::vector<double>{1, 2, 3, 0}));

    ASSERT_TRUE(values.UseRoom(nullptr, 0, true) == false);
    std::vector<double> big(8);
    ASSERT_TRUE(values.UseRoom(big.data(), 8, true));
    RoomValues copy = values;
    EXPECT_FALSE(copy.InLentRoom());
    EXPECT_EQ(Values(copy), std::vector<double>(six, six + 6));
    RoomValues moved = std::move(values);
    EXPECT_EQ(moved.Data(), big.data());
    EXPECT_EQ(values.GetCount(), 0u);

    moved.LeaveRoom();
    EXPECT_FALSE(moved.InLentRoom());
    big.assign(big.size(), 0.0);
    EXPECT_EQ(Values(moved), std::vector<double>(six, six + 6));
}
