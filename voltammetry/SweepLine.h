#pragma once
// SweepLine: the processed line of one ring slot, the values its views draw
// (the colour strip, the trace, the 2-D lines, the voltammogram at the
// cursor), as floats: a screen cannot tell them from the doubles they were
// computed as, and a ring of thousands of slots keeps half the bytes. What
// is saved to a file is computed again exactly from the slot's samples
// (SweepProcessor::ExactProcessedLineOf). The values live in a room of the
// ring's block while they fit there (RoomValues).
//
// Element access mirrors ComplexArray's for readers that want complex values
// (imaginary parts 0).
//
// Thread safety: NOT thread safe (the ring's owner guards it).

#include "core/Complex.h"
#include "core/ComplexArray.h"
#include "core/RoomValues.h"

#include <cstdint>

class SweepLine
{
public:
    SweepLine() = default;
    // The real parts of the array, rounded.
    SweepLine& operator=(const ComplexArray& values);
    // (value, 0) per value.
    operator ComplexArray() const;

    // See RoomValues.
    bool UseRoom(float* room, uint32_t capacity, bool zeroed)
    {
        return m_Values.UseRoom(room, capacity, zeroed);
    }
    void LeaveRoom() { m_Values.LeaveRoom(); }
    bool InLentRoom() const { return m_Values.InLentRoom(); }

    uint32_t GetCount() const { return m_Values.GetCount(); }
    // No values; the room is kept.
    void Clear() { m_Values.Clear(); }
    void Reserve(uint32_t count) { m_Values.Reserve(count); }
    // The count becomes n and the values those given (the real parts of
    // complex ones), each rounded to the nearest float.
    void Assign(const double* values, uint32_t n);
    void Assign(const Complex* values, uint32_t n);
    // The count becomes n, the values left to the caller to write before
    // they are read.
    float* AssignUnwritten(uint32_t n) { return m_Values.AssignUnwritten(n); }

    float* Data() { return m_Values.Data(); }
    const float* Data() const { return m_Values.Data(); }
    // (value, 0); zero past the end.
    Complex Get(uint32_t index) const
    {
        return index < GetCount() ? Complex{double(m_Values[index]), 0.0} : Complex{0.0, 0.0};
    }

private:
    RoomFloats m_Values;
};
