#include "plotting/plot2d/PlotLineValues.h"

#include <cstring>

namespace plot_line_values_detail {
bool SameBits(double a, double b)
{
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}
} // namespace plot_line_values_detail

void* PlotLineValues::RoomFor(uint32_t n, size_t size)
{
    const size_t bytes = size_t(n) * size;
    if (m_Room != nullptr && bytes <= m_RoomBytes) {
        m_Own.reset();
        m_OwnBytes = 0;
        return m_Room;
    }
    // No more memory than the values need: a window holds thousands of lines.
    if (m_Own == nullptr || bytes > m_OwnBytes || m_OwnBytes > bytes + bytes / 4 + 128) {
        const size_t doubles = (bytes + sizeof(double) - 1) / sizeof(double);
        m_Own.reset(new double[doubles > 0 ? doubles : 1]);
        m_OwnBytes = doubles * sizeof(double);
    }
    return m_Own.get();
}

bool PlotLineValues::UseRoom(void* room, size_t bytes)
{
    const size_t size = HoldsFloats() ? sizeof(float) : sizeof(double);
    const size_t used = size_t(m_Count) * size;
    if (used > bytes)
        return false;
    const void* values = HoldsFloats() ? static_cast<const void*>(m_Floats) : m_Doubles;
    if (used > 0 && values != room)
        std::memmove(room, values, used);
    m_Room = room;
    m_RoomBytes = bytes;
    if (HoldsFloats())
        m_Floats = static_cast<const float*>(room);
    else
        m_Doubles = static_cast<const double*>(room);
    m_Own.reset();
    m_OwnBytes = 0;
    return true;
}

void PlotLineValues::LeaveRoom()
{
    if (m_Room == nullptr)
        return;
    const bool inRoom = (HoldsFloats() ? static_cast<const void*>(m_Floats) : m_Doubles) == m_Room;
    const size_t size = HoldsFloats() ? sizeof(float) : sizeof(double);
    void* room = m_Room;
    m_Room = nullptr;
    m_RoomBytes = 0;
    if (!inRoom)
        return;
    void* own = RoomFor(m_Count, size);
    if (m_Count > 0)
        std::memcpy(own, room, size_t(m_Count) * size);
    if (HoldsFloats())
        m_Floats = static_cast<const float*>(own);
    else
        m_Doubles = static_cast<const double*>(own);
}
