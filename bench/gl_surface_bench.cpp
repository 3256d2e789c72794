// The colour surface in a real GL canvas (run under xvfb-run): redraw while
// panning, a gradient change and one refilled sweep, drawn from textures and,
// as baselines, as every strip's geometry in display lists and with every
// strip checked for changes on every frame. The 3-D plot's turned surface is
// drawn at the screen's resolution against every row and point. glFinish ends
// each timed frame. Sweeps are 1,000 points of a noisy blob; each iteration
// pans, turns or refills a different sweep.
#include "plotting/gl/kglContext.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/gl/kglRenderableGroup.h"
#include "plotting/gl/kgl_wxGLCanvas.h"
#include "tests/support/WxTestSupport.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kPoints = 1000;
constexpr int kWidth = 1000;
constexpr int kHeight = 600;

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        std::getline(status, key);
    }
    return 0;
}

// How the surface is drawn: the first two are baselines.
enum Way
{
    kGeometry = 0, // every strip's display list
    kEveryStrip =
        1,        // textures (flat) or every row and point (turned), every strip checked per frame
    kReduced = 2, // textures or the screen's resolution, strips checked after a change only
};

struct Scene
{
    wxFrame* frame = nullptr;
    kgl_wxGLCanvas* canvas = nullptr;
    kglGradientColor gradient = MakeDefaultGradient(1.0f, -0.2f);
    kglGradientSurface surface;
    // The 3-D plot's groups: turned about the centre of a unit cube that the
    // surface is scaled into.
    kglRenderableGroup turned{"kglRenderableGroup"};
    kglRenderableGroup offset{"kglRenderableGroup"};
    bool inGroups = false;
    bool checkEveryStrip = false;
    std::vector<std::unique_ptr<kglGradientLine>> lines;
    std::mt19937 random{7};
    int sweeps = 0;

    void Fill(int k, double drift)
    {
        std::normal_distribution<double> noise(0.0, 0.03);
        kglGradientLine& line = *lines[size_t(k)];
        line.Clear();
        const double t = 0.1 * k;
        const double centre = 0.1 * sweeps * (0.5 + 0.1 * std::sin(drift));
        for (int i = 0; i < kPoints; ++i) {
            const double v = -0.4 + 1.5 * i / (kPoints - 1);
            const double dt = (t - centre) / (0.05 * sweeps * 0.1 + 1.0);
            const double current =
                std::exp(-dt * dt - (v - 0.6) * (v - 0.6) * 20.0) + noise(random);
            line.AddPoint(t, v, current * 100.0, current);
        }
    }
    // The 3-D plot's way: scaled into a unit cube centred on the origin,
    // turned, in a view of -1 .. 1 (wider across), with the given primitive.
    void Turn(int primitive)
    {
        surface.SetPrimitive(primitive);
        canvas->RemoveRenderable(&surface);
        surface.UpdateBounds();
        const kglBox& b = surface.bounds;
        offset.Transform().scale = kglScale(1.0f / (b.max.x - b.min.x), 1.0f / (b.max.y - b.min.y),
                                            1.0f / (b.max.z - b.min.z));
        offset.Transform().translation = kglTranslation(-0.5f, -0.5f, -0.5f);
        offset.Transform().Update();
        // The cube's corner at the origin: the surface's low corner.
        surface.Transform().translation = kglTranslation(-b.min.x, -b.min.y, -b.min.z);
        surface.Transform().Update();
        surface.useTransform = true;
        offset.AddChild(&surface);
        turned.AddChild(&offset);
        TurnTo(30.0f);
        canvas->AddRenderable(&turned);
        inGroups = true;
        const float aspect = float(kWidth) / float(kHeight);
        canvas->SetViewBox(kglBox(-aspect, -1.0f, -10.0f, aspect, 1.0f, 10.0f));
    }
    void TurnTo(float angle)
    {
        turned.Transform().firstRotation = kglRotation(angle, 0.0f, 1.0f, 0.0f);
        turned.Transform().secondRotation = kglRotation(-60.0f, 1.0f, 0.0f, 0.0f);
        turned.Transform().Update();
    }
    void Build(int count, Way way)
    {
        sweeps = count;
        for (int k = 0; k < count; ++k) {
            lines.push_back(std::make_unique<kglGradientLine>());
            lines.back()->gradient = &gradient;
            surface.AppendLine(lines.back().get());
            Fill(k, 0.0);
        }
        surface.drawStripGeometry = way == kGeometry;
        surface.drawFullDetail = way != kReduced;
        checkEveryStrip = way != kReduced;
        canvas->AddRenderable(&surface);
        canvas->SetViewBox(kglBox(0.0f, -0.4f, -50000.0f, float(0.1 * count), 1.1f, 50000.0f));
    }
    void Frame()
    {
        // A change that changes nothing: the strips are all looked at.
        if (checkEveryStrip)
            lines[0]->Show();
        kglContext::MakeCurrent(canvas);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        canvas->viewport.Apply();
        glFinish();
    }
    ~Scene()
    {
        canvas->RemoveRenderable(inGroups ? static_cast<kglRenderableObject*>(&turned) : &surface);
        surface.Clear();
    }
};

