// The 2-D plotter's repaint (run under xvfb-run): the window's paint with 50
// noisy voltammograms of 1,000 points, with nothing changed, with the view
// panned a little, with one line refilled each time and with one hidden line
// refilled (the ring refills hidden lines with every sweep). Three ways in the same
// run: segment by segment on every paint (the first baseline), poly-lines on
// every paint (the second), and the kept picture, drawn again only when
// something it shows changed; and the pan once more as the window draws it
// while the mouse drags the view (lines set pixel by pixel, against way 2 as
// its baseline). change: 0 none, 1 pan, 2 new sweep, 3 new sweep on a hidden
// line; way: 0, 1, 2, 3 (dragged) in that order.
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "tests/support/WxTestSupport.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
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

enum class Change
{
    None,       // the same view and data: a repaint for an expose or a timer
    Pan,        // the view moved a little
    NewSweep,   // one line refilled with a new noisy sweep, as while recording
    HiddenSweep // the same on a hidden line
};

enum class Way
{
    EachSegment, // every paint draws every segment by its own call
    PolyLines,   // every paint draws each line as poly-lines
    KeptPicture, // the paint copies the kept picture unless something changed
    Dragged      // the kept picture, drawn as while the mouse drags the view
};

// A fresh noisy sweep for line k.
void Refill(int k, std::mt19937& random)
{
    std::normal_distribution<double> noise(0.0, 0.02);
    std::vector<double> xs = g_Lines[k]->GetXValues();
    std::vector<double> ys = g_Lines[k]->GetYValues();
    ComplexArray x, y;
    for (size_t i = 0; i < xs.size(); ++i) {
        x.AppendReal(xs[i]);
        y.AppendReal(ys[i] + noise(random));
    }
    g_Lines[k]->SetData(x, y);
}

// The window's own paint, waited for until the X server has the picture.
void Paint()
{
    g_Plotter->Refresh(false);
    g_Plotter->Update();
    // Reading a screen pixel back is a round trip: the server has drawn
    // everything sent before it.
    static wxBitmap pixel(1, 1, 24);
    wxMemoryDC memory(pixel);
    wxScreenDC screen;
    const wxPoint origin = g_Plotter->GetScreenPosition();
    memory.Blit(0, 0, 1, 1, &screen, origin.x + 10, origin.y + 10);
}

void BM_PlotterRepaint(benchmark::State& state)
{
    const auto change = Change(state.range(0));
    const auto way = Way(state.range(1));
    for (auto& line : g_Lines)
        line->drawEachSegment = way == Way::EachSegment;
    const PlotViewport start = g_Plotter->GetViewport();
    std::mt19937 random(11);
    if (change == Change::HiddenSweep)
        g_Lines[0]->Disable();
    g_Plotter->SetDragging(way == Way::Dragged);
    g_Plotter->InvalidateAll();
    Paint();
    int step = 0;
    for (auto _ : state) {
        ++step;
        if (change == Change::Pan) {
            PlotViewport view = start;
            view.SetLeft(start.left + 0.001 * (step % 100));
            view.SetRight(view.left + start.width);
            g_Plotter->SetViewport(view);
        } else if (change == Change::NewSweep) {
            state.PauseTiming();
            Refill(step % kLines, random);
            state.ResumeTiming();
        } else if (change == Change::HiddenSweep) {
            state.PauseTiming();
            Refill(0, random);
            state.ResumeTiming();
        }
        if (way == Way::EachSegment || way == Way::PolyLines)
            g_Plotter->InvalidateAll();
        Paint();
    }
    g_Plotter->SetDragging(false);
    g_Plotter->SetViewport(start);
    g_Lines[0]->Enable();
}

BENCHMARK(BM_PlotterRepaint)
    ->ArgNames({"change", "way"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime(); // the X server draws in a process of its own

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

    std::vector<fscv::bench::BaselineRule> rules;
    for (int change = 0; change < 4; ++change) {
        const std::string name = "BM_PlotterRepaint/change:" + std::to_string(change) + "/way:";
        rules.push_back({name + "1", name + "0"});
        rules.push_back({name + "2", name + "1"});
    }
    rules.push_back({"BM_PlotterRepaint/change:1/way:3", "BM_PlotterRepaint/change:1/way:2"});
    const int status = fscv::bench::RunBenchmarksAndReport(argc, argv, rules);

    for (auto& line : g_Lines)
        g_Plotter->RemoveObject(line.get());
    frame->Destroy();
    fscv::test::PumpEvents();
    g_Lines.clear();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
