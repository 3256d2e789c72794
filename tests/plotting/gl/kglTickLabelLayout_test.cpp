// Which tick labels a strip keeps: centred on their ticks, inside the room
// left by the end labels, apart from each other, on round multiples.
#include "plotting/gl/kglTickLabelLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Ticks at multiples first..last of the step, spacing pixels apart from pixel
// origin, each label length pixels long.
std::vector<kglTickLabel> Ticks(long long first, long long last, int origin, int spacing,
                                int length)
{
    std::vector<kglTickLabel> labels;
    for (long long m = first; m <= last; ++m)
        labels.push_back({m, origin + int(m - first) * spacing, length, false});
    return labels;
}

std::vector<long long> KeptMultiples(const std::vector<kglTickLabel>& labels, int from, int to,
                                     int gap)
{
    std::vector<long long> kept;
    for (size_t i : kglChooseTickLabels(labels, from, to, gap))
        kept.push_back(labels[i].multiple);
    return kept;
}

} // namespace

TEST(TickLabelLayout, ALabelIsCentredOnItsTick)
{
    EXPECT_EQ(kglTickLabelStart(100, 30), 85);
    EXPECT_EQ(kglTickLabelStart(100, 31), 85); // the odd pixel falls after the tick
    EXPECT_EQ(kglTickLabelStart(0, 13), -6);
}

TEST(TickLabelLayout, CrowdedLabelsThinToRoundMultiplesKeepingZero)
{
    struct Case
    {
        const char* what;
        std::vector<kglTickLabel> labels;
        int from, to;
        std::vector<long long> kept;
    };
    const Case cases[] = {
        {"room for all", Ticks(-2, 2, 50, 40, 30), 0, 400, {-2, -1, 0, 1, 2}},
        // 14 pixels apart, 30 long (-40000 ... 30000 in 5000 steps): every third
        // overlaps nothing, every second would.
        {"every third", Ticks(-8, 6, 20, 14, 30), 0, 400, {-6, -3, 0, 3, 6}},
        {"every second", Ticks(-3, 3, 20, 20, 30), 0, 400, {-2, 0, 2}},
        // Labels running past the room (under an end field) are left out
        // alone: the others keep their spacing.
        {"end fields", Ticks(0, 4, 20, 40, 30), 40, 150, {1, 2}},
        {"none fit", Ticks(0, 2, 20, 40, 30), 60, 80, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeptMultiples(c.labels, c.from, c.to, 2), c.kept) << c.what;
    }
}

TEST(TickLabelLayout, KeptLabelsStayApartInEitherOrder)
{
    // A vertical strip lists its ticks bottom up: centres falling.
    std::vector<kglTickLabel> upwards = Ticks(-5, 5, 0, 11, 13);
    for (kglTickLabel& label : upwards)
        label.centre = 300 - label.centre;
    const std::vector<size_t> kept = kglChooseTickLabels(upwards, 0, 400, 2);
    ASSERT_GE(kept.size(), 3u);
    for (size_t i = 1; i < kept.size(); ++i) {
        const kglTickLabel& above = upwards[kept[i - 1]];
        const kglTickLabel& below = upwards[kept[i]];
        EXPECT_LE(kglTickLabelStart(above.centre, above.length) + above.length + 2,
                  kglTickLabelStart(below.centre, below.length));
    }
    EXPECT_NE(
        std::find_if(kept.begin(), kept.end(), [&](size_t i) { return upwards[i].multiple == 0; }),
        kept.end());
}

TEST(TickLabelLayout, ABlockedLabelIsLeftOutAndTheRestKeepTheirSpacing)
{
    std::vector<kglTickLabel> labels = Ticks(0, 4, 20, 40, 30);
    labels[2].blocked = true; // under the title
    EXPECT_EQ(KeptMultiples(labels, 0, 400, 2), (std::vector<long long>{0, 1, 3, 4}));
    // Labels that cannot stand apart: one of them still shows.
    for (long long second : {4, 5}) {
        const std::vector<kglTickLabel> two = {{3, 50, 40, false}, {second, 60, 40, false}};
        EXPECT_EQ(KeptMultiples(two, 0, 400, 2).size(), 1u) << second;
    }
}

TEST(TickLabelLayout, ShorterLabelsDropOnlyTheZeroDecimalsAllOfThemShow)
{
    using Texts = std::vector<std::string>;
    struct Case
    {
        Texts in, out;
    };
    const Case cases[] = {
        {{"-10000.0", "0.0", "5000.0"}, {"-10000", "0", "5000"}},
        {{"0.250", "0.500", "0.750"}, {"0.25", "0.50", "0.75"}},
        {{"1.000", "1.500"}, {"1.0", "1.5"}},
        {{"0.125", "0.250"}, {"0.125", "0.250"}},                 // nothing shared
        {{"1.000e+04", "2.000e+04"}, {"1.000e+04", "2.000e+04"}}, // exponent form kept
        {{"10", "20"}, {"10", "20"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kglDropSharedZeroDecimals(c.in), c.out) << (c.in.empty() ? "" : c.in[0]);
    }
}
