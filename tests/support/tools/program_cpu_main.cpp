// Measures how much of a core the real program takes in three states: idle (started,
// nothing connected), connected to the simulated instrument but not streaming, and
// streaming continuously at the instrument's default rate (5 sweeps a second). The
// program runs as a child process with a fresh home folder on the current X display and
// is driven as a user would drive it (File > Connect, the port typed into the dialog,
// the Continuous tool, the file dialog cancelled). CPU time is the utime + stime of all
// the program's threads from /proc/<pid>/stat.
//
// Output, one row per state, the fields separated by tabs:
//   <name>  <median> % of a core  <target> %  <median / target>x  (details)
// where the median is taken over the measuring windows of the state.
//
// Usage: program_cpu PROGRAM [--seconds S] [--window S] [--png FOLDER] [--dialog S]
// With --dialog the file dialog of Continuous stays open S seconds, as a user slow to
// answer leaves it; the instrument must not be reconnected (Continuous is sent once).
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempDir.h"
#include "tests/support/tools/DrivenProgram.h"

#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kSettle = 3s; // after a step, before measuring

// utime + stime from a /proc stat file, in seconds; negative when it is gone. The
// process's file counts every thread of it.
double CpuSecondsOf(const std::string& statPath)
{
    std::ifstream stat(statPath);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')'); // the command name may hold blanks
    if (end == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) { // field 3 is the state
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double CpuSeconds(pid_t pid)
{
    return CpuSecondsOf("/proc/" + std::to_string(pid) + "/stat");
}

// The CPU seconds of each thread of the process, by thread id, with its name.
struct ThreadCpu
{
    std::string name;
    double seconds = 0;
};
std::map<std::string, ThreadCpu> ThreadCpuSeconds(pid_t pid)
{
    std::map<std::string, ThreadCpu> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = tasks + "/" + entry->d_name;
            std::ifstream comm(task + "/comm");
            ThreadCpu thread;
            std::getline(comm, thread.name);
            thread.seconds = CpuSecondsOf(task + "/stat");
            threads[entry->d_name] = thread;
        }
        closedir(dir);
    }
    return threads;
}

// The threads that took the most CPU between the two looks, as "name id: %" items.
std::string BusiestThreads(const std::map<std::string, ThreadCpu>& before,
                           const std::map<std::string, ThreadCpu>& after, double seconds)
{
    std::vector<std::pair<double, std::string>> shares;
    for (const auto& [id, thread] : after) {
        const auto earlier = before.find(id);
        const double used =
            thread.seconds - (earlier != before.end() ? earlier->second.seconds : 0);
        if (used > 0)
            shares.emplace_back(100.0 * used / seconds, thread.name + " " + id);
    }
    std::sort(shares.rbegin(), shares.rend());
    std::string text;
    for (size_t i = 0; i < shares.size() && i < 6; ++i) {
        char item[96];
        std::snprintf(item, sizeof item, "%s%s %.2f", i ? ", " : "", shares[i].second.c_str(),
                      shares[i].first);
        text += item;
    }
    return text.empty() ? "none" : text;
}

// The share of a core over each window of the period, in per cent; `threads` tells
// which threads took it.
std::vector<double> MeasureWindows(pid_t pid, std::chrono::seconds period,
                                   std::chrono::seconds window, std::string* threads)
{
    const auto first = std::chrono::steady_clock::now();
    const auto threadsBefore = ThreadCpuSeconds(pid);
    std::vector<double> shares;
    for (auto left = period; left > 0s; left -= window) {
        const auto length = std::min(left, window);
        const auto start = std::chrono::steady_clock::now();
        const double before = CpuSeconds(pid);
        std::this_thread::sleep_for(length);
        const double after = CpuSeconds(pid);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (before < 0 || after < 0)
            break;
        shares.push_back(100.0 * (after - before) / seconds);
    }
    *threads = BusiestThreads(
        threadsBefore, ThreadCpuSeconds(pid),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count());
    return shares;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintRow(const char* name, const std::vector<double>& shares, double target,
              const std::string& threads)
{
    const double median = Median(shares);
    std::printf("%s\t%.2f %% of a core\t%.2f %%\t%.2fx\t(windows:", name, median, target,
                median / target);
    for (double share : shares)
        std::printf(" %.2f", share);
    std::printf("; busiest threads, %% of a core: %s)\n", threads.c_str());
    std::fflush(stdout);
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "program_cpu: %s\n", what);
    return false;
}

int Usage()
{
    std::fputs("usage: program_cpu PROGRAM [--seconds S] [--window S] [--png FOLDER] [--dialog S]\n"
               "  --seconds S   measuring time per state (default 20)\n"
               "  --window S    length of one measuring window (default 5)\n"
               "  --png FOLDER  save the screen of each state there\n"
               "  --dialog S    leave the file dialog of Continuous open S seconds\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const char* program = argv[1];
    std::chrono::seconds period = 20s, window = 5s;
    std::string pngFolder;
    std::chrono::seconds dialogTime = 0s;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            period = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
        else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc)
            window = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            pngFolder = argv[++i];
        else if (std::strcmp(argv[i], "--dialog") == 0 && i + 1 < argc)
            dialogTime = std::chrono::seconds(std::max(0, std::atoi(argv[++i])));
        else
            return Usage();
    }
    wxInitializer toolkit; // for the icons' images
    wxInitAllImageHandlers();

    TempDir home;
    PtyPair pty;
    InstrumentSimulator simulator(pty); // its own thread, in this process: not measured
    DrivenProgram driven(program, home.Path());
    if (driven.Pid() <= 0 || !driven.WaitForStart())
        return 1;

    std::string threads;
    std::this_thread::sleep_for(kSettle);
    PrintRow("cpu_idle", MeasureWindows(driven.Pid(), period, window, &threads), 1.0, threads);
    driven.SaveScreen(pngFolder, "idle");

    if (!driven.Connect(pty.PortName())) {
        driven.SaveScreen(pngFolder, "failed");
        return 1;
    }
    std::this_thread::sleep_for(kSettle);
    PrintRow("cpu_connected", MeasureWindows(driven.Pid(), period, window, &threads), 2.0, threads);
    driven.SaveScreen(pngFolder, "connected");

    simulator.ClearCommands();
    if (!driven.StartContinuous(dialogTime)) {
        driven.SaveScreen(pngFolder, "failed");
        return 1;
    }
    const uint64_t framesBefore = simulator.FramesSent();
    if (!simulator.WaitForFrames(framesBefore + 5, 60000)) {
        Fail("no sweeps stream");
        return 1;
    }
    std::this_thread::sleep_for(kSettle);
    const uint64_t framesAtStart = simulator.FramesSent();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<double> streaming = MeasureWindows(driven.Pid(), period, window, &threads);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintRow("cpu_streaming", streaming, 5.0, threads);
    driven.SaveScreen(pngFolder, "streaming");
    size_t continuous = 0;
    for (const InstrumentSimulator::Command& command : simulator.Commands())
        continuous += command.name == "Continuous";
    std::printf("(streaming at %.1f sweeps per second; Continuous sent %zu time(s), more than "
                "once means a reconnect)\n",
                double(simulator.FramesSent() - framesAtStart) / seconds, continuous);
    return 0;
}
