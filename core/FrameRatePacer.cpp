#include "core/FrameRatePacer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A gap between two frames of this length or more counts as a pause.
constexpr double kPauseSeconds = 0.9;

} // namespace

FrameRatePacer::FrameRatePacer() : FrameRatePacer(Clock()) {}

FrameRatePacer::FrameRatePacer(Clock clock) : clock_(std::move(clock))
{
    Reset();
}

void FrameRatePacer::SetClock(Clock clock)
{
    clock_ = std::move(clock);
}

rzHighTime FrameRatePacer::Now() const
{
    return clock_ ? clock_() : rzHighTime::Now();
}

void FrameRatePacer::SetRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    rate_ = rate;
    interval_ = previousInterval_ = 1.0 / rate;
    const double frames = std::trunc(rate * 10.0);
    averagingLength_ = frames > 100.0 ? static_cast<int64_t>(std::min(frames, 1e18)) : 100;
}

void FrameRatePacer::Reset()
{
    ResetAt(Now());
    hasStamp_ = false;
    startPending_ = true;
}

void FrameRatePacer::ResetAt(const rzHighTime& now)
{
    now_ = now;
    windowStart_ = lastTick_ = due_ = now;
    frameCount_ = 0.0;
    lastError_ = errorSum_ = 0.0;
    points_.Clear();
}

rzHighTime FrameRatePacer::Tick()
{
    // The schedule may run ahead of the clock (frames faster than the
    // interval) and the controller needs it to; the stamp never does, and it
    // never goes back, even when the clock is set back.
    const rzHighTime due = Schedule();
    rzHighTime stamp = due < now_ ? due : now_;
    if (hasStamp_ && stamp < lastStamp_)
        stamp = lastStamp_;
    lastStamp_ = stamp;
    hasStamp_ = true;
    return stamp;
}

rzHighTime FrameRatePacer::Schedule()
{
    now_ = Now();
    frameCount_ += 1.0;
    elapsed_ = now_ - windowStart_;

    if (elapsed_ > longWindow_) {
        ResetAt(now_);
        return due_;
    }
    if (due_ - now_ > shortWindow_) {
        // The stamps ran more than 10 s ahead of real time.
        ResetAt(now_);
        interval_ *= 0.9;
        return due_;
    }
    if (elapsed_ > shortWindow_ && frameCount_ > static_cast<double>(averagingLength_)) {
        if (!firstWindow_ && !AdjustInterval())
            return due_;
        // The next window starts now (a first window on a new pacer has no
        // adjustment time to start from).
        frameCount_ = 0.0;
        windowStart_ = now_;
        firstWindow_ = false;
    }

    if (startPending_) {
        // The first frame after Reset starts the schedule at its arrival, so
        // frames at the rate get their own times, evenly spaced.
        due_ = now_;
        startPending_ = false;
    } else if ((now_ - lastTick_).ToSeconds() < kPauseSeconds) {
        due_ = rzHighTime::AddSeconds(due_, interval_);
    } else {
        due_ = now_;
        firstWindow_ = true;
    }
    lastTick_ = now_;
    return due_;
}

bool FrameRatePacer::AdjustInterval()
{
    snapshot_ = now_;
    // Measured against the stamp this frame is about to get: the stamp of the
    // previous frame would read one interval behind at a perfect rate and
    // move the interval off the nominal one.
    span_ = rzHighTime::AddSeconds(due_, interval_) - now_;
    meanPeriod_ = elapsed_.ToSeconds() / frameCount_;
    // Stamp minus real time per frame: positive when the stamps run ahead.
    meanError_ = span_.ToSeconds() / frameCount_;
    const double tolerance = tolerance_ * meanPeriod_;

    if (meanError_ < -tolerance) {
        interval_ += tolerance;
    } else if (meanError_ > tolerance) {
        interval_ -= tolerance;
    } else {
        errorSum_ += meanError_;
        errorChange_ = meanError_ - lastError_;
        lastError_ = meanError_;
        interval_ -= kP_ * meanError_ + kI_ * errorSum_ + kD_ * errorChange_;
        if (interval_ < 0.9 * previousInterval_)
            interval_ = 0.9 * previousInterval_;
        else if (interval_ > 1.1 * previousInterval_)
            interval_ = 1.1 * previousInterval_;
    }

    if (!(interval_ > 0.0)) {
        interval_ = previousInterval_;
        ResetAt(now_);
        return false;
    }
    previousInterval_ = interval_;
    return true;
}
