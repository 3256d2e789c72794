#include "widgets/rzHighTimeText.h"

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
    default:
        written = time.FormatWithOffset(buffer, sizeof buffer, settings.zoneHours,
                                        settings.daylightSaving, formatText);
        break;
    }
    if (written <= 0)
        return kDisplayError;
    return wxString(buffer, wxConvLibc);
}

// |ms| without overflow for INT64_MIN.
uint64_t Magnitude(int64_t ms)
{
    return ms < 0 ? uint64_t(0) - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
}

wxString SecondsText(const rzHighTime& time, const rzHighTime& reference)
{
    const int64_t ms = HighTimeDifferenceMilliseconds(time, reference);
    const uint64_t magnitude = Magnitude(ms);
    return wxString::Format("%s%" PRIu64 ".%03u", ms < 0 ? "-" : "", magnitude / 1000,
                            static_cast<unsigned>(magnitude % 1000));
}

wxString DaysText(const rzHighTime& time, const rzHighTime& reference)
{
    // The sign of the rounded difference: zero has none.
    const int64_t difference = HighTimeDifferenceMilliseconds(time, reference);
    const bool before = difference < 0;
    const uint64_t ms = Magnitude(difference);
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
    const rzHighTime difference = rzHighTime::Subtract(a, b);
    const int64_t fractionMs =
        std::isfinite(difference.fraction) ? std::llround(difference.fraction * 1000.0) : 0;
    int64_t wholeMs;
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
        return wxString::FromCDouble(rzHighTime::Subtract(time, reference).ToSeconds() / 60.0, 2);
    case RZ_TIME_HOURS:
        return wxString::FromCDouble(rzHighTime::Subtract(time, reference).ToSeconds() / 3600.0, 2);
    case RZ_TIME_DAYS:
        return DaysText(time, reference);
    default:
        return wxString();
    }
}
