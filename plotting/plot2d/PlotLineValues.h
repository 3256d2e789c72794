#pragma once
// PlotLineValues: the y values of a 2-D line, kept as floats while every
// value survives the trip through a float bit for bit (values read from a
// recording's float samples do), else as doubles. Readers get the doubles
// they gave, so what the line draws, bounds and exports is the same either
// way; floats take half the memory. Only values given to be rounded
// (AssignRounded) read back as floats.
// Values handed over in place are read where they are, never copied: a
// window of thousands of lines drawn from a ring of sweeps holds no second
// copy of the ring. Values its owner derives from others it keeps (a mean of
// sweeps) may be computed whenever they are read, and held nowhere.
//
// Thread safety: NOT thread safe (the line guards it).

#include <cstddef>
#include <cstdint>
#include <functional>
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

    // The count becomes n and the values those at `values`, read in place
    // (not owned, never written: the giver keeps them there until it gives
    // others or Assign copies some). The memory held is let go. `rounded`:
    // the values are floats of exact ones their owner gives where needed.
    void ReadInPlace(const float* values, uint32_t n, bool rounded = false);
    void ReadInPlace(const double* values, uint32_t n);
    // Whether the values are read in place.
    bool IsInPlace() const { return m_InPlace; }
    // The count becomes n and value i float(values[i]): for a line that is
    // only drawn (a float is as good on a screen), whose owner gives its
    // exact values where they are needed.
    void AssignRounded(const double* values, uint32_t n);
    // Whether the values were rounded to floats (AssignRounded,
    // AssignComputed or ReadInPlace of rounded floats since the last Assign
    // or ReadInPlace).
    bool IsRounded() const { return m_Rounded; }
    // Writes the n values, as floats, to `out`.
    using Compute = std::function<void(float* out, uint32_t n)>;
    // The count becomes n and the values what `compute` writes each time they
    // are visited (rounded values, as for AssignRounded). The memory held is
    // let go.
    void AssignComputed(uint32_t n, Compute compute);
    bool IsComputed() const { return static_cast<bool>(m_Compute); }
    // Computed values are computed once more, now, and kept (what they are
    // computed from is about to change).
    void KeepComputed();

    uint32_t GetCount() const { return m_Count; }
    bool HoldsFloats() const { return m_Doubles == nullptr; }
    // f(values, count) with the values as they are kept (const float* or
    // const double*), for loops over all of them.
    template <class F>
    decltype(auto) Visit(F&& f) const
    {
        if (m_Compute) {
            const std::unique_ptr<float[]> computed = Computed();
            return f(static_cast<const float*>(computed.get()), m_Count);
        }
        if (m_Doubles != nullptr)
            return f(static_cast<const double*>(m_Doubles), m_Count);
        return f(static_cast<const float*>(m_Floats), m_Count);
    }

private:
    // Room for n values of `size` bytes, of its own (kept while big enough
    // and not far too big).
    void* RoomFor(uint32_t n, size_t size);
    void LetGoOfOwnMemory();
    std::unique_ptr<float[]> Computed() const;

    uint32_t m_Count = 0;
    // The values: floats while m_Doubles is null.
    const float* m_Floats = nullptr;
    const double* m_Doubles = nullptr;
    bool m_InPlace = false;
    bool m_Rounded = false;
    std::unique_ptr<double[]> m_Own; // doubles' worth, holding either kind
    size_t m_OwnBytes = 0;
    Compute m_Compute; // set while the values are computed
};

namespace plot_line_values_detail {
bool SameBits(double a, double b);
} // namespace plot_line_values_detail

template <class Read>
void PlotLineValues::Assign(uint32_t n, Read read)
{
    // Checked a block at a time: values that are not floats are found in the
    // first block, and the loop within a block stays free of branches.
    constexpr uint32_t kBlock = 64;
    bool exact = true;
    m_Compute = nullptr;
    for (uint32_t i = 0; i < n && i < kBlock; ++i) {
        const double v = read(i);
        exact &= plot_line_values_detail::SameBits(double(float(v)), v);
    }
    m_Count = n;
    m_Rounded = false;
    if (exact) {
        float* floats = static_cast<float*>(RoomFor(n, sizeof(float)));
        for (uint32_t begin = 0; begin < n && exact; begin += kBlock) {
            const uint32_t end = n - begin < kBlock ? n : begin + kBlock;
            for (uint32_t i = begin; i < end; ++i) {
                const double v = read(i);
                floats[i] = float(v);
                exact &= plot_line_values_detail::SameBits(double(floats[i]), v);
            }
        }
        if (exact) {
            m_Floats = floats;
            m_Doubles = nullptr;
            return;
        }
    }
    double* doubles = static_cast<double*>(RoomFor(n, sizeof(double)));
    for (uint32_t i = 0; i < n; ++i)
        doubles[i] = read(i);
    m_Doubles = doubles;
    m_Floats = nullptr;
}
