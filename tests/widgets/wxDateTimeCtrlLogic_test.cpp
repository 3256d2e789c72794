/*
 * Checks the pure logic behind the date-time controls without any window: the mapping between a
 * 24-hour value and the twelve-hour selectors, and the parsing of date-time text.
 */
#include "widgets/wxDateTimeCtrl.h"

#include <gtest/gtest.h>

namespace {

TEST(TwelveHourSelection, EveryHourRoundTripsThroughTheSelectors)
{
    // The entry is a list position with one o'clock first and twelve last, so hour 13 gives entry
    // 0 with pm, and hour 0 gives entry 11 without it.
    struct
    {
        int hour;
        int entry;
        bool pm;
    } cases[] = {{0, 11, false}, {1, 0, false}, {11, 10, false},
                 {12, 11, true}, {13, 0, true}, {23, 10, true}};
    for (const auto& c : cases) {
        const TwelveHourSelection s = TwelveHourSelectionForHour(c.hour);
        EXPECT_EQ(s.entry, c.entry) << c.hour;
        EXPECT_EQ(s.pm, c.pm) << c.hour;
    }
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_EQ(HourForTwelveHourSelection(TwelveHourSelectionForHour(hour)), hour);
    EXPECT_EQ(HourForTwelveHourSelection({-1, false}), -1);
    EXPECT_EQ(HourForTwelveHourSelection({12, true}), -1);
}

TEST(ParseDateTimeText, TakesOnlyACompleteTextInTheFormat)
{
    const wxString format = wxDateTimeTextCtrl::kDefaultFormat;
    wxDateTime value(1, wxDateTime::Jan, 2000, 1, 2, 3);
    ASSERT_TRUE(ParseDateTimeText("2026-12-15 23:59:58", format, value));
    EXPECT_EQ(value, wxDateTime(15, wxDateTime::Dec, 2026, 23, 59, 58));

    const wxDateTime before = value;
    // A failed parse must leave the caller's value as it was.
    for (const char* bad : {"", "yesterday", "2026-12-15 23:59:58 junk", "2026-13-40 10:00:00"})
        EXPECT_FALSE(ParseDateTimeText(bad, format, value)) << bad;
    EXPECT_EQ(value, before);
}

} // namespace
