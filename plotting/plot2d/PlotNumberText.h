#pragma once
// Number texts of the plotter's axis fields: printf formatting and parsing in
// the C locale (so a user locale with a decimal comma cannot break them), and
// the filter that keeps a typed bound to characters that can form a number.
// Pure, callable from any thread.

#include <wx/string.h>

// format is a printf format for one double ("%0.3f", "%0.3e", ...).
wxString FormatPlotNumber(const wxString& format, double value);

// Whole-text parse of a finite double (surrounding blanks allowed); false for
// an empty text, trailing characters, overflow or a non-finite value.
bool ParsePlotNumber(const wxString& text, double* value);

// Keeps, left to right: a minus sign while nothing is kept yet, digits, the
// first decimal point, any "e" or "E", and one minus sign after an "e" or "E"
// has been kept; drops everything else.
wxString FilterNumberText(const wxString& text);
