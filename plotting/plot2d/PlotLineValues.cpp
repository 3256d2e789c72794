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

namespace {
// No more memory than the values need: a window holds thousands of lines.
bool Oversized(uint32_t capacity, uint32_t n)
{
    return capacity > n + n / 4 + 16;
}
} // namespace

float* PlotLineValues::FloatRoom(uint32_t n)
{
    if (m_Room != nullptr && n <= m_RoomCapacity) {
        m_OwnFloats.reset();
        m_OwnFloatCapacity = 0;
        return m_Room;
    }
    if (m_OwnFloats == nullptr || n > m_OwnFloatCapacity || Oversized(m_OwnFloatCapacity, n)) {
        m_OwnFloats.reset(n > 0 ? new float[n] : nullptr);
        m_OwnFloatCapacity = n;
    }
    return m_OwnFloats.get();
}

double* PlotLineValues::DoubleRoom(uint32_t n)
{
    m_OwnFloats.reset();
    m_OwnFloatCapacity = 0;
    m_Floats = nullptr;
    if (m_OwnDoubles == nullptr || n > m_OwnDoubleCapacity || Oversized(m_OwnDoubleCapacity, n)) {
        m_OwnDoubles.reset(new double[n > 0 ? n : 1]);
        m_OwnDoubleCapacity = n;
    }
    m_Doubles = m_OwnDoubles.get();
    return m_Doubles;
}

void PlotLineValues::ReleaseDoubles()
{
    m_Doubles = nullptr;
    m_OwnDoubles.reset();
    m_OwnDoubleCapacity = 0;
}

bool PlotLineValues::UseRoom(float* room, uint32_t capacity)
{
    if (m_Count > capacity)
        return false;
    if (HoldsFloats() && m_Floats != room && m_Count > 0)
        std::memcpy(room, m_Floats, m_Count * sizeof(float));
    m_Room = room;
    m_RoomCapacity = capacity;
    if (HoldsFloats()) {
        m_Floats = room;
        m_OwnFloats.reset();
        m_OwnFloatCapacity = 0;
    }
    return true;
}

void PlotLineValues::LeaveRoom()
{
    if (m_Room == nullptr)
        return;
    if (HoldsFloats() && m_Floats == m_Room) {
        m_OwnFloats.reset(m_Count > 0 ? new float[m_Count] : nullptr);
        m_OwnFloatCapacity = m_Count;
        if (m_Count > 0)
            std::memcpy(m_OwnFloats.get(), m_Room, m_Count * sizeof(float));
        m_Floats = m_OwnFloats.get();
    }
    m_Room = nullptr;
    m_RoomCapacity = 0;
}
