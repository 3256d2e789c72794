// Review of one hour of recording at 10 Hz (36,000 noisy sweeps of 1000
// samples in a ".fscv" file), beside a plain read() of the same bytes in the
// same run as the baseline:
//  - Open: the file opened, the ring (the most a review shows, 5000 slots)
//    filled from the start and reprocessed: the voltammogram lines and the
//    colour strip of every slot, drawn by both colour surfaces, as opening a
//    recording does (the window's 2-D plotter lines aside).
//  - Trace: the time-versus-current trace over the whole hour (inter-sweep
//    average 5, running median and moving average of 15, the defaults).
//  - OpenAndTrace: both, what a user waits for after opening and asking for
//    the trace.
//  - Reopen, ReopenAndTrace: the same in a window that already has its ring
//    (one processor kept across iterations, as the window keeps its own):
//    Open and OpenAndTrace also pay for the first use of the ring's memory.
//  - ExportTrace: the hour's trace written as a "T vs I" tab-separated file
//    (36,000 rows), put in place when complete, as "Save T vs I to TSV" does.
//  - WindowOpen/slots (run under an X display, e.g. xvfb-run): the recording
//    opened into the main window's views in a shown frame, its 50-slot ring
//    resized first, with the 2-D plotter lines, until the views have painted.
//    The counters give the heap the views hold after the open and the growth
//    of the resident set (MB), that growth per slot and the part of it beyond
//    the slot's record samples (bytes). It runs at the ring size Open uses.
//  - RingResize/slots (under an X display): the "Sweeps:" spin of the
//    program's main window showing a recording in 50 slots set to the ring
//    size of Open, until the views have painted; the counters as WindowOpen's,
//    per slot added.
//  - PlainRead and PlainReadOfOpen, the baselines: the whole file, and the
//    bytes an open reads (header, waveform and the ring's records), read with
//    nothing done to them. Open's row is against the first; its counters give
//    the ratio against the second. WindowOpen and RingResize are against Open.
// Each iteration reviews a different recording of the same size, so no run
// reads what the previous one left in the caches of the program.

#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxApp.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepDisplayViews.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientSurface.h"
#include "storage/database/PreferencesDatabase.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/OfflineReview.h"
#include "voltammetry/SweepProcessor.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kSamples = 1000;
constexpr uint32_t kSweeps = 36000;
constexpr int kRingSlots = 5000;
constexpr int kRecordings = 2;
constexpr uint64_t kRecordSize = 16 + 4 * kSamples;
constexpr uint64_t kFileBytes = 1024 + 4 * kSamples + kSweeps * kRecordSize;
const rzHighTime kStart(1700000000, 0.0);

class BenchFolder
{
public:
    BenchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fscv-review-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_Path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

// A dopamine-like peak that drifts over the hour on a sloped background, with noise.
std::string MakeRecording(int index)
{
    const std::string path = Folder().File("hour" + std::to_string(index) + ".fscv");
    FSCV_BinaryFile file;
    if (!file.Create(path))
        std::abort();
    ComplexArray waveform;
    for (uint32_t k = 0; k < kSamples; ++k)
        waveform.AppendReal(-0.4 + 3.0 * double(std::min(k, kSamples - k)) / kSamples);
    file.WriteWaveform(waveform);
    file.SetLowPotential(-0.4f);
    file.SetHighPotential(1.1f);
    file.SetSweepPeriod(0.1);
    file.SetStartTime(kStart);
    std::mt19937 random(uint32_t(1234 + index));
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> samples(kSamples);
    for (uint32_t r = 0; r < kSweeps; ++r) {
        const float peak = 4.0f * float(1.0 + std::sin(r * 0.001));
        for (uint32_t k = 0; k < kSamples; ++k) {
            const float d = float(k) - 300.0f;
            samples[k] = 0.01f * float(k) + peak * std::exp(-d * d / 400.0f) + noise(random);
        }
        if (!file.AppendSamples(samples.data(), samples.size(),
                                rzHighTime::AddSeconds(kStart, 0.1 * r)))
            std::abort();
    }
    file.Close();
    return path;
}

const std::vector<std::string>& Recordings()
{
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kRecordings; ++i)
            made.push_back(MakeRecording(i));
        return made;
    }();
    return paths;
}

double HeapInUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The memory a ring of `slots` slots took, per slot (bytes_per_slot), and what of
// it lies beyond the samples of the slot's record (beyond_record_B).
void SetSlotCounters(benchmark::State& state, double residentMB, int slots)
{
    const double perSlot = residentMB * 1024.0 * 1024.0 / double(std::max(slots, 1));
    state.counters["bytes_per_slot"] = perSlot;
    state.counters["beyond_record_B"] = perSlot - 4.0 * double(kSamples);
}

double ResidentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Review
{
    SweepProcessor processor;
    // The window's strips and surfaces, filled as the window fills them.
    kglGradientColor gradient;
    SweepDisplayViews display{processor, gradient};
    FSCV_BinaryFile file;
    OfflineReview review{processor};

    Review()
    {
        processor.SetVoltages(-0.4, 1.1);
        processor.SetSweepPeriod(0.1);
        processor.SetTracePotential(0.6);
        review.SetFile(&file);
    }
    bool Open(const std::string& path)
    {
        if (!file.Open(path))
            return false;
        processor.SetSweepCount(int(std::min<uint32_t>(kRingSlots, file.GetRecordCount())));
        processor.SetSamplesPerSweep(int(file.GetSamplesPerSweep()));
        processor.SetSweepPeriod(file.GetSweepPeriod());
        review.SetReviewTime(file.GetStartTime());
        // As the window opens a recording: the background from the loaded
        // slots, then one reprocessing of the ring.
        return review.LoadSweepsFromFile(true, [this] {
            processor.SetBackgroundFromSelection(0, 10);
        }) == kRingSlots;
    }
    bool Trace() { return review.GenerateTimeCurrentPlot(nullptr, nullptr); }
    // The trace without the per-sweep smoothing: reading and averaging alone.
    bool TraceUnsmoothed()
    {
        processor.SetMedianFilter(false);
        return review.GenerateTimeCurrentPlot(nullptr, nullptr);
    }
};

// The memory the last review freed goes back to the system (untimed), so
// that each open pays for first using its memory, as the first open of a
// window does, whatever the allocator kept from the iteration before.
void ReturnFreedMemory(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

void BM_Open(benchmark::State& state)
{
    const auto& paths = Recordings();
    int next = 0;
    double heap = 0.0;
    double resident = 0.0;
    for (auto _ : state) {
        {
            const double heapBefore = HeapInUseMB();
            const double residentBefore = ResidentMB();
            Review review;
            if (!review.Open(paths[size_t(next++ % kRecordings)]))
                state.SkipWithError("open failed");
            heap = std::max(heap, HeapInUseMB() - heapBefore);
            resident = std::max(resident, ResidentMB() - residentBefore);
        }
        ReturnFreedMemory(state);
    }
    // The memory a review holds after the open (processor, ring and strips):
    // on the heap, and in all (the ring and the strips live in blocks of
    // their own, outside the heap).
    state.counters["heap_MB"] = heap;
    state.counters["rss_MB"] = resident;
}

void BM_Trace(benchmark::State& state)
{
    const auto& paths = Recordings();
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto review = std::make_unique<Review>();
        if (!review->file.Open(paths[size_t(next++ % kRecordings)]))
            state.SkipWithError("open failed");
        state.ResumeTiming();
        if (!review->Trace() || review->review.GetTraceCurrents().GetCount() != kSweeps - 10)
            state.SkipWithError("trace failed");
    }
}

