/*
 * Per-sample arithmetic in the address form that the array's Map and Combine steps call.
 */
#include "core/Complex.h"

#include <cmath>

void ComplexAdd(const Complex* a, const Complex* b, Complex* out)
{
    out->re = a->re + b->re;
    out->im = a->im + b->im;
}

void ComplexSubtract(const Complex* a, const Complex* b, Complex* out)
{
    out->re = a->re - b->re;
    out->im = a->im - b->im;
}

void ComplexMagnitude(const Complex* in, Complex* out)
{
    const double magnitude = std::sqrt(in->re * in->re + in->im * in->im);
    out->re = magnitude;
    out->im = 0.0;
}

void ComplexPowerDb(const Complex* in, Complex* out)
{
    // log10(0) is -inf: silence is minus infinity dB, never plus.
    const double power = in->re * in->re + in->im * in->im;
    // A power ratio takes the factor 10, not 20: (3, 4) has power 25 and gives about 13.98 dB.
    out->re = 10.0 * std::log10(power);
    out->im = 0.0;
}
