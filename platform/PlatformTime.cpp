/*
 * Reads the system's real-time clock and breaks second counts into calendar fields with the C
 * library's reentrant conversions, which fill the caller's tm instead of a shared static buffer.
 */
#include "platform/PlatformTime.h"

#include <limits>
#include <time.h>

PlatformWallClockReading PlatformReadWallClock()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    PlatformWallClockReading reading;
    reading.seconds = static_cast<int64_t>(now.tv_sec);
    reading.nanoseconds = static_cast<int32_t>(now.tv_nsec);
    return reading;
}

namespace {
// With a 32-bit time_t the largest count is 2147483647, so 2147483648 is refused here rather than
// wrapping to a negative time in the callers' cast.
bool FitsTimeT(int64_t seconds)
{
    return seconds >= static_cast<int64_t>(std::numeric_limits<time_t>::min())
        && seconds <= static_cast<int64_t>(std::numeric_limits<time_t>::max());
}
} // namespace

bool PlatformUtcCalendar(int64_t seconds, std::tm* out)
{
    if (!out || !FitsTimeT(seconds))
        return false;
    const time_t value = static_cast<time_t>(seconds);
    return gmtime_r(&value, out) != nullptr;
}

bool PlatformLocalCalendar(int64_t seconds, std::tm* out)
{
    if (!out || !FitsTimeT(seconds))
        return false;
    const time_t value = static_cast<time_t>(seconds);
    return localtime_r(&value, out) != nullptr;
}
