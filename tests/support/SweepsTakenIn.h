#pragma once
// Waiting until a live intake has taken in every frame an instrument sent.

#include "tests/support/WxTestSupport.h"
#include "voltammetry/LiveSweepIntake.h"
#include "voltammetry/SweepProcessor.h"

#include <chrono>

namespace fscv::test {

// Pumps events until the intake's last cycle id is the last one the instrument sent and
// its count stood still over a look half a second long. Cycle ids are eight bits: an
// intake a few hundred frames behind on a loaded machine also shows the last id sent,
// while its count still climbs through the frames waiting for it.
inline bool PumpUntilSweepsTakenIn(const LiveSweepIntake& intake, SweepProcessor& processor,
                                   int lastSentCycleId,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int32_t countBefore = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        bool lastTaken = false;
        int32_t count = 0;
        {
            // Under the sweep-data lock: a sweep is counted after its id is noted.
            rzMutexLocker lock(processor.GetLock());
            lastTaken = int(intake.GetLastCycleId()) == lastSentCycleId;
            count = intake.GetSweepCount();
        }
        if (lastTaken && count == countBefore)
            return true;
        countBefore = lastTaken ? count : -1;
        PumpTimerPeriods(100, 5);
    }
    return false;
}

} // namespace fscv::test
