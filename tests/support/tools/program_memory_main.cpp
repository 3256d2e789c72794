// Measures how the real program's memory moves while it streams from the simulated
// instrument for many minutes, with or without recording. The program runs as a child
// process with a fresh home folder on the current X display and is driven as a user
// would drive it (File > Connect, the port typed into the dialog, the Continuous tool,
// its file dialog cancelled or answered with a file in the home folder). The memory is
// the resident set of /proc/<pid>/smaps_rollup (Rss, and its anonymous part, where the
// heap and the threads' arenas live), counted page by page: the totals of
// /proc/<pid>/status are kept per processor and may lag by megabytes. It is looked at
// every few seconds.
//
// The level after the first minute of streaming is the reference: what the program
// holds once every buffer, cache and display list of a full ring exists. The growth per
// hour is the slope of a least-squares line through the later looks, so one page more
// or less at the last look does not decide it.
//
// Output, one row, the fields separated by tabs:
//   <name>  <growth> MB per hour  <target> MB  <growth / target>x  (details)
// and with --trace FILE every look as "seconds  Rss kB  Anonymous kB  sweeps" in FILE.
//
// Usage: program_memory PROGRAM [--minutes M] [--period MS] [--record] [--png FOLDER]
//                               [--look S] [--trace FILE]
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempDir.h"
#include "tests/support/tools/DrivenProgram.h"

#include <wx/image.h>
#include <wx/init.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kSettle = 60s;          // the first minute: the reference level after it
constexpr double kTargetMbPerHour = 3; // "within a few MB" over an hour

struct Look
{
    double seconds = 0; // since streaming began
    long rssKb = -1;
    long anonKb = -1;
    uint64_t sweeps = 0;
};

// A "Name:   value kB" field of /proc/<pid>/smaps_rollup; -1 when it is not there.
long RollupFieldKb(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::atol(line.c_str() + name.size() + 1);
    return -1;
}

// utime + stime of the whole process in seconds; negative when it is gone.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index == 14 || index == 15)
            ticks += std::stoull(field);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// MB per hour of the least-squares line through the looks (kB against seconds).
double GrowthMbPerHour(const std::vector<Look>& looks, long Look::*field)
{
    const double n = double(looks.size());
    if (looks.size() < 2)
        return 0.0;
    double sumT = 0, sumM = 0;
    for (const Look& look : looks) {
        sumT += look.seconds;
        sumM += double(look.*field);
    }
    const double meanT = sumT / n, meanM = sumM / n;
    double covariance = 0, variance = 0;
    for (const Look& look : looks) {
        covariance += (look.seconds - meanT) * (double(look.*field) - meanM);
        variance += (look.seconds - meanT) * (look.seconds - meanT);
    }
    return variance > 0 ? covariance / variance * 3600.0 / 1024.0 : 0.0;
}

long FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

int Usage()
{
    std::fputs("usage: program_memory PROGRAM [--minutes M] [--period MS] [--record] [--png FOLDER]"
               " [--look S] [--trace FILE]\n"
               "  --minutes M   streaming time after the first minute (default 10)\n"
               "  --period MS   the simulated instrument's frame period (default 10)\n"
               "  --record      record the sweeps to a file in the home folder\n"
               "  --png FOLDER  save the screen when streaming has begun and at the end\n"
               "  --look S      seconds between two looks at the memory (default 10)\n"
               "  --trace FILE  every look into the file\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const char* program = argv[1];
    int minutes = 10;
    double periodMs = 10;
    bool record = false;
    FILE* trace = nullptr;
    std::string pngFolder;
    std::chrono::seconds lookEvery = 10s;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
            minutes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--period") == 0 && i + 1 < argc)
            periodMs = std::max(1.0, std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--record") == 0)
            record = true;
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            pngFolder = argv[++i];
        else if (std::strcmp(argv[i], "--look") == 0 && i + 1 < argc)
            lookEvery = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
        else if (std::strcmp(argv[i], "--trace") == 0 && i + 1 < argc)
            trace = std::fopen(argv[++i], "w");
        else
            return Usage();
    }
    wxInitializer toolkit; // for the icons' images
    wxInitAllImageHandlers();

    TempDir home;
    PtyPair pty;
    InstrumentSimulator simulator(pty); // its own thread, in this process: not measured
    simulator.SetFramePeriodMs(periodMs);
    DrivenProgram driven(program, home.Path());
    const pid_t pid = driven.Pid();
    if (pid <= 0 || !driven.WaitForStart())
        return 1;
    const std::string recordPath = record ? home.Path() + "/streamed.fscv" : std::string();
    if (!driven.Connect(pty.PortName()) || !driven.StartContinuous(0s, recordPath)) {
        driven.SaveScreen(pngFolder, "failed");
        return 1;
    }
    const uint64_t framesBefore = simulator.FramesSent();
    if (!simulator.WaitForFrames(framesBefore + 5, 60000)) {
        std::fputs("program_memory: no sweeps stream\n", stderr);
        return 1;
    }
    const std::string loadBefore = LoadAverage();
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto look = [&] {
        Look now{since(), RollupFieldKb(pid, "Rss"), RollupFieldKb(pid, "Anonymous"),
                 simulator.FramesSent() - framesBefore};
        if (trace != nullptr) {
            std::fprintf(trace, "%.0f\t%ld\t%ld\t%llu\n", now.seconds, now.rssKb, now.anonKb,
                         (unsigned long long)now.sweeps);
            std::fflush(trace);
        }
        return now;
    };
    const Look first = look();
    std::this_thread::sleep_for(kSettle);
    driven.SaveScreen(pngFolder, record ? "memory-recording-start" : "memory-streaming-start");
    const double cpuAtReference = CpuSeconds(pid);
    std::vector<Look> looks = {look()};
    const auto end = std::chrono::steady_clock::now() + kSettle + std::chrono::minutes(minutes);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            lookEvery, end - std::chrono::steady_clock::now()));
        const Look now = look();
        if (now.rssKb < 0) {
            std::fputs("program_memory: the program ended\n", stderr);
            return 1;
        }
        looks.push_back(now);
    }
    driven.SaveScreen(pngFolder, record ? "memory-recording-end" : "memory-streaming-end");
    const Look& reference = looks.front();
    const Look& last = looks.back();
    const double cpuShare =
        100.0 * (CpuSeconds(pid) - cpuAtReference) / (last.seconds - reference.seconds);
    const double growth = GrowthMbPerHour(looks, &Look::rssKb);

    std::printf("%s\t%.2f MB per hour\t%.0f MB\t%.2fx\t(resident %.1f MB at the start, %.1f MB "
                "after the first minute, %.1f MB after %.0f minutes; anonymous %.1f -> %.1f MB, "
                "%.2f MB per hour; %.1f sweeps per second; program %.1f %% of a core; load "
                "%s -> %s",
                record ? "memory_recording" : "memory_streaming", growth, kTargetMbPerHour,
                growth / kTargetMbPerHour, first.rssKb / 1024.0, reference.rssKb / 1024.0,
                last.rssKb / 1024.0, last.seconds / 60.0, reference.anonKb / 1024.0,
                last.anonKb / 1024.0, GrowthMbPerHour(looks, &Look::anonKb),
                double(last.sweeps - reference.sweeps) / (last.seconds - reference.seconds),
                cpuShare, loadBefore.c_str(), LoadAverage().c_str());
    if (record)
        std::printf("; the recording %.1f MB on disk", FileSize(recordPath) / 1048576.0);
    std::printf(")\n");
    std::fflush(stdout);
    return 0;
}
