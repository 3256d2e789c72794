#pragma once
// FrameRatePacer: turns the irregular arrival times of a periodic stream of
// records (sweeps, video frames) into evenly spaced time stamps.
//
// Each Tick hands out the previous stamp plus the interval. The interval starts
// at 1 / the nominal rate and is corrected, once per measuring window (more
// than 10 s and more than the averaging length of frames), toward the rate at
// which frames really arrive: errors beyond a quarter of the measured period
// by a fixed step of that quarter, smaller ones by a PID rule whose result is
// kept within +-10 % of the last accepted interval. A pause of 0.9 s or more
// snaps the stamp to the current time; so do a window longer than 100 s and
// stamps running more than 10 s ahead (which also shrinks the interval 10 %).
//
// Stamps advance one interval per frame received: frames lost within 0.9 s of
// each other are not counted, so the stamps after such a loss run late by the
// missing intervals until the controller or a pause catches up.
//
// Thread safety: NOT thread safe. The owner serialises calls (a data stream
// calls Tick only inside Notify, under its lock).

#include "core/DataStores.h"
#include "core/rzHighTime.h"

#include <cstdint>
#include <functional>

class FrameRatePacer
{
public:
    // The source of the current time; rzHighTime::Now unless a test injects one.
    using Clock = std::function<rzHighTime()>;

    FrameRatePacer();
    explicit FrameRatePacer(Clock clock);
    FrameRatePacer(const FrameRatePacer&) = delete;
    FrameRatePacer& operator=(const FrameRatePacer&) = delete;

    void SetClock(Clock clock);
    rzHighTime Now() const;

    // interval = 1 / rate; averaging length = rate x 10, at least 100 frames.
    // A rate that is not a positive finite number is ignored (it would make
    // every later stamp infinite or NaN).
    void SetRate(double rate);
    // Restarts the measuring window and the stamps at the current time; keeps
    // the interval, the averaging length and the first-window flag.
    void Reset();
    // Counts one frame and returns its stamp.
    rzHighTime Tick();

    double GetRate() const { return rate_; }
    double GetInterval() const { return interval_; }
    double GetPreviousInterval() const { return previousInterval_; }
    int64_t GetAveragingLength() const { return averagingLength_; }
    bool IsFirstWindow() const { return firstWindow_; }

private:
    void ResetAt(const rzHighTime& now);
    // The end of a measuring window; false when the pacer had to reset.
    bool AdjustInterval();

    Clock clock_;

    double frameCount_ = 0.0;
    rzHighTime windowStart_;
    rzHighTime lastTick_;
    rzHighTime longWindow_{100, 0.0};
    rzHighTime shortWindow_{10, 0.0};
    rzHighTime elapsed_;
    rzHighTime due_;
    rzHighTime snapshot_;
    rzHighTime now_;
    rzHighTime span_;
    double lastError_ = 0.0;
    double errorSum_ = 0.0;
    bool firstWindow_ = true;
    double kP_ = 0.5;
    double kI_ = 0.01;
    double kD_ = 0.5;
    int64_t averagingLength_ = 50;
    double interval_ = 0.0;
    double previousInterval_ = 0.0;
    double meanError_ = 0.0;
    double errorChange_ = 0.0;
    double meanPeriod_ = 0.0;
    double tolerance_ = 0.25;
    double rate_ = 0.0;
    FPSPointDataStore points_;
};
