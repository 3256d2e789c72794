// The colour surface drawn from textures must look like its strips' geometry,
// follow lines filled after they were appended, colour changes and strips that
// are not a regular grid.
#include "GLSceneFixture.h"

#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/gl/kglRenderableGroup.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace glscene;

namespace {

class SurfaceTextureTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        Build(240, 160);
        canvas->SetViewBox(kglBox(0, 0, -50000, 12, 8, 50000));
        gradient = MakeDefaultGradient(1.0f, -0.2f);
    }
    void TearDown() override
    {
        CanvasTest::TearDown();
        surface.Clear();
    }
    // Sweeps at x = start + 1 + 10 k / count, potential 1 .. 7 along y, a
    // Gaussian blob of current with a little ripple. Lines are appended empty
    // and filled afterwards, as the sweep path does.
    void Blob(int count, int points, double start = 0.0)
    {
        startTime = start;
        for (int k = 0; k < count; ++k) {
            lines.push_back(std::make_unique<kglGradientLine>());
            lines.back()->gradient = &gradient;
            surface.AppendLine(lines.back().get());
        }
        canvas->AddRenderable(&surface);
        for (int k = 0; k < count; ++k)
            Fill(k, points, 0.0);
    }
    void Fill(int k, int points, double shift)
    {
        kglGradientLine& line = *lines[size_t(k)];
        line.Clear();
        const double x = 1.0 + 10.0 * k / lines.size();
        for (int i = 0; i < points; ++i) {
            const double y = 1.0 + 6.0 * i / (points - 1);
            const double v = Value(x, y, shift);
            line.AddPoint(startTime + x, y, v * 1000.0, v);
        }
    }
    static double Value(double x, double y, double shift)
    {
        return std::exp(-((x - 6 - shift) * (x - 6 - shift) + (y - 4) * (y - 4)) / 4.0)
             + 0.05 * std::sin(7.0 * x + 3.0 * y);
    }
    // Largest channel difference between the pixel at (x, y) of the blob and
    // the gradient colour of its value.
    int ColourError(const wxImage& image, double x, double y, double shift) const
    {
        const kglColor c = gradient.GetColor(float(Value(x, y, shift)));
        const int column = Column(startTime + x);
        const int row = Row(y);
        return std::max({std::abs(image.GetRed(column, row) - int(c.red * 255.0f + 0.5f)),
                         std::abs(image.GetGreen(column, row) - int(c.green * 255.0f + 0.5f)),
                         std::abs(image.GetBlue(column, row) - int(c.blue * 255.0f + 0.5f))});
    }
    // Mean and largest difference of the two ways of drawing, per channel.
    void Compare(const char* name, double* mean, int* largest)
    {
        surface.drawStripGeometry = true;
        const wxImage geometry = canvas->GetScreenshot();
        surface.drawStripGeometry = false;
        const wxImage textured = canvas->GetScreenshot();
        SavePlotPng(geometry, (std::string(name) + "-geometry").c_str());
        SavePlotPng(textured, (std::string(name) + "-textured").c_str());
        Difference(geometry, textured, mean, largest);
    }
    static void Difference(const wxImage& geometry, const wxImage& textured, double* mean,
                           int* largest)
    {
        long sum = 0;
        *largest = 0;
        const unsigned char* a = geometry.GetData();
        const unsigned char* b = textured.GetData();
        const size_t n = size_t(geometry.GetWidth()) * geometry.GetHeight() * 3;
        for (size_t i = 0; i < n; ++i) {
            const int d = std::abs(int(a[i]) - int(b[i]));
            sum += d;
            *largest = std::max(*largest, d);
        }
        *mean = double(sum) / double(n);
    }

    // The 3-D plot's arrangement: the surface scaled into a unit cube about
    // the origin, tilted and turned, in a view of -1.5 .. 1.5 by -1 .. 1.
    void Turn3D(int primitive)
    {
        canvas->viewport.root.Clear();
        surface.SetPrimitive(primitive);
        surface.UpdateBounds();
        const kglBox b = surface.bounds;
        surface.Transform().translation = kglTranslation(-b.min.x, -b.min.y, -b.min.z);
        surface.Transform().Update();
        surface.useTransform = true;
        offset.Transform().scale = kglScale(1.0f / (b.max.x - b.min.x), 1.0f / (b.max.y - b.min.y),
                                            1.0f / (b.max.z - b.min.z));
        offset.Transform().translation = kglTranslation(-0.5f, -0.5f, -0.5f);
        offset.Transform().Update();
        turned.Transform().firstRotation = kglRotation(35.0f, 0.0f, 0.0f, 1.0f);
        turned.Transform().secondRotation = kglRotation(-55.0f, 1.0f, 0.0f, 0.0f);
        turned.Transform().Update();
        offset.Clear();
        offset.AddChild(&surface);
        turned.Clear();
        turned.AddChild(&offset);
        canvas->AddRenderable(&turned);
        canvas->SetViewBox(kglBox(-1.5f, -1.0f, -10.0f, 1.5f, 1.0f, 10.0f));
    }
    // Mean channel difference of 8 x 8 pixel blocks' mean colours: what the
    // eye sees of two pictures whose single pixels may differ.
    static double BlockDifference(const wxImage& a, const wxImage& b)
    {
        constexpr int kBlock = 8;
        double sum = 0;
        int blocks = 0;
        for (int y0 = 0; y0 + kBlock <= a.GetHeight(); y0 += kBlock)
            for (int x0 = 0; x0 + kBlock <= a.GetWidth(); x0 += kBlock) {
                for (int c = 0; c < 3; ++c) {
                    long sa = 0, sb = 0;
                    for (int y = y0; y < y0 + kBlock; ++y)
                        for (int x = x0; x < x0 + kBlock; ++x) {
                            const size_t at = (size_t(y) * size_t(a.GetWidth()) + size_t(x)) * 3;
                            sa += a.GetData()[at + size_t(c)];
                            sb += b.GetData()[at + size_t(c)];
                        }
                    sum += std::abs(double(sa - sb)) / (kBlock * kBlock);
                }
                ++blocks;
            }
        return blocks > 0 ? sum / (3.0 * blocks) : 0.0;
    }

    double startTime = 0.0;
    kglGradientColor gradient;
    kglRenderableGroup turned{"kglRenderableGroup"};
    kglRenderableGroup offset{"kglRenderableGroup"};
    kglGradientSurface surface;
    std::vector<std::unique_ptr<kglGradientLine>> lines;
};

