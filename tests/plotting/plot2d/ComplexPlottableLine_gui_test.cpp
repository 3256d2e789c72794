/*
 * Checks what a plotted line stores, reports, saves and draws, and where the grid puts its lines.
 * Values go in through SetData or SetDataComputed and come back through the getters, as bounds, as
 * CSV bytes or as pixels of a bitmap drawn with a PlotViewport. Calls with several outcomes are
 * made in a set order, because a line carries state between them: its dirty flag, its cached
 * pixels and an x axis it may share with other lines. One test replaces the data from a second
 * thread while the first draws. SVG output serves to count drawing calls, which a bitmap cannot
 * show.
 */
#include "plotting/plot2d/ComplexPlottableLine.h"

#include "tests/plotting/plot2d/Plot2dTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/dcsvg.h>
#include <wx/filedlg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace plot2d_test;
using fscv::test::ReadFileBytes;
using fscv::test::TempDir;

namespace {

ComplexArray Reals(std::initializer_list<double> values)
{
    ComplexArray a;
    for (double v : values)
        a.AppendReal(v);
    return a;
}

// Value i is first + i, so a value tells which index it came from: Ramp(900, 5000) runs from 5000
// to 5899.
ComplexArray Ramp(uint32_t n, double first)
{
    ComplexArray a;
    for (uint32_t i = 0; i < n; ++i)
        a.AppendReal(first + i);
    return a;
}

} // namespace

TEST(ComplexPlottableLine, StartsBlackAutoscaledWithItsLegendMenu)
{
    ComplexPlottableLine line;
    EXPECT_TRUE(line.IsAutoscaled());
    EXPECT_TRUE(line.HasPenSwatch());
    EXPECT_TRUE(line.HasBrushSwatch());
    EXPECT_EQ(line.GetPen().GetColour(), *wxBLACK);
    EXPECT_EQ(line.GetColour(), *wxBLACK);
    // The pointer is taken once and read again after the Show calls below, so the line has to
    // relabel this same menu and not build a new one.
    wxMenu* menu = line.GetLegendMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), ComplexPlottableLine::ID_SAVE_CSV);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), "Hide Lines");
    EXPECT_EQ(menu->FindItemByPosition(2)->GetItemLabelText(), "Show Points");
    // A label names what a click would do next, the opposite of the present state: hidden lines
    // offer "Show Lines", shown points offer "Hide Points".
    line.ShowLines(false);
    line.ShowPoints(true);
    EXPECT_EQ(menu->GetLabelText(ComplexPlottableLine::ID_TOGGLE_LINES), "Show Lines");
    EXPECT_EQ(menu->GetLabelText(ComplexPlottableLine::ID_TOGGLE_POINTS), "Hide Points");
}

TEST(ComplexPlottableLine, LongerXDataKeepsItsLastValues)
{
    ComplexPlottableLine line;
    // 1000 x values meet 900 y values, so the first 1000 - 900 = 100 x values are dropped and x
    // runs from 100 to 999.
    line.SetData(Ramp(1000, 0), Ramp(900, 5000));
    const std::vector<double> xs = line.GetXValues();
    ASSERT_EQ(xs.size(), 900u);
    EXPECT_EQ(xs.front(), 100);
    EXPECT_EQ(xs.back(), 999);
    EXPECT_EQ(line.GetYValues().size(), 900u);

    // The first SetData may have left the flag set; clearing it makes the check below speak for
    // the second call alone.
    line.SetDirty(false);
    line.SetData(Ramp(3, 0), Ramp(5, 0)); // shorter x: both kept whole
    EXPECT_TRUE(line.IsDirty());          // new data asks for a redraw
    EXPECT_EQ(line.GetXValues().size(), 3u);
    EXPECT_EQ(line.GetYValues().size(), 5u);
}

