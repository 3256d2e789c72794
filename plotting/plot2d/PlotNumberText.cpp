/*
 * Formats and parses numbers with a decimal point whatever the user's locale, and filters typed
 * text. Filtering does not replace parsing: "1e" passes the filter, yet the parser refuses it.
 */
#include "plotting/plot2d/PlotNumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

locale_t CLocale()
{
    // Created once, on the first call, and kept for the life of the program. It is null if
    // creation fails, and both users then fall back to the current locale.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c;
}

} // namespace

wxString FormatPlotNumber(const wxString& format, double value)
{
    const std::string fmt = format.ToStdString();
    char buffer[512];
    locale_t c = CLocale();
    // uselocale switches the calling thread only, so other threads keep their locale; the previous
    // one must be put back before returning.
    locale_t previous = c ? uselocale(c) : nullptr;
    const int n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), value);
    if (c)
        uselocale(previous);
    if (n < 0)
        return wxString();
    // snprintf cuts longer results to 511 characters plus the terminator.
    return wxString::FromUTF8(buffer);
}

bool ParsePlotNumber(const wxString& text, double* value)
{
    const std::string s = text.ToStdString();
    const char* begin = s.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    locale_t c = CLocale();
    const double v = c ? strtod_l(begin, &end, c) : std::strtod(begin, &end);
    // ERANGE can also be set on underflow, so a number too small for a double may be refused like
    // one too large.
    if (end == begin || errno == ERANGE || !std::isfinite(v))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    if (value)
        *value = v;
    return true;
}

wxString FilterNumberText(const wxString& text)
{
    wxString kept;
    bool point = false;
    bool exponent = false;
    bool exponentMinus = false;
    // "--1.2.3e-5" becomes "-1.23e-5": the second minus and the second point are dropped.
    for (wxUniChar ch : text) {
        const wxUniChar::value_type c = ch.GetValue();
        bool keep = false;
        if (c == '-') {
            if (kept.empty()) {
                keep = true;
            } else if (exponent && !exponentMinus) {
                keep = true;
                exponentMinus = true;
            }
        } else if (c >= '0' && c <= '9') {
            keep = true;
        } else if (c == '.') {
            keep = !point;
            point = true;
        } else if (c == 'e' || c == 'E') {
            keep = true;
            exponent = true;
        }
        if (keep)
            kept += ch;
    }
    return kept;
}
