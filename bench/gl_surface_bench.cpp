// The colour surface in a real GL canvas (run under xvfb-run): redraw while
// panning, a gradient change and one refilled sweep, drawn from textures and,
// as the baseline, as every strip's geometry in display lists. glFinish ends
// each timed frame. Sweeps are 1,000 points of a noisy blob; each iteration
// pans or refills a different sweep.
#include "plotting/gl/kglContext.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/gl/kgl_wxGLCanvas.h"
#include "tests/support/WxTestSupport.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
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

struct Scene
{
    wxFrame* frame = nullptr;
    kgl_wxGLCanvas* canvas = nullptr;
    kglGradientColor gradient = MakeDefaultGradient(1.0f, -0.2f);
    kglGradientSurface surface;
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
    // The 3-D plot's way: turned, with the given primitive.
    void Turn(int primitive)
    {
        surface.SetPrimitive(primitive);
        surface.transform.firstRotation = kglRotation(30.0f, 0.0f, 1.0f, 0.0f);
        surface.transform.secondRotation = kglRotation(20.0f, 1.0f, 0.0f, 0.0f);
        surface.transform.Update();
        surface.useTransform = true;
    }
    void Build(int count, bool geometry)
    {
        sweeps = count;
        for (int k = 0; k < count; ++k) {
            lines.push_back(std::make_unique<kglGradientLine>());
            lines.back()->gradient = &gradient;
            surface.AppendLine(lines.back().get());
            Fill(k, 0.0);
        }
        surface.drawStripGeometry = geometry;
        canvas->AddRenderable(&surface);
        canvas->SetViewBox(kglBox(0.0f, -0.4f, -50000.0f, float(0.1 * count), 1.1f, 50000.0f));
    }
    void Frame()
    {
        kglContext::MakeCurrent(canvas);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        canvas->viewport.Apply();
        glFinish();
    }
    ~Scene()
    {
        canvas->RemoveRenderable(&surface);
        surface.Clear();
    }
};

wxFrame* g_Frame = nullptr;
kgl_wxGLCanvas* g_Canvas = nullptr;

std::unique_ptr<Scene> MakeScene(int count, bool geometry, int turnedPrimitive = -1)
{
    auto scene = std::make_unique<Scene>();
    scene->frame = g_Frame;
    scene->canvas = g_Canvas;
    scene->Build(count, geometry);
    if (turnedPrimitive >= 0)
        scene->Turn(turnedPrimitive);
    scene->Frame();
    return scene;
}

// Panning (and the first frame's compile, outside the timing).
void BM_SurfaceRedraw(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool geometry = state.range(1) == 0;
    const double before = ResidentMegabytes();
    auto scene = MakeScene(count, geometry);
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
}

// A new gradient over every strip, then the frame that shows it.
void BM_SurfaceGradientChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto scene = MakeScene(count, state.range(1) == 0);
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
    auto scene = MakeScene(count, state.range(1) == 0);
    int next = 0;
    for (auto _ : state) {
        scene->Fill(next, 0.1 * next);
        next = (next + 1) % count;
        scene->Frame();
    }
}

// The 3-D plot: a turned surface redrawn while it turns, and a new gradient.
// Third argument: the primitive (0 points, 1 lines, 7 quads).
void BM_Surface3DRedraw(benchmark::State& state)
{
    const int count = int(state.range(0));
    const double before = ResidentMegabytes();
    auto scene = MakeScene(count, state.range(1) == 0, int(state.range(2)));
    state.counters["surface_MB"] = ResidentMegabytes() - before;
    state.counters["colour_MB"] = double(scene->surface.ColourCacheBytes()) / (1024.0 * 1024.0);
    float angle = 30.0f;
    for (auto _ : state) {
        angle += 0.5f;
        scene->surface.transform.firstRotation = kglRotation(angle, 0.0f, 1.0f, 0.0f);
        scene->surface.transform.Update();
        scene->Frame();
    }
}

void BM_Surface3DGradientChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto scene = MakeScene(count, state.range(1) == 0, int(state.range(2)));
    int flip = 0;
    for (auto _ : state) {
        ++flip;
        scene->gradient = MakeDefaultGradient(1.0f + 0.1f * (flip % 5), -0.2f - 0.05f * (flip % 3));
        scene->surface.InvalidateStrips();
        scene->Frame();
    }
}

// Second argument: 0 every strip's geometry (the baseline), 1 textures
// (flat) or vertex arrays (turned).
BENCHMARK(BM_SurfaceRedraw)
    ->Args({600, 0})
    ->Args({600, 1})
    ->Args({6000, 0})
    ->Args({6000, 1})
    ->Args({36000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceGradientChange)->Args({6000, 0})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceGradientChange)->Args({6000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface3DRedraw)
    ->Args({6000, 0, 0})
    ->Args({6000, 1, 0})
    ->Args({6000, 0, 1})
    ->Args({6000, 1, 1})
    ->Args({6000, 0, 7})
    ->Args({6000, 1, 7})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface3DGradientChange)
    ->Args({6000, 0, 0})
    ->Args({6000, 1, 0})
    ->Args({6000, 1, 1})
    ->Args({6000, 1, 7})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceAppendSweep)->Args({6000, 0})->Args({6000, 1})->Unit(benchmark::kMillisecond);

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

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    g_Frame->Destroy();
    fscv::test::PumpEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
