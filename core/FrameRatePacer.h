#pragma once
// FrameRatePacer: turns the irregular arrival times of a periodic stream of
// records (sweeps, video frames) into evenly spaced time stamps.
//
// Each Tick moves a schedule on by the interval from its previous time and
// hands out that time as the stamp, but never a stamp later than the clock
// (then it is the current time) nor one before the previous stamp: frames
// faster than the interval are stamped when they arrive, frames at or below
// the rate keep their even spacing, and stamps never decrease. The interval starts
// at 1 / the nominal rate and is corrected, once per measuring window (more
// than 10 s and more than the averaging length of frames), toward the rate at
// which frames really arrive: errors beyond a quarter of the measured period
// by a fixed step of that quarter, smaller ones by a PID rule whose result is
// kept within +-10 % of the last accepted interval. A pause of 0.9 s or more
// snaps the schedule to the current time; so do a window longer than 100 s and
// a schedule running more than 10 s ahead (which also shrinks the interval 10 %).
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

// A frame-rate point of the pacer (the pacer only ever clears its store).
struct frames_per_second_point_t
{
    int64_t seconds;
    double fraction;
    double framesPerSecond;
};

FSCV_DECLARE_STORE(FPSPointDataStore, frames_per_second_point_t, "FPSPointDataStore_base",
                   "frames_per_second_point_t")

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
    // Restarts the measuring window at the current time and the stamps at the
    // next frame's arrival; keeps the interval, the averaging length and the
    // first-window flag.
    void Reset();
    // Counts one frame and returns its stamp: at most the current time, at
    // least the stamp before (since the last Reset).
    rzHighTime Tick();

    double GetRate() const { return rate_; }
    double GetInterval() const { return interval_; }
    double GetPreviousInterval() const { return previousInterval_; }
    int64_t GetAveragingLength() const { return averagingLength_; }
    bool IsFirstWindow() const { return firstWindow_; }

private:
    void ResetAt(const rzHighTime& now);
    // Moves the schedule on for one frame; its time, which may lie ahead of now_.
    rzHighTime Schedule();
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
    rzHighTime lastStamp_;
    bool hasStamp_ = false;
    bool startPending_ = true; // the next frame starts the schedule (after Reset)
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
