/*
 * Does the arithmetic, conversion and text output of times held as 64-bit whole seconds plus a
 * double fraction, where -1.5 s is (-2, 0.5). Sums, differences and products go through Carry,
 * which brings a finite fraction into [0, 1) and moves its whole part into the seconds. The
 * saturating helpers pin overflow to the ends of the 64-bit range. Calendar text runs through
 * FormatOrError to the platform's conversions, and Now reads a process-wide clock function that
 * can be swapped.
 */
#include "core/rzHighTime.h"

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/PlatformTime.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr double kOleDayOf1970 = 25569.0; // OLE day 0 is 1899-12-30

rzWallClockReading SystemWallClock()
{
    const PlatformWallClockReading now = PlatformReadWallClock();
    rzWallClockReading reading;
    reading.seconds = now.seconds;
    reading.nanoseconds = now.nanoseconds;
    return reading;
}

// Never null: SetWallClock stores SystemWallClock in place of a null pointer, so Now can call it
// unchecked.
std::atomic<rzWallClock> g_wallClock{&SystemWallClock};

// floor(x) as 64-bit seconds, saturating instead of overflowing; NaN gives 0.
int64_t WholeSeconds(double x)
{
    if (std::isnan(x))
        return 0;
    const double whole = std::floor(x);
    // The limit lies just below 2^63 (about 9.223e18), because casting a double outside the 64-bit
    // range is undefined.
    if (whole >= 9.2e18)
        return INT64_MAX;
    if (whole <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(whole);
}

// Whole-second arithmetic that saturates: times read from a damaged file may
// hold any 64-bit value, and an overflow would be undefined behaviour.
int64_t AddSaturating(int64_t a, int64_t b)
{
    int64_t sum;
    // A sum overflows only when both terms have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

int64_t SubtractSaturating(int64_t a, int64_t b)
{
    int64_t difference;
    // A difference overflows only when the signs differ; taking away a negative b can only
    // overflow upwards.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return difference;
}

int64_t MultiplySaturating(int64_t a, int64_t b)
{
    int64_t product;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return product;
}

// seconds + f with the fraction brought into [0, 1).
rzHighTime Carry(int64_t seconds, double f)
{
    // An infinite or NaN fraction has no whole part to carry, so it is kept as it is and the
    // seconds do not change.
    if (!std::isfinite(f))
        return rzHighTime(seconds, f);
    const double whole = std::floor(f);
    // Carry(5, -0.25) has the floor -1, which gives 4 seconds and the fraction 0.75.
    seconds = AddSaturating(seconds, WholeSeconds(whole));
    f -= whole;
    // A tiny negative f gives f - floor(f) == 1.0 in double arithmetic.
    if (f >= 1.0) {
        // Gives back the second that floor took: for f = -1e-20 the seconds end where they began,
        // with fraction 0.
        seconds = AddSaturating(seconds, 1);
        f = 0.0;
    }
    return rzHighTime(seconds, f);
}

bool IsCalendarError(int formatted)
{
    return formatted < 0;
}

// strftime into buffer; 0 with an empty buffer when the text does not fit.
int FormatCalendar(const std::tm& calendar, char* buffer, size_t size, const char* format)
{
    const size_t written = std::strftime(buffer, size, format, &calendar);
    if (written == 0)
        buffer[0] = '\0';
    return static_cast<int>(written);
}

void WriteError(char* buffer, size_t size)
{
    // The word needs six bytes with its terminator; a smaller buffer gets an empty text rather
    // than a cut one.
    if (size > 5)
        std::memcpy(buffer, "Error", 6);
    else if (size > 0)
        buffer[0] = '\0';
}

// Formats seconds as UTC (utc) or local calendar time; -1 when the conversion
// fails. Times before 1970 count as failures, so they show "Error" on every
// platform alike.
int FormatSeconds(int64_t seconds, bool utc, char* buffer, size_t size, const char* format)
{
    std::tm calendar{};
    if (seconds < 0)
        return -1;
    const bool converted =
        utc ? PlatformUtcCalendar(seconds, &calendar) : PlatformLocalCalendar(seconds, &calendar);
    if (!converted)
        return -1;
    return FormatCalendar(calendar, buffer, size, format);
}

int FormatOrError(int64_t seconds, bool utc, char* buffer, size_t size, const char* format)
{
    // Checked before the format, since every later step may write to buffer[0].
    if (!buffer || size == 0)
        return 0;
    if (!format) {
        buffer[0] = '\0';
        return 0;
    }
    const int formatted = FormatSeconds(seconds, utc, buffer, size, format);
    // The buffer then holds the error text but the result is 0, so callers cannot take the result
    // as the length of what was written.
    if (IsCalendarError(formatted)) {
        WriteError(buffer, size);
        return 0;
    }
    return formatted;
}

} // namespace

rzHighTime rzHighTime::Now()
{
    rzWallClock clock = g_wallClock.load(std::memory_order_acquire);
    const rzWallClockReading reading = clock();
    // Cuts to whole milliseconds without rounding: 123999999 ns gives 123 and the fraction 0.123.
    const int32_t milliseconds = reading.nanoseconds / 1000000;
    return rzHighTime(reading.seconds, milliseconds / 1000.0);
}

void rzHighTime::SetWallClock(rzWallClock clock)
{
    // The release store pairs with the acquire load in Now, so a thread that sees the new function
    // also sees what was written before it was set.
    g_wallClock.store(clock ? clock : &SystemWallClock, std::memory_order_release);
}

rzHighTime rzHighTime::FromSeconds(double x)
{
    if (!std::isfinite(x))
        return rzHighTime();
    const int64_t whole = WholeSeconds(x);
    // -1.5 splits into -2 and 0.5. For 1e19 the whole part is already pinned at INT64_MAX, and
    // Carry's saturating addition keeps it there.
    return Carry(whole, x - static_cast<double>(whole));
}

void rzHighTime::FromMilliseconds(int64_t milliseconds)
{
    int64_t whole = milliseconds / 1000;
    int64_t rest = milliseconds % 1000;
    // Integer division truncates toward zero: -1500 gives -1 and -500, which this turns into -2
    // and 500.
    if (rest < 0) {
        whole -= 1;
        rest += 1000;
    }
    seconds = whole;
    fraction = static_cast<double>(rest) / 1000.0;
}

void rzHighTime::FromOleDate(double dayNumber)
{
    if (!std::isfinite(dayNumber)) {
        *this = rzHighTime();
        return;
    }
    // Days and the part of the day are split before scaling, which keeps the
    // sub-second digits that scaling the whole day number would lose.
    const double sinceEpoch = dayNumber - kOleDayOf1970;
    // floor keeps the second of the day non-negative before 1970 too: day 25568.5 is -0.5, so day
    // -1 plus 43200 s, which is -43200 s.
    const double days = std::floor(sinceEpoch);
    const double secondOfDay = (sinceEpoch - days) * static_cast<double>(kSecondsPerDay);
    const double wholeSecondOfDay = std::floor(secondOfDay);
    const int64_t daySeconds = MultiplySaturating(WholeSeconds(days), kSecondsPerDay);
    *this = Carry(AddSaturating(daySeconds, static_cast<int64_t>(wholeSecondOfDay)),
                  secondOfDay - wholeSecondOfDay);
}

void rzHighTime::SetFraction(double x)
{
    // Only the part above the floor is kept and the seconds stay untouched, so 2.25 stores 0.25. A
    // tiny negative x can round to 1.0, which the next step turns into 0.
    fraction = x - std::floor(x);
    if (fraction >= 1.0)
        fraction = 0.0;
}

double rzHighTime::ToSeconds() const
{
    // Near 1.7e9 seconds neighbouring doubles are about 0.24 microseconds apart, so finer digits
    // of the fraction are lost here.
    return static_cast<double>(seconds) + fraction;
}

int64_t rzHighTime::ToMilliseconds() const
{
    // ceil, but 0.007 * 1000 = 7.000000000000001 must stay 7.
    if (!std::isfinite(fraction))
        return MultiplySaturating(seconds, 1000);
    // The allowance of 1e-6 ms absorbs the rounding error of the product, while a real remainder
    // still counts: 0.0071 gives 8.
    const double milliseconds = std::ceil(fraction * 1000.0 - 1e-6);
    if (std::fabs(milliseconds) >= 9.2e18)
        return milliseconds > 0 ? INT64_MAX : INT64_MIN;
    return AddSaturating(MultiplySaturating(seconds, 1000), static_cast<int64_t>(milliseconds));
}

double rzHighTime::ToOleDate() const
{
    // Before 1970 the division truncates toward zero and the rest is negative, but the sum still
    // holds: -1 s gives day 0 and rest -1, just under 25569.
    const int64_t days = seconds / kSecondsPerDay;
    const int64_t rest = seconds - days * kSecondsPerDay;
    return static_cast<double>(days) + kOleDayOf1970 + static_cast<double>(rest) / kSecondsPerDay
         + fraction / kSecondsPerDay;
}

double rzHighTime::ToOleDate(const rzHighTime* time)
{
    return time ? time->ToOleDate() : 0.0;
}

double rzHighTime::ToOleDateWithOffset(int zoneHours, int daylightHours) const
{
    return ToOleDate() + (zoneHours + daylightHours) * 3600.0 / kSecondsPerDay;
}

int rzHighTime::FormatLocal(char* buffer, size_t size, const char* format) const
{
    return FormatOrError(seconds, false, buffer, size, format);
}

int rzHighTime::FormatUTC(char* buffer, size_t size, const char* format) const
{
    return FormatOrError(seconds, true, buffer, size, format);
}

int rzHighTime::FormatWithOffset(char* buffer, size_t size, int hours, bool daylight,
                                 const char* format) const
{
    // Widened to 64 bits before the multiplication so that it cannot overflow an int. Hours -5
    // with daylight saving give -14400 s.
    const int64_t shift = int64_t(hours) * 3600 + (daylight ? 3600 : 0);
    const int64_t shifted = AddSaturating(seconds, shift);
    // The shifted time is formatted as UTC, which keeps the machine's own zone out of it. A shift
    // that takes the time below 0 gives the error text.
    return FormatOrError(shifted, true, buffer, size, format);
}

int rzHighTime::ToText(char* buffer, size_t size) const
{
    // Normalised first, so that a finite fraction rounds to between 0 and 1000 milliseconds and at
    // most one second has to be carried.
    const rzHighTime normal = Normalized();
    int64_t whole = normal.seconds;
    int64_t milliseconds = std::isfinite(normal.fraction)
                             ? static_cast<int64_t>(std::llround(normal.fraction * 1000.0))
                             : 0;
    if (milliseconds >= 1000) { // 0.9996 rounds up into the next second
        if (whole == INT64_MAX) {
            milliseconds = 999; // no next second to carry into
        } else {
            whole += 1;
            milliseconds -= 1000;
        }
    }
    const char* sign = "";
    uint64_t magnitude = static_cast<uint64_t>(whole);
    if (whole < 0) {
        // (-2 s, 0.5) is -1.5 s: print the magnitude of the whole value.
        sign = "-";
        // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 does not
        // fit in an int64_t.
        magnitude = 0 - static_cast<uint64_t>(whole);
        // (-2, 0.5) starts as 2 and 500 and becomes 1 and 500, printed as -1.500.
        if (milliseconds > 0) {
            magnitude -= 1;
            milliseconds = 1000 - milliseconds;
        }
    }
    // With a null buffer the size is 0, so snprintf writes nothing and returns the length needed.
    // A result not below size means that the text was cut.
    return std::snprintf(buffer, buffer ? size : 0, "%s%" PRIu64 ".%03d", sign, magnitude,
                         static_cast<int>(milliseconds));
}

std::string rzHighTime::ToText() const
{
    // The longest text has 24 characters: the sign, 19 digits, the point and three decimals.
    char text[48];
    ToText(text, sizeof text);
    return text;
}

rzHighTime rzHighTime::Normalized() const
{
    return Carry(seconds, fraction);
}

rzHighTime rzHighTime::AddSeconds(const rzHighTime& time, double x)
{
    if (!std::isfinite(x))
        return time;
    const double whole = std::floor(x);
    // x is split before it is added, so its fraction meets only the small stored fraction and is
    // not rounded away against a large count of seconds.
    return Carry(AddSaturating(time.seconds, WholeSeconds(whole)), time.fraction + (x - whole));
}

rzHighTime rzHighTime::Subtract(const rzHighTime& a, const rzHighTime& b)
{
    // (5, 0.25) minus (3, 0.75) gives 2 and -0.5, which Carry turns into (1, 0.5).
    return Carry(SubtractSaturating(a.seconds, b.seconds), a.fraction - b.fraction);
}

rzHighTime rzHighTime::Subtract(const rzHighTime* a, const rzHighTime* b)
{
    if (!a || !b)
        return rzHighTime();
    return Subtract(*a, *b);
}

rzHighTime rzHighTime::Multiply(const rzHighTime& time, double factor)
{
    // The seconds pass through a double, so beyond 2^53 they are no longer exact. (3, 0.5) times
    // 1.5 gives 4.5 here, then 4 and 0.5 + 0.75, which carries to (5, 0.25).
    const double scaledSeconds = static_cast<double>(time.seconds) * factor;
    const double whole = std::floor(scaledSeconds);
    return Carry(WholeSeconds(whole), (scaledSeconds - whole) + time.fraction * factor);
}

rzHighTime& rzHighTime::operator+=(const rzHighTime& other)
{
    *this = *this + other;
    return *this;
}

rzHighTime& rzHighTime::operator+=(double x)
{
    *this = AddSeconds(*this, x);
    return *this;
}

rzHighTime& rzHighTime::operator-=(const rzHighTime& other)
{
    *this = Subtract(*this, other);
    return *this;
}

bool rzHighTime::operator==(const rzHighTime& other) const
{
    // Both sides are normalised so that different splits of one time match: (1, 1.5) equals (2,
    // 0.5).
    const rzHighTime a = Normalized();
    const rzHighTime b = other.Normalized();
    return a.seconds == b.seconds && a.fraction == b.fraction;
}

bool rzHighTime::operator<(const rzHighTime& other) const
{
    const rzHighTime a = Normalized();
    const rzHighTime b = other.Normalized();
    // With finite fractions in [0, 1) the seconds decide first, for negative times too: (-2, 0.5)
    // comes before (-1, 0).
    if (a.seconds != b.seconds)
        return a.seconds < b.seconds;
    return a.fraction < b.fraction;
}

rzHighTime operator+(const rzHighTime& a, const rzHighTime& b)
{
    const double f = a.fraction + b.fraction;
    // (1, 0.75) plus (2, 0.5) gives 3 and 1.25, carried to (4, 0.25).
    return Carry(AddSaturating(a.seconds, b.seconds), f);
}