void BM_TraceUnsmoothed(benchmark::State& state)
{
    const auto& paths = Recordings();
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto review = std::make_unique<Review>();
        if (!review->file.Open(paths[size_t(next++ % kRecordings)]))
            state.SkipWithError("open failed");
        state.ResumeTiming();
        if (!review->TraceUnsmoothed())
            state.SkipWithError("trace failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_ExportTrace(benchmark::State& state)
{
    const auto& paths = Recordings();
    std::vector<std::unique_ptr<Review>> reviews;
    for (const std::string& path : paths) {
        reviews.push_back(std::make_unique<Review>());
        if (!reviews.back()->file.Open(path) || !reviews.back()->Trace())
            state.SkipWithError("trace failed");
    }
    const std::string target = Folder().File("trace.tsv");
    int next = 0;
    for (auto _ : state) {
        std::string error;
        if (!reviews[size_t(next++ % kRecordings)]->review.SaveTimeCurrentToTsv(target, nullptr,
                                                                                &error))
            state.SkipWithError(error.c_str());
    }
}

// One window's review, kept across the iterations of a benchmark.
Review& KeptReview()
{
    static Review review;
    return review;
}

void BM_Reopen(benchmark::State& state)
{
    const auto& paths = Recordings();
    Review& review = KeptReview();
    int next = 0;
    // The window's ring has been used before.
    if (!review.Open(paths[1]))
        state.SkipWithError("open failed");
    for (auto _ : state) {
        if (!review.Open(paths[size_t(next++ % kRecordings)]))
            state.SkipWithError("open failed");
    }
}

void BM_ReopenAndTrace(benchmark::State& state)
{
    const auto& paths = Recordings();
    Review& review = KeptReview();
    int next = 0;
    for (auto _ : state) {
        if (!review.Open(paths[size_t(next++ % kRecordings)]) || !review.Trace())
            state.SkipWithError("review failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_OpenAndTrace(benchmark::State& state)
{
    const auto& paths = Recordings();
    int next = 0;
    for (auto _ : state) {
        Review review;
        if (!review.Open(paths[size_t(next++ % kRecordings)]) || !review.Trace())
            state.SkipWithError("review failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

bool g_Toolkit = false;

// The colour plot's textures as drawn last, in MB.
double ColourTextureMB(SweepViews& views)
{
    return double(views.GetColorSurface().TextureBytes()) / (1024.0 * 1024.0);
}

// A fresh main-window view set in a shown frame.
struct WindowReview
{
    wxFrame* frame = nullptr;
    std::unique_ptr<SweepViews> views;
    FSCV_BinaryFile file;
    std::unique_ptr<OfflineReview> review;

    WindowReview()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "FSCV", wxDefaultPosition, wxSize(1000, 760));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        views = std::make_unique<SweepViews>();
        sizer->Add(views->CreatePlotsNotebookPane(frame), 1, wxEXPAND);
        frame->SetSizer(sizer);
        fscv::test::ShowAndWait(frame);
        SweepProcessor& processor = views->GetProcessor();
        processor.SetVoltages(-0.4, 1.1);
        processor.SetSweepPeriod(0.1);
        processor.SetTracePotential(0.6);
        review = std::make_unique<OfflineReview>(processor);
        review->SetFile(&file);
    }
    ~WindowReview()
    {
        review.reset();
        frame->Destroy();
        fscv::test::PumpEvents();
        views.reset();
    }
    // As the window opens a recording (see Review::Open), then its repaint.
    bool Open(const std::string& path, int slots)
    {
        if (!file.Open(path))
            return false;
        SweepProcessor& processor = views->GetProcessor();
        views->SetSweepCount(int(std::min<uint32_t>(uint32_t(slots), file.GetRecordCount())));
        processor.SetSamplesPerSweep(int(file.GetSamplesPerSweep()));
        processor.SetSweepPeriod(file.GetSweepPeriod());
        review->SetReviewTime(file.GetStartTime());
        const int filled = review->LoadSweepsFromFile(
            true, [&processor] { processor.SetBackgroundFromSelection(0, 10); });
        views->RepaintViews();
        fscv::test::PumpEvents();
        return filled == slots;
    }
};

void BM_WindowOpen(benchmark::State& state)
{
    if (!g_Toolkit) {
        state.SkipWithError("no X display");
        return;
    }
    const auto& paths = Recordings();
    int next = 0;
    double heap = 0.0;
    double resident = 0.0;
    double texture = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<WindowReview>();
        const double heapBefore = HeapInUseMB();
        const double residentBefore = ResidentMB();
        state.ResumeTiming();
        if (!window->Open(paths[size_t(next++ % kRecordings)], int(state.range(0))))
            state.SkipWithError("open failed");
        state.PauseTiming();
        heap = std::max(heap, HeapInUseMB() - heapBefore);
        resident = std::max(resident, ResidentMB() - residentBefore);
        texture = std::max(texture, ColourTextureMB(*window->views));
        window.reset();
        malloc_trim(0); // as for Open: each open uses fresh memory
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = heap;
    state.counters["rss_MB"] = resident;
    state.counters["texture_MB"] = texture;
    SetSlotCounters(state, resident, int(state.range(0)));
}

// The program's main window as it starts (its home in the bench folder),
// kept for the whole benchmark as a user keeps it open.
class MainWindowRun
{
public:
    MainWindowRun()
    {
        const std::string home = Folder().File("home");
        std::filesystem::create_directories(home);
        wxSetEnv("VEXA_HOME_PATH", home);
        if (!StartProgram())
            return;
        m_Frame = OpenMainWindow();
        fscv::test::ShowAndWait(m_Frame);
    }
    ~MainWindowRun()
    {
        if (m_Frame != nullptr)
            m_Frame->Destroy();
        fscv::test::PumpEvents();
        StopProgram();
        ClosePreferencesDatabase();
    }
    FSCV_wxFrame* GetFrame() const { return m_Frame; }
    // "Sweeps:" set to n as the user sets it, until the views have painted.
    void SetSweeps(int n)
    {
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(m_Frame->FindWindow(ID_SweepCountSpin)))
            spin->SetValue(n);
        wxSpinEvent spun(wxEVT_SPINCTRL, ID_SweepCountSpin);
        spun.SetInt(n);
        m_Frame->GetEventHandler()->ProcessEvent(spun);
        fscv::test::PumpEvents();
    }

private:
    FSCV_wxFrame* m_Frame = nullptr;
};

// "Sweeps:" set from 50 to the ring size of Open in the main window showing
// a recording, until the views have painted (each iteration opens the other
// recording in 50 slots first, untimed).
void BM_RingResize(benchmark::State& state)
{
    if (!g_Toolkit) {
        state.SkipWithError("no X display");
        return;
    }
    const auto& paths = Recordings();
    MainWindowRun program;
    if (program.GetFrame() == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    SweepViews& views = program.GetFrame()->GetViews();
    int next = 0;
    double resident = 0.0;
    double texture = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        program.SetSweeps(SweepViews::kDefaultRingSize);
        if (!program.GetFrame()->GetReview().LoadFscvFile(paths[size_t(next++ % kRecordings)]))
            state.SkipWithError("open failed");
        fscv::test::PumpEvents();
        malloc_trim(0);
        const double residentBefore = ResidentMB();
        state.ResumeTiming();
        program.SetSweeps(int(state.range(0)));
        if (views.GetRingSize() != int(state.range(0)))
            state.SkipWithError("resize failed");
        state.PauseTiming();
        resident = std::max(resident, ResidentMB() - residentBefore);
        texture = std::max(texture, ColourTextureMB(views));
        state.ResumeTiming();
    }
    // The slots the resize added.
    state.counters["rss_MB"] = resident;
    state.counters["texture_MB"] = texture;
    SetSlotCounters(state, resident, int(state.range(0)) - SweepViews::kDefaultRingSize);
}

// The first `bytes` bytes of a recording read in 1 MiB blocks with nothing
// done to them; the bytes read.
uint64_t ReadPlainly(const std::string& path, uint64_t bytes, std::vector<char>& buffer)
{
    const int fd = open(path.c_str(), O_RDONLY);
    uint64_t total = 0;
    ssize_t n = 0;
    while (
        total < bytes
        && (n = read(fd, buffer.data(), size_t(std::min<uint64_t>(buffer.size(), bytes - total))))
               > 0)
        total += uint64_t(n);
    close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return total;
}

// The baselines: the whole file read plainly (what the trace reads), and
// the bytes an open reads: the header, the waveform and the ring's records.
void BM_PlainRead(benchmark::State& state)
{
    const auto& paths = Recordings();
    int next = 0;
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        if (ReadPlainly(paths[size_t(next++ % kRecordings)], kFileBytes, buffer) != kFileBytes)
            state.SkipWithError("plain read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileBytes));
}

void BM_PlainReadOfOpen(benchmark::State& state)
{
    constexpr uint64_t kOpenBytes = 1024 + 4 * kSamples + uint64_t(kRingSlots) * kRecordSize;
    const auto& paths = Recordings();
    int next = 0;
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        if (ReadPlainly(paths[size_t(next++ % kRecordings)], kOpenBytes, buffer) != kOpenBytes)
            state.SkipWithError("plain read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kOpenBytes));
}

} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_PlainReadOfOpen)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Trace)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
// The same with the CPU time of every thread (the smoothing helpers included).
BENCHMARK(BM_Trace)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_TraceUnsmoothed)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_ExportTrace)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_OpenAndTrace)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_ReopenAndTrace)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

