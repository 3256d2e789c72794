#pragma once
// SweepValues: the real values of one processed sweep as a ring slot keeps
// them (its processed line; its samples are SweepSamples). A processed value
// is a real number, so a slot keeps 8 bytes a value, with no room past the
// sweep, where a ComplexArray takes 16 and 128 elements more: the ring of a
// review holds thousands of slots, and opening one pays for first touching
// every byte of it. The values live in a room of the ring's block while they
// fit there (RoomValues).
//
// Element access mirrors ComplexArray's for readers that want complex values
// (imaginary parts 0), and the values convert to a ComplexArray (a copy).
//
// Thread safety: NOT thread safe (the ring's owner guards it).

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

    // See RoomValues.
    bool UseRoom(double* room, uint32_t capacity, bool zeroed)
    {
        return m_Values.UseRoom(room, capacity, zeroed);
    }
    void LeaveRoom() { m_Values.LeaveRoom(); }
    bool InLentRoom() const { return m_Values.InLentRoom(); }
    uint32_t GetCapacity() const { return m_Values.GetCapacity(); }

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