TEST_F(SurfaceTextureTest, TexturedSurfaceLooksLikeItsStrips)
{
    // Coarse (strips wider than pixels) and fine (strips narrower than pixels).
    for (int count : {12, 600}) {
        surface.Clear();
        lines.clear();
        canvas->viewport.root.Clear();
        Blob(count, count == 12 ? 30 : 300);
        double mean = 0;
        int largest = 0;
        Compare(count == 12 ? "surface-coarse" : "surface-fine", &mean, &largest);
        EXPECT_GT(surface.TextureBytes(), 0u);
        // Quads blend as two triangles, texels bilinearly: single pixels of a
        // coarse strip may differ, the picture may not.
        EXPECT_LT(mean, count == 12 ? 1.5 : 4.0) << count << " sweeps";
    }
}

TEST_F(SurfaceTextureTest, SweepsDenserThanPixelsKeepTheirColours)
{
    // 4,000 sweeps on 200 pixels, starting at zero and an hour later (where
    // float times round their spacing), then a moved blob in some sweeps.
    for (double start : {0.0, 3600.0}) {
        SCOPED_TRACE(start);
        surface.Clear();
        lines.clear();
        canvas->viewport.root.Clear();
        canvas->SetViewBox(kglBox(float(start), 0, -50000, float(start + 12), 8, 50000));
        Blob(4000, 60, start);
        double mean = 0;
        int largest = 0;
        Compare(start == 0.0 ? "surface-dense" : "surface-dense-late", &mean, &largest);
        EXPECT_LT(mean, 4.0);
        // Two tiles of 64 texels across, each only in the copy drawn: 2,048
        // rows reduced to 128.
        EXPECT_EQ(surface.TextureBytes(), size_t(2) * 64 * 128 * 4);
        const wxImage image = canvas->GetScreenshot();
        // Points between the gradient's steps (values 0.05 to 0.62).
        const double where[4][2] = {{2.0, 2.0}, {4.5, 5.5}, {6.0, 5.5}, {8.5, 5.5}};
        for (const auto& p : where)
            EXPECT_LE(ColourError(image, p[0], p[1], 0.0), 40) << p[0] << ", " << p[1];

        for (int k = 2400; k < 2800; ++k)
            Fill(k, 60, 1.5);
        const wxImage moved = canvas->GetScreenshot();
        SavePlotPng(moved, start == 0.0 ? "surface-dense-moved" : "surface-dense-late-moved");
        EXPECT_LE(ColourError(moved, 7.2, 2.5, 1.5), 40);
        EXPECT_LE(ColourError(moved, 7.2, 5.5, 1.5), 40);
        EXPECT_LE(ColourError(moved, 4.5, 5.5, 0.0), 40);
    }
}

