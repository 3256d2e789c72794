#pragma once
// One complex sample. A sweep current is stored as (current, 0); only the real
// parts carry samples, the imaginary parts exist for the transform and the
// magnitude functions. COMPLEX (two doubles, 16 bytes) is the element of a
// "ComplexDataStore" record, copied bytewise by the store.

#include "core/DataStores.h"

// A complex sample: only the real part carries samples in sweeps.
struct COMPLEX
{
    double re;
    double im;
};
static_assert(sizeof(COMPLEX) == 16);

namespace DataStoreKinds {
inline DataStore_base* NewComplexDataStore()
{
    return DataStore_New("ComplexDataStore", "COMPLEX", sizeof(COMPLEX));
}
} // namespace DataStoreKinds

using Complex = COMPLEX;

inline Complex& operator+=(Complex& a, const Complex& b)
{
    a.re += b.re;
    a.im += b.im;
    return a;
}
inline Complex& operator-=(Complex& a, const Complex& b)
{
    a.re -= b.re;
    a.im -= b.im;
    return a;
}
inline Complex operator+(Complex a, const Complex& b)
{
    return a += b;
}
inline Complex operator-(Complex a, const Complex& b)
{
    return a -= b;
}
inline bool operator==(const Complex& a, const Complex& b)
{
    return a.re == b.re && a.im == b.im;
}
inline bool operator!=(const Complex& a, const Complex& b)
{
    return !(a == b);
}

// Element functions in the address form the store's MapInto and Combine call.
typedef void (*ComplexMapFunction)(const Complex* in, Complex* out);
typedef void (*ComplexCombineFunction)(const Complex* a, const Complex* b, Complex* out);

// (a.re + b.re, a.im + b.im)
void ComplexAdd(const Complex* a, const Complex* b, Complex* out);
// (a.re - b.re, a.im - b.im)
void ComplexSubtract(const Complex* a, const Complex* b, Complex* out);
// (|in|, 0)
void ComplexMagnitude(const Complex* in, Complex* out);
// (10 log10(re^2 + im^2), 0); a zero sample gives -infinity dB.
void ComplexPowerDb(const Complex* in, Complex* out);
