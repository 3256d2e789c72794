/*
 * Measures the contrast of two colours from their linearised, weighted channels and replaces a
 * text colour that falls short with black or white.
 */
#include "plotting/gl/kglTextContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(unsigned char channel)
{
    // Small values lie on the straight part of the sRGB curve: channel 10 gives 0.0392 and is
    // divided, channel 11 gives 0.0431 and takes the power.
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const wxColour& c)
{
    return 0.2126 * Linear(c.Red()) + 0.7152 * Linear(c.Green()) + 0.0722 * Linear(c.Blue());
}

} // namespace

double ContrastRatio(const wxColour& a, const wxColour& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Taking max over min makes the argument order irrelevant, and the 0.05 keeps the divisor
    // above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour ReadableTextColour(const wxColour& text, const wxColour& background)
{
    if (ContrastRatio(text, background) >= kMinimumTextContrast)
        return text;
    const wxColour black(0, 0, 0), white(255, 255, 255);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}
