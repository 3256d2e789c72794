/*
 * Lists this process's threads and counts their wake-ups from what Linux shows under
 * /proc/self/task. A caller takes ThreadIds before creating an object, passes that list to
 * ThreadsStartedSince afterwards and hands the result to WakeupsDuring, which samples
 * VoluntarySwitches around a sleep and repeats while the count stays high.
 */
#include "tests/support/ThreadWakeups.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace fscv::test {

namespace {

// A sanitizer starts a thread of its own beside the first thread a process makes; one
// thread made and joined first keeps that out of what a test counts as started.
void LetTheRuntimeStartItsThreads()
{
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
}

} // namespace

std::vector<pid_t> ThreadIds()
{
    LetTheRuntimeStartItsThreads();
    std::vector<pid_t> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ids.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
        closedir(tasks);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<pid_t> ThreadsStartedSince(const std::vector<pid_t>& before)
{
    std::vector<pid_t> started;
    for (pid_t id : ThreadIds())
        if (std::find(before.begin(), before.end(), id) == before.end())
            started.push_back(id);
    return started;
}

long VoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    // The match is anchored at the line's start, since the status file also has a
    // nonvoluntary_ctxt_switches line that contains this key.
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

namespace {

long WakeupsDuringOnePeriod(const std::vector<pid_t>& threads, std::chrono::milliseconds period)
{
    std::vector<long> before;
    for (pid_t thread : threads)
        before.push_back(VoluntarySwitches(thread));
    std::this_thread::sleep_for(period);
    long wakeups = 0;
    for (size_t i = 0; i < threads.size(); ++i) {
        const long after = VoluntarySwitches(threads[i]);
        // A thread that has ended by either sample reads -1 and is left out; otherwise 40 before
        // and -1 after would take 41 off the sum.
        if (after >= 0 && before[i] >= 0)
            wakeups += after - before[i];
    }
    return wakeups;
}

} // namespace

long WakeupsDuring(const std::vector<pid_t>& threads, std::chrono::milliseconds period, long few,
                   int looks)
{
    long fewest = WakeupsDuringOnePeriod(threads, period);
    // With few at 5, counts of 9 then 3 stop after the second look and return 3; a poller giving
    // 40, 38, 41, 39 and 40 uses up five looks and returns 38.
    for (int look = 1; look < looks && fewest > few; ++look)
        fewest = std::min(fewest, WakeupsDuringOnePeriod(threads, period));
    return fewest;
}

} // namespace fscv::test
