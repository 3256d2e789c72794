#pragma once
// SweepValues: the real values of one sweep as doubles, 8 bytes a value with
// no room past the sweep (a ComplexArray takes 16 and 128 elements more):
// the sweeps the processor works on (a mean of slots, a sweep handed over)
// and the sums they are made of. A ring slot keeps its samples as
// SweepSamples and its processed line as SweepLine.
//
// Element access mirrors ComplexArray's for readers that want complex values
// (imaginary parts 0), and the values convert to a ComplexArray (a copy).
//
// Thread safety: NOT thread safe.

#include "core/Complex.h"
#include "core/ComplexArray.h"
#include "core/RoomValues.h"

#include <cstdint>

class SweepValues
{
public:
    SweepValues() = default;
    // The real parts of the array.
    SweepValues& operator=(const ComplexArray& values);
    // (value, 0) per value.
    operator ComplexArray() const;

    uint32_t GetCount() const { return m_Values.GetCount(); }
    // No values; the room is kept.
    void Clear() { m_Values.Clear(); }
    void Reserve(uint32_t count) { m_Values.Reserve(count); }
    // Makes the count exactly n: new values are zero, surplus ones dropped
    // (the room is kept).
    void Resize(uint32_t n) { m_Values.Resize(n); }
    // The count becomes n and the values those given (the real parts of
    // complex ones), written once, without zeroing first.
    void Assign(const float* values, uint32_t n);
    void Assign(const Complex* values, uint32_t n);
    void Assign(const double* values, uint32_t n) { m_Values.Assign(values, n); }
    // The count becomes n, the values left to the caller to write before
    // they are read.
    double* AssignUnwritten(uint32_t n) { return m_Values.AssignUnwritten(n); }

    double* Data() { return m_Values.Data(); }
    const double* Data() const { return m_Values.Data(); }
    // (value, 0); zero past the end.
    Complex Get(uint32_t index) const
    {
        return index < GetCount() ? Complex{m_Values[index], 0.0} : Complex{0.0, 0.0};
    }

private:
    RoomValues m_Values;
};
