#pragma once
// How often threads of this process wake up, from the kernel's count of their
// voluntary context switches (each sleep, wait or blocking call that had to wait is
// one). A thread that waits for an event that never comes does not wake at all,
// however loaded the machine is; one that polls every millisecond wakes about a
// thousand times a second.

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace fscv::test {

// The kernel ids of this process's threads.
std::vector<pid_t> ThreadIds();
// The threads that exist now but were not among `before` (the threads an object
// started since `before` was taken).
std::vector<pid_t> ThreadsStartedSince(const std::vector<pid_t>& before);
// A thread's voluntary context switches so far (-1 once it has ended).
long VoluntarySwitches(pid_t thread);
// The wake-ups of those threads over a period of real time: the fewest of up to `looks`
// periods in a row (it stops at the first look with at most `few`). A thread that polls
// wakes in every period; one that was still settling after its start, or was woken by a
// loaded machine's late timer, does so only in the first.
long WakeupsDuring(const std::vector<pid_t>& threads, std::chrono::milliseconds period,
                   long few = 5, int looks = 5);

} // namespace fscv::test