TEST_F(SurfaceTextureTest, RingsHoldOnlyTheCopyTheirViewDraws)
{
    // Rings of sweeps of 1,000 points, drawn whole (one to four copies
    // reduced) and zoomed in on a tenth (the full rows or fewer reductions).
    // The texture keeps only the copy drawn, in tiles as tall as their rows.
    for (int count : {50, 500, 5000}) {
        SCOPED_TRACE(count);
        surface.Clear();
        lines.clear();
        canvas->viewport.root.Clear();
        Blob(count, 1000);
        for (bool zoomed : {false, true}) {
            SCOPED_TRACE(zoomed ? "zoomed" : "whole");
            canvas->SetViewBox(zoomed ? kglBox(5.0f, 0, -50000, 6.2f, 8, 50000)
                                      : kglBox(0, 0, -50000, 12, 8, 50000));
            double mean = 0;
            int largest = 0;
            const std::string name =
                "surface-ring-" + std::to_string(count) + (zoomed ? "-zoomed" : "");
            Compare(name.c_str(), &mean, &largest);
            EXPECT_LT(mean, 4.0);
            // Lines are rows (strips share them); the rows of the copy drawn,
            // rounded up to a power of two per tile, at most doubles them.
            const int level = surface.TextureLevels();
            const size_t rows = (size_t(count + 1) + (size_t(1) << level) - 1) >> level;
            EXPECT_LE(surface.TextureBytes(), 2 * rows * 1024 * 4) << "level " << level;
            EXPECT_GT(surface.TextureBytes(), rows * 1024 * 4 - 1) << "level " << level;
        }
    }
}

TEST_F(SurfaceTextureTest, RefilledSweepAndNewColoursShowOnTheNextFrame)
{
    Blob(40, 50);
    canvas->GetScreenshot();
    // The blob moves in the last sweeps only: just their rows change.
    for (int k = 30; k < 40; ++k)
        Fill(k, 50, 3.0);
    double mean = 0;
    int largest = 0;
    Compare("surface-refilled", &mean, &largest);
    EXPECT_LT(mean, 1.5);

    gradient = MakeDefaultGradient(3.0f, 0.5f);
    surface.InvalidateStrips();
    Compare("surface-new-gradient", &mean, &largest);
    EXPECT_LT(mean, 1.5);
}

TEST_F(SurfaceTextureTest, IrregularStripsAreDrawnAsGeometry)
{
    Blob(20, 40);
    // One sweep with an uneven potential axis, one slanted in time.
    kglGradientLine& uneven = *lines[5];
    uneven.Clear();
    for (int i = 0; i < 40; ++i)
        uneven.AddPoint(1.0 + 10.0 * 5 / 20, 1.0 + 6.0 * std::pow(i / 39.0, 2.0), 0.0, 0.9);
    kglGradientLine& slanted = *lines[12];
    slanted.Clear();
    for (int i = 0; i < 40; ++i)
        slanted.AddPoint(1.0 + 10.0 * 12 / 20 + i * 0.01, 1.0 + 6.0 * i / 39.0, 0.0, 0.1);
    double mean = 0;
    int largest = 0;
    Compare("surface-irregular", &mean, &largest);
    EXPECT_LT(mean, 1.5);
}

TEST_F(SurfaceTextureTest, TurnedViewsAndPointsLookLikeTheirStrips)
{
    Blob(20, 40);
    surface.SetPrimitive(GL_POINTS);
    const wxImage points = canvas->GetScreenshot();
    EXPECT_EQ(surface.TextureBytes(), 0u);
    EXPECT_GT(InkIn(points, 0, 0, 240, 160), 100);
    // A turned view (the 3-D plot) draws from vertex arrays with cached
    // colours: 8-bit colours instead of the lists' float ones.
    surface.Transform().firstRotation = kglRotation(30.0f, 0.0f, 1.0f, 0.0f);
    surface.Transform().Update();
    surface.useTransform = true;
    const struct
    {
        int primitive;
        const char* name;
        int largest; // lines run the other way along every second line
    } cases[] = {{GL_POINTS, "surface-turned-points", 8},
                 {GL_LINES, "surface-turned-lines", 16},
                 {GL_QUADS, "surface-turned", 8}};
    for (const auto& c : cases) {
        surface.SetPrimitive(c.primitive);
        double mean = 0;
        int largest = 0;
        Compare(c.name, &mean, &largest);
        EXPECT_LT(mean, 0.5) << c.name;
        EXPECT_LE(largest, c.largest) << c.name;
        EXPECT_GT(surface.ColourCacheBytes(), 0u);
    }
    EXPECT_EQ(surface.TextureBytes(), 0u);

    // New colours reach the cached ones.
    gradient = MakeDefaultGradient(3.0f, 0.5f);
    surface.InvalidateStrips();
    double mean = 0;
    int largest = 0;
    Compare("surface-turned-new-gradient", &mean, &largest);
    EXPECT_LT(mean, 0.5);
}

