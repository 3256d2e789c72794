#pragma once
// SweepSamples: the samples of one ring slot (sample k = current in nA). The
// instrument's currents and a recorded file's records are floats, so a slot
// keeps 4 bytes a sample, in a room of the ring's block while they fit there
// (RoomValues): half of what doubles take, in a ring of thousands of slots.
// Samples given as doubles that a float does not hold exactly (the columns
// of a text or Tarheel file) are kept as doubles in memory of their own, so
// no value a slot is given ever changes.
//
// Thread safety: NOT thread safe (the ring's owner guards it).

#include "core/Complex.h"
#include "core/ComplexArray.h"
#include "core/RoomValues.h"

#include <cstdint>

class SweepSamples
{
public:
    SweepSamples() = default;
    // The real parts of the array.
    SweepSamples& operator=(const ComplexArray& values);
    // (value, 0) per value.
    operator ComplexArray() const;

    // See RoomValues: the float samples take the room.
    bool UseRoom(float* room, uint32_t capacity, bool zeroed)
    {
        return m_Floats.UseRoom(room, capacity, zeroed);
    }
    void LeaveRoom() { m_Floats.LeaveRoom(); }
    // True while the samples live in the lent room (floats).
    bool InLentRoom() const { return !m_Wide && m_Floats.InLentRoom(); }

    uint32_t GetCount() const { return m_Wide ? m_Doubles.GetCount() : m_Floats.GetCount(); }
    // No samples; the room is kept.
    void Clear();
    // Makes the count exactly n: new samples are zero, surplus ones dropped.
    void Resize(uint32_t n);
    // The count becomes n and the samples those given (the real parts of
    // complex ones), written once, without zeroing first.
    void Assign(const float* values, uint32_t n);
    void Assign(const double* values, uint32_t n);
    void Assign(const Complex* values, uint32_t n);
    // n float samples, left to the caller to write before they are read.
    float* AssignUnwritten(uint32_t n);

    // True while the samples are doubles (Doubles()), else floats (Floats()).
    bool IsWide() const { return m_Wide; }
    float* Floats() { return m_Floats.Data(); }
    const float* Floats() const { return m_Floats.Data(); }
    const double* Doubles() const { return m_Doubles.Data(); }
    // (sample, 0); zero past the end.
    Complex Get(uint32_t index) const
    {
        if (index >= GetCount())
            return Complex{0.0, 0.0};
        return Complex{m_Wide ? m_Doubles[index] : double(m_Floats[index]), 0.0};
    }

private:
    // Takes the values as floats when every one of them is a float, else as
    // doubles; `at(k)` gives value k.
    template <typename At>
    void AssignNarrowest(uint32_t n, At at);

    RoomFloats m_Floats;
    RoomValues m_Doubles; // used while m_Wide
    bool m_Wide = false;
};
