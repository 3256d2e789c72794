#pragma once
// The printf format with which an axis strip prints its tick values, chosen from
// the span and the magnitude of the axis range; and the tick positions of a range
// for a NiceTicks step. Pure functions, callable from any thread.

#include <string>
#include <vector>

// r = upper - lower, m = max(|upper|, |lower|), k = log10(r) truncated:
//   r >= 1e7 or m >= 1e7   -> "%0.3e"
//   r < 1e-4 (or reversed) -> "%0.3e"
//   r >= 1000 or m >= 1000 -> "%0.1f"
//   r >= 0.01              -> "%0.<3 - k>f"
//   otherwise              -> "%<k>f" (k negative: six decimals, left-aligned)
std::string TickLabelFormat(double upper, double lower);

// Multiples of step from the first multiple at or above lo up to hi (plus a
// hundredth of a step of slack), each computed as k * step so that rounding
// does not accumulate. Empty for a step that is not positive and finite, for
// non-finite ends, or when the step is too small to move at the range's
// magnitude; at most maxCount values.
std::vector<double> TickPositions(double lo, double hi, double step, int maxCount = 1000);
