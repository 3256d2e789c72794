#pragma once
// Wall clock and calendar conversions of the operating system.
// Thread safety: every function is safe to call from any thread (no shared state).

#include <cstdint>
#include <ctime>

struct PlatformWallClockReading
{
    int64_t seconds = 0;     // whole seconds since 1970-01-01 00:00:00 UTC
    int32_t nanoseconds = 0; // 0 to 999,999,999
};

// The current wall-clock time (CLOCK_REALTIME).
PlatformWallClockReading PlatformReadWallClock();

// Breaks seconds since 1970 down into UTC / local calendar time. False when the
// value is outside the range of the C library's time_t or its calendar.
bool PlatformUtcCalendar(int64_t seconds, std::tm* out);
bool PlatformLocalCalendar(int64_t seconds, std::tm* out);
