#pragma once
// PlotLineValues: the y values of a 2-D line, kept as floats while every
// value survives the trip through a float bit for bit (values read from a
// recording's float samples do), else as doubles. Readers get the doubles
// they gave, so what the line draws, bounds and exports is the same either
// way; a window of thousands of lines holds half the memory for them.
// The floats live in a room lent by the owner of the lines (one block for
// thousands, see PageBlock) while they fit there; doubles always live in
// memory of their own, so a room is sized for floats.
//
// Thread safety: NOT thread safe (the line guards it).

#include <cstdint>
#include <memory>

class PlotLineValues
{
public:
    PlotLineValues() = default;
    PlotLineValues(const PlotLineValues&) = delete;
    PlotLineValues& operator=(const PlotLineValues&) = delete;

    // The count becomes n and value i read(i), one read of each value while
    // they are floats (one more for the first few when they are not).
    template <class Read>
    void Assign(uint32_t n, Read read);
    void Assign(const double* values, uint32_t n)
    {
        Assign(n, [values](uint32_t i) { return values[i]; });
    }

    // From now on floats live in `room` (room for `capacity` floats, not
    // owned: the lender keeps it until it lends another or the values leave
    // it), the floats held moving there. False, nothing changed, when the
    // values held do not fit.
    bool UseRoom(float* room, uint32_t capacity);
    // Floats in a lent room move into memory of their own.
    void LeaveRoom();
    bool InLentRoom() const { return m_Room != nullptr; }

    uint32_t GetCount() const { return m_Count; }
    bool HoldsFloats() const { return m_Doubles == nullptr; }
    double operator[](uint32_t i) const
    {
        return m_Doubles != nullptr ? m_Doubles[i] : double(m_Floats[i]);
    }
    // f(values, count) with the values as they are kept (const float* or
    // const double*), for loops over all of them.
    template <class F>
    decltype(auto) Visit(F&& f) const
    {
        if (m_Doubles != nullptr)
            return f(static_cast<const double*>(m_Doubles), m_Count);
        return f(static_cast<const float*>(m_Floats), m_Count);
    }

private:
    // Room for n floats (lent or own), contents undefined.
    float* FloatRoom(uint32_t n);
    // Room for n doubles of its own; the floats are let go.
    double* DoubleRoom(uint32_t n);
    void ReleaseDoubles();

    uint32_t m_Count = 0;
    float* m_Floats = nullptr; // the room or m_OwnFloats (while floats are kept)
    float* m_Room = nullptr;
    uint32_t m_RoomCapacity = 0;
    std::unique_ptr<float[]> m_OwnFloats;
    uint32_t m_OwnFloatCapacity = 0;
    double* m_Doubles = nullptr; // m_OwnDoubles while doubles are kept, else null
    std::unique_ptr<double[]> m_OwnDoubles;
    uint32_t m_OwnDoubleCapacity = 0;
};

namespace plot_line_values_detail {
bool SameBits(double a, double b);
} // namespace plot_line_values_detail

template <class Read>
void PlotLineValues::Assign(uint32_t n, Read read)
{
    // Checked a block at a time: values that are not floats are found in the
    // first block, before a lent room is written (its pages would be faulted
    // in for nothing), and the loop within a block stays free of branches.
    constexpr uint32_t kBlock = 64;
    bool exact = true;
    for (uint32_t i = 0; i < n && i < kBlock; ++i) {
        const double v = read(i);
        exact &= plot_line_values_detail::SameBits(double(float(v)), v);
    }
    float* floats = exact ? FloatRoom(n) : nullptr;
    for (uint32_t begin = 0; begin < n && exact; begin += kBlock) {
        const uint32_t end = n - begin < kBlock ? n : begin + kBlock;
        for (uint32_t i = begin; i < end; ++i) {
            const double v = read(i);
            floats[i] = float(v);
            exact &= plot_line_values_detail::SameBits(double(floats[i]), v);
        }
    }
    m_Count = n;
    if (exact) {
        m_Floats = floats;
        ReleaseDoubles();
        return;
    }
    double* doubles = DoubleRoom(n);
    for (uint32_t i = 0; i < n; ++i)
        doubles[i] = read(i);
}
