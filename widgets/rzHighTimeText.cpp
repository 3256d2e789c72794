/*
 * Turns a time, or its distance from a reference time, into display text and shorter axis tick
 * labels. The display mode picks the path: calendar modes go through the C library style
 * formatting of rzHighTime, while the seconds and days texts and the short elapsed tick labels
 * start from one difference in whole milliseconds. Working on that integer means rounding happens
 * before the value is split into fields, so a carry reaches the larger units. The functions keep
 * no state between calls, and tick labels in the full form reuse the display text unchanged.
 */
#include "widgets/rzHighTimeText.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr size_t kCalendarBufferSize = 1024;
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;

const wxString kDisplayError = wxT("Display Error");

// Calendar text in the C library's encoding of the current LC_TIME.
wxString CalendarText(const rzHighTime& time, const rzHighTimeDisplaySettings& settings)
{
    char buffer[kCalendarBufferSize];
    // The data pointer is null when the format cannot be converted to the C library's encoding, so
    // an empty format is passed on instead of a null pointer.
    const wxCharBuffer format = settings.format.mb_str(wxConvLibc);
    const char* formatText = format.data() ? format.data() : "";
    int written = 0;
    switch (settings.mode) {
    case RZ_TIME_GMT:
        written = time.FormatUTC(buffer, sizeof buffer, formatText);
        break;
    case RZ_TIME_LOCAL:
        written = time.FormatLocal(buffer, sizeof buffer, formatText);
        break;
    // Takes every mode except GMT and local, so zoneHours and daylightSaving have an effect only
    // on this path.
    default:
        written = time.FormatWithOffset(buffer, sizeof buffer, settings.zoneHours,
                                        settings.daylightSaving, formatText);
        break;
    }
    // A count of zero is treated like a failure, so a format that produces no characters also
    // shows the error text.
    if (written <= 0)
        return kDisplayError;
    return wxString(buffer, wxConvLibc);
}

// |ms| without overflow for INT64_MIN.
uint64_t Magnitude(int64_t ms)
{
    // Negating INT64_MIN as a signed value would overflow; the unsigned subtraction wraps to
    // exactly 2^63, which uint64_t can hold.
    return ms < 0 ? uint64_t(0) - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
}

wxString SecondsText(const rzHighTime& time, const rzHighTime& reference)
{
    const int64_t ms = HighTimeDifferenceMilliseconds(time, reference);
    const uint64_t magnitude = Magnitude(ms);
    // The sign is printed apart from the digits because a whole part of zero could not carry it:
    // -500 ms gives magnitude 500, whole part 0, and reads "-0.500".
    return wxString::Format("%s%" PRIu64 ".%03u", ms < 0 ? "-" : "", magnitude / 1000,
                            static_cast<unsigned>(magnitude % 1000));
}

wxString DaysText(const rzHighTime& time, const rzHighTime& reference)
{
    // The sign of the rounded difference: zero has none.
    const int64_t difference = HighTimeDifferenceMilliseconds(time, reference);
    const bool before = difference < 0;
    const uint64_t ms = Magnitude(difference);
    // Each field is the remainder of the next larger unit divided by its own unit. For 93784005 ms
    // that gives 1 day, 2 hours, 3 minutes, 4 seconds and 5 ms, shown as "01:02:03:04.005". Days
    // have a minimum width of two digits but no upper limit.
    const uint64_t days = ms / kMsPerDay;
    const unsigned hours = static_cast<unsigned>(ms % kMsPerDay / kMsPerHour);
    const unsigned minutes = static_cast<unsigned>(ms % kMsPerHour / kMsPerMinute);
    const unsigned seconds = static_cast<unsigned>(ms % kMsPerMinute / kMsPerSecond);
    const unsigned millis = static_cast<unsigned>(ms % kMsPerSecond);
    return wxString::Format("%s%02" PRIu64 ":%02u:%02u:%02u.%03u", before ? "-" : "", days, hours,
                            minutes, seconds, millis);
}

} // namespace

int64_t HighTimeDifferenceMilliseconds(const rzHighTime& a, const rzHighTime& b)
{
    // Seconds and fraction are converted separately so that large second counts never pass through
    // a double. The carry comes from the sum: 4 s with a fraction of 0.9996 gives 4000 + 1000 =
    // 5000 ms. A fraction that is not finite counts as 0, since llround has no defined result for
    // it.
    const rzHighTime difference = rzHighTime::Subtract(a, b);
    const int64_t fractionMs =
        std::isfinite(difference.fraction) ? std::llround(difference.fraction * 1000.0) : 0;
    int64_t wholeMs;
    // The builtin returns true when the product does not fit in 64 bits; the sign of the seconds
    // then decides which limit is returned.
    if (__builtin_mul_overflow(difference.seconds, kMsPerSecond, &wholeMs))
        return difference.seconds < 0 ? INT64_MIN : INT64_MAX;
    int64_t total;
    if (__builtin_add_overflow(wholeMs, fractionMs, &total))
        return INT64_MAX;
    return total;
}

