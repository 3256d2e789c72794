#pragma once
// RoomValues: a growable array of doubles that lives in a room lent by its
// owner (one block for thousands of arrays, see PageBlock) while it fits
// there, otherwise in memory of its own. A room fresh from the system is
// known to hold zeros, and is not zeroed again where values are made zero.
// The arrays of a ring of sweeps, and of the lines drawn from it, use it.
//
// Thread safety: NOT thread safe (the owner guards it).

#include <cstdint>
#include <memory>

class RoomValues
{
public:
    RoomValues() = default;
    // Copies hold their values in memory of their own.
    RoomValues(const RoomValues& other);
    RoomValues& operator=(const RoomValues& other);
    // A moved room stays lent: its lender still has to outlive it.
    RoomValues(RoomValues&& other) noexcept;
    RoomValues& operator=(RoomValues&& other) noexcept;
    ~RoomValues() = default;

    // From now on the values live in `room` (room for `capacity` values,
    // not owned: the lender keeps it until it lends another or the values
    // leave it), the values held moving there. `zeroed`: the room holds
    // zeros. False, nothing changed, when the values do not fit.
    bool UseRoom(double* room, uint32_t capacity, bool zeroed);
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
    void Assign(const double* values, uint32_t n);
    // The count becomes n with the values left to the caller to write
    // (Data()[0 .. n - 1]) before they are read.
    double* AssignUnwritten(uint32_t n);

    double* Data() { return m_Data; }
    const double* Data() const { return m_Data; }
    double operator[](uint32_t index) const { return m_Data[index]; }

private:
    // Room for n values at least, in memory of its own; the first `keep`
    // values stay.
    void Grow(uint32_t n, uint32_t keep);

    double* m_Data = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    // Values at and past this index of the room are known to be zero.
    uint32_t m_ZeroFrom = 0;
    std::unique_ptr<double[]> m_Own; // null while the values live in a lent room
};
