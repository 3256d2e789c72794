// The window-free rules of the widget set: initial file text, splitter and pop-out
// geometry, working-message dots and the pen and brush code tables.
#include "widgets/PenBrushTables.h"
#include "widgets/WindowUtilities.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/wxFileTextCtrl.h"
#include "widgets/wxQuadSplitter.h"
#include "widgets/wxWorkingMessage.h"

#include <gtest/gtest.h>
#include <wx/brush.h>
#include <wx/pen.h>

#include <set>
#include <string>

TEST(InitialFileText, JoinsDirectoryAndFileWithOneSeparator)
{
    struct Case
    {
        const char* dir;
        const char* file;
        const char* text;
    };
    // A separator is added only between two non-empty parts, and only if the directory does not
    // end in one. An empty directory therefore leaves the file name relative instead of turning it
    // into "/day1.fscv".
    const Case cases[] = {
        {"/data/runs", "day1.fscv", "/data/runs/day1.fscv"},
        {"/data/runs/", "day1.fscv", "/data/runs/day1.fscv"},
        {"", "day1.fscv", "day1.fscv"},
        {"/data/runs", "", "/data/runs"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitialFileText(c.dir, c.file).ToStdString(), c.text) << c.dir << " + " << c.file;
}

TEST(CentredQuadSashes, HalvesTruncateTowardZero)
{
    struct Case
    {
        int w, h, vertical, horizontal;
    };
    // 801 / 2 = 400 and 601 / 2 = 300. Sizes of 1 and 0 both put the sashes at 0.
    const Case cases[] = {{801, 601, 400, 300}, {800, 600, 400, 300}, {1, 1, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        const QuadSashPositions sashes = CentredQuadSashes(c.w, c.h);
        EXPECT_EQ(sashes.vertical, c.vertical) << c.w;
        EXPECT_EQ(sashes.horizontal, c.horizontal) << c.h;
    }
}

TEST(FirstFloatingRect, NineTenthsOffsetByATwentieth)
{
    // The offset is added to the given point: x = 100 + 1000 / 20 = 150 and y = 50 + 800 / 20 =
    // 90. The size is 1000 * 9 / 10 = 900 by 800 * 9 / 10 = 720.
    EXPECT_EQ(FirstFloatingRect(wxSize(1000, 800), wxPoint(100, 50)), wxRect(150, 90, 900, 720));
    // Integer division: 999 * 9 / 10 = 899, 999 / 20 = 49.
    EXPECT_EQ(FirstFloatingRect(wxSize(999, 19), wxPoint(0, 0)), wxRect(49, 0, 899, 17));
}

// A dialog of 1096 x 822 centred on a 1024 x 768 screen starts at (-36, -27).
TEST(FitRectInArea, ShrinksToTheAreaAndMovesInsideByAsLittleAsItTakes)
{
    // Each axis is fitted on its own: the size is cut to the area, then the position moves only if
    // an edge is still outside. For the rectangle at (900, 700), x becomes 1024 - 300 = 724 and y
    // becomes 768 - 200 = 568.
    const wxRect screen(0, 0, 1024, 768);
    const struct
    {
        wxRect rect, fitted;
    } cases[] = {
        {{100, 100, 300, 200}, {100, 100, 300, 200}}, // inside: left alone
        {{-36, -27, 1096, 822}, {0, 0, 1024, 768}},   // larger both ways
        {{900, 700, 300, 200}, {724, 568, 300, 200}}, // out at the right and bottom
        {{-50, 300, 300, 200}, {0, 300, 300, 200}},   // out at the left
        {{500, 100, 1200, 200}, {0, 100, 1024, 200}}, // too wide only
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitRectInArea(c.rect, screen), c.fitted) << c.rect.x << "," << c.rect.y;
    // The area need not start at the origin: a rectangle before its corner moves to that corner
    // and keeps its size.
    EXPECT_EQ(FitRectInArea(wxRect(5, 5, 10, 10), wxRect(100, 50, 200, 100)),
              wxRect(100, 50, 10, 10));
    // An empty area leaves the rectangle unchanged, negative position included, instead of
    // shrinking it to nothing.
    EXPECT_EQ(FitRectInArea(wxRect(-5, 5, 10, 10), wxRect()), wxRect(-5, 5, 10, 10));
}

TEST(WorkingMessageDots, CountOneToFourThenRestart)
{
    uint8_t dots = 0;
    std::string seen;
    for (int tick = 0; tick < 6; ++tick) {
        // The caller carries the count from tick to tick. It runs 1, 2, 3, 4 and then 0, so the
        // bare text appears for one tick in each cycle of five, and the sixth tick starts again at
        // one dot.
        dots = NextWorkingDotCount(dots);
        seen += WorkingMessageLabel("Loading", dots).ToStdString() + "|";
    }
    EXPECT_EQ(seen, "Loading.|Loading..|Loading...|Loading....|Loading|Loading.|");
}

TEST(PenBrushTables, NamesAndToolkitCodes)
{
    // The counts are asserted first because the checks below index the entries directly.
    ASSERT_EQ(kPenStyleTable.count, 11u);
    ASSERT_EQ(kPenCapTable.count, 3u);
    ASSERT_EQ(kPenJoinTable.count, 3u);
    ASSERT_EQ(kBrushStyleTable.count, 7u);
    EXPECT_STREQ(kPenStyleTable.entries[5].name, "Backward Diagonal Hatch");
    EXPECT_STREQ(kBrushStyleTable.entries[1].name, "Backword Diagonal Hatch");
    EXPECT_EQ(StyleCodeAt(kPenStyleTable, 0), 100);
    EXPECT_EQ(StyleCodeAt(kPenStyleTable, 4), 104);
    // The codes jump from 104 at position 4 to 111 at position 5, so a position cannot be turned
    // into a code by adding a base.
    EXPECT_EQ(StyleCodeAt(kPenStyleTable, 5), 111);
    EXPECT_EQ(StyleCodeAt(kPenStyleTable, 10), 116);
    EXPECT_EQ(StyleCodeAt(kPenCapTable, 0), 130);
    EXPECT_EQ(StyleCodeAt(kPenCapTable, 2), 132);
    // The join codes are not in ascending order.
    EXPECT_EQ(StyleCodeAt(kPenJoinTable, 0), 120);
    EXPECT_EQ(StyleCodeAt(kPenJoinTable, 1), 122);
    EXPECT_EQ(StyleCodeAt(kPenJoinTable, 2), 121);
    EXPECT_EQ(StyleCodeAt(kBrushStyleTable, 6), 116);
    // The three join entries take positions 0 to 2; a position on either side gives -1 instead of
    // a read outside the table.
    EXPECT_EQ(StyleCodeAt(kPenJoinTable, -1), -1);
    EXPECT_EQ(StyleCodeAt(kPenJoinTable, 3), -1);
}

TEST(PenBrushTables, PositionMapsInvertTheTables)
{
    for (const StyleCodeTable* table :
         {&kPenStyleTable, &kPenCapTable, &kPenJoinTable, &kBrushStyleTable}) {
        // Each code must lead back to its own position, so a code may not occur twice within one
        // table. For the joins, 122 has to give 1 and 121 has to give 2.
        const StyleCodePositions positions = BuildStyleCodePositions(*table);
        for (size_t i = 0; i < table->count; ++i)
            EXPECT_EQ(PositionOfStyleCode(positions, table->entries[i].code), int(i));
    }
    const StyleCodePositions pen = BuildStyleCodePositions(kPenStyleTable);
    // Styles the toolkit defines but the table does not list give -1, so a caller has to test the
    // result before using it as an index.
    EXPECT_EQ(PositionOfStyleCode(pen, wxPENSTYLE_TRANSPARENT), -1);
    EXPECT_EQ(PositionOfStyleCode(pen, wxPENSTYLE_USER_DASH), -1);
}
