// The 2-D plotter's repaint (run under xvfb-run): 50 noisy voltammograms of
// 1,000 points drawn into the plotter's back buffer, with the view unchanged
// and with a view panned a little each time; from the lines' pixel cache as
// poly-lines, and, as the baseline, segment by segment from fresh pixels.
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "tests/support/WxTestSupport.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kLines = 50;
constexpr int kPoints = 1000;

PlotterWindow* g_Plotter = nullptr;
std::vector<std::unique_ptr<ComplexPlottableLine>> g_Lines;

void MakeLines()
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (int k = 0; k < kLines; ++k) {
        ComplexArray x, y;
        for (int i = 0; i < kPoints; ++i) {
            // Up and down the triangle wave, a peak that grows with k.
            const double v = i < kPoints / 2 ? -0.4 + 3.0 * i / kPoints : 2.6 - 3.0 * i / kPoints;
            const double peak = (0.2 + 0.02 * k) * std::exp(-(v - 0.6) * (v - 0.6) * 30.0);
            x.AppendReal(v);
            y.AppendReal((i < kPoints / 2 ? 1.0 : -1.0) * (0.3 + peak) + noise(random));
        }
        auto line = std::make_unique<ComplexPlottableLine>();
        line->SetPen(wxPen(wxColour(255 - 5 * k, 0, 5 * k), 1));
        line->SetData(x, y);
        g_Plotter->AddObject(line.get());
        g_Lines.push_back(std::move(line));
    }
    g_Plotter->AutoScale();
}

void Repaint(wxMemoryDC& dc)
{
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    g_Plotter->DrawObjects(dc);
}

// Second argument: 0 segment by segment (the baseline), 1 the pixel cache.
void BM_PlotterRepaint(benchmark::State& state)
{
    const bool panning = state.range(0) != 0;
    const bool baseline = state.range(1) == 0;
    for (auto& line : g_Lines)
        line->drawEachSegment = baseline;
    const wxSize size = g_Plotter->GetClientSize();
    wxBitmap buffer(size.x, size.y, 24);
    wxMemoryDC dc(buffer);
    const PlotViewport start = g_Plotter->GetViewport();
    Repaint(dc);
    int step = 0;
    for (auto _ : state) {
        if (panning) {
            PlotViewport view = start;
            view.SetLeft(start.left + 0.001 * (++step % 100));
            view.SetRight(view.left + start.width);
            g_Plotter->SetViewport(view);
        }
        Repaint(dc);
    }
    g_Plotter->SetViewport(start);
    dc.SelectObject(wxNullBitmap);
}

BENCHMARK(BM_PlotterRepaint)
    ->ArgNames({"pan", "cache"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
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
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "plotter bench", wxDefaultPosition, wxSize(840, 560));
    g_Plotter = new PlotterWindow(frame);
    frame->SetClientSize(800, 500);
    fscv::test::ShowAndWait(frame);
    fscv::test::PumpUntil([] { return g_Plotter->GetClientSize().x > 0; });
    MakeLines();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (auto& line : g_Lines)
        g_Plotter->RemoveObject(line.get());
    frame->Destroy();
    fscv::test::PumpEvents();
    g_Lines.clear();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