// Keeps the last frame as $FSCV_PLOT_PNG_DIR/<name>.png when the variable is set.
void SaveFrame(const std::string& name)
{
    const char* dir = std::getenv("FSCV_PLOT_PNG_DIR");
    if (dir == nullptr)
        return;
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    wxImage image(kWidth, kHeight);
    for (int row = 0; row < kHeight; ++row)
        std::copy_n(&pixels[size_t(kHeight - 1 - row) * kWidth * 3], size_t(kWidth) * 3,
                    image.GetData() + size_t(row) * kWidth * 3);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(wxString(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

wxFrame* g_Frame = nullptr;
kgl_wxGLCanvas* g_Canvas = nullptr;

std::unique_ptr<Scene> MakeScene(int count, Way way, int turnedPrimitive = -1)
{
    auto scene = std::make_unique<Scene>();
    scene->frame = g_Frame;
    scene->canvas = g_Canvas;
    scene->Build(count, way);
    if (turnedPrimitive >= 0)
        scene->Turn(turnedPrimitive);
    scene->Frame();
    return scene;
}

// Panning (and the first frame's compile, outside the timing).
void BM_SurfaceRedraw(benchmark::State& state)
{
    const int count = int(state.range(0));
    const double before = ResidentMegabytes();
    auto scene = MakeScene(count, Way(state.range(1)));
    state.counters["surface_MB"] = ResidentMegabytes() - before;
    state.counters["texture_MB"] = double(scene->surface.TextureBytes()) / (1024.0 * 1024.0);
    state.counters["lines_MB"] =
        double(count) * kPoints * sizeof(kgl_gradient_point_t) / (1024.0 * 1024.0);
    double shift = 0.0;
    for (auto _ : state) {
        shift += 0.01 * count * 0.1 * 0.01;
        g_Canvas->viewport.Pan(0.01 * count * 0.1 * 0.01, 0.0);
        scene->Frame();
    }
    g_Canvas->viewport.Pan(-shift, 0.0);
    state.counters["walks_per_frame"] =
        double(scene->surface.GetStripWalks()) / double(state.iterations() + 1);
}

// A new gradient over every strip, then the frame that shows it.
void BM_SurfaceGradientChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto scene = MakeScene(count, Way(state.range(1)));
    int flip = 0;
    for (auto _ : state) {
        ++flip;
        scene->gradient = MakeDefaultGradient(1.0f + 0.1f * (flip % 5), -0.2f - 0.05f * (flip % 3));
        scene->surface.InvalidateStrips();
        scene->Frame();
    }
}

// One sweep refilled (the ring's next slot), then the frame that shows it.
void BM_SurfaceAppendSweep(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto scene = MakeScene(count, Way(state.range(1)));
    int next = 0;
    for (auto _ : state) {
        scene->Fill(next, 0.1 * next);
        next = (next + 1) % count;
        scene->Frame();
    }
}

// A new sweep appended: a new line joined to the last by a new strip, then
// the frame that shows it.
void BM_SurfaceAppendStrip(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto scene = MakeScene(count, Way(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        const int k = int(scene->lines.size());
        scene->lines.push_back(std::make_unique<kglGradientLine>());
        scene->lines.back()->gradient = &scene->gradient;
        scene->Fill(k, 0.1 * k);
        state.ResumeTiming();
        scene->surface.AppendLine(scene->lines.back().get());
        scene->Frame();
    }
}

// Zoomed in on a quarter of the sweeps and out again, a different quarter each
// time: each frame draws other copies of the textures than the last.
void BM_SurfaceZoom(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto scene = MakeScene(count, Way(state.range(1)));
    const float whole = float(0.1 * count);
    int next = 0;
    for (auto _ : state) {
        const bool zoomed = (++next % 2) == 1;
        const float from = zoomed ? whole * 0.125f * float(next % 6) : 0.0f;
        g_Canvas->SetViewBox(kglBox(from, -0.4f, -50000.0f, from + (zoomed ? whole * 0.25f : whole),
                                    1.1f, 50000.0f));
        scene->Frame();
    }
    state.counters["texture_MB"] = double(scene->surface.TextureBytes()) / (1024.0 * 1024.0);
}

// The 3-D plot: a turned surface redrawn while it turns, and a new gradient.
// Third argument: the primitive (0 points, 1 lines, 7 quads).
void BM_Surface3DRedraw(benchmark::State& state)
{
    const int count = int(state.range(0));
    const double before = ResidentMegabytes();
    auto scene = MakeScene(count, Way(state.range(1)), int(state.range(2)));
    state.counters["surface_MB"] = ResidentMegabytes() - before;
    float angle = 30.0f;
    for (auto _ : state) {
        angle += 0.5f;
        scene->TurnTo(angle);
        scene->Frame();
    }
    state.counters["colour_MB"] = double(scene->surface.ColourCacheBytes()) / (1024.0 * 1024.0);
    state.counters["rows_merged"] = double(1 << scene->surface.GetRowShift());
    state.counters["points_merged"] = double(1 << scene->surface.GetPointShift());
    SaveFrame("bench-3d-" + std::to_string(state.range(2)) + "-"
              + (state.range(1) == kReduced ? "reduced" : "full"));
}

void BM_Surface3DGradientChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto scene = MakeScene(count, Way(state.range(1)), int(state.range(2)));
    int flip = 0;
    for (auto _ : state) {
        ++flip;
        scene->gradient = MakeDefaultGradient(1.0f + 0.1f * (flip % 5), -0.2f - 0.05f * (flip % 3));
        scene->surface.InvalidateStrips();
        scene->Frame();
    }
}

// Second argument: the way (Way above), third the primitive of the 3-D plot.
BENCHMARK(BM_SurfaceRedraw)
    ->Args({600, kGeometry})
    ->Args({600, kEveryStrip})
    ->Args({600, kReduced})
    ->Args({6000, kGeometry})
    ->Args({6000, kEveryStrip})
    ->Args({6000, kReduced})
    ->Args({36000, kEveryStrip})
    ->Args({36000, kReduced})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceGradientChange)
    ->Args({6000, kGeometry})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceGradientChange)->Args({6000, kReduced})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceZoom)->Args({6000, kReduced})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceAppendSweep)
    ->Args({6000, kGeometry})
    ->Args({6000, kEveryStrip})
    ->Args({6000, kReduced})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceAppendStrip)
    ->Args({6000, kEveryStrip})
    ->Args({6000, kReduced})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface3DRedraw)
    ->Args({6000, kEveryStrip, GL_POINTS})
    ->Args({6000, kReduced, GL_POINTS})
    ->Args({6000, kEveryStrip, GL_LINES})
    ->Args({6000, kReduced, GL_LINES})
    ->Args({6000, kEveryStrip, GL_QUADS})
    ->Args({6000, kReduced, GL_QUADS})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface3DGradientChange)
    ->Args({6000, kEveryStrip, GL_POINTS})
    ->Args({6000, kReduced, GL_POINTS})
    ->Args({6000, kEveryStrip, GL_LINES})
    ->Args({6000, kReduced, GL_LINES})
    ->Args({6000, kEveryStrip, GL_QUADS})
    ->Args({6000, kReduced, GL_QUADS})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "Run under xvfb-run.\n");
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
        return 1;
    wxTheApp->CallOnInit();
    g_Frame = new wxFrame(nullptr, wxID_ANY, "surface bench", wxDefaultPosition,
                          wxSize(kWidth + 40, kHeight + 60));
    g_Canvas = new kgl_wxGLCanvas(g_Frame, wxSize(kWidth, kHeight), "canvas");
    g_Canvas->SetClientSize(kWidth, kHeight);
    fscv::test::ShowAndWait(g_Frame);
    fscv::test::PumpUntil([] { return g_Canvas->sizeWidth > 0; });

    // Textures (2) against every strip checked (1), that against the
    // geometry in display lists (0), where the same case runs that way.
    std::vector<fscv::bench::BaselineRule> rules;
    const auto against = [&rules](const std::string& function, const std::string& before,
                                  const std::string& after) {
        for (const auto& [way, baseline] : {std::pair{"2", "1"}, std::pair{"1", "0"}})
            rules.push_back({function + "/" + before + way + after,
                             function + "/" + before + baseline + after});
    };
    for (const char* count : {"600/", "6000/", "36000/"})
        against("BM_SurfaceRedraw", count, "");
    rules.push_back({"BM_SurfaceGradientChange/6000/2", "BM_SurfaceGradientChange/6000/0"});
    against("BM_SurfaceAppendSweep", "6000/", "");
    against("BM_SurfaceAppendStrip", "6000/", "");
    for (const char* primitive : {"/0", "/1", "/7"}) {
        against("BM_Surface3DRedraw", "6000/", primitive);
        against("BM_Surface3DGradientChange", "6000/", primitive);
    }
    const int status = fscv::bench::RunBenchmarksAndReport(argc, argv, rules);

    g_Frame->Destroy();
    fscv::test::PumpEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
