#include "video/RecordingRateHistory.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingRateHistory, AveragesTheLastTenSeconds)
{
    RecordingRateHistory history;
    history.Reset(0);
    int64_t frames = 0;
    double rate = 0;
    for (int second = 1; second <= 3; ++second)
        rate = history.Tick(frames += 25);
    EXPECT_DOUBLE_EQ(rate, 7.5) << "three seconds into an empty history";
    for (int second = 4; second <= 10; ++second)
        rate = history.Tick(frames += 25);
    EXPECT_DOUBLE_EQ(rate, 25.0);
    for (int second = 11; second <= 15; ++second)
        rate = history.Tick(frames += 10);
    EXPECT_DOUBLE_EQ(rate, 17.5) << "the oldest slots are replaced";
}

// The recorder counts from 0 on every start: a history reset with it never
// shows a negative rate.
TEST(RecordingRateHistory, ResetForANewRecordingStartsFromZero)
{
    RecordingRateHistory history;
    history.Reset(0);
    history.Tick(500);
    history.Reset(0);
    EXPECT_DOUBLE_EQ(history.Tick(20), 2.0);
}

} // namespace
