#pragma once
// RoomValuesOf<T>: a growable array of T (float or double) that lives in a
// room lent by its owner (one block for thousands of arrays, see PageBlock)
// while it fits there, otherwise in memory of its own. A room fresh from the system is
// known to hold zeros, and is not zeroed again where values are made zero.
// The arrays of a ring of sweeps, and of the lines drawn from it, use it:
// RoomValues holds doubles, RoomFloats floats.
//
// Thread safety: NOT thread safe (the owner guards it).

#include <cstdint>
#include <memory>

template <typename T>
class RoomValuesOf
{
public:
    RoomValuesOf() = default;
    // Copies hold their values in memory of their own.
    RoomValuesOf(const RoomValuesOf& other);
    RoomValuesOf& operator=(const RoomValuesOf& other);
    // A moved room stays lent: its lender still has to outlive it.
    RoomValuesOf(RoomValuesOf&& other) noexcept;
    RoomValuesOf& operator=(RoomValuesOf&& other) noexcept;
    ~RoomValuesOf() = default;

    // From now on the values live in `room` (room for `capacity` values,
    // not owned: the lender keeps it until it lends another or the values
    // leave it), the values held moving there. `zeroed`: the room holds
    // zeros. False, nothing changed, when the values do not fit.
    bool UseRoom(T* room, uint32_t capacity, bool zeroed);
    // The values move out of a lent room into memory of their own.
    void LeaveRoom();
    // True while the values live in a lent room.
    bool InLentRoom() const { return m_Own == nullptr && m_Data != nullptr; }
    uint32_t GetCapacity() const { return m_Capacity; }

    uint32_t GetCount() const { return m_Count; }
    // No values; the room is kept.
    void Clear() { m_Count = 0; }
    void Reserve(uint32_t count);
    // Makes the count exactly n: new values are zero, surplus ones dropped
    // (the room is kept).
    void Resize(uint32_t n);
    // The count becomes n and the values those given, written once,
    // without zeroing first.
    void Assign(const T* values, uint32_t n);
    // The count becomes n with the values left to the caller to write
    // (Data()[0 .. n - 1]) before they are read.
    T* AssignUnwritten(uint32_t n);

    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    T operator[](uint32_t index) const { return m_Data[index]; }

private:
    // Room for n values at least, in memory of its own; the first `keep`
    // values stay.
    void Grow(uint32_t n, uint32_t keep);

    T* m_Data = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    // Values at and past this index of the room are known to be zero.
    uint32_t m_ZeroFrom = 0;
    std::unique_ptr<T[]> m_Own; // null while the values live in a lent room
};

extern template class RoomValuesOf<double>;
extern template class RoomValuesOf<float>;

using RoomValues = RoomValuesOf<double>;
using RoomFloats = RoomValuesOf<float>;
