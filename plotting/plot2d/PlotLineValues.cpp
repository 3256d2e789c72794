/*
 * Manages the storage behind a line's values, which are held in own memory, read at the giver's
 * address, or computed by a function on each visit. Each setter replaces the whole state
 * (pointers, count, flags and function), so that one source at a time is in force.
 */
#include "plotting/plot2d/PlotLineValues.h"

#include <cstring>

namespace plot_line_values_detail {
// Unlike ==, this tells -0.0 from 0.0 and lets a NaN equal itself.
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
    m_InPlace = false;
    // When 1000 bytes are needed, a block of 1000 to 1378 bytes is reused. Old contents are not
    // carried over to a new block.
    const size_t bytes = size_t(n) * size;
    // No more memory than the values need: a window holds thousands of lines.
    if (m_Own == nullptr || bytes > m_OwnBytes || m_OwnBytes > bytes + bytes / 4 + 128) {
        // Rounded up to whole doubles, which keeps the block aligned for either kind: 3 floats
        // need 12 bytes, so 2 doubles are taken and m_OwnBytes is 16.
        const size_t doubles = (bytes + sizeof(double) - 1) / sizeof(double);
        m_Own.reset(new double[doubles > 0 ? doubles : 1]);
        m_OwnBytes = doubles * sizeof(double);
    }
    return m_Own.get();
}

void PlotLineValues::LetGoOfOwnMemory()
{
    m_Own.reset();
    m_OwnBytes = 0;
}

void PlotLineValues::AssignRounded(const double* values, uint32_t n)
{
    m_Compute = nullptr;
    n = values != nullptr ? n : 0;
    float* floats = static_cast<float*>(RoomFor(n, sizeof(float)));
    for (uint32_t i = 0; i < n; ++i)
        floats[i] = float(values[i]);
    m_Count = n;
    m_Floats = floats;
    m_Doubles = nullptr;
    m_Rounded = true;
}

void PlotLineValues::ReadInPlace(const float* values, uint32_t n, bool rounded)
{
    m_Compute = nullptr;
    LetGoOfOwnMemory();
    m_InPlace = true;
    m_Count = values != nullptr ? n : 0;
    m_Floats = values;
    m_Doubles = nullptr;
    m_Rounded = rounded;
}

void PlotLineValues::ReadInPlace(const double* values, uint32_t n)
{
    m_Compute = nullptr;
    LetGoOfOwnMemory();
    m_InPlace = true;
    m_Count = values != nullptr ? n : 0;
    m_Doubles = values;
    m_Floats = nullptr;
    m_Rounded = false;
}

void PlotLineValues::AssignComputed(uint32_t n, Compute compute)
{
    LetGoOfOwnMemory();
    m_InPlace = false;
    // An empty function leaves a count of 0, and Visit then passes a null float pointer with that
    // count.
    m_Count = compute ? n : 0;
    m_Floats = nullptr;
    m_Doubles = nullptr;
    m_Rounded = true;
    m_Compute = std::move(compute);
}

std::unique_ptr<float[]> PlotLineValues::Computed() const
{
    std::unique_ptr<float[]> values(new float[m_Count > 0 ? m_Count : 1]);
    m_Compute(values.get(), m_Count);
    return values;
}

void PlotLineValues::KeepComputed()
{
    if (!m_Compute)
        return;
    const Compute compute = std::move(m_Compute);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly; while it
    // is set, Visit would go on computing instead of reading m_Floats.
    m_Compute = nullptr;
    float* floats = static_cast<float*>(RoomFor(m_Count, sizeof(float)));
    compute(floats, m_Count);
    m_Floats = floats;
    m_Doubles = nullptr;
    m_Rounded = true;
}
