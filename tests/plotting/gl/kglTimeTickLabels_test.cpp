#include "plotting/gl/kglTimeTickLabels.h"

#include <gtest/gtest.h>

namespace {

// Grid lines of an hour-long view 0 .. 3600 s every 500 s over width pixels.
std::vector<kglTimeTick> HourTicks(int width)
{
    std::vector<kglTimeTick> ticks;
    for (double s = 0.0; s <= 3600.0; s += 500.0)
        ticks.push_back({s, int(s / 3600.0 * width)});
    return ticks;
}

// Six pixels a character, as a small plot font.
int Width(const wxString& text)
{
    return 6 * int(text.length());
}

rzHighTimeDisplaySettings Days()
{
    rzHighTimeDisplaySettings settings;
    settings.mode = RZ_TIME_DAYS;
    return settings;
}

} // namespace

TEST(TimeTickLabels, TheFullFormStaysWhileItLabelsEveryOtherGridLine)
{
    // 8 lines over 2000 px: "00:00:08:20.000" (90 px) fits at every line.
    const kglTimeTickLayout layout =
        kglLayOutTimeTicks(HourTicks(2000), 500.0, rzHighTime(), Days(), Width, 100, 1900, 6);
    EXPECT_EQ(layout.form, RZ_TICK_FULL);
    ASSERT_FALSE(layout.labels.empty());
    EXPECT_EQ(layout.labels.front().text, "00:00:08:20.000");
}

TEST(TimeTickLabels, ACrowdedFullFormGivesWayToTheShortestFormOfTheSpan)
{
    // 180 px a full label, 83 px between the lines: the full form would label
    // only every third line.
    const auto wide = [](const wxString& text) { return 12 * int(text.length()); };
    const kglTimeTickLayout layout =
        kglLayOutTimeTicks(HourTicks(600), 500.0, rzHighTime(), Days(), wide, 50, 550, 6);
    EXPECT_EQ(layout.form, RZ_TICK_MINUTES_SECONDS);
    // Every grid line inside the room carries its label.
    std::vector<wxString> texts;
    for (const kglPlacedTimeTick& label : layout.labels)
        texts.push_back(label.text);
    EXPECT_EQ(texts, (std::vector<wxString>{"8:20", "16:40", "25:00", "33:20", "41:40", "50:00"}));
    for (const kglPlacedTimeTick& label : layout.labels) {
        EXPECT_GE(label.centre - wide(label.text) / 2, 50) << label.text;
        EXPECT_LE(label.centre + wide(label.text) - wide(label.text) / 2, 550) << label.text;
    }
}

TEST(TimeTickLabels, NoStepOrNoTicksGiveNoLabels)
{
    EXPECT_TRUE(
        kglLayOutTimeTicks({}, 500.0, rzHighTime(), Days(), Width, 0, 900, 6).labels.empty());
    EXPECT_TRUE(kglLayOutTimeTicks(HourTicks(900), 0.0, rzHighTime(), Days(), Width, 0, 900, 6)
                    .labels.empty());
}
