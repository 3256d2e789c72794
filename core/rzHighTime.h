#pragma once
// rzHighTime: the time value of the whole program. Whole seconds since
// 1970-01-01 00:00:00 UTC (signed 64-bit) and a fraction of a second.
//
// The arithmetic and the converters (FromSeconds, FromMilliseconds, FromOleDate)
// keep the fraction in [0, 1); a time before 1970 therefore has negative seconds
// and a positive fraction (-1.5 s is (-2 s, 0.5)). Values built from parts are
// stored as given; comparisons and text forms normalise them first, so
// (-1 s, -0.5) and (-2 s, 0.5) compare and print alike. Whole seconds
// saturate at the 64-bit limits instead of overflowing (values read from a
// damaged file may hold anything).
//
// Thread safety: plain value type, copy freely between threads. Now() has no
// shared state apart from the clock override used by tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// A wall-clock source: seconds since 1970 UTC and nanoseconds.
struct rzWallClockReading
{
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
};
using rzWallClock = rzWallClockReading (*)();

class rzHighTime
{
public:
    int64_t seconds = 0;
    double fraction = 0.0;

    rzHighTime() = default;
    rzHighTime(int64_t wholeSeconds, double fractionOfSecond)
        : seconds(wholeSeconds),
          fraction(fractionOfSecond)
    {}

    // Current time with millisecond resolution: fraction = milliseconds / 1000.
    static rzHighTime Now();
    // Replaces the wall clock behind Now() (tests); null restores the system clock.
    static void SetWallClock(rzWallClock clock);

    // x split into floor(x) whole seconds and a fraction in [0, 1).
    static rzHighTime FromSeconds(double x);
    // Sets this time from signed milliseconds (fraction in [0, 1)).
    void FromMilliseconds(int64_t milliseconds);
    // Sets this time from an OLE day number (day 0 = 1899-12-30).
    void FromOleDate(double dayNumber);

    int64_t GetSeconds() const { return seconds; }
    double GetFraction() const { return fraction; }
    // fraction = x - floor(x); the whole seconds are unchanged.
    void SetFraction(double x);

    double ToSeconds() const;
    // seconds * 1000 + the fraction in milliseconds rounded up (a binary
    // representation error of a whole millisecond does not round up).
    int64_t ToMilliseconds() const;
    double ToOleDate() const;
    static double ToOleDate(const rzHighTime* time); // 0.0 for a missing value
    double ToOleDateWithOffset(int zoneHours, int daylightHours) const;

    // strftime of the seconds as local / UTC calendar time into buffer (size
    // bytes). Result: the length written, or 0 with "Error" in the buffer (when
    // it has room for it) for a time before 1970 or beyond the calendar's range.
    int FormatLocal(char* buffer, size_t size, const char* format) const;
    int FormatUTC(char* buffer, size_t size, const char* format) const;
    // UTC plus hours * 3600, plus 3600 more when daylight is set.
    int FormatWithOffset(char* buffer, size_t size, int hours, bool daylight,
                         const char* format) const;
    // Decimal seconds, "." and three digits of the fraction, rounded to the
    // millisecond with the carry into the seconds ("1400000000.250", "-1.500").
    // Result: the length of the text (truncated to fit the buffer, as snprintf).
    int ToText(char* buffer, size_t size) const;
    std::string ToText() const;

    // Same value with the fraction brought into [0, 1).
    rzHighTime Normalized() const;

    static rzHighTime AddSeconds(const rzHighTime& time, double x);
    // a - b with the fraction in [0, 1).
    static rzHighTime Subtract(const rzHighTime& a, const rzHighTime& b);
    static rzHighTime Subtract(const rzHighTime* a, const rzHighTime* b); // zero if one is missing
    static rzHighTime Multiply(const rzHighTime& time, double factor);

    rzHighTime operator-(const rzHighTime& other) const { return Subtract(*this, other); }
    rzHighTime& operator+=(const rzHighTime& other);
    rzHighTime& operator+=(double x);
    rzHighTime& operator-=(const rzHighTime& other);

    // Equal seconds and equal fraction (both normalised).
    bool operator==(const rzHighTime& other) const;
    bool operator!=(const rzHighTime& other) const { return !(*this == other); }
    // Whole seconds first, then the fraction (both normalised).
    bool operator<(const rzHighTime& other) const;
    bool operator>(const rzHighTime& other) const { return other < *this; }
    bool operator<=(const rzHighTime& other) const { return !(other < *this); }
    bool operator>=(const rzHighTime& other) const { return !(*this < other); }
};

rzHighTime operator+(const rzHighTime& a, const rzHighTime& b);

// Stored as its two 8-byte fields and freed as plain blocks by its users.
static_assert(sizeof(rzHighTime) == 16, "rzHighTime is two 8-byte fields");
static_assert(std::is_trivially_copyable<rzHighTime>::value, "rzHighTime is plain data");