wxString FormatHighTimeDisplay(const rzHighTime& time, const rzHighTime& reference,
                               const rzHighTimeDisplaySettings& settings)
{
    switch (settings.mode) {
    case RZ_TIME_STAMP:
        return wxString::FromAscii(time.ToText().c_str());
    case RZ_TIME_GMT:
    case RZ_TIME_LOCAL:
    case RZ_TIME_ZONE:
        return CalendarText(time, settings);
    case RZ_TIME_MILLISECONDS:
        return wxString::Format("%" PRId64, rzHighTime::Subtract(time, reference).ToMilliseconds());
    case RZ_TIME_SECONDS:
        return SecondsText(time, reference);
    case RZ_TIME_MINUTES:
        // FromCDouble writes a point as decimal separator whatever the locale is. The two decimals
        // are fractions of the unit, not seconds: 90 s reads "1.50".
        return wxString::FromCDouble(rzHighTime::Subtract(time, reference).ToSeconds() / 60.0, 2);
    case RZ_TIME_HOURS:
        return wxString::FromCDouble(rzHighTime::Subtract(time, reference).ToSeconds() / 3600.0, 2);
    case RZ_TIME_DAYS:
        return DaysText(time, reference);
    default:
        return wxString();
    }
}

namespace {

bool IsElapsedMode(int mode)
{
    // Relies on the elapsed modes being consecutive in the enum, from milliseconds to days; a mode
    // inserted between them would count as elapsed too.
    return mode >= RZ_TIME_MILLISECONDS && mode <= RZ_TIME_DAYS;
}

// Decimals that tell ticks stepSeconds apart: 0 for whole seconds, at most 3.
int TickDecimals(double stepSeconds)
{
    // Multiplies the step by ten until it is whole within a small tolerance, which absorbs binary
    // rounding: 0.25 becomes 2.5, then 25, so two decimals. A step that is zero, infinite or not a
    // number ends the loop at once and gives no decimals.
    int decimals = 0;
    double step = std::fabs(stepSeconds);
    while (decimals < 3 && std::isfinite(step) && step > 0.0
           && std::fabs(step - std::round(step)) > 1e-6 * std::max(1.0, step)) {
        step *= 10.0;
        ++decimals;
    }
    return decimals;
}

// Rounds to the shown decimals first and splits into fields afterwards. With one decimal, 59960 ms
// has scale 100 and becomes (59960 + 50) / 100 = 600 tenths, so 60 whole seconds, and the minutes
// form reads "1:00.0" rather than "0:60.0". decimals must lie in 0 to 3, as TickDecimals
// guarantees.
wxString ElapsedTickText(int64_t ms, rzHighTimeTickForm form, int decimals)
{
    const uint64_t magnitude = Magnitude(ms);
    uint64_t scale = 1;
    for (int i = decimals; i < 3; ++i)
        scale *= 10;
    // Rounded to the decimals shown, with the carry into the whole seconds.
    const uint64_t shown = (magnitude + scale / 2) / scale;
    uint64_t perSecond = 1;
    for (int i = 0; i < decimals; ++i)
        perSecond *= 10;
    const uint64_t wholeSeconds = shown / perSecond;
    wxString fraction;
    // Padded with zeros to the number of decimals: 8050 ms with two decimals is 805 hundredths,
    // and the remainder 5 must read ".05", not ".5".
    if (decimals > 0)
        fraction = wxString::Format(".%0*" PRIu64, decimals, shown % perSecond);
    // Tested on the rounded value, so -40 ms with one decimal reads "0.0" without a minus sign.
    const char* sign = shown == 0 || ms >= 0 ? "" : "-";
    switch (form) {
    case RZ_TICK_SECONDS:
        return wxString::Format("%s%" PRIu64, sign, wholeSeconds) + fraction;
    case RZ_TICK_MINUTES_SECONDS:
        return wxString::Format("%s%" PRIu64 ":%02u", sign, wholeSeconds / 60,
                                static_cast<unsigned>(wholeSeconds % 60))
             + fraction;
    // The leading field is not wrapped, so hours can pass 24. 3900 s reads "1:05:00".
    default:
        return wxString::Format("%s%" PRIu64 ":%02u:%02u", sign, wholeSeconds / 3600,
                                static_cast<unsigned>(wholeSeconds % 3600 / 60),
                                static_cast<unsigned>(wholeSeconds % 60))
             + fraction;
    }
}

} // namespace

rzHighTimeTickForm ShortHighTimeTickForm(int mode, double farthestTickSeconds)
{
    if (!IsElapsedMode(mode))
        return RZ_TICK_HOURS_MINUTES_SECONDS;
    // Only the distance counts, so ticks 90 s before the reference get the same form as ticks 90 s
    // after it. Exactly 60 s already needs the minutes form.
    const double far = std::fabs(farthestTickSeconds);
    if (far < 60.0)
        return RZ_TICK_SECONDS;
    if (far < 3600.0)
        return RZ_TICK_MINUTES_SECONDS;
    return RZ_TICK_HOURS_MINUTES_SECONDS;
}

wxString FormatHighTimeTick(const rzHighTime& time, const rzHighTime& reference,
                            const rzHighTimeDisplaySettings& settings, rzHighTimeTickForm form,
                            double stepSeconds)
{
    if (form == RZ_TICK_FULL)
        return FormatHighTimeDisplay(time, reference, settings);
    if (IsElapsedMode(settings.mode))
        return ElapsedTickText(HighTimeDifferenceMilliseconds(time, reference), form,
                               TickDecimals(stepSeconds));
    // The calendar clocks and the time stamp: the time of day in their zone.
    rzHighTimeDisplaySettings timeOfDay = settings;
    // Changes a copy, so the caller's zone and daylight saving settings still apply while its own
    // format is left out.
    timeOfDay.format = wxT("%H:%M:%S");
    if (timeOfDay.mode == RZ_TIME_STAMP)
        timeOfDay.mode = RZ_TIME_GMT;
    // CalendarText has no case for the time stamp and would treat it as a zone mode, which is why
    // that mode is switched to GMT first.
    return CalendarText(time, timeOfDay);
}
