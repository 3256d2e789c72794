#pragma once
// The texts of the time display, as plain functions of the time, the reference
// time and the display settings, so they are testable without a window.
// Pure; callable from any thread.

#include "core/rzHighTime.h"

#include <wx/string.h>

// How a time display shows its time. The menu id of a mode is the mode + 1.
enum rzHighTimeDisplayMode
{
    RZ_TIME_STAMP = 0,
    RZ_TIME_GMT = 1,
    RZ_TIME_LOCAL = 2,
    RZ_TIME_ZONE = 3,
    RZ_TIME_MILLISECONDS = 4,
    RZ_TIME_SECONDS = 5,
    RZ_TIME_MINUTES = 6,
    RZ_TIME_HOURS = 7,
    RZ_TIME_DAYS = 8
};

// The zones a display offers, in whole hours from UTC.
constexpr int kHighTimeZoneMin = -12;
constexpr int kHighTimeZoneMax = 12;

inline bool IsValidHighTimeDisplayMode(int mode)
{
    return mode >= RZ_TIME_STAMP && mode <= RZ_TIME_DAYS;
}

struct rzHighTimeDisplaySettings
{
    int mode = RZ_TIME_DAYS;
    int zoneHours = 0;
    bool daylightSaving = false;
    // strftime format of the calendar modes (GMT, local, zone).
    wxString format = wxT("%x %X");
};

// The shown text of time in the given settings; the elapsed modes show
// time - reference. A calendar mode whose conversion fails gives
// "Display Error"; an unknown mode an empty text.
//
// Seconds and days are rounded to the millisecond once, with the carry, and
// keep the sign of the difference: 1.5 s before the reference reads "-1.500"
// and "-00:00:00:01.500", 4.9996 s reads "5.000". Zero has no sign
// ("00:00:00:00.000", also for a difference that rounds to zero).
wxString FormatHighTimeDisplay(const rzHighTime& time, const rzHighTime& reference,
                               const rzHighTimeDisplaySettings& settings);

// The difference a - b in whole milliseconds, rounded to nearest, saturating at
// the 64-bit limits.
int64_t HighTimeDifferenceMilliseconds(const rzHighTime& a, const rzHighTime& b);

// The forms of a time axis's tick labels: the display's own text, or a shorter
// one of the same clock.
enum rzHighTimeTickForm
{
    RZ_TICK_FULL = 0,             // as the display shows the time
    RZ_TICK_SECONDS,              // "42", "-7.5"
    RZ_TICK_MINUTES_SECONDS,      // "8:20"
    RZ_TICK_HOURS_MINUTES_SECONDS // "1:05:00"; also the time of day of the calendar clocks
};

// The shortest form that shows every tick of the span: an elapsed clock (the
// modes that count from the reference) needs seconds while its ticks lie
// within a minute of the reference, m:ss within an hour, h:mm:ss beyond; the
// calendar and time-stamp clocks show the time of day.
rzHighTimeTickForm ShortHighTimeTickForm(int mode, double farthestTickSeconds);

// A tick's label in a form; the short forms of an elapsed clock carry the
// decimals the step between ticks needs (none for a step of a whole second).
wxString FormatHighTimeTick(const rzHighTime& time, const rzHighTime& reference,
                            const rzHighTimeDisplaySettings& settings, rzHighTimeTickForm form,
                            double stepSeconds);
