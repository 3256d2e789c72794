/*
 * Checks a pair of cursor lines, the band between them and the optional distance label as plain
 * objects, without a window or a canvas. The lines and the band keep separate positions: GetFirst
 * and GetSecond answer for the lines, GetBandFrom and GetBandTo for the band, and the tests follow
 * which call moves which. The first two tests run the same steps for both axes, with Of() swapping
 * x and y so that one set of expectations serves both. The last one covers visibility and whether
 * the mouse can take hold of a line.
 */
#include "app/mainwindow/CursorPair.h"

#include <gtest/gtest.h>

namespace {

// The coordinate of a line the pair's axis gives it, and one it must leave alone.
struct Coordinates
{
    float along;
    float across;
};

// For a line at (1.5, 7), kAlongX gives along 1.5 and across 7; kAlongY reads the same line as
// along 7 and across 1.5. The z coordinate is in neither, so it is checked on the line itself.
Coordinates Of(CursorPair::Axis axis, const kglConstantLine& line)
{
    return axis == CursorPair::kAlongX ? Coordinates{line.position.x, line.position.y}
                                       : Coordinates{line.position.y, line.position.x};
}

const CursorPair::Axis kAxes[] = {CursorPair::kAlongX, CursorPair::kAlongY};

} // namespace

TEST(CursorPair, PlacingWritesTheLinesOnTheirAxisAndTheBandOnlyWhereAsked)
{
    for (CursorPair::Axis axis : kAxes) {
        // Both passes fail at the same source line, so the trace tells which axis was being
        // tested.
        SCOPED_TRACE(axis == CursorPair::kAlongX ? "along x" : "along y");
        // The other coordinates of both lines are 7 (x or y) and 100 (z).
        CursorPair pair(axis, 1.0, 2.0, kglPoint(7.0f, 7.0f, 100.0f), -10.0);
        // A line that marks an x value has to stand upright, and one that marks a y value has to
        // lie flat.
        EXPECT_EQ(pair.First().orientation, axis == CursorPair::kAlongX
                                                ? kglConstantLine::kVertical
                                                : kglConstantLine::kHorizontal);
        EXPECT_DOUBLE_EQ(pair.GetBandFrom(), 1.0);
        EXPECT_DOUBLE_EQ(pair.GetBandTo(), 2.0);

        // The second end is below the first on purpose: the pair keeps the order it is given, so
        // the band runs from 1.5 to -2.25 and is not sorted.
        pair.Place(1.5, -2.25);
        EXPECT_FLOAT_EQ(Of(axis, pair.First()).along, 1.5f);
        EXPECT_FLOAT_EQ(Of(axis, pair.Second()).along, -2.25f);
        EXPECT_FLOAT_EQ(Of(axis, pair.First()).across, 7.0f);
        EXPECT_FLOAT_EQ(pair.Second().position.z, 100.0f);
        EXPECT_DOUBLE_EQ(pair.GetFirst(), 1.5);
        EXPECT_DOUBLE_EQ(pair.GetBandFrom(), 1.5);
        EXPECT_DOUBLE_EQ(pair.GetBandTo(), -2.25);

        // Typed values of the current plot's pairs move the lines, not the band.
        pair.PlaceLines(3.0, 4.0);
        EXPECT_DOUBLE_EQ(pair.GetSecond(), 4.0);
        EXPECT_DOUBLE_EQ(pair.GetBandFrom(), 1.5);
        EXPECT_DOUBLE_EQ(pair.GetBandTo(), -2.25);
        // FollowLines brings the band to where the lines already are, from 1.5 and -2.25 to 3 and
        // 4.
        pair.FollowLines();
        EXPECT_DOUBLE_EQ(pair.GetBandFrom(), 3.0);
        EXPECT_DOUBLE_EQ(pair.GetBandTo(), 4.0);

        // One end alone: its line and its end of the band.
        pair.PlaceFirst(0.5);
        EXPECT_DOUBLE_EQ(pair.GetFirst(), 0.5);
        EXPECT_DOUBLE_EQ(pair.GetBandFrom(), 0.5);
        EXPECT_DOUBLE_EQ(pair.GetBandTo(), 4.0);
        pair.PlaceSecond(9.0);
        EXPECT_DOUBLE_EQ(pair.GetSecond(), 9.0);
        EXPECT_DOUBLE_EQ(pair.GetBandFrom(), 0.5);
        EXPECT_DOUBLE_EQ(pair.GetBandTo(), 9.0);
    }
}

