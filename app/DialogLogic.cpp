/*
 * Converts between seconds since 1970 and calendar fields, shifts times by a zone, and works out
 * what a count-down shows. The calendar code lets years begin in March, so that a leap day is the
 * last day of its year and needs no special case. Going to the wall clock adds the zone offset and
 * coming back subtracts the same one. CountDownCounter derives its value from elapsed time and
 * keeps no number of ticks.
 */
#include "app/DialogLogic.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t FloorDiv(int64_t value, int64_t divisor)
{
    // Division in C++ cuts toward zero, which would put times before 1970 on the wrong day. -1 /
    // 86400 gives 0 with remainder -1, so the result is lowered to -1.
    int64_t quotient = value / divisor;
    if ((value % divisor) != 0 && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    // Days before the month, with March as month 0: April gives (153 + 2) / 5 = 31, May (306 + 2)
    // / 5 = 61.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years of 146097 days. For 1970-01-01 the year becomes 1969, era 4, day 135080
    // of it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

CivilTime CivilFromSeconds(int64_t secondsSince1970)
{
    const int64_t days = FloorDiv(secondsSince1970, kSecondsPerDay);
    // Never negative, thanks to FloorDiv: -1 second is day -1 and second 86399, so 23:59:59 on 31
    // December 1969.
    const int64_t secondOfDay = secondsSince1970 - days * kSecondsPerDay;

    const int64_t shifted = days + 719468;
    const int64_t era = FloorDiv(shifted, 146097);
    const int64_t dayOfEra = shifted - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;

    CivilTime civil;
    civil.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    // Index 0 is March, so 10 and 11 are January and February, which belong to the next calendar
    // year; the line below adds that year.
    civil.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    civil.year = static_cast<int>(yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0));
    civil.hour = static_cast<int>(secondOfDay / 3600);
    civil.minute = static_cast<int>(secondOfDay / 60 % 60);
    civil.second = static_cast<int>(secondOfDay % 60);
    return civil;
}

int64_t SecondsFromCivil(const CivilTime& civil)
{
    return DaysFromCivil(civil.year, civil.month, civil.day) * kSecondsPerDay
         + int64_t{civil.hour} * 3600 + int64_t{civil.minute} * 60 + civil.second;
}

int64_t ZoneOffsetSeconds(int8_t zoneHours, bool daylightSaving)
{
    return (int64_t{zoneHours} + (daylightSaving ? 1 : 0)) * 3600;
}

int64_t WallClockFromUtc(int64_t utcSeconds, int8_t zoneHours, bool daylightSaving)
{
    return utcSeconds + ZoneOffsetSeconds(zoneHours, daylightSaving);
}

int64_t UtcFromWallClock(int64_t wallSeconds, int8_t zoneHours, bool daylightSaving)
{
    return wallSeconds - ZoneOffsetSeconds(zoneHours, daylightSaving);
}

rzHighTime AnnotationTimeFromWallClock(const CivilTime& wallClock, double fraction,
                                       int8_t zoneHours, bool daylightSaving)
{
    int64_t seconds = UtcFromWallClock(SecondsFromCivil(wallClock), zoneHours, daylightSaving);
    // Every earlier time becomes the same -1: midnight on 1 January 1970 in zone +1 is -3600 and
    // is replaced. 0 is the earliest time kept.
    if (seconds < 0)
        seconds = kInvalidAnnotationSeconds;
    return rzHighTime(seconds, fraction);
}

wxString AnnotationTimeProblem(const rzHighTime& time)
{
    if (time.GetSeconds() < 0)
        return wxT("The annotation time lies before 1970 and cannot be stored.");
    return wxString();
}

wxString FormatCountDownMessage(const wxString& message, int seconds)
{
    return wxString::Format(wxT("%s.  %d Seconds"), message, seconds);
}

void CountDownCounter::Start(int seconds, SteadyClock::TimePoint now)
{
    m_Seconds = m_Remaining = seconds < 0 ? 0 : seconds;
    m_Start = now;
    m_Running = true;
}

int CountDownCounter::Tick(SteadyClock::TimePoint now)
{
    if (!m_Running)
        return -1;
    // The tick's number: whole seconds since the start, to the nearest, so that a tick
    // a little early or late keeps its place.
    const int64_t tick = (ToMilliseconds(now - m_Start) + 500) / 1000;
    // Start(3) shows 3, 2, 1 at ticks 1, 2, 3 and ends at tick 4. A tick at 2600 ms counts as
    // (2600 + 500) / 1000 = 3 and shows 1. After the end, further calls return -1 until the next
    // Start.
    if (tick > m_Seconds) {
        Stop();
        return -1;
    }
    if (tick >= 1) // an early first tick keeps showing n
        m_Remaining = static_cast<int>(int64_t(m_Seconds) + 1 - tick);
    return m_Remaining;
}
