#pragma once
// The tick step rule shared by every numeric axis: half a power of ten chosen
// from the decade of the span, with both ends of the range moved onto
// multiples of that step. Pure function, callable from any thread.

#include <cstdint>

// Rounds first up and second down to multiples of the step (an end lying
// within 0.005 of a step beyond a multiple snaps back onto it), and writes the
// step (0.5 x 10^exponent, in single precision) and the span's decade.
// Passing the upper end first widens the range to the enclosing multiples;
// passing the lower end first gives the multiples inside it.
// Equal ends, an infinite or NaN end, or a span that overflows leave every
// argument untouched (step and exponent included).
void NiceTicks(double& first, double& second, double& step, int32_t& exponent);