BENCHMARK(BM_WindowOpen)
    ->Arg(kRingSlots)
    ->ArgName("slots")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_RingResize)
    ->Arg(kRingSlots)
    ->ArgName("slots")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// The window benchmark needs the toolkit on an X display; the others run without.
int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") != nullptr) {
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        wxApp::SetInstance(new wxApp);
        int wxArgc = 1;
        char* wxArgv[] = {argv[0], nullptr};
        g_Toolkit = wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit();
        std::setlocale(LC_NUMERIC, "C");
    }
    const int status =
        fscv::bench::RunBenchmarksAndReport(argc, argv,
                                            {{"BM_Open", "BM_PlainRead", "BM_PlainReadOfOpen"},
                                             {"BM_Trace", "BM_PlainRead"},
                                             {"BM_TraceUnsmoothed", "BM_PlainRead"},
                                             {"BM_ExportTrace", "BM_PlainRead"},
                                             {"BM_OpenAndTrace", "BM_PlainRead"},
                                             {"BM_Reopen", "BM_PlainRead"},
                                             {"BM_ReopenAndTrace", "BM_PlainRead"},
                                             {"BM_WindowOpen", "BM_Open"},
                                             {"BM_RingResize", "BM_Open"}});
    if (g_Toolkit)
        wxEntryCleanup();
    return status;
}