TEST(CursorPair, TheDistanceStandsBesideTheLargerLineOnThePairsAxis)
{
    for (CursorPair::Axis axis : kAxes) {
        SCOPED_TRACE(axis == CursorPair::kAlongX ? "along x" : "along y");
        CursorPair pair(axis, 0.0, 1.0, kglPoint(0.0f, 0.0f, 100.0f), 0.0);
        pair.AddDistanceLabel("1.0", kglScreenString::kBottom);
        // The label is dereferenced below, so the test must stop here if there is none.
        ASSERT_NE(pair.Label(), nullptr);
        EXPECT_EQ(pair.GetLabelText(), "1.0");
        // The first line is the larger one.
        pair.Place(0.8, 0.3);
        pair.ShowDistance("0.500");
        EXPECT_EQ(pair.GetLabelText(), "0.500");
        // The label belongs at the larger of 0.8 and 0.3, here the first line's place. Across the
        // axis and in z it stays at 0, although the lines were made with z 100.
        const kglTranslation& at = pair.Label()->Transform().translation;
        EXPECT_FLOAT_EQ(axis == CursorPair::kAlongX ? at.x : at.y, 0.8f);
        EXPECT_FLOAT_EQ(axis == CursorPair::kAlongX ? at.y : at.x, 0.0f);
        EXPECT_FLOAT_EQ(at.z, 0.0f);
    }
    // Without a label there is no text to show.
    CursorPair markers(CursorPair::kAlongX, 30.0, 40.0, kglPoint(0.0f, 19001.0f, 0.0f), 19001.0);
    markers.ShowDistance("10.000");
    EXPECT_EQ(markers.Label(), nullptr);
    EXPECT_EQ(markers.GetLabelText(), "");
}

TEST(CursorPair, HidingTakesEveryPartAndOnlyMovableLinesCanBeDragged)
{
    CursorPair cursors(CursorPair::kAlongY, 5.0, 10.0, kglPoint(0.0f, 0.0f, 100.0f), -10.0);
    cursors.AddDistanceLabel("5.0", kglScreenString::kLeft);
    EXPECT_TRUE(cursors.First().pickable);
    EXPECT_NE(cursors.Second().mouseTool, nullptr);

    // IsShown answers for the band: with the band alone hidden it is false, while the first line
    // and the label can still be seen.
    cursors.SetBandShown(false);
    EXPECT_FALSE(cursors.IsShown());
    EXPECT_TRUE(cursors.First().IsVisible());
    EXPECT_TRUE(cursors.Label()->IsVisible());
    cursors.SetShown(true);
    EXPECT_TRUE(cursors.Band().IsVisible());
    cursors.SetShown(false);
    // The element type is spelled out so that pointers to different kinds of parts convert to
    // their common base.
    for (const kglRenderableObject* part : std::initializer_list<const kglRenderableObject*>{
             &cursors.First(), &cursors.Second(), &cursors.Band(), cursors.Label()})
        EXPECT_FALSE(part->IsVisible());

    // Fixed lines get neither the pick flag nor a mouse tool, yet they are shown like the others.
    // Leaving the last argument out, as above, gives movable lines.
    CursorPair stim(CursorPair::kAlongX, 0.0, 1.0, kglPoint(0.0f, 0.0f, 19003.0f), 19002.0,
                    CursorPair::Lines::kFixed);
    EXPECT_FALSE(stim.First().pickable);
    EXPECT_EQ(stim.Second().mouseTool, nullptr);
    EXPECT_TRUE(stim.IsShown());
}