TEST_F(SurfaceTextureTest, TurnedDenseSurfaceDrawsAtTheScreensResolution)
{
    // 3,000 sweeps of 400 points in a cube about 100 pixels across: many
    // sweeps and points share a pixel, and the reduced copy merges them.
    Blob(3000, 400);
    const struct
    {
        int primitive;
        const char* name;
    } cases[] = {{GL_POINTS, "surface-3d-points"},
                 {GL_LINES, "surface-3d-lines"},
                 {GL_QUADS, "surface-3d-quads"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Turn3D(c.primitive);
        surface.drawFullDetail = true;
        const wxImage full = canvas->GetScreenshot();
        EXPECT_EQ(surface.GetRowShift(), 0);
        surface.drawFullDetail = false;
        const wxImage reduced = canvas->GetScreenshot();
        SavePlotPng(full, (std::string(c.name) + "-full").c_str());
        SavePlotPng(reduced, (std::string(c.name) + "-reduced").c_str());
        // About 30 sweeps and 4 points per pixel: merged to one or two.
        EXPECT_GE(surface.GetRowShift(), 3);
        EXPECT_GE(surface.GetPointShift(), 1);
        double mean = 0;
        int largest = 0;
        Difference(full, reduced, &mean, &largest);
        // A merged block shows three of its points: single pixels at the
        // blob's steep sides differ, blocks hardly (measured 0.2-0.5 and
        // 0.1-0.25), and no gap opens.
        EXPECT_LT(mean, 1.5);
        EXPECT_LT(BlockDifference(full, reduced), 1.0);
        EXPECT_GT(InkIn(reduced, 0, 0, 240, 160), InkIn(full, 0, 0, 240, 160) * 98 / 100);
    }

    // A moved blob in some sweeps reaches the reduced copy.
    for (int k = 1000; k < 1600; ++k)
        Fill(k, 400, 2.5);
    surface.drawFullDetail = true;
    const wxImage full = canvas->GetScreenshot();
    surface.drawFullDetail = false;
    const wxImage reduced = canvas->GetScreenshot();
    SavePlotPng(reduced, "surface-3d-quads-moved");
    EXPECT_LT(BlockDifference(full, reduced), 1.0);

    // New colours reach the reduced copy too.
    gradient = MakeDefaultGradient(0.5f, 0.1f);
    surface.InvalidateStrips();
    surface.drawFullDetail = true;
    const wxImage fullColours = canvas->GetScreenshot();
    surface.drawFullDetail = false;
    const wxImage reducedColours = canvas->GetScreenshot();
    SavePlotPng(reducedColours, "surface-3d-quads-new-gradient");
    EXPECT_LT(BlockDifference(fullColours, reducedColours), 1.0);
    EXPECT_GT(BlockDifference(reduced, reducedColours), 5.0);
}

TEST_F(SurfaceTextureTest, UnchangedFramesLookAtNoStrip)
{
    Blob(40, 50);
    bool turned = false;
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool shows;
    } changes[] = {
        {"refilled sweeps",
         [&] {
             for (int k = 14; k < 26; ++k)
                 Fill(k, 50, turned ? -3.0 : 3.0);
         },
         true},
        {"hidden sweeps",
         [&] {
             for (int k : {8, 9, 10, 11, 28, 29, 30, 31})
                 lines[size_t(k)]->Hide();
         },
         true},
        {"shown again",
         [&] {
             for (int k : {8, 9, 10, 11, 28, 29, 30, 31})
                 lines[size_t(k)]->Show();
         },
         true},
        {"invalidated strip", [&] { surface.GetStrip(5)->Invalidate(); }, false},
        {"new gradient",
         [&] {
             gradient = MakeDefaultGradient(1.5f, turned ? -0.3f : 0.5f);
             surface.InvalidateStrips();
         },
         true},
    };
    for (bool turnedView : {false, true}) {
        turned = turnedView;
        if (turned) {
            // Colours everywhere, so that every change shows.
            gradient = MakeDefaultGradient(1.0f, -0.2f);
            surface.InvalidateStrips();
            Turn3D(GL_QUADS);
        }
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(c.name) + (turned ? ", turned" : ", flat"));
            canvas->GetScreenshot();
            const uint64_t walks = surface.GetStripWalks();
            const wxImage before = canvas->GetScreenshot();
            EXPECT_EQ(surface.GetStripWalks(), walks);
            c.change();
            double mean = 0;
            int largest = 0;
            Compare((std::string(turned ? "surface-changed-turned-" : "surface-changed-") + c.name)
                        .c_str(),
                    &mean, &largest);
            EXPECT_EQ(surface.GetStripWalks(), walks + 1);
            EXPECT_LT(mean, 1.5);
            // The change shows.
            const wxImage after = canvas->GetScreenshot();
            Difference(before, after, &mean, &largest);
            if (c.shows)
                EXPECT_GT(largest, 40);
            else
                EXPECT_EQ(largest, 0);
            EXPECT_EQ(surface.GetStripWalks(), walks + 1);
        }
    }
}

} // namespace
