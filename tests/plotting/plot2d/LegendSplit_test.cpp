/*
 * Checks how a run of pixels is divided between a legend and its plot. Table rows share one const
 * splitter and compare its answer with the expected extent. Extent starts from the wanted width
 * and Clamp from a chosen one; both then yield to the plot's room but stop at the swatches.
 */
#include "plotting/plot2d/LegendSplit.h"

#include <gtest/gtest.h>

namespace {

// The legend of the main window's voltammogram: 120 px for its names, 17 for its
// swatches; the plot keeps its 65 px axis strip and 120 px of data.
const LegendSplit kVoltammogramKey(120, 17, 65 + 120);

struct ExtentCase
{
    int total;
    int extent;
    const char* what;
};

TEST(LegendSplit, TheLegendGetsWhatItWantsWhileThePlotKeepsItsRoomAndNeverLessThanItsSwatches)
{
    // The plot's room is 65 + 120 = 185, so a total of 304 leaves 119, while 150 leaves -35, which
    // is raised to 17.
    const ExtentCase cases[] = {
        {600, 120, "plenty of room: what it wants, no more"},
        {305, 120, "exactly enough for both"},
        {304, 119, "one pixel short: the legend gives it"},
        {220, 35, "names cut"},
        {202, 17, "down to the swatches"},
        {150, 17, "the plot gives way below the swatches"},
        {0, 17, "no room at all"},
    };
    for (const ExtentCase& c : cases)
        EXPECT_EQ(kVoltammogramKey.Extent(c.total), c.extent) << c.what << ", total " << c.total;
}

TEST(LegendSplit, AUsersChoiceIsKeptWithinTheSwatchesAndWhatThePlotLeaves)
{
    struct ClampCase
    {
        int chosen;
        int total;
        int extent;
        const char* what;
    };
    // A total of 600 leaves 600 - 185 = 415, which caps the chosen 500.
    const ClampCase cases[] = {
        {200, 600, 200, "wider than wanted is the user's to choose"},
        {500, 600, 415, "up to the plot's room"},
        {3, 600, 17, "a legend dragged to nothing keeps its swatches"},
        {200, 305, 120, "the plot's room wins over the user's width"},
        {200, 150, 17, "too small for both: the swatches stay"},
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(kVoltammogramKey.Clamp(c.chosen, c.total), c.extent) << c.what;
}

TEST(LegendSplit, AWishSmallerThanTheSwatchesIsRaisedToThem)
{
    const LegendSplit empty(0, 17, 185);
    EXPECT_EQ(empty.Wanted(), 17);
    EXPECT_EQ(empty.Extent(600), 17);
    // Negative arguments end at zero: the extent is 0, not -3.
    const LegendSplit negative(-5, -3, -10);
    EXPECT_EQ(negative.Extent(40), 0);
}

} // namespace
