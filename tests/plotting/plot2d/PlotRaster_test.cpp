// One-pixel lines and marks of the plotter's drag frames, clipped to the buffer.
#include "plotting/plot2d/PlotRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr int kWidth = 20;
constexpr int kHeight = 10;

} // namespace

// Compares all 200 pixels of the buffer with a rule for each line, so a stray pixel fails the test
// as surely as a missing one.
TEST(PlotRaster, LinesAreClippedToTheBufferAndDrawnPixelByPixel)
{
    struct Case
    {
        const char* name;
        wxPoint from, to;
        std::function<bool(int, int)> drawn; // the pixels that must be set, and only they
    };
    // The ends lie inside, on the border or up to two million pixels away. Clipping must not shift
    // the line: the diagonal from -1000000 to 1000000 still has to hit exactly x == y, which in 10
    // rows leaves the pixels (0, 0) to (9, 9).
    const Case cases[] = {
        {"inside", {2, 3}, {15, 3}, [](int x, int y) { return y == 3 && x >= 2 && x <= 15; }},
        {"across both sides", {-100, 5}, {100, 5}, [](int, int y) { return y == 5; }},
        {"down the last column", {19, -3}, {19, 40}, [](int x, int) { return x == 19; }},
        {"outside", {-5, -5}, {-1, 30}, [](int, int) { return false; }},
        {"past a corner", {25, -8}, {30, 2}, [](int, int) { return false; }},
        {"one point", {4, 4}, {4, 4}, [](int x, int y) { return x == 4 && y == 4; }},
        {"far ends", {-1000000, -1000000}, {1000000, 1000000}, [](int x, int y) { return x == y; }},
        {"steep from far below",
         {9, 2000000},
         {9, 7},
         [](int x, int y) { return x == 9 && y >= 7; }},
    };
    PlotRaster raster;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One raster serves every case, so the pixels of the line before must be gone first.
        raster.Reset(kWidth, kHeight);
        raster.DrawLine(c.from, c.to, wxColour(10, 20, 30));
        bool any = false;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                EXPECT_EQ(raster.IsDrawn(x, y), c.drawn(x, y)) << x << ", " << y;
                any = any || c.drawn(x, y);
                if (raster.IsDrawn(x, y)) {
                    EXPECT_EQ(raster.ColourAt(x, y), wxColour(10, 20, 30));
                }
            }
        }
        // A line wholly outside must leave the raster empty, not merely without visible pixels.
        EXPECT_EQ(raster.IsEmpty(), !any);
    }
}

TEST(PlotRaster, ASlopeCrossingTheBufferStaysOnItsLine)
{
    PlotRaster raster;
    raster.Reset(kWidth, kHeight);
    // y = x / 2 - 1, from far left to far right.
    raster.DrawLine({-400, -201}, {400, 199}, *wxRED);
    for (int x = 0; x < kWidth; ++x) {
        const double ideal = x / 2.0 - 1.0;
        int hits = 0;
        for (int y = 0; y < kHeight; ++y) {
            if (raster.IsDrawn(x, y)) {
                ++hits;
                // A pixel may lie up to one row from the exact height, which leaves room for
                // rounding at half rows such as x = 3, y = 0.5.
                EXPECT_LE(std::abs(y - ideal), 1.0) << x << ", " << y;
            }
        }
        // One pixel per column where the line passes the pixel centres' box
        // (Bresenham along x).
        EXPECT_EQ(hits, ideal >= 0.0 && ideal <= kHeight - 1 ? 1 : 0) << x;
    }
}

TEST(PlotRaster, MarksAreOutlinedSquaresClippedAtTheEdges)
{
    PlotRaster raster;
    raster.Reset(kWidth, kHeight);
    // The mark spans two pixels before its centre to one after, here -1 to 2 on both axes. Its
    // outline, in the first colour, shows at (2, 2), while (0, 0) is already inside and has the
    // second colour.
    raster.DrawMark({1, 1}, *wxBLUE, *wxGREEN);
    EXPECT_EQ(raster.ColourAt(0, 0), *wxGREEN);
    EXPECT_EQ(raster.ColourAt(2, 2), *wxBLUE);
    EXPECT_EQ(raster.ColourAt(1, 1), *wxGREEN);
    EXPECT_FALSE(raster.IsDrawn(3, 1));
    // Columns 19 to 22: only the first lies inside.
    raster.DrawMark({kWidth + 1, 5}, *wxBLUE, *wxGREEN);
    EXPECT_EQ(raster.ColourAt(kWidth - 1, 5), *wxBLUE);
}
