// The colour surface drawn from textures must look like its strips' geometry,
// follow lines filled after they were appended, colour changes and strips that
// are not a regular grid.
#include "GLSceneFixture.h"

#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientSurface.h"

#include <cmath>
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

    double startTime = 0.0;
    kglGradientColor gradient;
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
        // Two full textures of 64 x 2,048 texels, and reduced copies besides.
        EXPECT_GT(surface.TextureBytes(), size_t(3) * 64 * 2048 * 4);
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
    surface.transform.firstRotation = kglRotation(30.0f, 0.0f, 1.0f, 0.0f);
    surface.transform.Update();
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

} // namespace
