/*
 * Stores values in one block, either a lent room or memory owned through m_Own, with m_Data
 * pointing at whichever is in use. Operations that need more than m_Capacity go through Grow,
 * which moves the array into memory of its own. m_ZeroFrom remembers how far the block may have
 * been written, so Resize clears only that part.
 */
#include "core/RoomValues.h"

#include <algorithm>
#include <cstring>
#include <utility>

template <typename T>
RoomValuesOf<T>::RoomValuesOf(const RoomValuesOf<T>& other)
{
    Assign(other.m_Data, other.m_Count);
}

template <typename T>
RoomValuesOf<T>& RoomValuesOf<T>::operator=(const RoomValuesOf<T>& other)
{
    if (this != &other)
        Assign(other.m_Data, other.m_Count);
    return *this;
}

template <typename T>
RoomValuesOf<T>::RoomValuesOf(RoomValuesOf<T>&& other) noexcept
{
    *this = std::move(other);
}

template <typename T>
RoomValuesOf<T>& RoomValuesOf<T>::operator=(RoomValuesOf<T>&& other) noexcept
{
    if (this == &other)
        return *this;
    m_Data = std::exchange(other.m_Data, nullptr);
    m_Count = std::exchange(other.m_Count, 0);
    m_Capacity = std::exchange(other.m_Capacity, 0);
    m_ZeroFrom = std::exchange(other.m_ZeroFrom, 0);
    // The owned block keeps its address when its owner moves, so the m_Data taken above stays
    // valid.
    m_Own = std::move(other.m_Own);
    return *this;
}

template <typename T>
bool RoomValuesOf<T>::UseRoom(T* room, uint32_t capacity, bool zeroed)
{
    if (room == nullptr || m_Count > capacity)
        return false;
    // A new room that holds zeros is dirty only where the held values are copied in. The same room
    // lent again may have been written, so `zeroed` is ignored.
    if (room != m_Data) {
        if (m_Count > 0)
            std::memmove(room, m_Data, size_t(m_Count) * sizeof(T));
        m_ZeroFrom = zeroed ? m_Count : capacity;
    } else {
        m_ZeroFrom = std::min(m_ZeroFrom, capacity);
    }
    // Freed only after the copy, which may read from this block.
    m_Own.reset();
    m_Data = room;
    m_Capacity = capacity;
    return true;
}

template <typename T>
void RoomValuesOf<T>::LeaveRoom()
{
    if (!InLentRoom())
        return;
    if (m_Count > 0) {
        Grow(m_Count, m_Count);
        return;
    }
    m_Data = nullptr;
    m_Capacity = 0;
    m_ZeroFrom = 0;
}

template <typename T>
void RoomValuesOf<T>::Grow(uint32_t n, uint32_t keep)
{
    // Uninitialised: every value is written (or zeroed) before it is read.
    std::unique_ptr<T[]> own(new T[n]);
    if (keep > 0)
        std::memcpy(own.get(), m_Data, size_t(keep) * sizeof(T));
    m_Own = std::move(own);
    m_Data = m_Own.get();
    m_Capacity = n;
    m_ZeroFrom = n;
}

template <typename T>
void RoomValuesOf<T>::Reserve(uint32_t count)
{
    if (count > m_Capacity)
        Grow(count, m_Count);
}

template <typename T>
void RoomValuesOf<T>::Resize(uint32_t n)
{
    if (n > m_Capacity)
        Grow(n, m_Count);
    if (n > m_Count) {
        // With count 3, m_ZeroFrom 5 and n 8, only values 3 and 4 are cleared; 5 to 7 are already
        // zero.
        const uint32_t dirtyEnd = std::min(n, m_ZeroFrom);
        if (dirtyEnd > m_Count)
            std::memset(m_Data + m_Count, 0, size_t(dirtyEnd - m_Count) * sizeof(T));
    }
    m_Count = n;
    m_ZeroFrom = std::max(m_ZeroFrom, n);
}

template <typename T>
T* RoomValuesOf<T>::AssignUnwritten(uint32_t n)
{
    // The old values are about to be overwritten, so none are kept.
    if (n > m_Capacity)
        Grow(n, 0);
    m_Count = n;
    m_ZeroFrom = std::max(m_ZeroFrom, n);
    return m_Data;
}

template <typename T>
void RoomValuesOf<T>::Assign(const T* values, uint32_t n)
{
    if (values == nullptr)
        n = 0;
    // Values of this very array (a self-assignment) stay where they are.
    if (n > 0 && values == m_Data) {
        m_Count = n;
        return;
    }
    // The source may lie inside this array, hence memmove: with 1 2 3 4 5 held, Assign(Data() + 2,
    // 3) leaves 3 4 5.
    T* to = AssignUnwritten(n);
    if (n > 0)
        std::memmove(to, values, size_t(n) * sizeof(T));
}

// The members are defined here, not in the header, so another T needs its own line.
template class RoomValuesOf<double>;
template class RoomValuesOf<float>;
