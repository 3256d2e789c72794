/*
 * Works out the zone offset and the daylight-saving state from the current local calendar time,
 * and doubles apostrophes for SQL literals.
 */
#include "core/TextUtilities.h"

#include <ctime>

namespace {

bool LocalTimeNow(std::tm& local)
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills the caller's struct instead of a shared static one, so threads do not
    // overwrite each other's result.
    return localtime_r(&now, &local) != nullptr;
}

} // namespace

int GetLocalStandardTimeOffsetHours()
{
    std::tm local{};
    if (!LocalTimeNow(local))
        return 0;
    // tm_gmtoff includes the daylight-saving shift; integer division truncates toward zero.
    const long offsetMinutes = local.tm_gmtoff / 60;
    int hours = static_cast<int>(offsetMinutes / 60);
    // At UTC-2:30 with daylight saving on, -150 minutes give -2 above, and this step makes it -3.
    if (local.tm_isdst > 0)
        hours -= 1;
    return hours;
}

bool IsLocalDaylightSavingNow()
{
    std::tm local{};
    return LocalTimeNow(local) && local.tm_isdst > 0;
}

wxString EscapeSqlQuotes(const wxString& text)
{
    wxString escaped;
    escaped.reserve(text.length() + 2);
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        escaped += c;
        if (c == wxUniChar('\''))
            escaped += c;
    }
    return escaped;
}

wxString QuoteSqlLiteral(const wxString& text)
{
    return wxString("'") + EscapeSqlQuotes(text) + wxString("'");
}
