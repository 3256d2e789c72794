#pragma once
// Contrast of text against its background, by relative luminance (the ratio
// runs from 1 for equal colours to 21 for black on white). Axis text needs at
// least kMinimumTextContrast to stay readable at small sizes.

#include <wx/colour.h>

constexpr double kMinimumTextContrast = 4.5;

double ContrastRatio(const wxColour& a, const wxColour& b);
// The text colour itself when it contrasts enough with the background,
// otherwise black or white, whichever contrasts more.
wxColour ReadableTextColour(const wxColour& text, const wxColour& background);
