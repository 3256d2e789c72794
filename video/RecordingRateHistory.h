#pragma once
// RecordingRateHistory: the achieved recording rate, from the frames recorded
// in each of the last ten seconds (one Tick per second).
// Not thread safe: the recording panel's timer drives it on the GUI thread.

#include <array>
#include <cstddef>
#include <cstdint>

class RecordingRateHistory
{
public:
    // Forgets the history; framesNow is the filter's count at the start.
    void Reset(int64_t framesNow = 0)
    {
        m_counts.fill(0);
        m_next = 0;
        m_previousFrames = framesNow;
    }
    // One second passed with the filter at framesNow: the rate over ten seconds.
    double Tick(int64_t framesNow)
    {
        m_counts[size_t(m_next)] = framesNow - m_previousFrames;
        m_next = (m_next + 1) % 10;
        m_previousFrames = framesNow;
        int64_t sum = 0;
        for (int64_t count : m_counts)
            sum += count;
        return double(sum) * 0.1;
    }

private:
    std::array<int64_t, 10> m_counts{};
    int m_next = 0;
    int64_t m_previousFrames = 0;
};
