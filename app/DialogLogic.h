#pragma once
// The arithmetic behind the annotation and count-down dialogs, kept apart from the
// windows so that it can be checked without a display.

#include "core/SteadyClock.h"
#include "core/rzHighTime.h"
#include "storage/files/ExperimentRecords.h"

#include <wx/string.h>

#include <cstdint>

// A calendar date and time of day, proleptic Gregorian, no zone.
struct CivilTime
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// 64-bit both ways, so dates beyond early 2038 and before 1970 convert exactly.
CivilTime CivilFromSeconds(int64_t secondsSince1970);
int64_t SecondsFromCivil(const CivilTime& civil);

// Seconds east of UTC of an experiment's zone: the zone hours plus one hour when
// daylight saving is in effect.
int64_t ZoneOffsetSeconds(int8_t zoneHours, bool daylightSaving);

// The wall-clock seconds of a UTC time in the zone, and back.
int64_t WallClockFromUtc(int64_t utcSeconds, int8_t zoneHours, bool daylightSaving);
int64_t UtcFromWallClock(int64_t wallSeconds, int8_t zoneHours, bool daylightSaving);

// Seconds the annotation dialog hands back for a typed time that falls before 1970.
constexpr int64_t kInvalidAnnotationSeconds = -1;

// The UTC time of a wall-clock date and time typed in the zone, with the fraction;
// kInvalidAnnotationSeconds when the result lies before 1970 (the fraction is kept).
rzHighTime AnnotationTimeFromWallClock(const CivilTime& wallClock, double fraction,
                                       int8_t zoneHours, bool daylightSaving);

// The message shown instead of closing when the typed time cannot be stored; empty
// when the time is fine.
wxString AnnotationTimeProblem(const rzHighTime& time);

// The count-down message: "<message>.  <n> Seconds".
wxString FormatCountDownMessage(const wxString& message, int seconds);

// The count of whole seconds behind the count-down dialog. Start(n, now) begins; each
// tick of the one-second timer shows the count for its time on the steady clock (n at
// the first second, then n - 1, ... 1) or finishes, so a count of n ends n + 1 seconds
// after the start however late the timer's ticks come (a late tick skips a number).
class CountDownCounter
{
public:
    // A negative count is taken as 0.
    void Start(int seconds, SteadyClock::TimePoint now);
    // The value to show at this time, or -1 when the count has run out.
    int Tick(SteadyClock::TimePoint now);
    void Stop()
    {
        m_Remaining = 0;
        m_Running = false;
    }
    // The value shown last (n right after Start; 0 once finished).
    int GetRemaining() const { return m_Remaining; }

private:
    int m_Seconds = 0;
    int m_Remaining = 0;
    bool m_Running = false;
    SteadyClock::TimePoint m_Start{};
};