TEST(ComplexPlottableLine, BoundsCoverTheFiniteValues)
{
    ComplexPlottableLine line;
    PlotBounds b = line.GetBounds(); // empty: all zero
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_EQ(b.right, 0);

    const double nan = std::nan(""), inf = INFINITY;
    // Each axis skips its own NaN and infinite values, whatever the other axis holds at that
    // index. The y value -4 counts although its x is NaN, and the x value 7 counts although its y
    // is NaN.
    line.SetData(Reals({3, -1, nan, 7}), Reals({2, inf, -4, nan}));
    b = line.GetBounds();
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.right, 7);
    EXPECT_EQ(b.bottom, -4);
    EXPECT_EQ(b.top, 2);

    // Values computed when read: the bounds of what they are now, after each
    // new setting, and of what was kept.
    const float fnan = std::nanf("");
    // The lambda below holds this vector by reference, so assigning to it changes what a later
    // computation yields. With four NaN values there is nothing finite to bound, hence no bounds
    // at first.
    std::vector<float> source = {fnan, fnan, fnan, fnan};
    const auto compute = [&source](float* out, uint32_t n) {
        std::copy(source.begin(), source.begin() + n, out);
    };
    line.SetDataComputed(Reals({0, 1, 2, 3}), 4, compute);
    EXPECT_FALSE(line.HasBounds());
    source = {5, -2, 1, fnan};
    line.SetDataComputed(Reals({0, 1, 2, 3}), 4, compute);
    EXPECT_TRUE(line.HasBounds());
    b = line.GetBounds();
    EXPECT_EQ(b.bottom, -2);
    EXPECT_EQ(b.top, 5);
    // From here the line has its own copy of the computed values. Zeroing the source next must not
    // reach it, so the bounds stay -2 to 5 instead of collapsing to 0.
    line.KeepComputedYValues();
    source = {0, 0, 0, 0};
    b = line.GetBounds();
    EXPECT_EQ(b.bottom, -2);
    EXPECT_EQ(b.top, 5);
}

TEST(ComplexPlottableLine, CsvHoldsOneLinePerPointInPrintfForm)
{
    TempDir dir;
    ComplexPlottableLine line;
    // A NaN is written as the text "nan" and its row is kept, so rows in the file still match the
    // indices of the data.
    line.SetData(Reals({1, 3, std::nan("")}), Reals({2, 4, 0.5}));
    ASSERT_TRUE(line.WriteCsv(dir.File("data.csv")));
    EXPECT_EQ(ReadFileBytes(dir.File("data.csv")),
              "1.000000e+00, 2.000000e+00\n3.000000e+00, 4.000000e+00\nnan, 5.000000e-01\n");
    // The folder does not exist, and WriteCsv reports that by returning false.
    EXPECT_FALSE(line.WriteCsv(dir.File("missing/data.csv")));

    // A save that cannot be finished (a full disk) leaves the previous file.
    const std::string previous = ReadFileBytes(dir.File("data.csv"));
    line.SetData(Reals({5, 6}), Reals({7, 8}));
    {
        // Each row takes 27 bytes with its line end, so the two new rows need 54 and run into the
        // limit of 16. The block ends the limit before the file is read back.
        fscv::test::FileSizeLimit full(16);
        EXPECT_FALSE(line.WriteCsv(dir.File("data.csv")));
    }
    EXPECT_EQ(ReadFileBytes(dir.File("data.csv")), previous);
    // The old file is the only entry, so the failed save left no partial file beside it.
    EXPECT_EQ(fscv::test::FolderNames(dir.Path()), std::vector<std::string>{"data.csv"});
}

TEST(ComplexPlottableLine, SavingReportsAFileThatCannotBeOpened)
{
    TempDir dir;
    ComplexPlottableLine line;
    line.SetData(Reals({1}), Reals({2}));
    EXPECT_TRUE(line.SaveCsvTo(dir.File("chosen.csv")));
    EXPECT_EQ(ReadFileBytes(dir.File("chosen.csv")), "1.000000e+00, 2.000000e+00\n");

    wxString message;
    // wxTEST_DIALOG answers the message box and fails the test if none appears, so the line checks
    // the return value and the report to the user together.
    wxTEST_DIALOG(EXPECT_FALSE(line.SaveCsvTo(dir.File("no/such.csv"))), ExpectMessage(&message));
    EXPECT_EQ(message, "Error opening file");

    // Cancelling the file selector (also from the legend's "Save CSV") writes
    // nothing and shows nothing.
    wxTEST_DIALOG(line.SaveCsv(), wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    // Sent straight to the handler, this stands for a click on the legend entry and must open the
    // same file selector as SaveCsv.
    wxCommandEvent save(wxEVT_MENU, ComplexPlottableLine::ID_SAVE_CSV);
    wxTEST_DIALOG(line.OnLegendMenu(save), wxExpectModal<wxFileDialog>("", wxID_CANCEL));
}

TEST(ComplexPlottableLine, DrawsLinesInItsPenAndCirclesAtGaps)
{
    ComplexPlottableLine line;
    line.SetPen(wxPen(*wxBLUE, 1));
    line.SetBrush(wxBrush(*wxBLUE));
    // Default viewport: 0 .. 1 on 100 x 100 pixels.
    line.SetData(Reals({0.1, 0.9, 0.5}), Reals({0.5, 0.5, std::nan("")}));
    const wxBitmap picture =
        DrawToBitmap(100, 100, [&](wxDC& dc) { line.Draw(dc, PlotViewport()); });
    EXPECT_EQ(PixelAt(picture, 50, 50), *wxBLUE);
    EXPECT_TRUE(IsWhite(PixelAt(picture, 50, 40)));
    // The circle at (0.9, 0.5): the 4 x 4 square around pixel (90, 50).
    bool circled = false;
    for (int x = 88; x <= 92; ++x)
        for (int y = 48; y <= 52; ++y) {
            const wxColour c = PixelAt(picture, x, y);
            circled |= c.Blue() > 200 && c.Red() < 100;
        }
    EXPECT_TRUE(circled);

    // A line that was never given data has to draw without touching the white background.
    ComplexPlottableLine empty;
    const wxBitmap blank =
        DrawToBitmap(100, 100, [&](wxDC& dc) { empty.Draw(dc, PlotViewport()); });
    EXPECT_TRUE(IsWhite(PixelAt(blank, 50, 50)));
}

TEST(ComplexPlottableLine, DataCanBeReplacedFromAnotherThreadWhileDrawing)
{
    ComplexPlottableLine line;
    std::atomic<bool> stop{false};
    // The count goes 10, 47, 84 and so on, at most 1999 + 37 = 2036. Adding 37 flips its parity
    // each round, and the wrap at 2000 keeps it, so Enable and Disable alternate while the arrays
    // change size.
    std::thread producer([&] {
        uint32_t n = 10;
        while (!stop) {
            line.SetData(Ramp(n, 0), Ramp(n, 1));
            if (n % 2)
                line.Enable();
            else
                line.Disable(); // the worker shows and hides slots
            n = n % 2000 + 37;
        }
    });
    wxBitmap bitmap(100, 100);
    wxMemoryDC dc(bitmap);
    for (int i = 0; i < 200; ++i) {
        // The producer can swap the data or hide the line between these checks and Draw, so each
        // call has to cope alone with whatever it finds.
        if (line.IsEnabled() && line.HasBounds())
            line.Draw(dc, PlotViewport());
        line.SetDirty(false);
        const PlotBounds b = line.GetBounds();
        // Equal edges are allowed, because bounds read before the first SetData are all zero. A
        // left edge beyond the right one would mean a half-replaced array was seen.
        EXPECT_LE(b.left, b.right);
    }
    // The flag must be set before join, or join would wait forever. The join must come before the
    // line goes out of scope, as the thread still uses it.
    stop = true;
    producer.join();
}

TEST(PlottableGrid, LinesSitAtTheTickPositions)
{
    PlottableGrid grid;
    EXPECT_FALSE(grid.IsAutoscaled());
    EXPECT_EQ(grid.GetPen().GetStyle(), wxPENSTYLE_SHORT_DASH);
    // The default pen is dashed and could leave a gap at a checked pixel; a solid one makes each
    // pixel on a line dark.
    grid.SetPen(wxPen(*wxBLACK, 1));
    // The bitmap is one pixel larger than the view each way, so that column 100 and row 100 exist
    // and can be seen to stay white.
    const wxBitmap picture =
        DrawToBitmap(101, 101, [&](wxDC& dc) { grid.Draw(dc, PlotViewport()); });
    // Default viewport (100 x 100 pixels): vertical lines at columns 0 and 50,
    // horizontal at row 50; the bottom end's row 100 lies below the area and stays bare.
    for (int y : {10, 80}) {
        EXPECT_TRUE(IsDark(PixelAt(picture, 0, y)));
        EXPECT_TRUE(IsDark(PixelAt(picture, 50, y)));
        EXPECT_TRUE(IsWhite(PixelAt(picture, 75, y)));
        EXPECT_TRUE(IsWhite(PixelAt(picture, 100, y)));
    }
    for (int x : {10, 80}) {
        EXPECT_TRUE(IsWhite(PixelAt(picture, x, 100)));
        EXPECT_TRUE(IsDark(PixelAt(picture, x, 50)));
        EXPECT_TRUE(IsWhite(PixelAt(picture, x, 0)));
    }
    PlotViewport flat;
    flat.SetHeight(0); // equal ends: no horizontal lines, no endless loop
    // The picture is thrown away: returning from Draw at all is what is tested.
    DrawToBitmap(101, 101, [&](wxDC& dc) { grid.Draw(dc, flat); });
}

namespace {

// Calls that reach an SVG file: one element per drawing call.
int SvgElements(ComplexPlottableLine& line, const PlotViewport& view, const char* element)
{
    TempDir dir;
    const std::string path = dir.File("line.svg");
    {
        // The block destroys the SVG context before the file is read, since the closing part is
        // written only then.
        wxSVGFileDC svg(path, 100, 100);
        line.Draw(svg, view);
    }
    const std::string text = ReadFileBytes(path);
    int count = 0;
    // The name comes with its opening bracket, as in "<path", so closing tags are not counted.
    for (size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(ComplexPlottableLine, HiddenLinesWithShownPointsDrawOnlyThePoints)
{
    ComplexPlottableLine line;
    line.SetPen(wxPen(*wxBLUE, 1));
    line.SetBrush(wxBrush(*wxBLUE));
    line.SetData(Reals({0.1, 0.5, 0.9}), Reals({0.5, 0.5, 0.5}));
    struct Case
    {
        // The settings of a case; below them, what is expected at pixel (30, 50) between two
        // points and at (51, 50) beside the middle one.
        bool lines, points;
        bool between, onPoint;
    } cases[] = {{true, false, true, true},
                 {false, true, false, true},
                 {true, true, true, true},
                 {false, false, false, false}};
    for (const Case& c : cases) {
        line.ShowLines(c.lines);
        line.ShowPoints(c.points);
        const wxBitmap picture =
            DrawToBitmap(100, 100, [&](wxDC& dc) { line.Draw(dc, PlotViewport()); });
        // The settings are streamed as two digits, so a failure names its case: 01 is hidden lines
        // with shown points.
        EXPECT_EQ(!IsWhite(PixelAt(picture, 30, 50)), c.between) << c.lines << c.points;
        EXPECT_EQ(!IsWhite(PixelAt(picture, 51, 50)), c.onPoint) << c.lines << c.points;
        // A point mark is wider than the line.
        EXPECT_EQ(!IsWhite(PixelAt(picture, 50, 48)), c.points) << c.lines << c.points;
    }
}

TEST(ComplexPlottableLine, OnePolyLinePerRunFromPixelsKeptUntilDataOrViewChange)
{
    ComplexPlottableLine line;
    ComplexArray x, y;
    for (int i = 0; i < 1000; ++i) {
        x.AppendReal(i / 1000.0);
        y.AppendReal(0.5 + 0.3 * std::sin(i / 50.0));
    }
    line.SetData(x, y);
    // 1000 points fall on 100 pixel columns, yet the whole curve must go out as one path and not
    // as a call per segment.
    EXPECT_EQ(SvgElements(line, PlotViewport(), "<path"), 1);

    // A gap splits the line into two runs, with a circle on each side.
    ComplexArray gapped;
    for (int i = 0; i < 1000; ++i)
        gapped.AppendReal(i == 500 ? std::nan("") : 0.5);
    line.SetData(x, gapped);
    EXPECT_EQ(SvgElements(line, PlotViewport(), "<path"), 2);
    EXPECT_EQ(SvgElements(line, PlotViewport(), "<ellipse"), 2);

    // New data and a new view both reach the picture drawn from the cache.
    line.SetData(Reals({0.1, 0.9}), Reals({0.2, 0.2}));
    wxBitmap picture = DrawToBitmap(100, 100, [&](wxDC& dc) { line.Draw(dc, PlotViewport()); });
    const int row = PlotViewport().YToPixel(0.2);
    EXPECT_FALSE(IsWhite(PixelAt(picture, 50, row)));
    PlotViewport shifted;
    shifted.SetTop(shifted.top + 0.1);
    // The same line is drawn again with no new data, so only the changed view can make it give up
    // the pixels it kept.
    picture = DrawToBitmap(100, 100, [&](wxDC& dc) { line.Draw(dc, shifted); });
    EXPECT_TRUE(IsWhite(PixelAt(picture, 50, row)));
    EXPECT_FALSE(IsWhite(PixelAt(picture, 50, shifted.YToPixel(0.2))));
}

TEST(ComplexPlottableLine, LinesSharingAnAxisKeepTheirOwnValues)
{
    ComplexPlottableLine a, b, c;
    const ComplexArray axis = Reals({1, 2, 3});
    a.SetData(axis, Reals({4, 5, 6}));
    b.SetData(axis, Reals({7, 8, 9}));
    // A different axis of the same length, and one longer than its y values.
    c.SetData(Reals({1, 2, -0.0}), Reals({1, 1, 1}));
    EXPECT_EQ(a.GetXValues(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(b.GetXValues(), (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(std::signbit(c.GetXValues()[2]));
    // Four x values for three y values: the leading 0 is dropped, which leaves 1, 2, 3. Trimming
    // must not alter the axis that the other line reads.
    b.SetData(Reals({0, 1, 2, 3}), Reals({7, 8, 9}));
    EXPECT_EQ(a.GetXValues(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(b.GetYValues(), (std::vector<double>{7, 8, 9}));
    // Refilled shorter, a line keeps only what it holds now.
    a.SetData(Reals({5}), Reals({6}));
    EXPECT_EQ(a.GetXValues(), (std::vector<double>{5}));
    EXPECT_EQ(a.GetYValues(), (std::vector<double>{6}));
    EXPECT_EQ(b.GetXValues(), (std::vector<double>{1, 2, 3}));
}

// The sweep ring's lines, each emptied in turn before its slot is written again: one
// copy of the axis serves them all, so a sweep allocates no axis of its own.
TEST(ComplexPlottableLine, LinesGivenOneAxisShareOneCopyOfItWhileOthersAreEmptied)
{
    // All three lines get this same array, so equal contents are what lets them share a single
    // stored copy.
    const ComplexArray axis = Ramp(818, -0.4);
    const ComplexArray values = Ramp(818, 100.0);
    ComplexPlottableLine ring[3];
    for (ComplexPlottableLine& line : ring)
        line.SetData(axis, values);
    for (int pass = 0; pass < 2; ++pass) {
        for (int slot = 0; slot < 3; ++slot) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", slot " << slot);
            // The slot after the current one, wrapping round: for slot 2 it is (2 + 1) % 3 = 0.
            ComplexPlottableLine& next = ring[(slot + 1) % 3];
            // With no y values the longer x is cut to its last 0 values, so the line lets go of
            // the axis while the two others still hold it.
            next.SetData(axis, ComplexArray()); // blanked: it is written next
            EXPECT_TRUE(next.GetXValues().empty());
            EXPECT_FALSE(next.SharesXValuesWith(ring[slot]));
            next.SetData(axis, values);
            EXPECT_TRUE(next.SharesXValuesWith(ring[slot]));
            // (slot + 2) % 3 is the third line, neither the current slot nor the next, so all
            // three are back on one copy.
            EXPECT_TRUE(next.SharesXValuesWith(ring[(slot + 2) % 3]));
            EXPECT_EQ(next.GetXValues().size(), 818u);
        }
    }
}
